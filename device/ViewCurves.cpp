// Circles, ellipses, solids, line weights and wide polylines in the view's dispatch.
#include <cmath>

#include "kit/db/DbCurve.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Index 256 means by layer, so the layer's colour stands in, or 7 when the layer cannot be had.
// The branches that draw a replacement circle themselves need this, because they return false and
// so skip ProcessGeneric, which sets the colour of other entities.
int ColorIndexOrLayer(const OdDbEntity* entity) {
  int index = entity->colorIndex();
  if (index == 256) {
    OdSmartPtr<OdDbLayerTableRecord> layer = EntityLayer(entity);
    index = layer.get() ? layer->colorIndex() : 7;
  }
  return index;
}

// A curve with a null id has no handle to file its area under, and one whose area cannot be
// computed is left out rather than listed as 0.
void RecordArea(TRANS_BASE2* writer, const OdDbCurve* curve) {
  double area = 0;
  // The area is only worked out for a writer that lists areas (it keeps none otherwise).
  if (!writer || !writer->GetListArea() || curve->objectId().isNull()) return;
  if (curve->getArea(area) == eOk) writer->SetEntityArea(curve->getDbHandle().value(), area);
}

}  // namespace

double ExSimpleView::WidthInOutput(double width, bool divideByScaling) const {
  if (m_state->Facts->ModelSpacePass) return 0.3;
  const double v = lineweightToPixels(width);
  // With LineWidthScale 1, a viewport scale of 10 and 4 pixels from lineweightToPixels this gives
  // 1 * 4 * 10 / 20 = 2; a ViewportScaling of 0.5 then turns it into 4 when divideByScaling is
  // set.
  double result = m_settings->LineWidthScale * v * m_state->CurrentViewportScale / 20;
  if (divideByScaling && m_state->ViewportScaling != 0) result /= m_state->ViewportScaling;
  return result;
}

// Moves the weight from the entity into CurrentLineWidth and leaves the entity at the default
// weight, so the weight has to be read before setLineWeight replaces it. If the entity cannot be
// opened for writing, the width traits stay as they were.
void ExSimpleView::ProcessLineWeight(const OdDbEntity* entity) {
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  if (!writable.get()) return;
  if (m_state->Facts->ModelSpacePass) {
    writable->setLineWeight(OdDb::kLnWtByLwDefault, true);
    Traits().CurrentLineWidth = 0;
  } else {
    int weight = entity->lineWeight();
    if (weight == OdDb::kLnWtByLayer) {
      OdSmartPtr<OdDbLayerTableRecord> layer = LayerOf(entity);
      weight = layer.get() ? layer->lineWeight() : OdDb::kLnWtByLwDefault;
    }
    // Weights count hundredths of a millimetre, so anything up to 0.13 mm gets width 0. By block
    // and default are negative values and end at 0 too, through the other branch.
    if (weight >= 0 && weight <= 13) {
      Traits().CurrentLineWidth = 0;
    } else {
      const double pixels = weight < 0 ? 0.0 : lineweightToPixels(static_cast<OdDb::LineWeight>(weight));
      Traits().CurrentLineWidth = m_state->CurrentViewportScale * pixels * m_settings->LineWidthScale / 20;
    }
    writable->setLineWeight(OdDb::kLnWtByLwDefault, true);
  }
  // Cleared here because draw calls this before the class branch; the polyline branches set it
  // again for entities with widths of their own.
  Traits().ExplicitWidth = 0;
}

bool ExSimpleView::ProcessCircle(const OdDbEntity* entity) {
  Meaning().Circle = true;
  Meaning().CircleRadius = static_cast<const OdDbCircle*>(entity)->radius();
  if (!Traits().FillForced) {
    Traits().FillOn = false;
    Traits().FillSuppressOnce = true;
  }
  return true;
}

bool ExSimpleView::ProcessEllipse(const OdDbEntity* entity) {
  const auto* ellipse = static_cast<const OdDbEllipse*>(entity);
  if (!Traits().FillForced) {
    Traits().FillOn = false;
    Traits().FillSuppressOnce = true;
  }
  const double major = ellipse->majorRadius(), minor = ellipse->minorRadius();
  // A full ellipse with nearly equal axes is swapped for a real circle. Radii 5 and 5.004 with
  // parameters 0 to 6.2832 give a circle of radius 5, while 5 and 5.02, or a partial sweep, stay
  // an ellipse and take the generic path.
  if (std::fabs(major - minor) < 0.01 &&
      std::fabs(ellipse->endParam() - ellipse->startParam() - 6.28318530718) < 0.01) {
    Meaning().Circle = true;
    Meaning().CircleRadius = major;
    OdSmartPtr<OdDbCircle> circle = OdDbCircle::createObject();
    circle->setPropertiesFrom(ellipse, true);
    circle->setColorIndex(static_cast<OdUInt16>(ellipse->colorIndex()));
    try {
      circle->setLayer(ellipse->layer(), true);
    } catch (const OdError&) {
    }
    circle->setCenter(ellipse->center());
    circle->setNormal(ellipse->normal());
    circle->setRadius(major);
    circle->setLinetype(ellipse->linetypeId(), true);
    circle->setLinetypeScale(ellipse->linetypeScale(), true);
    const int index = ColorIndexOrLayer(ellipse);
    if (index >= 0) Traits().SetColorIndex(m_writer, static_cast<std::int16_t>(index));
    DrawThroughKit(circle.get());
    return false;
  }
  Meaning().Circle = false;
  return true;
}

bool ExSimpleView::ProcessSolid(const OdDbEntity* entity) {
  Traits().FillOn = true;
  // A white solid, or a by-block one drawn on its own, is a mask and takes the contrast fill. Inside
  // a block reference or a dimension a by-block solid (an arrowhead, say) takes the reference's
  // colour like the lines beside it; as a mask it would vanish against the paper.
  const OdCmEntityColor color = entity->entityColor();
  // Index 0 stands for by block only when the entity carries no true colour of its own, hence the
  // test of isByColor first.
  const bool byBlock = !color.isByColor() && color.colorIndex() == 0;
  if ((color.isByColor() && IsTrueWhite(color)) || (byBlock && BlockLayerStack.empty())) m_state->Drawn->FillOverridden = true;
  return true;
}

bool ExSimpleView::Process2dPolyline(const OdDbEntity* entity) {
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  auto* poly = dynamic_cast<OdDb2dPolyline*>(writable.get());
  if (!poly) return true;
  if (poly->defaultStartWidth() > 0 || poly->defaultEndWidth() > 0) Traits().ExplicitWidth = 1;
  if (poly->isClosed()) RecordArea(m_writer, poly);
  double largest = 0;
  for (OdDbObjectIteratorPtr it = poly->vertexIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->entity(OdDb::kForWrite);
    auto* vertex = dynamic_cast<OdDb2dVertex*>(object.get());
    if (!vertex) continue;
    if (vertex->startWidth() > 0 || vertex->endWidth() > 0) {
      // One width serves the whole polyline: vertices with widths 0/2 and 3/1 give 3. The vertex
      // widths are then zeroed, so that the width is carried by CurrentLineWidth alone.
      largest = std::max(largest, std::max(vertex->startWidth(), vertex->endWidth()));
      vertex->setStartWidth(0);
      vertex->setEndWidth(0);
    }
  }
  if (largest > 0) {
    Traits().CurrentLineWidth = WidthInOutput(largest, true);
    poly->setLineWeight(OdDb::kLnWtByLwDefault, true);
    Traits().KeepLineWidth = true;
  }
  return true;
}

bool ExSimpleView::ProcessPolyline(const OdDbEntity* entity) {
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  auto* poly = writable.get() && writable->isA() == OdDbPolyline::desc() ? static_cast<OdDbPolyline*>(writable.get())
                                                                         : dynamic_cast<OdDbPolyline*>(writable.get());
  if (!poly) return true;
  RecordArea(m_writer, poly);
  const unsigned n = poly->numVerts();
  double w = poly->getConstantWidth();
  // Widths set per vertex are averaged when no segment tapers: 2/2, 4/4 and 3/3 sum to 18, and 18
  // / (2 * 3) = 3. A tapering segment leaves the function before any width is changed.
  if (w == 0 && poly->hasWidth() && n > 0) {
    double sum = 0;
    for (unsigned i = 0; i < n; ++i) {
      double start = 0, end = 0;
      poly->getWidthsAt(i, start, end);
      if (start != end) {
        // A tapering polyline: the kit draws its outline as it is.
        DrawThroughKit(poly);
        return false;
      }
      sum += start + end;
    }
    w = sum / (2.0 * n);
  }
  if (w > 0) Traits().CurrentLineWidth = WidthInOutput(w, false);
  poly->setLineWeight(OdDb::kLnWtByLwDefault, true);

  // A bulge of 1 or -1 is a half circle, so two of the same sign close into a full one. Opposite
  // signs do not and are drawn as a polyline.
  if (n == 2 && ((poly->getBulgeAt(0) == 1 && poly->getBulgeAt(1) == 1) ||
                 (poly->getBulgeAt(0) == -1 && poly->getBulgeAt(1) == -1))) {
    // A donut: drawn as one circle, filled when its hole is small.
    Traits().FillOn = true;
    OdGePoint2d a, b;
    poly->getPointAt(0, a);
    poly->getPointAt(1, b);
    const OdGePoint2d c((a.x + b.x) / 2, (a.y + b.y) / 2);
    const double r = a.distanceTo(c);
    // The vertices lie on the middle of the band. For (0, 0) and (10, 0) with width 4 the radius
    // is 5, outer is 7 and inner is 7 - 4 = 3, a ring; width 9 gives outer 9.5 and inner 0.5,
    // which is filled.
    const double outer = w / 2 + r;
    OdSmartPtr<OdDbCircle> circle = OdDbCircle::createObject();
    circle->setPropertiesFrom(poly, true);
    try {
      circle->setLayer(poly->layer(), true);
    } catch (const OdError&) {
    }
    circle->setCenter(OdGePoint3d(c.x, c.y, 0));
    const int index = ColorIndexOrLayer(poly);
    const double inner = outer - w;
    if (inner < 1) {
      Traits().ExplicitWidth = 1;
      if (!m_state->ContinuousLineTypeId.isNull()) circle->setLinetype(m_state->ContinuousLineTypeId, true);
      Traits().FillOn = true;
      Traits().FillForced = true;
    } else {
      circle->setLineWeight(OdDb::kLnWtByLwDefault, true);
      if (w > 0) {
        Traits().ExplicitWidth = 1;
        Traits().KeepLineWidth = true;
        // Draw clears KeepLineWidth at the start of the next drawable unless this flag is set; the
        // flag itself lasts for that one drawable.
        Traits().CarryKeepLineWidth = true;
      } else {
        Traits().CurrentLineWidth = 0;
      }
    }
    circle->setRadius(outer);
    Meaning().CircleRadius = outer;
    if (index >= 0) Traits().SetColorIndex(m_writer, static_cast<std::int16_t>(index));
    Meaning().Circle = true;
    DrawThroughKit(circle.get());
    return false;
  }

  if (w > 0) {
    poly->setConstantWidth(0);
    Traits().KeepLineWidth = true;
  }
  if (poly->numVerts() > 3) {
    OdGePoint3d reference;
    poly->getPointAt(0, reference);
    unsigned i = 1;
    // Drops vertices closer than 1e-4 to the last one kept. After a removal the next vertex moves
    // into place i, so i stays, and distances are still measured from the kept vertex. The first
    // and last vertices are not candidates, which preserves both ends.
    while (i + 1 < poly->numVerts()) {
      OdGePoint3d p;
      poly->getPointAt(i, p);
      if (p.distanceTo(reference) < 1e-4) {
        poly->removeVertexAt(i);
      } else {
        reference = p;
        ++i;
      }
    }
  }
  return true;
}
