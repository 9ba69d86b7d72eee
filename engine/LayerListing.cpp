// The layer-table listing ("_listinfo.json"): the hierarchy of block references below model
// space and paper space, and the layer table with each layer's four states.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <unordered_map>
#include <vector>

#include "engine/LaterSteps.h"
#include "engine/PreprocessSteps.h"
#include "common/NameRoutines.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"

struct BlockTreeEntry {
  OdString Name;
  OdArray<OdString> Children;
};

// Indentations are leading parts of it: no line is indented by more than 45 blanks.
const std::string TreeIndent(45, ' ');

namespace {

// A name in JSON string form: quote, backslash and control characters escaped.
std::string JsonEscaped(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  return out;
}

std::wstring LowerName(const OdString& name) { return OdString(name).makeLower().str(); }

}  // namespace

// Writes an entry and, depth first, the entries of its children. A child already on the path
// from the space to the entry is not entered again, so a block that inserts itself, directly or
// through other blocks, ends the branch.
// The tree holds one entry per block table record of the listed drawing, in table order.
void WriteBlockTree(const OdArray<BlockTreeEntry>& tree, const BlockTreeEntry& entry, std::ostream& file, int level) {
  std::unordered_map<std::wstring, size_t> byName;
  for (size_t i = 0; i < tree.size(); ++i) byName.emplace(LowerName(tree[i].Name), i);

  struct Frame {
    const BlockTreeEntry* entry;
    int level;
    size_t next;  // the child to visit next
  };
  auto writeLine = [&](const BlockTreeEntry& e, int lvl) {
    file << TreeIndent.substr(0, std::min<size_t>(static_cast<size_t>(2 * std::max(lvl, 0)), TreeIndent.size()))
         << OdStringToUtf8(e.Name) << "\n";
  };
  std::vector<Frame> path{{&entry, level, 0}};
  writeLine(entry, level);
  while (!path.empty()) {
    Frame& top = path.back();
    if (top.next >= top.entry->Children.size()) {
      path.pop_back();
      continue;
    }
    const OdString& child = top.entry->Children[top.next++];
    auto found = byName.find(LowerName(child));
    if (found == byName.end()) continue;
    const BlockTreeEntry* next = &tree[found->second];
    const bool onPath = std::any_of(path.begin(), path.end(), [&](const Frame& f) { return f.entry == next; });
    if (onPath) continue;
    const int childLevel = top.level + 2;
    writeLine(*next, childLevel);
    path.push_back({next, childLevel, 0});
  }
}

bool CollectBlockTree(OdDbDatabasePtr database, std::ostream& file, const AnonymousBlockNameMap& anonymousNames) {
  TraceScope trace("CollectBlockTree");
  OdArray<BlockTreeEntry> tree;
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject();
    BlockTreeEntry entry;
    entry.Name = block->getName();
    if (!block->isAnonymous()) {
      ForEveryEntity(block.get(), OdDb::kForRead, [&](OdDbEntity* entity) {
        if (!IsExactly<OdDbBlockReference>(entity)) return;
        const OdDbObjectId id = static_cast<OdDbBlockReference*>(entity)->blockTableRecord();
        if (!id.isValid()) return;
        OdDbObjectPtr object = id.openObject();
        auto* child = dynamic_cast<OdDbBlockTableRecord*>(object.get());
        if (!child || child->isAnonymous()) return;
        const OdString name = getBlockName(child, anonymousNames);
        if (!entry.Children.contains(name)) entry.Children.append(name);
      });
    }
    tree.append(entry);
  }
  std::cout << "Number of top level blocks: " << tree.size() << "\n";
  std::cout.flush();
  for (const wchar_t* space : {L"*Model_Space", L"*Paper_Space"})
    for (const BlockTreeEntry& entry : tree)
      if (entry.Name.iCompare(space) == 0) WriteBlockTree(tree, entry, file, 0);
  return true;
}

// The layer table as a JSON object {"LayerTable": [...]}: name, off, frozen, hidden and plottable
// of every layer in table order.
bool WriteLayerTableJSON(OdDbDatabasePtr database, std::ostream& file) {
  TraceScope trace("WriteLayerTableJSON");
  OdDbSymbolTablePtr table = database->getLayerTableId().safeOpenObject();
  auto flag = [](bool on) { return on ? "true" : "false"; };
  file << "{\n\"LayerTable\" :\n[\n";
  bool first = true;
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject();
    if (!first) file << ",\n";
    first = false;
    file << "\t{\n";
    file << "\t\t\"Name\": \"" << JsonEscaped(OdStringToUtf8(layer->getName())) << "\",\n";
    file << "\t\t\"Off\": " << flag(layer->isOff()) << ",\n";
    file << "\t\t\"Frozen\": " << flag(layer->isFrozen()) << ",\n";
    file << "\t\t\"Hidden\": " << flag(layer->isHidden()) << ",\n";
    file << "\t\t\"Plottable\": " << flag(layer->isPlottable()) << "\n";
    file << "\t}";
  }
  file << "\n]\n}\n";
  return true;
}
