// Pre-processing steps that look at blocks by name: the blocks in use, the names anonymous
// blocks stand for, block counts on the block layer, text-only blocks and the extensions of the
// block-name filter by attribute tags and by layers.
#include <unordered_set>
#include "engine/DatabaseEdits.h"
#include "engine/PreprocessSteps.h"
#include "engine/RoomRecords.h"
#include "common/DrawingQueries.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "svg/SvgShared.h"

namespace {

void ReportKitError(const char* label, const OdError& error) {
  PrintMessage(label, OdStringToUtf8(error.description()));
}

std::string AsciiName(const OdString& name) { return ToAsciiString(name, OdString(L"\\u"), OdString()); }

}  // namespace

// Blocks referenced more than once from model space get a marker block of their own.
void CheckUsedBlocks(OdDbDatabase* database, UsedBlocks& used, const AnonymousBlockNameMap& anonymousNames) {
  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database, OdDb::kForRead);
  // A block recorded once has its name and layer: its other references add nothing.
  std::unordered_set<const OdDbBlockTableRecord*> recorded;
  ForEveryEntity(modelSpace.get(), OdDb::kForRead, [&](OdDbEntity* entity) {
    if (!IsExactly<OdDbBlockReference>(entity)) return;
    OdDbBlockTableRecordPtr block =
        static_cast<OdDbBlockReference*>(entity)->blockTableRecord().safeOpenObject();
    if (recorded.count(block.get())) return;
    if (block->numRefs() > 1) {
      used.Add(getBlockName(block.get(), anonymousNames), entity->layer());
      recorded.insert(block.get());
    }
  });
  for (const OdString& name : OdStringArray(used.Names)) {
    try {
      LogValue("Check UsedBlocks", name);
      OdDbObjectId id;
      {
        OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
        id = table->getAt(name);
      }
      if (!id.isValid()) continue;
      OdDbBlockTableRecordPtr block = id.safeOpenObject(OdDb::kForWrite);
      const OdString shown = getBlockName(block.get(), anonymousNames);
      if (!used.Names.contains(shown)) continue;
      auto layer = used.Layers.find(shown);
      createBlock(database, shown, block, layer == used.Layers.end() ? OdString(L"0") : layer->second, 0.0, 0.0, 0.0);
    } catch (const OdError& error) {
      ReportKitError("Error in Check Blocks", error);
    }
  }
}

// Anonymous blocks whose extended data names the block they came from keep that name.
void CollectAnonymousBlockNames(OdDbDatabase* database, AnonymousBlockNameMap& anonymousNames) {
  const OdDbDatabasePtr owner(database);
  ForEveryBlock(database, OdDb::kForWrite, [&](OdDbBlockTableRecord* block) {
    const OdString name = block->getName();
    if (name.isEmpty() || name[0] != L'*') return;
    OdResBufPtr data = block->xData();
    if (data.isNull()) return;
    OdString found;
    if (GetBlockRefName(owner, data.get(), found) && !anonymousNames.count(name))
      anonymousNames.emplace(name, found);
  });
}

// Counts block references on the block layer, by block name.
void CountBlockReference(const OdDbEntity* entity, const OdString& blockLayer, std::map<OdString, int>& counts,
                         const AnonymousBlockNameMap& anonymousNames) {
  try {
    if (!IsExactly<OdDbBlockReference>(entity) || entity->layer().iCompare(blockLayer) != 0) return;
    VerboseMessage("Block Count");
    OdDbBlockTableRecordPtr block =
        static_cast<const OdDbBlockReference*>(entity)->blockTableRecord().safeOpenObject();
    ++counts[getBlockName(block.get(), anonymousNames)];
  } catch (const OdError& error) {
    ReportKitError("Error in Block Count", error);
  }
}

// The block counts go straight to standard output, quiet runs included.
void ReportBlockCounts(const std::map<OdString, int>& counts) {
  for (const auto& [name, count] : counts)
    WriteStdoutLine(OdStringToUtf8(name) + " : " + std::to_string(count));
}

// Blocks holding nothing but texts and attribute definitions are reported and listed.
void FindTextOnlyBlocks(OdDbDatabase* database, OdStringArray& textOnlyBlocks,
                        const AnonymousBlockNameMap& anonymousNames) {
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    try {
      OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject();
      VerboseMessage("Check Each Block");
      const OdString name = getBlockName(block.get(), anonymousNames);
      if (!name.isEmpty() && name[0] == L'*') continue;
      bool textOnly = true;
      ForEveryEntity(block.get(), OdDb::kForRead, [&](OdDbEntity* entity) {
        if (!entity->isKindOf(OdDbText::desc()) && !entity->isKindOf(OdDbMText::desc()) &&
            !entity->isKindOf(OdDbAttributeDefinition::desc()))
          textOnly = false;
      });
      if (!textOnly) continue;
      WriteStdoutLine(">>> Text Only Block: " + AsciiName(name) + " <<<");
      if (!textOnlyBlocks.contains(name)) textOnlyBlocks.append(name);
    } catch (const OdError& error) {
      ReportKitError("Error in Check Each Block", error);
    }
  }
}

// Blocks with a visible attribute definition whose tag is one of the attribute keys join the
// block-name filter.
void AddBlocksByAttributeKeys(CKv2017& engine, OdDbDatabase* database) {
  for (OdString& key : engine.Facts().AttributeKeyList) key.replace(OdChar(0x00BA), OdChar(0x00B0));
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    try {
      OdDbBlockTableRecordPtr block = it->getRecordId().safeOpenObject(OdDb::kForWrite);
      if (!block->hasAttributeDefinitions()) continue;
      VerboseMessage("Check Block Attributes");
      const OdString name = getBlockName(block.get(), engine.Facts().AnonymousBlockNames);
      if (IsInList(engine.GetBlockNameList(), name)) continue;
      for (OdDbObjectIteratorPtr e = block->newIterator(); !e->done(); e->step()) {
        OdDbEntityPtr entity = e->objectId().safeOpenObject();
        if (!IsExactly<OdDbAttributeDefinition>(entity.get())) continue;
        OdDbLayerTableRecordPtr layer = entity->layerId().safeOpenObject();
        if (layer->isOff() || layer->isFrozen() || layer->isHidden()) continue;
        if (!IsInList(engine.Facts().AttributeKeyList, static_cast<OdDbAttributeDefinition*>(entity.get())->tag())) continue;
        engine.AppendBlockNameFilter(name);
        break;
      }
    } catch (const OdError& error) {
      ReportKitError("Error in Check Block Attributes", error);
    }
  }
}

// Blocks referenced on a block-name layer join the block-name filter.
void AddBlocksOnBlockNameLayers(CKv2017& engine, OdDbDatabase* database) {
  const OdStringArray& layers = engine.GetBlockNameLayerList();
  ForEveryBlock(database, OdDb::kForWrite, [&](OdDbBlockTableRecord* block) {
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
      try {
        OdDbEntityPtr entity = it->objectId().safeOpenObject();
        if (!IsExactly<OdDbBlockReference>(entity.get()) || !IsInList(layers, entity->layer())) continue;
        OdDbBlockTableRecordPtr referenced =
            static_cast<OdDbBlockReference*>(entity.get())->blockTableRecord().safeOpenObject();
        VerboseMessage("Check Against Block Name Aray");
        const OdString name = getBlockName(referenced.get(), engine.Facts().AnonymousBlockNames);
        if (!IsInList(engine.GetBlockNameList(), name)) engine.AppendBlockNameFilter(name);
      } catch (const OdError& error) {
        ReportKitError("Error in Get Block Name", error);
      }
    }
  });
}
