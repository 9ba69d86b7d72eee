// Pre-processing steps that adjust single entities: DWF markups, pure black and white colours,
// centred vertical DGN texts, the closed-polyline report, solid hatch patterns and the attribute
// values of the parameter document's "Blocks" section.
#include <map>

#include "engine/PreprocessSteps.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "svg/SvgShared.h"

namespace {

bool IsTrueColor(const OdCmColor& color, OdUInt8 r, OdUInt8 g, OdUInt8 b) {
  return color.isByColor() && color.red() == r && color.green() == g && color.blue() == b;
}

bool OnMarkupLayer(const OdDbEntity* entity) { return entity->layer().iCompare(L"_MARKUP") == 0; }

std::string AsciiName(const OdString& name) { return ToAsciiString(name, OdString(L"\\u"), OdString()); }

}  // namespace

void NormalizeColorShort(OdDbEntity* entity) {
  const OdCmColor color = entity->color();
  if (IsTrueColor(color, 255, 255, 255))
    entity->setColorIndex(7, true);
  else if (IsTrueColor(color, 0, 0, 0))
    entity->setColorIndex(0, true);
}

void NormalizeColorFull(OdDbEntity* entity, const OdDbSymbolTable* layers) {
  if (entity->color().isByLayer() && layers->has(entity->layer())) {
    OdDbLayerTableRecordPtr layer = layers->getAt(entity->layer()).safeOpenObject();
    entity->setColor(layer->color(), true);
  }
  const OdCmColor color = entity->color();
  if (color.isByColor()) {
    NormalizeColorShort(entity);
  } else if (color.isByBlock() || (color.isByACI() && color.colorIndex() == 0)) {
    OdCmColor black;
    black.setRGB(0, 0, 0);
    entity->setColor(black, true);
  } else if (color.isByACI() && color.colorIndex() == 7) {
    OdCmColor white;
    white.setRGB(255, 255, 255);
    entity->setColor(white, true);
  }
}

// DWF markups: the markup layer is switched on and thawed, and in the "Viewport2" block the
// viewports are erased and the other entities get colours a viewer can show.
void FixDwfMarkups(OdDbDatabase* database) {
  OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
  {
    OdDbLayerTableRecordPtr markup = layers->getAt(OdString(L"_MARKUP")).safeOpenObject(OdDb::kForWrite);
    markup->setIsOff(false);
    markup->setIsFrozen(false);
  }
  OdDbBlockTablePtr blocks = database->getBlockTableId().safeOpenObject();
  if (!blocks->has(OdString(L"Viewport2"))) return;
  OdDbBlockTableRecordPtr block = blocks->getAt(OdString(L"Viewport2")).safeOpenObject(OdDb::kForWrite);
  ForEveryEntity(block.get(), OdDb::kForWrite, [&](OdDbEntity* entity) {
    if (IsExactly<OdDbViewport>(entity)) {
      entity->erase(true);
    } else if (!entity->isKindOf(OdDbWipeout::desc()) || OnMarkupLayer(entity)) {
      NormalizeColorFull(entity, layers.get());
    }
  });
}

// Pure black and white become colour indices on model-space entities (wipeouts keep theirs,
// except on DWF markup layers).
void NormalizeModelSpaceEntity(OdDbEntity* entity, bool dwfInput) {
  if (!entity->isKindOf(OdDbWipeout::desc()) || (dwfInput && OnMarkupLayer(entity))) NormalizeColorShort(entity);
}

// Texts and MTexts turned a quarter turn (DGN imports) are moved back to where they belong:
// centred texts up by one and a half heights, MTexts right by one height.
void FixRotatedDgnTexts(OdDbDatabase* database) {
  ForEveryBlock(database, OdDb::kForRead, [&](OdDbBlockTableRecord* block) {
    ForEveryEntity(block, OdDb::kForRead, [&](OdDbEntity* entity) {
      if (IsExactly<OdDbText>(entity)) {
        auto* text = static_cast<OdDbText*>(entity);
        const int angle = static_cast<int>(text->rotation() * 57.29578);
        if (angle != 90 || text->horizontalMode() != OdDb::kTextCenter) return;
        text->upgradeOpen();
        const OdGeVector3d shift(0.0, 1.5 * text->height(), 0.0);
        text->setAlignmentPoint(text->alignmentPoint() + shift);
        text->setPosition(text->position() + shift);
      } else if (IsExactly<OdDbMText>(entity)) {
        auto* mtext = static_cast<OdDbMText*>(entity);
        const int angle = static_cast<int>(mtext->rotation() * 57.29578);
        if (angle != 90) return;
        mtext->upgradeOpen();
        mtext->setLocation(mtext->location() + OdGeVector3d(mtext->height(), 0.0, 0.0));
      }
    });
  });
}

// Reports whether every polyline of the drawing is closed.
void CheckClosedPolylines(OdDbDatabase* database) {
  bool open = false;
  ForEveryBlock(database, OdDb::kForRead, [&](OdDbBlockTableRecord* block) {
    ForEveryEntity(block, OdDb::kForRead, [&](OdDbEntity* entity) {
      if (IsExactly<OdDbPolyline>(entity) || IsExactly<OdDb2dPolyline>(entity) || IsExactly<OdDb3dPolyline>(entity))
        if (!static_cast<OdDbCurve*>(entity)->isClosed()) open = true;
    });
  });
  PrintMessage(open ? "Some Polygons Are Not Closed" : "All Polygons Are Closed");
}

// Hatches with one of the given pattern names become solid fills.
void MakeHatchesSolid(OdDbDatabase* database, const OdStringArray& patterns) {
  ForEveryBlock(database, OdDb::kForRead, [&](OdDbBlockTableRecord* block) {
    ForEveryEntity(block, OdDb::kForRead, [&](OdDbEntity* entity) {
      if (!IsExactly<OdDbHatch>(entity)) return;
      auto* hatch = static_cast<OdDbHatch*>(entity);
      if (!patterns.contains(hatch->patternName())) return;
      hatch->upgradeOpen();
      hatch->setPattern(OdDbHatch::kPreDefined, OdString(L"SOLID"));
    });
  });
}

// Attribute values of block references replaced by the override list.
void ApplyBlockAttributeOverrides(OdDbDatabase* database, const BlockAttributeOverrideList& overrides,
                                  const AnonymousBlockNameMap& anonymousNames) {
  ForEveryBlock(database, OdDb::kForWrite, [&](OdDbBlockTableRecord* block) {
    for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
      try {
        OdDbEntityPtr entity = it->objectId().safeOpenObject(OdDb::kForWrite);
        if (!IsExactly<OdDbBlockReference>(entity.get())) continue;
        auto* reference = static_cast<OdDbBlockReference*>(entity.get());
        if (reference->blockTableRecord().isNull()) continue;
        OdDbBlockTableRecordPtr referenced = reference->blockTableRecord().safeOpenObject();
        VerboseMessage("Check Block Attribute Map");
        const std::string name = AsciiName(getBlockName(referenced.get(), anonymousNames));
        const std::string handle = OdStringToUtf8(HandleOf(reference));
        if (!overrides.ContainsBlock(name)) continue;
        std::map<std::string, std::string> values;
        if (!overrides.FindAttributes(name, handle, values) || values.empty()) continue;
        for (OdDbObjectIteratorPtr a = reference->attributeIterator(); !a->done(); a->step()) {
          OdDbAttributePtr attribute = a->objectId().safeOpenObject(OdDb::kForWrite);
          const std::string tag = AsciiName(attribute->tag());
          for (const auto& [key, value] : values)
            if (EqualsNoCase(key, tag)) attribute->setTextString(OdString(value.c_str()));
        }
      } catch (const OdError& error) {
        PrintMessage("Error in Check Block Attribute Map", OdStringToUtf8(error.description()));
      }
    }
  });
}
