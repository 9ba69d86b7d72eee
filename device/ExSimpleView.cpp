// The view: construction, the begin of a pass, the clipping set-up, deviations and traits.
#include "device/ExSimpleView.h"

#include "device/DeviceState.h"
#include "device/ExGsSimpleDevice.h"
#include "device/GeometryDumper.h"
#include "common/RunLimits.h"

// Creates the view and prepares the state it draws with, while the entity dispatch uses that
// state. ResetViewMembers empties the block stacks for a new view, and OnBeginVectorization starts
// a pass by dropping the cached symbol names. SetUpClipping then wraps the kit's viewport update
// in the eye clip boundary. OnTraitsChanged copies the kit's effective colour and fill into the
// shared PrimitiveTraits. The destructor detaches the view from the drawing state, which can
// belong to the device and outlive it.
OdGsViewPtr CreateExSimpleView() { return OdRxObjectImpl<ExSimpleView, OdGsView>::createObject(); }

ExSimpleView::ExSimpleView() {
  EyeClipBoundary.m_Points.clear();
  EyeClipBoundary.m_dFrontClipZ = 0.0;
  EyeClipBoundary.m_dBackClipZ = 0.0;
  EyeClipBoundary.m_bClippingFront = false;
  EyeClipBoundary.m_bClippingBack = false;
  EyeClipBoundary.m_bDrawBoundary = false;
}

ExSimpleView::~ExSimpleView() {
  // The drawing of the view is not known to outlive it.
  if (m_state->CurrentView == this) {
    m_state->CurrentView = nullptr;
    m_state->Database = nullptr;
  }
}

ExGsSimpleDevice* ExSimpleView::simpleDevice() const { return dynamic_cast<ExGsSimpleDevice*>(baseDevice()); }

OdGiConveyorGeometryDumper* ExSimpleView::geometrySink() const {
  ExGsSimpleDevice* device = simpleDevice();
  return device ? device->geometrySink() : nullptr;
}

void ExSimpleView::ResetViewMembers() {
  ViewFlags[0] = ViewFlags[1] = ViewFlags[2] = false;
  BlockNameStack.clear();
  BlockLayerStack.clear();
  BlockHandleStack.clear();
  TransformStack.clear();
  GroupTexts.clear();
  m_keptDepth = 0;
  CurrentTransform = OdGeMatrix3d();
}

void ExSimpleView::OnBeginVectorization() {
  CurrentTransform = OdGeMatrix3d();
  m_symbolNames.clear();
  // The slots point at entries of m_symbolNames, so they must be emptied together with it or they
  // would dangle.
  m_symbolSlots.fill(SymbolSlot{});
  OdGsBaseVectorizeViewDef::beginViewVectorization();
  if (OdGiConveyorGeometryDumper* sink = geometrySink()) sink->setDeviation(&eyeDeviation());
  setVectorizerFlags(vectorizerFlags(), false);
}

double ExSimpleView::GetDeviation(OdGiDeviationType, const OdGePoint3d&) const { return 1e-6; }

void ExSimpleView::SetUpClipping() {
  bool pushed = false;
  try {
    if (OdGiConveyorGeometryDumper* sink = geometrySink()) sink->setDrawContext(drawContext());
    OdGeMatrix3d screenToEye = eyeToScreenMatrix();
    // Despite its name the matrix starts as eye-to-screen and is inverted in place; one that can't
    // be inverted is replaced by the identity.
    if (!screenToEye.inverse(screenToEye, 1e-300)) screenToEye = OdGeMatrix3d();
    EyeClipBoundary.m_bClippingFront = isFrontClipped();
    EyeClipBoundary.m_dFrontClipZ = frontClip();
    EyeClipBoundary.m_bClippingBack = isBackClipped();
    EyeClipBoundary.m_dBackClipZ = backClip();
    EyeClipBoundary.m_vNormal = viewDir().isZeroLength() ? OdGeVector3d::kZAxis : viewDir().normal();
    EyeClipBoundary.m_ptPoint = target();
    EyeClipBoundary.m_Points.clear();
    const OdGeVector2d half(fieldWidth() / 2.0, fieldHeight() / 2.0);
    OdIntArray counts;
    OdGePoint2dArray points;
    viewportClipRegion(counts, points);
    // Only a single contour is taken over as a polygon. With none or several, two opposite corners
    // of the view field stand in: a field of 200 by 100 gives (-100,-50) and (100,50).
    if (counts.size() == 1) {
      for (const OdGePoint2d& p : points) {
        OdGePoint3d q(p.x, p.y, 0);
        q.transformBy(screenToEye);
        EyeClipBoundary.m_Points.append(OdGePoint2d(q.x, q.y));
      }
    } else {
      EyeClipBoundary.m_Points.append(OdGePoint2d(-half.x, -half.y));
      EyeClipBoundary.m_Points.append(OdGePoint2d(half.x, half.y));
    }
    EyeClipBoundary.m_xToClipSpace = getWorldToEyeTransform();
    pushClipBoundary(&EyeClipBoundary);
    // Tells the handler whether a boundary is still on the stack, so that push and pop stay
    // balanced.
    pushed = true;
    OdGsBaseVectorizeViewDef::updateViewport();
    popClipBoundary();
    pushed = false;
  } catch (...) {
    RethrowRunFailure();
    if (pushed) {
      try {
        popClipBoundary();
      } catch (...) {
        RethrowRunFailure();
      }
    }
  }
}

void ExSimpleView::OnTraitsChanged() {
  OdGsBaseVectorizeViewDef::onTraitsModified();
  const OdGiSubEntityTraitsData& traits = effectiveTraits();
  PrimitiveTraits& drawn = Traits();
  // A locked colour survives trait changes. Otherwise a true colour is packed with red in the
  // lowest byte: red 255, green 128, blue 0 gives 0x0080FF.
  if (!drawn.ColorLocked) {
    const OdCmEntityColor color = traits.trueColor();
    if (color.isByColor())
      drawn.SetTrueColor(m_writer, static_cast<std::uint32_t>(color.red()) |
                                            (static_cast<std::uint32_t>(color.green()) << 8) |
                                            (static_cast<std::uint32_t>(color.blue()) << 16));
    else
      drawn.SetColorIndex(m_writer, color.colorIndex());
  }
  // The fill follows the traits even while the colour is locked.
  drawn.SetFillMode(static_cast<int>(traits.fillType()));
}
