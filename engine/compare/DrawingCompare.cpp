// The compare driver: compare layers, pairing of entities by handle with hash sets, dispatch by
// exact class, classification and the copies of added and changed entities.
#include "engine/compare/DrawingCompare.h"

#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/compare/DimensionComparers.h"
#include "engine/compare/EntityComparers.h"
#include "engine/DatabaseEdits.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbIdMapping.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// The compare layers: name, colour index; created in this order.
struct LayerSpec {
  const char* name;
  OdInt16 color;  // 0: not set
  OdDbObjectId CompareLayers::*member;
};
const LayerSpec kCompareLayers[] = {
    {"Unchanged", 8, &CompareLayers::unchanged},
    {"Unchanged Layer Off", 2, &CompareLayers::unchangedLayerOff},
    {"Deleted", 1, &CompareLayers::deleted},
    {"Added", 3, &CompareLayers::added},
    {"Changed", 4, &CompareLayers::changed},
    {"Changed Original Layer", 5, &CompareLayers::changedOriginalLayer},
    {"Unsupported Entity Type", 9, &CompareLayers::unsupported},
    {"DefPoints", 0, &CompareLayers::defPoints},
};

// The entities of a block in iterator order (erased ones skipped), each with its handle, and an
// index from handle to position.
class BlockEntities {
 public:
  explicit BlockEntities(const OdDbBlockTableRecord* block) {
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
      const OdDbObjectId id = it->objectId();
      m_index.emplace(id.getHandle().value(), m_entries.size());
      m_entries.emplace_back(id.getHandle().value(), id);
    }
  }
  const std::vector<std::pair<OdUInt64, OdDbObjectId>>& Entries() const { return m_entries; }
  // The entity under the handle, or a null id.
  OdDbObjectId Find(OdUInt64 handle) const {
    auto it = m_index.find(handle);
    return it == m_index.end() ? OdDbObjectId() : m_entries[it->second].second;
  }

 private:
  std::vector<std::pair<OdUInt64, OdDbObjectId>> m_entries;
  std::unordered_map<OdUInt64, size_t> m_index;
};

std::string HandleText(const OdDbObjectId& id) {
  char buffer[24];
  id.getHandle().getIntoAsciiBuffer(buffer);
  return buffer;
}

void SetByLayer(OdDbEntity* entity) {
  entity->setColor(OdCmColor(OdCmEntityColor::kByLayer));
  entity->setColorIndex(256);
}

// Layer, colour index, line weight and line type, in this order; the first difference decides.
int CompareCommonProperties(const OdDbEntity* first, const OdDbEntity* second, CompareResult& result) {
  if (first->layer().iCompare(second->layer()) != 0) return MarkChange(result, kLayerChanged);
  if (first->colorIndex() != second->colorIndex()) return MarkChange(result, kColorChanged);
  if (first->lineWeight() != second->lineWeight()) return MarkChange(result, kLineWeightChanged);
  if (first->linetype().iCompare(second->linetype()) != 0) return MarkChange(result, kLineTypeChanged);
  return kNoChange;
}

// The comparer of one class, called with the compare drawing's entity first.
using Comparer = int (*)(OdDbDatabase* firstDrawing, const OdDbEntity* first, OdDbDatabase* secondDrawing,
                         const OdDbEntity* second, CompareResult& result);

template <class T, int (*Compare)(const T*, const T*, CompareResult&)>
int Entities(OdDbDatabase*, const OdDbEntity* first, OdDbDatabase*, const OdDbEntity* second, CompareResult& result) {
  return Compare(static_cast<const T*>(first), static_cast<const T*>(second), result);
}

template <class T, int (*Compare)(OdDbDatabase*, const T*, OdDbDatabase*, const T*, CompareResult&)>
int Texts(OdDbDatabase* firstDrawing, const OdDbEntity* first, OdDbDatabase* secondDrawing, const OdDbEntity* second,
          CompareResult& result) {
  return Compare(firstDrawing, static_cast<const T*>(first), secondDrawing, static_cast<const T*>(second), result);
}

// The comparer of each class, matched by exact class (a derived class does not match its base).
struct DispatchRow {
  OdRxClass* (*desc)();
  Comparer compare;
};
const DispatchRow kDispatch[] = {
    {&OdDbPoint::desc, &Entities<OdDbPoint, ComparePoints>},
    {&OdDbLine::desc, &Entities<OdDbLine, CompareLines>},
    {&OdDbCircle::desc, &Entities<OdDbCircle, CompareCircles>},
    {&OdDbArc::desc, &Entities<OdDbArc, CompareArcs>},
    {&OdDbEllipse::desc, &Entities<OdDbEllipse, CompareEllipses>},
    {&OdDb2dPolyline::desc, &Entities<OdDb2dPolyline, Compare2dPolyline>},
    {&OdDb3dPolyline::desc, &Entities<OdDb3dPolyline, Compare3dPolyline>},
    {&OdDbPolyline::desc, &Entities<OdDbPolyline, ComparePolyline>},
    {&OdDbSpline::desc, &Entities<OdDbSpline, CompareSpline>},
    {&OdDbText::desc, &Texts<OdDbText, CompareText>},
    {&OdDbMText::desc, &Texts<OdDbMText, CompareMText>},
    {&OdDbSolid::desc, &Entities<OdDbSolid, CompareSolid>},
    {&OdDbAttributeDefinition::desc, &Entities<OdDbAttributeDefinition, CompareAttDef>},
    {&OdDbBlockReference::desc, &Entities<OdDbBlockReference, CompareInsert>},
    {&OdDbHatch::desc, &Entities<OdDbHatch, CompareHatch>},
    {&OdDbWipeout::desc, &Entities<OdDbWipeout, CompareWipeout>},
    {&OdDbRotatedDimension::desc, &Entities<OdDbRotatedDimension, CompareRotatedDimenson>},
    {&OdDbAlignedDimension::desc, &Entities<OdDbAlignedDimension, CompareAlignedDimenson>},
    {&OdDb2LineAngularDimension::desc, &Entities<OdDb2LineAngularDimension, Compare2LineAngularDimenson>},
};

Comparer FindComparer(const OdRxClass* cls) {
  for (const DispatchRow& row : kDispatch)
    if (row.desc() == cls) return row.compare;
  return nullptr;
}

// Puts the entity an iterator stands on (an attribute) on the layer.
void PutOnLayer(const OdDbObjectIteratorPtr& it, OdDbObjectId layer) {
  OdDbEntityPtr entity = OdDbEntity::cast(it->entity(OdDb::kForWrite).get());
  if (!entity.isNull()) entity->setLayer(layer, true);
}

bool LayerIsOff(const OdDbEntity* entity) {
  OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::cast(entity->layerId().openObject().get());
  return !layer.isNull() && layer->isOff();
}

}  // namespace

bool CompareByClass(OdDbDatabase* firstDrawing, const OdDbEntity* first, OdDbDatabase* secondDrawing,
                    const OdDbEntity* second, CompareResult& result, int& code) {
  const Comparer comparer = FindComparer(second->isA());
  if (!comparer || first->isA() != second->isA()) return false;
  code = comparer(firstDrawing, first, secondDrawing, second, result);
  return true;
}

DrawingCompare::DrawingCompare(bool compareAttributes, std::map<std::string, CompareResult>& results)
    : m_compareAttributes(compareAttributes), m_results(results) {
  // The extents of block references, hatches and wipeouts come from the graphics layer.
  odgsInitialize();
}

int DrawingCompare::CreateCompare(const OdDbDatabasePtr& compareDatabase, const OdDbDatabasePtr& baseDatabase) {
  TraceScope trace("CreateCompare");
  m_layers = CompareLayers();
  for (const LayerSpec& spec : kCompareLayers) m_layers.*spec.member = getLayerByName(baseDatabase.get(), spec.name);
  if (m_layers.unchanged.isNull() || m_layers.unchangedLayerOff.isNull() || m_layers.deleted.isNull() ||
      m_layers.added.isNull()) {
    PrintMessage("Unable to create layers in new file");
    return -2020;
  }
  for (const LayerSpec& spec : kCompareLayers) {
    const OdDbObjectId id = m_layers.*spec.member;
    if (id.isNull()) continue;
    OdDbLayerTableRecordPtr layer = id.safeOpenObject(OdDb::kForWrite);
    if (spec.color != 0) layer->setColorIndex(spec.color);
    if (&(m_layers.*spec.member) == &m_layers.defPoints) layer->setIsFrozen(true);
  }
  m_layers.layerZero = baseDatabase->getLayerZeroId();

  // The block records are listed before any is compared: copying entities into the base drawing
  // may add blocks to its table, and those are not compared.
  std::vector<OdDbObjectId> baseBlocks;
  {
    OdDbBlockTablePtr table = baseDatabase->getBlockTableId().safeOpenObject();
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step())
      baseBlocks.push_back(it->getRecordId());
  }
  OdDbBlockTablePtr compareTable = compareDatabase->getBlockTableId().safeOpenObject();
  for (const OdDbObjectId& baseId : baseBlocks) {
    OdDbBlockTableRecordPtr baseBlock = baseId.safeOpenObject();
    if (baseBlock->isAnonymous()) continue;
    const OdDbObjectId compareId = compareTable->getAt(baseBlock->getName());
    if (compareId.isNull()) continue;
    OdDbBlockTableRecordPtr compareBlock = compareId.safeOpenObject(OdDb::kForWrite);
    // Two drawings that are not versions of one another stop the compare: converting a drawing
    // that is half classified would report a failure as a success.
    const int result = RunCompare(compareDatabase.get(), baseDatabase.get(), compareBlock.get(), baseBlock.get());
    if (result < 0) return result;
  }
  return 0;
}

int DrawingCompare::RunCompare(OdDbDatabase* compareDatabase, OdDbDatabase* baseDatabase,
                               OdDbBlockTableRecord* compareBlock, const OdDbBlockTableRecord* baseBlock) {
  TraceScope trace("RunCompare");
  const BlockEntities base(baseBlock), compare(compareBlock);

  for (const auto& [handle, id] : base.Entries()) {
    if (!compare.Find(handle).isNull()) continue;
    OdDbEntityPtr entity = OdDbEntity::cast(id.safeOpenObject(OdDb::kForWrite).get());
    if (entity.isNull()) continue;
    entity->setLayer(m_layers.deleted, true);
    entity->setColorIndex(256);
    ++m_tally.deleted;
  }

  OdDbObjectIdArray added, changed;
  for (const auto& [handle, compareId] : compare.Entries()) {
    const OdDbObjectId baseId = base.Find(handle);
    if (baseId.isNull()) {
      added.push_back(compareId);
      continue;
    }
    try {
      OdDbEntityPtr compareEntity = OdDbEntity::cast(compareId.safeOpenObject(OdDb::kForWrite).get());
      OdDbEntityPtr baseEntity = OdDbEntity::cast(baseId.safeOpenObject(OdDb::kForWrite).get());
      if (compareEntity.isNull() || baseEntity.isNull()) continue;
      if (compareEntity->isA() != baseEntity->isA()) {
        PrintMessage("Files are not versions of one another. Aborting Compare.");
        PrintMessage("Base Entity Type", baseEntity->isA()->name());
        PrintMessage("New Entity Type", compareEntity->isA()->name());
        return -1;
      }
      CompareResult result;
      ClearCompareFlags(result);
      int code = kNoChange;
      const PairOutcome outcome =
          ComparePair(compareDatabase, baseDatabase, compareEntity.get(), baseEntity.get(), result, code);
      if (baseEntity->isA() == OdDbBlockReference::desc()) {
        if (ClassifyReferences(compareEntity.get(), baseEntity.get(), code)) changed.push_back(compareId);
        continue;
      }
      SetByLayer(compareEntity.get());
      SetByLayer(baseEntity.get());
      if (outcome == PairOutcome::kUnsupported) {
        baseEntity->setLayer(m_layers.unsupported, true);
        ++m_tally.unsupported;
      } else if (code == kNoChange) {
        const bool off = LayerIsOff(baseEntity.get());
        baseEntity->setLayer(off ? m_layers.unchangedLayerOff : m_layers.unchanged, true);
        ++(off ? m_tally.unchangedLayerOff : m_tally.unchanged);
      } else {
        m_results.emplace(HandleText(compareId), result);
        // The compare version goes to "Changed" when it is copied into the base drawing.
        baseEntity->setLayer(m_layers.changedOriginalLayer, true);
        changed.push_back(compareId);
        ++m_tally.changed;
      }
    } catch (const OdError&) {
      // A pair the kit cannot read is left as far as it got; the compare goes on.
      ++m_tally.abandoned;
    }
  }

  CopyIntoBase(added, baseDatabase, baseBlock, m_layers.added);
  m_tally.added += added.size();
  CopyIntoBase(changed, baseDatabase, baseBlock, m_layers.changed);
  return 0;
}

DrawingCompare::PairOutcome DrawingCompare::ComparePair(OdDbDatabase* compareDatabase, OdDbDatabase* baseDatabase,
                                                        OdDbEntity* compareEntity, OdDbEntity* baseEntity,
                                                        CompareResult& result, int& code) {
  code = m_compareAttributes ? CompareCommonProperties(compareEntity, baseEntity, result) : kNoChange;
  int found = kNoChange;
  if (!CompareByClass(compareDatabase, compareEntity, baseDatabase, baseEntity, result, found)) {
    ConsoleMessage("WARNING: Unsupported entity type in Compare", baseEntity->isA()->name().c_str());
    return PairOutcome::kUnsupported;
  }
  if (found != kNoChange) code = found;
  return code == kNoChange ? PairOutcome::kUnchanged : PairOutcome::kChanged;
}

bool DrawingCompare::ClassifyReferences(OdDbEntity* compareEntity, OdDbEntity* baseEntity, int code) {
  SetByLayer(baseEntity);
  const OdDbBlockReference* compareReference = static_cast<const OdDbBlockReference*>(compareEntity);
  OdDbBlockReference* baseReference = static_cast<OdDbBlockReference*>(baseEntity);
  OdDbObjectIteratorPtr baseAttributes = baseReference->attributeIterator();
  OdDbObjectIteratorPtr compareAttributes = compareReference->attributeIterator();
  if (baseAttributes.isNull() || compareAttributes.isNull()) return false;
  if (code == kNoChange) {
    baseReference->setLayer(m_layers.layerZero, true);
    for (; !baseAttributes->done(); baseAttributes->step()) PutOnLayer(baseAttributes, m_layers.unchanged);
    ++m_tally.unchanged;
    return false;
  }
  // The base reference and its attributes, as far as the compare reference has attributes too,
  // go to "Changed Original Layer"; the compare reference is copied with its attributes.
  baseReference->setLayer(m_layers.changedOriginalLayer, true);
  for (; !baseAttributes->done() && !compareAttributes->done(); baseAttributes->step(), compareAttributes->step())
    PutOnLayer(baseAttributes, m_layers.changedOriginalLayer);
  ++m_tally.changed;
  return true;
}

void DrawingCompare::CopyIntoBase(const OdDbObjectIdArray& ids, OdDbDatabase* baseDatabase,
                                  const OdDbBlockTableRecord* baseBlock, OdDbObjectId layer) {
  if (ids.isEmpty()) return;
  if (OdDbEntity::cast(ids[0].openObject().get()).isNull()) return;
  OdDbIdMappingPtr mapping = OdDbIdMapping::createObject();
  mapping->setDestDb(baseDatabase);
  // Records of the base drawing with the names the copies refer to (layers, styles ...) stay in
  // use; the others are copied along.
  ids[0].database()->wblockCloneObjects(ids, baseBlock->objectId(), *mapping, OdDb::kDrcIgnore, false);
  for (const OdDbObjectId& id : ids) {
    OdDbIdPair pair(id);
    if (!mapping->compute(pair) || pair.value().isNull()) continue;
    OdDbEntityPtr clone = OdDbEntity::cast(pair.value().safeOpenObject(OdDb::kForWrite).get());
    if (clone.isNull()) continue;
    clone->setLayer(layer, true);
    clone->setColorIndex(256);
  }
}
