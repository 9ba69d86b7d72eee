// The per-drawable dispatch of the view: viewport scaling, naming the entity to the writer, the
// layer gate, the class branches, the generic colour and line-type path and the hand-over to
// the kit's own drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbGiHooks.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "device/Extents.h"
#include "log/Messages.h"
#include "common/RunOptions.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"

namespace {

// The drawing's own dash lengths of each line type, and the values last written in their place:
// each viewport scales the drawing's values, never the values of an earlier viewport.
struct DashMemory {
  std::vector<double> original;
  std::vector<double> written;
};
// Keyed by line type name and shared by all views, since it lives outside any of them.
std::map<OdString, DashMemory> DashMemories;

// Scales every dash by globalScale / divisor.
void RescaleDashes(std::vector<LineTypeDefinition>& definitions, double divisor, double globalScale) {
  for (LineTypeDefinition& def : definitions) {
    if (def.Dashes.empty()) continue;
    DashMemory& memory = DashMemories[def.Name];
    // Values that are not the ones written last are the drawing's own (new or re-read).
    if (memory.original.empty() || def.Dashes != memory.written) memory.original = def.Dashes;
    if (IsDebugLevel(0)) {
      WriteStdoutLine("");
      WriteStdoutLine("Line Type: " + AsciiText(def.Name));
      WriteStdoutLine("   Num Dashes: " + std::to_string(def.Dashes.size()));
    }
    for (size_t i = 0; i < def.Dashes.size() && i < memory.original.size(); ++i) {
      // A dash of 10 with divisor 2 and globalScale 1 becomes 5. At the next viewport, with
      // divisor 4, the list still holds the 5 written last, so the original 10 is used and gives
      // 2.5 instead of 1.25. A zero divisor puts the original back.
      const double scaled = divisor != 0 ? memory.original[i] / divisor * globalScale : memory.original[i];
      if (IsDebugLevel(0)) {
        WriteStdoutLine("   Dash Length: " + FormatNumber(memory.original[i]));
        WriteStdoutLine("   Modified Dash Length: " + FormatNumber(scaled));
      }
      def.Dashes[i] = scaled;
    }
    // Stored after the loop, because the comparison at the next call needs the complete list of
    // scaled values.
    memory.written = def.Dashes;
  }
}

bool IsLayoutBlock(const OdGiDrawable* drawable) {
  const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(drawable);
  return block && block->isLayout();
}

// The model space's box as the kit draws it; the one the device was given when it still holds.
bool ModelSpaceExtents(ExGsSimpleDevice* device, OdDbDatabase* db, OdGeExtents3d& box) {
  if (!db) return false;
  OdDbObjectPtr object = db->getModelSpaceId().openObject();
  if (!object.get()) return false;
  OdDbGiDrawPE* pe = odDbGiDrawPE(object.get());
  if (!pe) return false;
  OdGeExtents3d e;
  // The device's box is asked for first and the kit measures the space only when there is none. On
  // failure the caller's box is left untouched, and ScaleForViewport then falls back on the
  // corners of the view.
  if (!(device && device->TakeModelSpaceExtents(db, e)) && pe->getGeomExtents(object.get(), e) != eOk) return false;
  if (!e.isValidExtents()) return false;
  box = e;
  return true;
}

}  // namespace

// Runs at the start of each draw and works out the scales once for each viewport id, when it first
// comes by. The steps build on each other: ViewportScaling is needed for the calibration and for
// the dashes.
void ExSimpleView::ScaleForViewport() {
  const int id = static_cast<int>(viewportId());
  if (id == m_state->LastViewportId) return;
  // CurrentEntityDxfName still names the previous drawable here, because draw sets it later. It
  // reads LAYOUT just after a layout block was handed to the kit, so outside the model space pass
  // the first entity of a layout is what gets through.
  if (!EqualsNoCase(m_state->CurrentEntityDxfName, std::string("LAYOUT")) && !m_state->Facts->ModelSpacePass) return;
  if (std::find(m_state->SeenViewports.begin(), m_state->SeenViewports.end(), id) == m_state->SeenViewports.end()) {
    m_state->SeenViewports.push_back(id);
    m_state->LastViewportId = id;
    // The scales are indexed by viewport id; an id outside the list, and the model space pass, use
    // 1.0.
    if (!m_settings->ViewportScales.empty() && id >= 0 && static_cast<size_t>(id) < m_settings->ViewportScales.size() &&
        !m_state->Facts->ModelSpacePass)
      m_state->CurrentViewportScale = m_settings->ViewportScales[static_cast<size_t>(id)];
    else
      m_state->CurrentViewportScale = 1.0;
    OdGeExtents3d box;
    if (ModelSpaceExtents(simpleDevice(), m_state->Database, box)) {
      // The longer side decides: a box of 5000 by 3000 gives 5000 / 2500 = 2.
      m_state->ViewportScaling = std::max(box.maxPoint().x - box.minPoint().x, box.maxPoint().y - box.minPoint().y) / 2500;
    } else {
      OdGePoint2d lowerLeft, upperRight;
      getViewportDcCorners(lowerLeft, upperRight);
      m_state->ViewportScaling = std::max(upperRight.x - lowerLeft.x, upperRight.y - lowerLeft.y) / 2500;
    }
    if (m_state->MinimumLineWeight < 0.5) m_state->MinimumLineWeight = 0.5;
    if (m_writer) m_writer->SetMinLineWidth(m_state->MinimumLineWeight);
    OdGePoint3d target;
    getCameraTarget(target);
    OdGePoint2d density;
    getNumPixelsInUnitSquare(target, density);
    // Above one pixel per unit the minimum line weight is used, otherwise the density itself. With
    // ViewportScaling 2, a weight of 0.5 and a factor of 1, a density of 30 gives 2 * 0.5 = 1 and
    // a density of 0.2 gives 0.4.
    const double d = density.x > 1 ? m_state->MinimumLineWeight : density.x;
    m_state->Drawn->AutoCalibration = m_state->ViewportScaling * d * m_settings->CalibrationFactor;
    if (IsDebugLevel(0)) {
      WriteStdoutLine("AutoCalibration: " + FormatNumber(m_state->Drawn->AutoCalibration));
      WriteStdoutLine("pixelDensity: " + FormatNumber(density.x) + "/" + FormatNumber(density.y));
    }
    if (density.x < 50 && !m_state->Facts->ModelSpacePass) setLineweightToDcScale(m_state->Drawn->AutoCalibration);
    m_state->Findings->WorldUnitsPending = false;
    // With ViewportScaling 2 outside the model space pass the divisor is 0.66, so a dash of 1 at
    // global scale 1 becomes about 1.52. The model space pass divides by 5.6 instead and gets
    // shorter dashes.
    RescaleDashes(m_state->Facts->LineTypeDefinitions,
                  m_state->ViewportScaling * (m_state->Facts->ModelSpacePass ? 2.8 : 0.33), Traits().LineTypeGlobalScale);
    if (IsDebugLevel(0)) WriteStdoutLine("ViewportScaling: " + FormatNumber(m_state->ViewportScaling));
  }
  // Kept apart from the block above so that coming back to a viewport seen before still switches
  // the space without working out its scales again.
  if (m_state->Spaces->Current != id) {
    if (m_writer) m_writer->SetCurrentSpace(id);
    m_state->Spaces->Current = id;
  }
}

bool ExSimpleView::CollectingExtents() const {
  return (m_state->Facts->ModelSpacePass && !m_state->ViewIsModelSpace) || m_state->InViewport || m_state->Facts->DwfInput;
}

// Gives the default options when there is no writer, so callers can read a setting without a null
// test.
const RunOptions& ExSimpleView::RunSettings() const { return m_writer ? m_writer->Options() : DefaultRunOptions(); }

void ExSimpleView::AddEntityExtents(const OdDbEntity* entity) {
  if (!CollectingExtents()) return;
  try {
    OdGeExtents3d box;
    SpaceExtents& spaces = *m_state->Spaces;
    // A negative current space means none has been chosen yet, and then the box has nowhere to go.
    // The test also has to come before the index is turned into an unsigned number.
    if (CalculateEntityExtents(this, entity, box) && spaces.Current >= 0) {
      const size_t current = static_cast<size_t>(spaces.Current);
      if (IsDebugLevel(0) && current < spaces.Set.size() && spaces.Set[current] && current < spaces.Boxes.size() &&
          !spaces.Boxes[current].contains(box)) {
        WriteStdoutLine("Entity Extents Min: " + FormatNumber(box.minPoint().x) + "/" + FormatNumber(box.minPoint().y));
        WriteStdoutLine("Entity Extents Max: " + FormatNumber(box.maxPoint().x) + "/" + FormatNumber(box.maxPoint().y));
      }
      spaces.Add(box);
    }
  } catch (...) {
    // Comes first in the handler, here and in the other catch blocks, so that a failure meant to
    // end the run is not swallowed as an ordinary drawing error.
    RethrowRunFailure();
    VerboseMessage("Error getting extents");
  }
}

// The qualified call goes past the override below, so an entity or its replacement reaches the kit
// without being dispatched a second time.
void ExSimpleView::DrawThroughKit(const OdGiDrawable* drawable) { OdGsBaseVectorizeViewDef::draw(drawable); }

// Takes a drawable through fixed stages: viewport scale, reset of the per-drawable state, class
// lookup, layer gate, naming to the writer, class branch, generic colour and line type, then the
// kit. A branch or ProcessGeneric that returns false ends the drawable early. The kit calls back
// here for nested drawables, so state changed on the way must be put back.
void ExSimpleView::draw(const OdGiDrawable* drawable) {
  if (!drawable) return;
  // Every drawable, nested ones too, counts against the run's limit; past it the run ends.
  if (m_writer) m_writer->ChargePrimitives();
  // Declared ahead of unwind, which holds references to pushed and insideBlockReference and reads
  // them in its destructor, after the block code has filled them in.
  Pushed pushed;
  bool insideBlockReference = false;
  bool savedFillValid = false;
  bool savedFill = false;
  bool switchedToContinuous = false;
  OdDbObjectId ownLinetype;
  const OdDbEntity* switchedEntity = nullptr;
  const OdDbEntity* entity = nullptr;

  // Whatever happens to this drawable, the block stacks lose exactly what it pushed, and the
  // state of an enclosing block reference is what it was before. The texts of that state are
  // kept only for the drawables that may change them (block references and dimensions).
  struct Unwind {
    ExSimpleView* view;
    Pushed& pushed;
    bool& inside;
    // The colour values are copies taken when unwind is built, before the block code can change
    // them, whereas pushed and inside are references because their values come later.
    bool colorOverride;
    int previousColor;
    bool textsKept = false;
    void KeepTexts() {
      // The kept texts form a stack whose slots are reused: a new one is added only when the
      // nesting goes deeper than ever before, so repeated references do not build new strings each
      // time.
      if (view->m_keptDepth == view->m_keptTexts.size()) view->m_keptTexts.emplace_back();
      KeptTexts& kept = view->m_keptTexts[view->m_keptDepth++];
      kept.BlockLineType = view->BlockLineType;
      kept.BlockLayer = view->BlockLayer;
      kept.RoomLabel = view->m_state->RoomLabelText;
      textsKept = true;
    }
    ~Unwind() {
      // The slot is found by index here rather than remembered, because nested draws may have
      // grown the container since. The depth goes down even when nothing was pushed, so it stays
      // in step with KeepTexts.
      const KeptTexts* kept = textsKept ? &view->m_keptTexts[--view->m_keptDepth] : nullptr;
      if (!inside) return;
      if (kept) view->m_state->RoomLabelText = kept->RoomLabel;
      view->m_state->RoomLabelFound = false;
      if (pushed.group && view->BlocksOn && view->m_writer && !pushed.group->AnonymousCell) {
        // An exception leaving a destructor would end the program, so errors of EndGroup stop
        // here.
        try {
          view->m_writer->EndGroup(pushed.group->Name);
        } catch (...) {
        }
      }
      // Each stack has its own flag because the block code may have stopped after pushing onto
      // just some of them.
      if (pushed.name && !view->BlockNameStack.empty()) view->BlockNameStack.pop_back();
      if (pushed.layer && !view->BlockLayerStack.empty()) view->BlockLayerStack.pop_back();
      if (pushed.transform && !view->TransformStack.empty()) view->TransformStack.pop_back();
      if (pushed.handle && !view->BlockHandleStack.empty()) view->BlockHandleStack.pop_back();
      view->m_state->BlockColorOverride = colorOverride;
      view->m_state->PreviousBlockColorIndex = previousColor;
      // Must follow the pop: the transform in force is now that of the enclosing reference, or
      // identity at the top level.
      view->CurrentTransform = view->TransformStack.empty() ? OdGeMatrix3d() : view->TransformStack.back();
      if (kept) {
        view->BlockLayer = kept->BlockLayer;
        view->BlockLineType = kept->BlockLineType;
      }
      view->Meaning().SkipFrame = false;
    }
  } unwind{this, pushed, insideBlockReference, m_state->BlockColorOverride, m_state->PreviousBlockColorIndex};

  try {
    Meaning().BackgroundMask = false;
    ScaleForViewport();

    if (!Traits().CarryKeepLineWidth) Traits().KeepLineWidth = false;
    Traits().CarryKeepLineWidth = false;
    Meaning().ImageFile.clear();
    Meaning().ImageRotation = 0;
    Traits().FillForced = false;

    // The class chain answers as a dynamic_cast would, without comparing type names.
    entity = drawable && drawable->isKindOf(OdDbEntity::desc()) ? static_cast<const OdDbEntity*>(drawable) : nullptr;
    if (!entity) {
      if (IsDebugLevel(0)) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%p   %d   ", static_cast<const void*>(drawable),
                      static_cast<int>(drawable->isPersistent()));
        WriteStdoutLine(std::string("Invalid Drawable Object:  ") + buffer + AsciiText(drawable->isA()->dxfName()));
      }
      // A space of a layout: its entities come back here one by one.
      if (IsLayoutBlock(drawable)) m_state->CurrentEntityDxfName = "LAYOUT";
      // Entities found inside come back through draw, and the name LAYOUT set above has to be in
      // place by then for ScaleForViewport to act.
      DrawThroughKit(drawable);
      return;
    }
    if (!m_state->Database) m_state->Database = entity->database();
    // Looked up once and kept, for the branches that draw an entity with a solid line.
    if (m_state->ContinuousLineTypeId.isNull() && m_state->Database) m_state->ContinuousLineTypeId = m_state->Database->getLinetypeContinuousId();

    const OdRxClass* cls = entity->isA();
    EntityClass& kind = ClassOf(cls);
    // (Texts the same as the last entity's are left as they are instead of copied again.)
    if (m_state->Drawn->EntityType != kind.DxfName) m_state->Drawn->EntityType = kind.DxfName;
    Meaning().MarkerPoint = false;
    if (kind.DxfName.empty()) return;
    using Id = EntityClass::Id;
    if (kind.Is == Id::Point) {
      if (entity->layer().iCompare(L"fdsInsertionPoint") == 0)
        Meaning().MarkerPoint = true;
      else if (RunSettings().IgnorePoints)
        return;
    }

    m_state->RoomLabelFound = false;
    Meaning().Circle = false;
    Meaning().CircleRadius = 0;
    Traits().FillOpacity = RunSettings().Opacity;
    if (m_state->CurrentEntityDxfName != m_state->Drawn->EntityType)
      m_state->CurrentEntityDxfName = m_state->Drawn->EntityType;
    if (m_writer && m_writer->CurrentEntityClass != kind.Name) m_writer->SetCurrentEntityClass(kind.Name);

    // Entities without an id end here. The replacement circles made in memory have none, which is
    // why they have to go to DrawThroughKit and not through this function.
    if (entity->objectId().isNull() || !entity->objectId().isValid()) return;
    bool handOver = true;
    Meaning().ContourType = 0;
    if (!kind.Sun) {
      Traits().CurrentLineWidth = 0;
      ProcessHyperlinks(entity, kind);
    }

    if (kind.Wipeout) {
      m_state->Drawn->FillOverridden = true;
    } else {
      // HatchBoundary is a message from an earlier drawable to this one: it is read here and
      // cleared just below, so it holds for a single entity. ProcessSolid may still turn
      // FillOverridden on later.
      m_state->Drawn->FillOverridden = Meaning().HatchBoundary;
      if (kind.Is == Id::Solid) Traits().FillOn = true;
    }
    Meaning().HatchBoundary = false;

    const bool isAttribute = kind.Is == Id::Attribute;
    OdSmartPtr<OdDbLayerTableRecord> layer = LayerOf(entity);
    static const OdString kNoName;
    // The layer's name as read once per vectorization (no copy per entity), found once here for
    // the layer branch too.
    const SymbolRecordName* layerEntry = SymbolEntry(entity->layerId());
    // Off, frozen and a name starting with an asterisk all count as hidden. An entity whose layer
    // cannot be had is not hidden.
    const bool layerHidden = layer.get() && (layer->isOff() || layer->isFrozen() || [&]() {
                               const OdString& name = layerEntry ? layerEntry->Name : kNoName;
                               return !name.isEmpty() && name[0] == L'*';
                             }());
    // Attributes pass the gate whatever the state of their layer, and either of the two layer
    // options lets everything through.
    if (!isAttribute && !RunSettings().ShowAllLayers && !RunSettings().IncludeAllLayersOption && layerHidden) return;

    bool hatchContentEnds = false;
    if (!m_state->HatchLoopHandles.empty()) {
      // One handle is taken off for each entity that gets this far. With two on the stack, the
      // first entity leaves one and the second empties it, which marks the end of the hatch's
      // content.
      m_state->HatchLoopHandles.pop_back();
      hatchContentEnds = m_state->HatchLoopHandles.empty();
    }
    static const std::string kNoBlockHandle;
    const std::string& blockHandle = BlockHandleStack.empty() ? kNoBlockHandle : BlockHandleStack.back();
    if (m_state->CurrentHatchHandle.empty()) {
      // The entity's handle as HandleText writes it, straight into the text kept for it.
      char digits[17];
      // A 64-bit handle has at most 16 hex digits, and the terminator makes 17.
      entity->getDbHandle().getIntoAsciiBuffer(digits);
      m_state->Drawn->EntityHandle.assign(digits);
    } else {
      m_state->Drawn->EntityHandle = m_state->CurrentHatchHandle;
    }
    if (m_writer) {
      m_writer->SetCurrentEntityHandle(m_state->Drawn->EntityHandle);
      m_writer->SetCurrentBlockHandle(blockHandle);
    }
    // Waits until the handles have been given to the writer, so the last entity of the hatch's
    // content still goes out under the hatch's handle.
    if (hatchContentEnds) {
      m_state->CurrentHatchHandle.clear();
      if (m_writer) m_writer->DecrementHatchDepth();
    }
    Traits().ColorRefreshPending = false;

    // ---- Class dispatch --------------------------------------------------------------------------
    if (kind.Is == Id::Viewport) {
      // A viewport is noted down rather than drawn as content: its clip outline, its box and its
      // scale. It returns before the fill is saved, so there is nothing to restore.
      m_state->InViewport = true;
      const auto* viewport = static_cast<const OdDbViewport*>(entity);
      if (viewport->isNonRectClipOn()) {
        OdDbObjectPtr clip = viewport->nonRectClipEntityId().openObject();
        // Clip entities of other classes are passed over. From a polyline only the vertices are
        // taken, so an arc segment appears as its chord.
        if (const auto* outline = dynamic_cast<const OdDbPolyline*>(clip.get())) {
          PolylineRecord clip;
          for (unsigned i = 0; i < outline->numVerts(); ++i) {
            OdGePoint2d p;
            outline->getPointAt(i, p);
            clip.AddPoint(p.x, p.y);
          }
          if (!clip.Points.empty()) m_state->Findings->ViewportClippingOutlines.push_back(clip.Points);
        }
      }
      OdGeExtents3d box;
      if (viewport->getGeomExtents(box) == eOk) m_state->ViewportExtentsList.push_back(box);
      // Replaces the scale that ScaleForViewport chose, and later line widths are computed with
      // it.
      m_state->CurrentViewportScale = viewport->customScale();
      // The viewport's content is drawn by a view of its own; only its border is drawn here, with
      // the viewport's class, so that the writer collects it as a viewport outline.
      if (!m_state->Facts->ModelSpacePass) {
        Traits().ResetLineType();
        DrawThroughKit(entity);
      }
      return;
    }
    const bool isTable = kind.Table;
    if (isTable) {
      m_state->InsideTable = true;
      // Tables are not among the generic classes, so ProcessGeneric would not add their box.
      AddEntityExtents(entity);
    }

    if (kind.Is == Id::BlockReference || kind.Is == Id::MInsert) {
      // Has to come before the block code, which may overwrite the texts being kept.
      unwind.KeepTexts();
      if (!ProcessBlockReference(entity, pushed, insideBlockReference)) return;
    } else if (kind.Dimension) {
      unwind.KeepTexts();
      ProcessDimension(entity, pushed, insideBlockReference);
    } else {
      ProcessEntityLayer(entity, layerEntry);
    }
    if (isAttribute) {
      if (!ProcessAttribute(entity)) return;
    } else if (m_writer) {
      // An attribute's tag must not stick to the entities that follow it.
      m_writer->ClearCurrentAttributeTag();
    }

    // Branches start with the fill off and turn it on as needed; the ways out below put the saved
    // value back. savedFillValid tells the handler at the end whether an error came before or
    // after this point.
    savedFill = Traits().FillOn;
    savedFillValid = true;
    Traits().FillOn = false;

    // Goes before the class branch, since it resets the width and ExplicitWidth that the polyline
    // branches then set from their own widths.
    if (kind.Weighted) ProcessLineWeight(entity);

    bool classHandled = true;
    if (kind.MLeader) {
      // The leader's pieces are drawn in its place, so handOver is turned off and neither
      // ProcessGeneric nor the kit sees the leader itself.
      OdRxObjectPtrArray pieces;
      if (entity->explode(pieces) == eOk)
        for (const OdRxObjectPtr& piece : pieces)
          if (const auto* d = dynamic_cast<const OdGiDrawable*>(piece.get())) DrawThroughKit(d);
      handOver = false;
    } else if (kind.Is == Id::MText) {
      classHandled = ProcessMText(entity);
    } else if (kind.OleFrame) {
      classHandled = ProcessOleFrame(entity);
    } else if (kind.Is == Id::Text) {
      classHandled = ProcessText(entity);
    } else if (kind.Is == Id::Circle) {
      classHandled = ProcessCircle(entity);
    } else if (kind.Is == Id::Ellipse) {
      classHandled = ProcessEllipse(entity);
    } else if (kind.Is == Id::Solid) {
      classHandled = ProcessSolid(entity);
    } else if (kind.Is == Id::Line) {
      // Lines take the generic path as they are.
    } else if (kind.Is == Id::Polyline2d) {
      classHandled = Process2dPolyline(entity);
    } else if (kind.Is == Id::Polyline) {
      classHandled = ProcessPolyline(entity);
    } else if (kind.Hatch) {
      classHandled = ProcessHatch(entity);
    } else if (kind.Region) {
      // Regions take the generic path as they are.
    } else if (kind.RasterImage) {
      classHandled = ProcessRasterImage(entity);
    } else {
      Traits().FillSuppressOnce = false;
      Traits().FillOn = false;
    }
    // A branch that drew the entity itself, or dropped it, ends the drawable here.
    if (!classHandled) {
      if (savedFillValid) Traits().FillOn = savedFill;
      return;
    }

    if (handOver) {
      if (!ProcessGeneric(entity, kind, switchedToContinuous, ownLinetype)) {
        if (savedFillValid) Traits().FillOn = savedFill;
        return;
      }
      // Remembered so that the entity gets its own line type back once the kit has drawn it;
      // ownLinetype holds the id to restore.
      if (switchedToContinuous) switchedEntity = entity;
    }

    // ---- Hand-over ---------------------------------------------------------------------------------
    if (handOver) {
      try {
        DrawThroughKit(drawable);
      } catch (...) {
        // An error of the kit stops here, so the clean-up below, the line type's return above all,
        // still takes place.
        RethrowRunFailure();
      }
    }
    Traits().ColorLocked = false;
    if (switchedEntity && !ownLinetype.isNull()) {
      if (OdSmartPtr<OdDbEntity> writable = OpenForWrite(switchedEntity); writable.get())
        writable->setLinetype(ownLinetype, true);
    }
    if (kind.Hatch) {
      if (m_writer) m_writer->DecrementHatchDepth();
      m_state->CurrentHatchHandle.clear();
    }
    if (kind.Is == Id::MText || kind.Is == Id::Text) m_state->Drawn->TextMode = false;
    if (isTable) m_state->InsideTable = false;
    Traits().FillOn = savedFill;
  } catch (...) {
    RethrowRunFailure();
    Traits().ColorLocked = false;
    if (savedFillValid) Traits().FillOn = savedFill;
    if (IsDebugLevel(0))
      WriteStdoutLine("Error in ExSimpleView::draw   " + m_state->CurrentEntityDxfName + "   Handle: " + m_state->Drawn->EntityHandle);
  }
}

// Works out the traits of a class at its first entity and keeps them by class descriptor. Draw
// holds the returned reference across nested draws that may add classes, so m_classes must keep
// references valid on insertion.
ExSimpleView::EntityClass& ExSimpleView::ClassOf(const OdRxClass* cls) {
  auto known = m_classes.find(cls);
  if (known != m_classes.end()) return known->second;
  static const wchar_t* const genericClasses[] = {
      L"AcDbCircle", L"AcDbPoint",    L"AcDbSpline",       L"AcDbLine",         L"AcDbEllipse",
      L"AcDbRegion", L"AcDbHatch",    L"AcDbSolid",        L"AcDbPolyline",     L"AcDb2dPolyline",
      L"AcDb3dPolyline", L"AcDbLeader", L"AcDbMLeader",    L"AcDbText",         L"AcDbMText",
      L"AcDbMPolygon", L"AcDbWipeout", L"AcDbProxyEntity", L"AcDbRasterImage",  L"AcDbArc"};
  // Matches the exact class, so derived classes do not count. A name that KitClass does not find
  // matches nothing.
  auto is = [cls](const wchar_t* name) {
    const OdRxClass* named = KitClass(name);
    return named && cls == named;
  };
  EntityClass kind;
  kind.DxfName = AsciiText(cls->dxfName());
  kind.Name = AsciiText(cls->name());
  kind.Sun = is(L"AcDbSun");
  kind.Wipeout = is(L"AcDbWipeout");
  kind.Table = is(L"AcDbTable");
  kind.MLeader = is(L"AcDbMLeader");
  kind.OleFrame = is(L"AcDbOle2Frame");
  kind.Hatch = is(L"AcDbHatch");
  kind.Region = is(L"AcDbRegion");
  kind.RasterImage = is(L"AcDbRasterImage");
  kind.Proxy = is(L"AcDbProxyEntity");
  kind.Dimension = IsDimensionClass(cls);
  // Dimensions and the classes listed above get colour and line type from ProcessGeneric; the rest
  // go to the kit without that step.
  kind.Generic = kind.Dimension;
  for (const wchar_t* name : genericClasses)
    if (!kind.Generic && is(name)) kind.Generic = true;
  kind.EmbeddedRaster = cls->dxfName().iCompare(L"AECIDBEMBEDDEDRASTERIMAGE") == 0;
  using Id = EntityClass::Id;
  const std::pair<const OdRxClass*, Id> identities[] = {
      {OdDbPoint::desc(), Id::Point},         {OdDbSolid::desc(), Id::Solid},
      {OdDbAttribute::desc(), Id::Attribute}, {OdDbViewport::desc(), Id::Viewport},
      {OdDbBlockReference::desc(), Id::BlockReference}, {OdDbMInsertBlock::desc(), Id::MInsert},
      {OdDbLine::desc(), Id::Line},           {OdDbArc::desc(), Id::Arc},
      {OdDbEllipse::desc(), Id::Ellipse},     {OdDbPolyline::desc(), Id::Polyline},
      {OdDb2dPolyline::desc(), Id::Polyline2d}, {OdDb3dPolyline::desc(), Id::Polyline3d},
      {OdDbCircle::desc(), Id::Circle},       {OdDbMText::desc(), Id::MText},
      {OdDbText::desc(), Id::Text}};
  for (const auto& [known, id] : identities)
    if (cls == known) {
      kind.Is = id;
      break;
    }
  kind.Weighted = kind.Is == Id::Line || kind.Is == Id::Arc || kind.Is == Id::Ellipse || kind.Is == Id::Polyline ||
                  kind.Is == Id::Polyline2d || kind.Is == Id::Polyline3d || kind.Is == Id::Circle;
  return m_classes.emplace(cls, std::move(kind)).first->second;
}

// Looks in a small table of slots first and in the map of names second. Each name is read from its
// record once, along with its line type word.
const ExSimpleView::SymbolRecordName* ExSimpleView::SymbolEntry(const OdDbObjectId& id) {
  if (!id.isValid()) return nullptr;
  const OdDbStub* stub = id.stub();
  const auto bits = reinterpret_cast<std::uintptr_t>(stub);
  // The low bits of an address hardly vary, so they are shifted out and higher ones mixed in:
  // 0x1200 gives 0x120 ^ 0x9 = 0x129. Two stubs that share a slot just push each other out, and
  // the map still has both.
  SymbolSlot& slot = m_symbolSlots[((bits >> 4) ^ (bits >> 9)) % kSymbolSlots];
  // A stub that is no symbol record is remembered as null, so this also answers for it without
  // another lookup.
  if (slot.stub == stub) return slot.entry;
  auto [entry, added] = m_symbolNames.try_emplace(stub);
  if (added) {
    if (const auto* record = dynamic_cast<const OdDbSymbolTableRecord*>(stub->object)) {
      entry->second.Name = record->getName();
      entry->second.Named = true;
      entry->second.Word = WordOf(entry->second.Name);
    }
  }
  slot.stub = stub;
  slot.entry = entry->second.Named ? &entry->second : nullptr;
  return slot.entry;
}

// Returns a reference, possibly to missing itself, so the caller must not pass a temporary and
// keep the result.
const OdString& ExSimpleView::SymbolName(const OdDbObjectId& id, const OdString& missing) {
  const SymbolRecordName* entry = SymbolEntry(id);
  return entry ? entry->Name : missing;
}

OdSmartPtr<OdDbLayerTableRecord> ExSimpleView::LayerOf(const OdDbEntity* entity) {
  const OdDbStub* stub = entity ? entity->layerId().stub() : nullptr;
  // The answer found last first: an entity asks for its layer more than once.
  LayerAnswer* slot = &m_layerAnswers[m_lastLayerAnswer];
  if (stub && slot->stub != stub) {
    slot = nullptr;
    for (LayerAnswer& answer : m_layerAnswers)
      if (answer.stub == stub) {
        slot = &answer;
        break;
      }
  }
  // A remembered layer counts only while the stub still leads to the same object, not erased and
  // of the same class. Otherwise the layer is opened afresh and the answer replaced.
  if (stub && slot && stub->object == slot->object && stub->object && !(stub->flags & OdDbStub::kErased) &&
      stub->object->isA() == slot->cls) {
    m_lastLayerAnswer = static_cast<std::size_t>(slot - m_layerAnswers.data());
    return OdSmartPtr<OdDbLayerTableRecord>(slot->layer);
  }
  OdSmartPtr<OdDbLayerTableRecord> layer = EntityLayer(entity);
  if (!stub) return layer;
  // A stub without an answer takes the next slot in turn, wrapping to the first after the last. A
  // stale answer is renewed in its own slot, so a stub does not occupy two.
  if (!slot) {
    slot = &m_layerAnswers[m_nextLayerAnswer];
    m_nextLayerAnswer = (m_nextLayerAnswer + 1) % kLayerAnswers;
  }
  m_lastLayerAnswer = static_cast<std::size_t>(slot - m_layerAnswers.data());
  LayerAnswer& known = *slot;
  known.stub = stub;
  known.object = stub->object;
  known.cls = known.object ? known.object->isA() : nullptr;
  known.layer = layer.get();
  return layer;
}

ExSimpleView::LineTypeWord ExSimpleView::WordOf(const OdString& name) {
  if (name.iCompare(L"CONTINUOUS") == 0) return LineTypeWord::Continuous;
  if (name.iCompare(L"BYBLOCK") == 0) return LineTypeWord::ByBlock;
  if (name.iCompare(L"BYLAYER") == 0) return LineTypeWord::ByLayer;
  return LineTypeWord::Other;
}

// The result points at the stored name instead of copying it, so the name behind missing has to
// outlive it; ProcessGeneric passes static ones for that reason.
ExSimpleView::NamedLineType ExSimpleView::LineTypeName(const OdDbObjectId& id, const NamedLineType& missing) {
  const SymbolRecordName* entry = SymbolEntry(id);
  return entry ? NamedLineType{&entry->Name, entry->Word} : missing;
}

// Returns true when the kit should go on to draw the entity, and false when it is invisible,
// ignored or already drawn piece by piece. The two reference arguments tell draw which line type
// to restore afterwards.
bool ExSimpleView::ProcessGeneric(const OdDbEntity* entity, const EntityClass& kind, bool& switchedToContinuous,
                                  OdDbObjectId& ownLinetype) {
  if (!kind.Generic) {
    if (kind.EmbeddedRaster) {
      try {
        OdGeExtents3d box;
        if (CalculateEntityExtents(this, entity, box) && m_state->Spaces->Current >= 0) m_state->Spaces->Add(box);
      } catch (...) {
        RethrowRunFailure();
        PrintMessage("Error getting extents");
      }
    }
    return true;
  }

  if (entity->visibility() == OdDb::kInvisible) return false;

  OdRxObjectPtrArray pieces;
  if (kind.Proxy && entity->explode(pieces) == eOk && !pieces.isEmpty()) {
    AddEntityExtents(entity);
    for (const OdRxObjectPtr& piece : pieces) {
      auto* part = dynamic_cast<OdDbEntity*>(piece.get());
      if (!part) continue;
      if (m_writer) m_writer->SetCurrentEntityClass(AsciiText(part->isA()->name()));
      OdSmartPtr<OdDbEntity> drawn(part);
      if (part->isA() == OdDbCircle::desc()) {
        Meaning().Circle = true;
      } else if (part->isA() == OdDbArc::desc()) {
        const auto* arc = static_cast<const OdDbArc*>(part);
        double sweep = arc->endAngle() - arc->startAngle();
        // A full turn is folded to about zero: 0 to 6.28318530718 gives 0 and is redrawn as a
        // circle, while 0 to 6.1 gives about -0.18 and stays an arc.
        if (sweep > 6) sweep -= 6.28318530718;
        if (std::fabs(sweep) < 0.001) {
          OdSmartPtr<OdDbCircle> circle = OdDbCircle::createObject();
          circle->setPropertiesFrom(arc, true);
          circle->setColorIndex(static_cast<OdUInt16>(arc->colorIndex()));
          circle->setCenter(arc->center());
          circle->setRadius(arc->radius());
          circle->setLinetypeScale(arc->linetypeScale());
          drawn = circle;
          Meaning().Circle = true;
        }
      }
      Traits().ResetLineType();
      DrawThroughKit(drawn.get());
    }
    return false;
  }
  // A proxy that cannot be broken into entities takes the path of every other entity: the kit
  // draws it from its graphics.

  AddEntityExtents(entity);
  // Comes after AddEntityExtents, so an ignored point that reaches this line still counts towards
  // the extents.
  if (kind.Is == EntityClass::Id::Point && RunSettings().IgnorePoints) return false;
  if (kind.Is == EntityClass::Id::Circle || kind.Is == EntityClass::Id::Arc) {
    if (OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity); writable.get())
      writable->setLineWeight(OdDb::kLnWtByLwDefault, true);
  }

  try {
    OdSmartPtr<OdDbLayerTableRecord> layer = LayerOf(entity);
    int code;
    // Inside a reference that overrides colours, the reference's index takes the place of the
    // entity's own.
    if (m_state->BlockColorOverride) {
      code = m_state->PreviousBlockColorIndex;
    } else {
      const OdCmEntityColor color = entity->entityColor();
      code = color.colorIndex();
      // 400 lies outside the colour index range and marks foreground or white, which is drawn in
      // DefaultTrueColor further down.
      if (color.isForeground() || (color.isByACI() && code == 7) || IsTrueWhite(color)) code = 400;
    }
    // By layer: an entity with 256 on a layer of colour 3 gets 3, on a truly white layer 400, and
    // 7 when the layer cannot be had.
    if (code == 256) {
      code = layer.get() ? layer->colorIndex() : 7;
      if (layer.get() && IsTrueWhite(layer->color().entityColor())) code = 400;
    }
    if (code >= 0) {
      if (code == 400)
        Traits().SetTrueColor(m_writer, static_cast<std::uint32_t>(Traits().DefaultTrueColor));
      else
        Traits().SetColorIndex(m_writer, static_cast<std::int16_t>(code));
      // Holds the colour while the kit draws; draw releases it afterwards, also on an error.
      if (m_state->Facts->DgnInput) Traits().ColorLocked = true;
    }

    static const OdString kByLayer(L"ByLayer"), kContinuous(L"CONTINUOUS");
    static const NamedLineType byLayer{&kByLayer, LineTypeWord::ByLayer}, continuous{&kContinuous, LineTypeWord::Continuous};
    // The line type's name: the entity's own, or that of its block reference or of its layer.
    // (The entity's and its layer's line type ids are read once each.)
    const OdDbObjectId linetypeId = entity->linetypeId();
    NamedLineType name = LineTypeName(linetypeId, byLayer);
    const double scale = entity->linetypeScale();
    if (name.Word == LineTypeWord::Continuous) {
      Traits().ResetLineType();
    } else {
      m_state->BlockLineTypeId = linetypeId;
      // Saved before the entity may be switched to continuous below. For an entity that is
      // continuous already it stays null, and draw then restores nothing.
      ownLinetype = m_state->BlockLineTypeId;
      if (name.Word == LineTypeWord::ByBlock) {
        // By block takes the line type of the enclosing reference, and outside any block it is
        // drawn solid.
        name = BlockNameStack.empty() ? continuous : NamedLineType{&BlockLineType, WordOf(BlockLineType)};
      } else if (name.Word == LineTypeWord::ByLayer) {
        name = continuous;
        // (An erased line type does not open: the layer's line type is then drawn solid.)
        if (layer.get()) {
          const OdDbObjectId layerLinetype = layer->linetypeObjectId();
          if (!layerLinetype.isErased()) name = LineTypeName(layerLinetype, continuous);
        }
      }
      if (name.Word == LineTypeWord::Continuous || name.Name->isEmpty()) {
        Traits().ResetLineType();
      } else if (Traits().SetLineType(*name.Name, scale, *m_state->Facts) == 1) {
        // The entity goes to the kit with the continuous line type, and the pattern stays with
        // what SetLineType recorded. The flag is set only if the change was made, so draw does not
        // restore a line type that was never replaced.
        if (!m_state->ContinuousLineTypeId.isNull()) {
          if (OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity); writable.get()) {
            writable->setLinetype(m_state->ContinuousLineTypeId, true);
            switchedToContinuous = true;
          }
        }
      }
      // Continuous, by block and by layer are no line types of their own.
      if (name.Word == LineTypeWord::Other) AddLineTypeName(*m_state->Findings, *name.Name);
    }
  } catch (...) {
    // A problem with colour or line type does not lose the entity: it is still drawn, with
    // whatever traits were set by then.
    RethrowRunFailure();
    PrintMessage("Warning: Problem Setting Color and LineType");
  }

  return true;
}
