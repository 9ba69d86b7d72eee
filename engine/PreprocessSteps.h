// The steps of the drawing's pre-processing (CKv2017::PreprocessFile), one function per step,
// and the walks over blocks and entities they share. Each step works on the open drawing, on
// what it is handed (the engine, its room records, the conversion's facts).
#pragma once

#include <map>
#include <memory>
#include <regex>
#include <string>

#include "engine/Kv2017.h"
#include "device/DeviceSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbEntity.h"

// ---- Walks ---------------------------------------------------------------------------------------

// Every record of the block table in table order (model space, layouts and external references
// included), erased records skipped, opened in the mode.
template <class Visit>
void ForEveryBlock(OdDbDatabase* database, OdDb::OpenMode mode, Visit visit) {
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject(mode);
    visit(block.get());
  }
}

// An object opened from a block's entity list as the entity it is. Walks over every entity of a
// drawing do this once per entity: an object whose class says it is an entity is taken as one
// without the C++ run-time cast; anything else goes through the checked conversion (which
// raises OdError for an object that is none).
inline OdDbEntityPtr AsEntity(OdDbObjectPtr object) {
  if (!object.isNull() && object->isKindOf(OdDbEntity::desc()))
    return OdDbEntityPtr(static_cast<OdDbEntity*>(object.detach()), kOdRxObjAttach);
  return OdDbEntityPtr(object);
}

// Every entity of a block from the beginning, erased ones skipped, not sorted.
template <class Visit>
void ForEveryEntity(const OdDbBlockTableRecord* block, OdDb::OpenMode mode, Visit visit) {
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr entity = AsEntity(it->objectId().safeOpenObject(mode));
    visit(entity.get());
  }
}

// The model-space block of the drawing.
OdDbBlockTableRecordPtr OpenModelSpace(OdDbDatabase* database, OdDb::OpenMode mode);

// The entity's class is exactly the kit class (not one derived from it).
template <class T>
bool IsExactly(const OdRxObject* object) {
  return object && object->isA() == T::desc();
}

// The handle of an object as hexadecimal text.
OdString HandleOf(const OdDbObject* object);

// ---- Used blocks (markers and "Check UsedBlocks") ------------------------------------------------

struct UsedBlocks {
  OdStringArray Names;                 // first-met order, no duplicates (exact)
  std::map<OdString, OdString> Layers; // name -> layer of the first reference met for it
  // Records a name and, when the name has no layer yet, the layer.
  void Add(const OdString& name, const OdString& layer);
};

// ---- Marker blocks (steps 6 and 7) -----------------------------------------------------------------

// The block of that name, made empty and added when the block table lacks it.
OdDbObjectId GetOrCreateBlockRecord(OdDbDatabase* database, const OdString& name);
// The cross (0, "fds_Cross") or square (1, "fds_Square") marker block, built on first use; a null
// id and "Invalid blok type" for any other type.
OdDbObjectId CreateMarkerBlock(OdDbDatabase* database, int type);
// A point on layer "fdsInsertionPoint" at the base point of every block.
void AddInsertionPointMarkers(OdDbDatabase* database);
// Block references whose block name matches a key of the block-name map (MB, MAPBLOCK) are
// redirected, replaced by a marker or erased.
// anonymousNames name the anonymous blocks (the engine's ConversionFacts::AnonymousBlockNames).
void SubstituteBlocks(OdDbDatabase* database, UsedBlocks& used, const std::map<OdString, OdString>& blockNameMap,
                      const AnonymousBlockNameMap& anonymousNames);
// Whether a block name matches a key of the block-name map: the whole name matches the key as a
// regular expression (case-sensitive), or both are equal ignoring case. A key that is not a
// valid regular expression, or an overlong key or name, is compared by equality only.
class BlockKeyMatcher {
 public:
  explicit BlockKeyMatcher(const OdString& key);
  bool Matches(const OdString& blockName) const;

 private:
  std::string m_key;
  std::shared_ptr<const std::regex> m_regex;  // the compiled expression, or null
};

// ---- Block lists and checks (steps 8, 11, 13 c, 14, 15, 18, 19) -------------------------------------

// The functions that take anonymousNames name the anonymous blocks by it (the engine's
// ConversionFacts::AnonymousBlockNames); CollectAnonymousBlockNames fills it.
void CheckUsedBlocks(OdDbDatabase* database, UsedBlocks& used, const AnonymousBlockNameMap& anonymousNames);
void CollectAnonymousBlockNames(OdDbDatabase* database, AnonymousBlockNameMap& anonymousNames);
void CountBlockReference(const OdDbEntity* entity, const OdString& blockLayer, std::map<OdString, int>& counts,
                         const AnonymousBlockNameMap& anonymousNames);
void ReportBlockCounts(const std::map<OdString, int>& counts);
void FindTextOnlyBlocks(OdDbDatabase* database, OdStringArray& textOnlyBlocks,
                        const AnonymousBlockNameMap& anonymousNames);
void AddBlocksByAttributeKeys(CKv2017& engine, OdDbDatabase* database);
void AddBlocksOnBlockNameLayers(CKv2017& engine, OdDbDatabase* database);

// ---- Entity fixes (steps 10, 13 b, 16, 17, 23, 24) ---------------------------------------------------

// Pure white true colour -> index 7, pure black -> index 0.
void NormalizeColorShort(OdDbEntity* entity);
// By layer -> the layer's colour; then the short form, and indices 0 and 7 -> black and white.
void NormalizeColorFull(OdDbEntity* entity, const OdDbSymbolTable* layers);
void FixDwfMarkups(OdDbDatabase* database);
// dwfInput: the drawing came from a DWF package (its markup layer keeps its wipeouts' colours
// only otherwise).
void NormalizeModelSpaceEntity(OdDbEntity* entity, bool dwfInput);
void FixRotatedDgnTexts(OdDbDatabase* database);
void CheckClosedPolylines(OdDbDatabase* database);
void MakeHatchesSolid(OdDbDatabase* database, const OdStringArray& patterns);
void ApplyBlockAttributeOverrides(OdDbDatabase* database, const BlockAttributeOverrideList& overrides,
                                  const AnonymousBlockNameMap& anonymousNames);

// ---- Rooms and texts (steps 12, 20, 22) ---------------------------------------------------------------

// Fills a layer list from a ";" text; a name holding "$" is followed by its "_" variant.
void FillLayerList(OdStringArray& list, const OdString& text);
void CollectRoomsFromBlocks(CKv2017& engine, OdDbDatabase* database);
void CollectRoomsAndTexts(CKv2017& engine, OdDbDatabase* database);

// ---- External references and the post-bind copy (steps 25, 26) ----------------------------------------

void ResolveExternalReferences(OdDbDatabase* database, const AnonymousBlockNameMap& anonymousNames);
void WritePostBindCopy(CKv2017& engine, OdDbDatabase* database);
