// The pre-pass of a conversion: CKv2017::PreprocessFile runs the steps in their fixed order on
// the open drawing, and does the layer steps itself. The other steps live in MarkerBlocks.cpp,
// BlockChecks.cpp, EntityFixes.cpp, RoomCollection.cpp and ExternalReferences.cpp.
#include <iostream>

#include "engine/PreprocessSteps.h"
#include "engine/RoomRecords.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsDbDraw.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "svg/SvgShared.h"

OdDbBlockTableRecordPtr OpenModelSpace(OdDbDatabase* database, OdDb::OpenMode mode) {
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  return table->getModelSpaceId().safeOpenObject(mode);
}

OdString HandleOf(const OdDbObject* object) { return object ? object->getDbHandle().ascii() : OdString(); }

void UsedBlocks::Add(const OdString& name, const OdString& layer) {
  if (!Names.contains(name)) Names.append(name);
  Layers.emplace(name, layer);
}

namespace {

// The facility records, when the drawing carries facility data: an entry of the facility
// applications in the named-objects dictionary, or the applications registered (which is where
// the facility detection itself finds them).
void CheckFacilityData(OdDbDatabasePtr database, const OdString& roomLayers, FacilityCheck check,
                       std::map<std::string, std::string>& roomIds) {
  const OdString space(L"QUORVA_SPACE"), rooms(L"QUORVA_RMT");
  OdDbDictionaryPtr dictionary = database->getNamedObjectsDictionaryId().safeOpenObject();
  OdDbSymbolTablePtr applications = database->getRegAppTableId().safeOpenObject();
  if (dictionary->getAt(space).isNull() && dictionary->getAt(rooms).isNull() && !applications->has(space) &&
      !applications->has(rooms))
    return;
  if (check)
    check(database, roomLayers, roomIds);
  else
    VerboseMessage("Facility data is not read in this build");
}

// The corridor and blocking layers of Lumisift drawings switch their special handling on.
void CheckLumisiftLayers(const OdDbSymbolTable* layers, ConversionFacts& facts) {
  if (layers->has(OdString(L"Lumisift_Corridor"))) facts.HasCorridorLayer = true;
  if (layers->has(OdString(L"Lumisift_Blocking"))) facts.HasBlockingLayer = true;
}

// Which layers are shown, switching off and frozen ones on when every layer is wanted,
// and the colour of every layer.
void CheckLayerVisibility(const OdDbSymbolTable* layers, OdStringArray& visibleLayers, const RunOptions& options,
                          ConversionFacts& facts) {
  const bool switchOn = options.ShowAllLayers || options.IncludeAllLayersOption;
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject(switchOn ? OdDb::kForWrite : OdDb::kForRead);
    const OdString name = layer->getName();
    if (!layer->isOff() && !layer->isFrozen()) {
      visibleLayers.append(name);
      LogValue("   Visibile Layer", name);
    } else if (switchOn) {
      visibleLayers.append(name);
      if (options.IncludeAllLayersOption) facts.IncludedOffLayers.append(name);
      layer->setIsOff(false);
      layer->setIsFrozen(false);
      layer->setIsHidden(false);
      LogValue("   Now Visibile Layer", name);
    } else {
      LogValue("   Hidden Layer", name);
    }
    const std::string key = OdStringToUtf8(name);
    if (!facts.LayerGroupColors.count(key))
      facts.LayerGroupColors.emplace(key, std::to_string(static_cast<int>(layer->color().colorIndex())));
  }
}

// The model-space pass: colours normalised and block references on the block layer counted.
void PassModelSpace(OdDbDatabase* database, const OdString& blockLayer, bool dwfInput,
                    std::map<OdString, int>& blockCounts, const AnonymousBlockNameMap& anonymousNames) {
  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database, OdDb::kForRead);
  for (OdDbObjectIteratorPtr it = modelSpace->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr entity = AsEntity(it->objectId().safeOpenObject(OdDb::kForWrite));
    if (IsDebugLevel(0) && entity->isKindOf(OdDbViewport::desc())) WriteStdoutLine("Viewport");
    NormalizeModelSpaceEntity(entity.get(), dwfInput);
    if (!blockLayer.isEmpty()) CountBlockReference(entity.get(), blockLayer, blockCounts, anonymousNames);
  }
}

// The layer's name matches a name of the list, ignoring case (the list holds the names as the
// user gave them, non-ASCII characters as "\u" escapes).
bool InNameVector(const std::vector<std::string>& names, const OdString& layer) {
  if (names.empty()) return false;
  return ContainsNoCase(names, OdStringToUtf8(layer)) ||
         ContainsNoCase(names, ToAsciiString(layer, OdString(L"\\u"), OdString()));
}

// The layer lists decide which layers a raster output freezes or thaws.
void FreezeLayersForRaster(const CKv2017& engine, const OdDbSymbolTable* layers) {
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    const OdString name = layer->getName();
    if (InNameVector(engine.GetOffLayerNames(), name))
      layer->setIsFrozen(true);
    else if (InNameVector(engine.GetOnLayerNames(), name))
      layer->setIsFrozen(false);
    else if (InNameVector(engine.GetPartOffLayerNames(), name))
      layer->setIsFrozen(true);
    else if (InNameVector(engine.GetPartOnLayerNames(), name))
      layer->setIsFrozen(false);
  }
}

}  // namespace

int CKv2017::PreprocessFile(OdDbDatabasePtr database) {
  TraceScope trace("PreprocessFile");
  if (database.isNull()) return 0;
  OdDbDatabase* db = database.get();
  VerboseMessage("**** Preprocess File");
  // Extents of block references, texts and the other entities come from the graphics layer.
  odgsInitialize();

  if (!(m_spaceMode == 1 || (m_spaceMode == 0 && db->getTILEMODE()))) CheckPaperSpaceViewports();
  CheckFacilityData(database, m_roomLayers, m_facilityCheck, m_facts.RoomIdMap);

  OdDbSymbolTablePtr layers = db->getLayerTableId().safeOpenObject();
  CheckLumisiftLayers(layers.get(), m_facts);
  CheckLayerVisibility(layers.get(), m_visibleLayerNames, m_options, m_facts);

  UsedBlocks used;
  if (m_options.ShowInsertionPoints) AddInsertionPointMarkers(db);
  if (!m_options.BlockNameMap.empty()) SubstituteBlocks(db, used, m_options.BlockNameMap, m_facts.AnonymousBlockNames);
  CheckUsedBlocks(db, used, m_facts.AnonymousBlockNames);
  const bool dwfInput = m_dwfImported || m_facts.DwfInput;
  if (dwfInput && layers->has(OdString(L"_MARKUP"))) FixDwfMarkups(db);
  CollectAnonymousBlockNames(db, m_facts.AnonymousBlockNames);
  FillLayerList(m_rooms.RoomLayerNames, m_roomLayers);
  PassModelSpace(db, m_options.BlockLayers, dwfInput, m_rooms.BlockCountMap, m_facts.AnonymousBlockNames);
  if (!m_rooms.BlockCountMap.empty()) ReportBlockCounts(m_rooms.BlockCountMap);
  if (m_options.TextOnly) FindTextOnlyBlocks(db, m_facts.TextOnlyBlocks, m_facts.AnonymousBlockNames);
  if (m_dgnImported || m_facts.DgnInput) FixRotatedDgnTexts(db);
  if (m_options.CheckClosed) CheckClosedPolylines(db);
  if (!m_facts.AttributeKeyList.isEmpty()) AddBlocksByAttributeKeys(*this, db);
  if (!m_options.BlockNameLayerList.isEmpty()) AddBlocksOnBlockNameLayers(*this, db);
  if (m_roomLayers.isEmpty() && !m_options.TextLayers.isEmpty() && !m_options.BlockLayers.isEmpty() && m_options.AttributeLayers.isEmpty())
    CollectRoomsFromBlocks(*this, db);
  if (IsImageFormat(m_options.OutputFormat) || m_options.RasterSvg) FreezeLayersForRaster(*this, layers.get());
  if ((!m_roomLayers.isEmpty() || !m_options.TextLayers.isEmpty() || !m_options.AttributeLayers.isEmpty()) && m_rooms.RoomOutlines.isEmpty() &&
      m_rooms.TextItems.isEmpty())
    CollectRoomsAndTexts(*this, db);
  if (!m_options.SolidHatchList.isEmpty()) MakeHatchesSolid(db, m_options.SolidHatchList);
  if (m_options.BlockAttributes.Count() > 0)
    ApplyBlockAttributeOverrides(db, m_options.BlockAttributes, m_facts.AnonymousBlockNames);
  ResolveExternalReferences(db, m_facts.AnonymousBlockNames);
  if (m_options.SaveDwg || m_options.SaveDxf) WritePostBindCopy(*this, db);
  return 0;
}

void CKv2017::AppendBlockNameFilter(const OdString& name) {
  m_blockNameList.append(name);
  if (!m_blockName.isEmpty()) m_blockName += L";";
  m_blockName += name;
}
