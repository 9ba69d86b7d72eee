/*
 * Answers questions about a drawing and removes what it does not use. The name lookups go from an
 * id or a handle to an opened table record, with the drawing's first text style as the fallback
 * for styles. The purge works in stages that depend on each other: it records who references each
 * block, settles used or unused for them together, erases the unused blocks and then looks at the
 * layers. The narrow text style lookup builds on the wide one.
 */
#include "common/DrawingQueries.h"

#include <map>
#include <set>
#include <vector>

#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"

namespace {

// Gives a null id when the table has no record, so a caller that opens the result gets the kit's
// error.
OdDbObjectId FirstTextStyle(const OdDbDatabasePtr& database) {
  OdDbTextStyleTablePtr styles = database->getTextStyleTableId().safeOpenObject();
  OdDbSymbolTableIteratorPtr it = styles->newIterator();
  return it->done() ? OdDbObjectId() : it->getRecordId();
}

}  // namespace

OdString GetTextStyleName(const OdDbDatabasePtr& database, OdDbObjectId styleId) {
  if (styleId.isNull()) styleId = FirstTextStyle(database);
  OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::cast(styleId.safeOpenObject().get());
  // Reached when the object opened but is of another class; an id that cannot be opened has
  // already thrown on the line above.
  if (style.isNull()) style = OdDbTextStyleTableRecord::cast(FirstTextStyle(database).safeOpenObject().get());
  return style->getName();
}

void GetTextStyleName(const OdDbDatabasePtr& database, OdDbObjectId styleId, std::string& name) {
  name = ToAsciiString(GetTextStyleName(database, styleId), L"\\u", OdString());
}

bool GetBlockRefName(const OdDbDatabasePtr& database, const OdResBuf* items, OdString& name) {
  if (!items) return false;
  TraceScope trace("GetBlockRefName");
  bool representation = false;
  bool haveHandle = false;
  OdDbHandle handle;
  // The smart pointer takes a non-const object, hence the cast; the walk only reads the list.
  for (OdResBufPtr item(const_cast<OdResBuf*>(items)); !item.isNull(); item = item->next()) {
    switch (OdDxfCode::_getType(item->restype())) {
      case OdDxfCode::Name:
      case OdDxfCode::String:
      case OdDxfCode::LayerName:
        // Each string item sets the flag anew, so a handle counts only if the nearest string
        // before it is the tag. With the items "Other", handle 1A, "AcDbBlockRepBtag", number 1,
        // handle 2F, the first handle is passed over and 2F is taken; the number between does not
        // disturb the flag.
        representation = item->getString().iCompare(L"AcDbBlockRepBtag") == 0;
        break;
      case OdDxfCode::Handle:
      case OdDxfCode::ObjectId:
      case OdDxfCode::SoftPointerId:
      case OdDxfCode::HardPointerId:
      case OdDxfCode::SoftOwnershipId:
      case OdDxfCode::HardOwnershipId:
        if (representation) {
          handle = item->getHandle();
          haveHandle = true;
        }
        break;
      default:
        break;
    }
    if (haveHandle) break;
  }
  if (!haveHandle) return false;
  // The false asks for no new id to be made for an unknown handle, so a handle that the drawing
  // lacks comes back as null.
  OdDbObjectId id = database->getOdDbObjectId(handle, false);
  if (id.isNull() || !id.isValid()) return false;
  OdDbSymbolTableRecordPtr record = OdDbSymbolTableRecord::cast(id.safeOpenObject().get());
  if (record.isNull()) return false;
  name = record->getName();
  return true;
}

int GetFileTypeCode(const std::string& name) {
  const std::string extension = GetLowerExtension(name);
  // The code is the position in this list plus one: ".pdf" at index 3 gives 4. Reordering the list
  // changes the codes, and the loop bound must follow its length.
  static const char* const kCodes[] = {".dwg", ".dxf", ".dwf", ".pdf", ".dgn"};
  for (int i = 0; i < 5; ++i)
    if (extension == kCodes[i]) return i + 1;
  return -1;
}

void DumpBlockInfo(const OdDbDatabasePtr& database) {
  enum class Use { Undecided, Used, NotUsed };
  struct BlockUse {
    OdDbObjectId id;
    Use use = Use::Undecided;
    std::set<OdString> owners;  // blocks that hold its other references
  };
  std::map<OdString, BlockUse> blocks;
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecord();
    const OdString name = block->getName();
    // Layout and anonymous blocks have names that begin with "*"; they never enter the map and so
    // are never erased here.
    if (name.isEmpty() || name.getAt(0) == L'*') continue;
    // Affects the printed lines only; the purge treats these blocks like the others.
    const bool report = name.left(2) == L"A2";
    if (report)
      WriteStdoutLine("Block Name:  " + OdStringToUtf8(name) + "     " +
                      (block->isFromExternalReference() ? "XREF" : ""));
    BlockUse& entry = blocks[name];
    entry.id = block->objectId();
    OdDbObjectIdArray references;
    // The true asks for direct references only. Indirect use is worked out below from the owners'
    // names.
    block->getBlockReferenceIds(references, true);
    bool fromSpace = false;
    for (const OdDbObjectId& referenceId : references) {
      // The handlers sit inside the loop so that one reference that cannot be opened is reported
      // and the rest are still read.
      try {
        OdDbObjectPtr reference = referenceId.safeOpenObject();
        OdDbBlockTableRecordPtr owner = OdDbBlockTableRecord::cast(reference->ownerId().safeOpenObject().get());
        if (owner.isNull()) continue;
        if (owner->isModelSpace() || owner->isPaperSpace()) {
          fromSpace = true;
          if (report) WriteStdoutLine(owner->isModelSpace() ? "    Owned by ModelSpace" : "    Owned by PaperSpace");
        } else {
          entry.owners.insert(owner->getName());
          if (report) WriteStdoutLine("    Owner Block Name:  " + OdStringToUtf8(owner->getName()));
        }
      } catch (const OdError& error) {
        WriteStdoutLine("ODA Error:" + OdStringToUtf8(error.description()));
      } catch (...) {
        WriteStdoutLine("Problem accessing block information: " + OdStringToUtf8(referenceId.getHandle().ascii()));
      }
    }
    if (fromSpace)
      entry.use = Use::Used;
    else if (entry.owners.empty())
      entry.use = Use::NotUsed;
  }
  // A block used by a used block is used; one whose owners are all unused is unused. Owners
  // that are not candidates (anonymous blocks) count as used.
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& [name, entry] : blocks) {
      if (entry.use != Use::Undecided) continue;
      bool anyUsed = false, anyUndecided = false;
      for (const OdString& owner : entry.owners) {
        auto found = blocks.find(owner);
        Use use = found == blocks.end() ? Use::Used : found->second.use;
        anyUsed |= use == Use::Used;
        anyUndecided |= use == Use::Undecided;
      }
      if (anyUsed) {
        entry.use = Use::Used;
        changed = true;
      } else if (!anyUndecided) {
        entry.use = Use::NotUsed;
        changed = true;
      }
    }
  }
  // Erasing waits until the decisions are final. Blocks still undecided, as in a ring of blocks
  // that hold one another, are kept.
  for (auto& [name, entry] : blocks)
    if (entry.use == Use::NotUsed) entry.id.safeOpenObject(OdDb::kForWrite)->erase();

  OdDbLayerTablePtr layers = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  // isInUse answers from the data gathered here, so this call must come before the loop. It
  // follows the erasing of blocks so that the layers are judged on the purged drawing.
  layers->generateUsageData();
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecord(OdDb::kForWrite);
    // Layer "0" is part of every drawing and never goes.
    if (!layer->isInUse() && layer->objectId() != database->getLayerZeroId()) layer->erase();
  }
}
