// What two readings of a drawing are compared by: record names of the tables, layout names,
// entity counts per layout and kind, and each entity's kind, layer, colour and facts by handle.
#pragma once

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tests/kit_dxf/DxfFacts.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbSymbolTable.h"

namespace dwgcompare {

inline std::vector<char> bytesOf(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Upper-cased, with the characters R14 does not allow in names replaced as R14 replaces them
// ("0 @ 1" -> "0___1"): R14 keeps names in capitals and without them.
inline std::string upper(std::string s) {
  for (char& c : s) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (c == ' ' || c == '@') c = '_';
  }
  return s;
}

// Record names, upper-cased; anonymous blocks without the number a
// reading gives them ("*D12" -> "*D"): the numbers depend on the order a program saved them in.
inline std::multiset<std::string> recordNames(OdDbObjectId tableId) {
  std::multiset<std::string> out;
  OdDbSymbolTablePtr table = OdDbSymbolTable::cast(tableId.openObject().get());
  if (table.isNull()) return out;
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    std::string name = upper(OdCharMapper::wideToUtf8(it->getRecord()->getName()));
    if (name.size() > 1 && name[0] == '*' && name.rfind("*MODEL_SPACE", 0) != 0 && name.rfind("*PAPER_SPACE", 0) != 0)
      while (!name.empty() && std::isdigit(static_cast<unsigned char>(name.back()))) name.pop_back();
    out.insert(name);
  }
  return out;
}

inline std::set<std::string> layoutNames(OdDbDatabase* db) {
  std::set<std::string> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) out.insert(upper(OdCharMapper::wideToUtf8(it->name())));
  return out;
}

inline std::map<std::string, std::map<std::string, int>> countsOf(OdDbDatabase* db) {
  std::map<std::string, std::map<std::string, int>> out;
  for (auto& l : dxffacts::layoutFacts(db))
    for (const std::string& f : l.second) out[upper(l.first)][f.substr(0, f.find('\t'))]++;
  return out;
}

// A spline as its degree and end points (3 decimals): the same curve, whether given by fit
// points or by the control points a program computed from them.
inline std::string splineFacts(const OdDbSpline* sp) {
  char buf[160];
  OdGePoint3d a, b;
  double s = 0, e = 0;
  sp->getStartParam(s);
  sp->getEndParam(e);
  sp->getPointAtParam(s, a);
  sp->getPointAtParam(e, b);
  std::snprintf(buf, sizeof(buf), "%d (%.3f,%.3f,%.3f)-(%.3f,%.3f,%.3f)", sp->degree(), a.x, a.y, a.z, b.x, b.y, b.z);
  return buf;
}

// handle -> kind, layer, colour and the facts of every entity of every layout.
inline std::map<std::string, std::string> entityFacts(OdDbDatabase* db) {
  std::map<std::string, std::string> out;
  OdDbDictionaryPtr layouts = db->getLayoutDictionaryId().safeOpenObject();
  for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
    OdDbLayoutPtr layout = it->getObject();
    OdDbBlockTableRecordPtr btr = layout->getBlockTableRecordId().safeOpenObject();
    for (OdDbObjectIteratorPtr e = btr->newIterator(); !e->done(); e->step()) {
      OdDbEntityPtr ent = e->entity();
      OdDbSymbolTableRecordPtr layer = OdDbSymbolTableRecord::cast(ent->layerId().openObject().get());
      std::string facts = dxffacts::facts(ent);
      // A spline saved with fit points only gets control points in DXF: compare the curve.
      if (auto* sp = OdDbSpline::cast(ent).get()) facts = splineFacts(sp);
      // Anonymous block names lose their numbers here too.
      for (const char* kind : {"*D", "*U", "*T"}) {
        size_t at = facts.find(kind);
        if (at == std::string::npos) continue;
        size_t end = at + 2;
        while (end < facts.size() && std::isdigit(static_cast<unsigned char>(facts[end]))) ++end;
        facts.erase(at + 2, end - at - 2);
      }
      out[OdCharMapper::wideToUtf8(ent->handle().ascii())] =
          OdCharMapper::wideToUtf8(ent->isA()->dxfName()) + " layer=" +
          (layer.isNull() ? std::string("?") : upper(OdCharMapper::wideToUtf8(layer->getName()))) +
          " colour=" + std::to_string(ent->color().colorIndex()) + " " + upper(facts);
    }
  }
  return out;
}

}  // namespace dwgcompare
