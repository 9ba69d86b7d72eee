// Hatches in the view's dispatch: solid and gradient fills become filled outlines built from the
// boundary loops; pattern hatches get their pattern scaled and are drawn by the kit.
#include <cmath>

#include "common/BulgeGeometry.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbPolyline.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExGsSimpleDevice.h"
#include "device/ExSimpleView.h"
#include "device/Extents.h"
#include "kit/ge/GeCurve2d.h"
#include "log/Messages.h"
#include "common/RunOptions.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Turns the boundary loops of a solid-fill hatch into closed polylines and draws them with filling
// switched on; a hatch without solid fill has its pattern scaled instead. ProcessHatch first
// settles one fill colour from the hatch, its gradient or its layer, then walks the loops and
// gathers points in one list, from polyline vertices or from edge curves. LoopPolyline supplies
// the coloured polyline, and AppendClosingArc flattens a curved closing side. Colour, fill and
// contour settings also travel through Traits(), Meaning() and m_state, which are set before each
// DrawThroughKit call.
constexpr double kTwoPi = 6.28318530718;

// The one colour used for all loops of a hatch. The index counts for the polyline only while
// useTrueColor is false, but the island test in ProcessHatch reads it in either case.
struct HatchFill {
  int index = 7;
  OdCmEntityColor trueColor;
  bool useTrueColor = false;
};

void DebugLine(const std::string& text) {
  if (IsDebugLevel(0)) WriteStdoutLine(text);
}

// The arc that closes a polyline loop, from a to b with bulge b (not zero).
void AppendClosingArc(OdGePoint2dArray& list, const OdGePoint2d& a, const OdGePoint2d& b, double bulge) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double h = std::sqrt(dx * dx + dy * dy) / 2;
  // Height of the arc above its chord: the bulge times half the chord length. It is zero when both
  // points coincide, and the early exit then avoids dividing by zero in the radius.
  const double s = std::fabs(bulge * h);
  if (!(s > 0)) {
    list.append(a);
    list.append(b);
    return;
  }
  const double radius = (s * s + h * h) / (2 * s);
  const double theta = std::atan2(dy, dx);
  // The centre lies on the chord's perpendicular, to the left of a-b for a positive
  // (counter-clockwise) bulge and to the right for a negative one. Past a half circle, radius - s
  // turns negative and moves the centre to the other side by itself.
  const double phi = bulge > 0 ? theta + 1.570796 : theta - 1.570796;
  const OdGePoint2d mid((a.x + b.x) / 2, (a.y + b.y) / 2);
  const OdGePoint2d c(mid.x + (radius - s) * std::cos(phi), mid.y + (radius - s) * std::sin(phi));
  double alpha = std::atan2(a.y - c.y, a.x - c.x), beta = std::atan2(b.y - c.y, b.x - c.x);
  // The angles are shifted by full turns until the sweep runs the right way: beta above alpha for
  // a positive bulge, alpha above beta for a negative one. From (0,0) to (2,0) with bulge 1, the
  // centre is (1,0), alpha is pi and beta goes from 0 to 2 pi, so the sweep is pi.
  if (alpha > beta) beta += kTwoPi;
  if (alpha < 0) alpha += kTwoPi;
  if (beta < 0) beta += kTwoPi;
  double sweep;
  if (bulge > 0) {
    if (alpha > beta) beta += kTwoPi;
    sweep = beta - alpha;
  } else {
    if (beta > alpha) alpha += kTwoPi;
    sweep = alpha - beta;
  }
  if (sweep > kTwoPi) sweep -= kTwoPi;
  // One step per 0.087265 radians, about 5 degrees, with a part step nearly always rounded up. A
  // half circle gives 36 steps, so 35 points are added between a and b.
  const int n = static_cast<int>(0.99 + std::fabs(sweep) / 0.087265);
  list.append(a);
  if (n > 0) {
    const double step = std::fabs(sweep) / n;
    for (int k = 1; k < n; ++k) {
      const double g = bulge > 0 ? alpha + k * step : alpha - k * step;
      list.append(OdGePoint2d(c.x + radius * std::cos(g), c.y + radius * std::sin(g)));
    }
  }
  // The exact end point is used rather than a computed one, so rounding in the angles cannot leave
  // a gap in the outline.
  list.append(b);
  if (IsDebugLevel(0)) {
    WriteStdoutLine("Bulge: " + FormatNumber(bulge));
    WriteStdoutLine("Start Point : " + FormatNumber(a.x) + "/" + FormatNumber(a.y));
    WriteStdoutLine("End Point : " + FormatNumber(b.x) + "/" + FormatNumber(b.y));
    WriteStdoutLine("Center : " + FormatNumber(c.x) + "/" + FormatNumber(c.y));
    WriteStdoutLine("Radius: " + FormatNumber(radius));
    WriteStdoutLine("Start Angle: " + FormatNumber(alpha * 57.29578));
    WriteStdoutLine("End Angle: " + FormatNumber(beta * 57.29578));
    WriteStdoutLine("Difference: " + FormatNumber(sweep * 57.29578));
  }
}

OdSmartPtr<OdDbPolyline> LoopPolyline(const OdDbHatch* hatch, const HatchFill& fill) {
  OdSmartPtr<OdDbPolyline> poly = OdDbPolyline::createObject();
  // Copying the properties must come first, because it also brings the hatch's own colour, which
  // the resolved fill colour then replaces.
  poly->setPropertiesFrom(hatch, true);
  if (fill.useTrueColor)
    poly->setColor(OdCmColor(fill.trueColor), true);
  else
    poly->setColorIndex(static_cast<OdUInt16>(fill.index), true);
  return poly;
}

}  // namespace

// Returns false only after the solid loops have been worked through here. Each early exit returns
// true, including the one for pattern hatches, which are left to the kit.
bool ExSimpleView::ProcessHatch(const OdDbEntity* entity) {
  DebugLine("   Hatch");
  Traits().CurrentLineWidth = 0;
  if (entity->objectId().isNull()) return true;
  AddEntityExtents(entity);

  m_state->CurrentHatchHandle = HandleText(entity);
  m_state->HatchLoopHandles.clear();
  // Write access is needed because the pattern spacing and scale may be changed on the hatch
  // itself further down.
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  auto* hatch = dynamic_cast<OdDbHatch*>(writable.get());
  if (!hatch) return true;

  Traits().FillOpacity = hatch->patternName().iCompare(L"SOLID") == 0 ? 1.0 : 0.5;
  Traits().FillOn = false;

  // The fill colour.
  HatchFill fill;
  fill.index = hatch->colorIndex();
  fill.trueColor = hatch->entityColor();
  fill.useTrueColor = fill.trueColor.isByColor();
  if (hatch->isGradient()) {
    unsigned count = 0;
    OdArray<OdCmColor> colors;
    OdGeDoubleArray values;
    hatch->getGradientColors(count, colors, values);
    if (!colors.isEmpty()) {
      // Only the first gradient colour is kept, so the gradient is drawn as one flat colour.
      fill.trueColor = colors[0].entityColor();
      fill.useTrueColor = true;
    }
    if (!hatch->getGradientOneColorMode()) PrintMessage("Multi-color Gradients are not supported");
  } else if (fill.trueColor.colorMethod() == OdCmEntityColor::kByColor) {
    const OdCmEntityColor& c = fill.trueColor;
    // Pure black and pure white are swapped for index colours, and useTrueColor is cleared so that
    // LoopPolyline takes the index. Black becomes 7; white becomes 0 or 255, depending on
    // TreatRGB, and the island test below looks for those two values.
    if (c.red() == 0 && c.green() == 0 && c.blue() == 0) {
      fill.index = 7;
      fill.useTrueColor = false;
    } else if (c.red() == 255 && c.green() == 255 && c.blue() == 255) {
      if (RunSettings().TreatRGB) {
        fill.index = 0;
      } else {
        fill.index = 255;
        m_state->Drawn->FillOverridden = true;
      }
      fill.useTrueColor = false;
    }
  } else if (fill.trueColor.colorMethod() == OdCmEntityColor::kByACI) {
    fill.index = fill.trueColor.colorIndex();
  }
  OdDbObjectPtr layerObject = hatch->layerId().openObject(OdDb::kForWrite);
  auto* layer = dynamic_cast<OdDbLayerTableRecord*>(layerObject.get());
  if (layer) {
    // A colour set by layer can be resolved only now that the layer is open. If the layer cannot
    // be opened, the hatch's own index stays in use.
    if (fill.trueColor.colorMethod() == OdCmEntityColor::kByLayer) {
      fill.index = static_cast<OdInt16>(layer->colorIndex());
      fill.trueColor = layer->color().entityColor();
      fill.useTrueColor = fill.trueColor.isByColor();
    }
    // The layer's default weight becomes the thinnest one, for every later entity on it too.
    if (layer->lineWeight() == OdDb::kLnWtByLwDefault) layer->setLineWeight(OdDb::kLnWt013);
  }

  if (IsDebugLevel(0)) {
    WriteStdoutLine("--------------------------");
    WriteStdoutLine(AsciiText(hatch->patternName()));
    WriteStdoutLine(AsciiText(hatch->layer()));
    WriteStdoutLine("Layer LineWidth: " + std::to_string(layer ? static_cast<int>(layer->lineWeight()) : 0));
    WriteStdoutLine(hatch->isSolidFill() ? "Solid" : "Not Solid");
    WriteStdoutLine("Pattern Space: " + FormatNumber(hatch->patternSpace()));
    WriteStdoutLine("Pattern Scale: " + FormatNumber(hatch->patternScale()));
    WriteStdoutLine("Number of Loops: " + std::to_string(hatch->numLoops()));
    WriteStdoutLine("HatchStyle: " + std::to_string(static_cast<int>(hatch->hatchStyle())));
    WriteStdoutLine("Handle: " + m_state->CurrentHatchHandle);
    WriteStdoutLine("Color: " + std::to_string(fill.index));
  }

  // The pattern grows with the size of the drawing.
  const double f = m_state->ViewportScaling / 10;
  if (!hatch->isSolidFill()) {
    if (f > 1) {
      const double space = hatch->patternSpace(), scale = hatch->patternScale();
      hatch->setPatternSpace(RunSettings().HatchScale * space * f);
      hatch->setPatternScale(RunSettings().HatchScale * scale * f);
    } else if (RunSettings().HatchScale != 1.0) {
      const double space = hatch->patternSpace(), scale = hatch->patternScale();
      hatch->setPatternSpace(space * RunSettings().HatchScale);
      hatch->setPatternScale(scale * RunSettings().HatchScale);
    }
  }
  // Hatch points are in the plane of the hatch. With the normal pointing down the Z axis, that
  // plane's X axis runs backwards, so (3,2) in the hatch is (-3,2) in the drawing.
  const bool mirrored = hatch->normal().z < 0;
  auto Planar = [mirrored](const OdGePoint2d& p) { return mirrored ? OdGePoint2d(-p.x, p.y) : p; };

  if (!hatch->isSolidFill()) {
    DebugLine("   *** Skipping Hatch ***");
    if (m_writer) m_writer->IncrementHatchDepth();
    m_state->Drawn->FillOverridden = false;
    return true;
  }

  DebugLine("   *** Processing Hatch ***");
  DebugLine(" Color: " + std::to_string(fill.index));
  OdGePoint2dArray list;
  for (int i = 0; i < hatch->numLoops(); ++i) {
    const OdInt32 type = hatch->loopTypeAt(i);
    // The loop type is a set of bit flags, so this drops each loop with a flag of 32 or above.
    // Type 19 (16 + 2 + 1) is kept, while 33 is skipped.
    if (type > 31) continue;
    Meaning().ContourType = 1;
    if (IsDebugLevel(0)) {
      WriteStdoutLine("");
      WriteStdoutLine("    LoopType #" + std::to_string(i) + ": " + std::to_string(type));
      WriteStdoutLine("PolylineContourType: 1");
    }
    if (type & OdDbHatch::kPolyline) {
      OdGePoint2dArray vertices;
      OdGeDoubleArray bulges;
      OdInt32 loopType = 0;
      hatch->getLoopAt(i, loopType, vertices, bulges);
      if (vertices.isEmpty()) continue;
      // A mirrored plane turns the arcs the other way too.
      const double turn = mirrored ? -1.0 : 1.0;
      if (IsDebugLevel(0)) {
        WriteStdoutLine("Vertices: " + std::to_string(vertices.size()) + "   Bulges: " + std::to_string(bulges.size()));
        for (unsigned k = 0; k < bulges.size(); ++k)
          WriteStdoutLine("   Bulge #" + std::to_string(k) + ": " + FormatNumber(bulges[k]));
        WriteStdoutLine("Closed");
      }
      const unsigned n = vertices.size();
      list.append(Planar(vertices[0]));
      for (unsigned j = 1; j < n; ++j) {
        // The bulge at j - 1 shapes the side from vertex j - 1 to vertex j; a loop without bulges
        // gets straight sides.
        const double b = j < bulges.size() ? bulges[j - 1] : 0.0;
        if (b == 0)
          list.append(Planar(vertices[j]));
        else
          AddBulgePoints(list, Planar(vertices[j - 1]), Planar(vertices[j]), b * turn);
      }
      // With one bulge per vertex, the last one belongs to the side that leads from the last
      // vertex back to the first.
      const double last = bulges.isEmpty() ? 0.0 : bulges[bulges.size() - 1];
      if (last == 0)
        list.append(Planar(vertices[0]));
      else
        AppendClosingArc(list, Planar(vertices[n - 1]), Planar(vertices[0]), last * turn);
      if (!list.isEmpty()) {
        OdSmartPtr<OdDbPolyline> poly = LoopPolyline(hatch, fill);
        poly->setLineWeight(OdDb::kLnWt000, true);
        unsigned k = 0;
        for (const OdGePoint2d& p : list) poly->addVertexAt(k++, p);
        // The closing side above already ends on the first vertex, so the start is repeated only
        // if the two ends differ.
        if (!list.first().isEqualTo(list.last())) poly->addVertexAt(k++, list.first());
        Meaning().HatchBoundary = false;
        m_state->Drawn->FillOverridden = false;
        poly->setClosed(true);
        poly->setLayer(hatch->layerId(), true);
        Traits().FillOn = true;
        Traits().FillForced = true;
        poly->setLinetypeScale(1.0, true);
        m_state->HatchLoopHandles.push_back(HandleText(poly.get()));
        DrawThroughKit(poly.get());
        // The list is shared by all loops, so without this the next outline would start with the
        // points of this one.
        list.clear();
      }
      m_state->CurrentHatchHandle.clear();
      DebugLine("No polyline");
      continue;
    }

    OdDbHatch::EdgeArray edges;
    hatch->getLoopAt(i, edges);
    // Edge loops are marked 1 when external and 2 otherwise. Polyline loops keep the 1 set
    // earlier, so they never reach the island case below.
    Meaning().ContourType = (type & OdDbHatch::kExternal) ? 1 : 2;
    if (IsDebugLevel(0)) {
      WriteStdoutLine("    Number of EdgePtrs: " + std::to_string(edges.size()));
      WriteStdoutLine("PolylineContourType: " + std::to_string(Meaning().ContourType));
    }
    int counter = 0;
    for (const OdGeCurve2d* edge : edges) {
      if (!edge) continue;
      const int kind = static_cast<int>(edge->type());
      if (IsDebugLevel(0)) {
        WriteStdoutLine("Edge Counter: " + std::to_string(counter));
        WriteStdoutLine("Edge Type: " + std::to_string(kind));
      }
      ++counter;
      OdGePoint2dArray points;
      switch (kind) {
        case OdGe::kLineSeg2d:
          DebugLine("      Line Segment");
          // A line adds just its end point, as its start is taken to be where the previous edge
          // stopped. The edges must therefore follow each other around the loop.
          if (list.isEmpty()) list.append(Planar(edge->startPoint()));
          list.append(Planar(edge->endPoint()));
          break;
        case OdGe::kCircArc2d:
        case OdGe::kEllipArc2d:
          DebugLine(kind == OdGe::kCircArc2d ? "      Circular Arc" : "      Elliptical Arc");
          // Arcs are sampled with a fixed count of 48, whatever their size or sweep.
          edge->getSamplePoints(48, points);
          for (const OdGePoint2d& p : points) list.append(Planar(p));
          break;
        case OdGe::kNurbCurve2d: {
          DebugLine("      Nurb Curve2d");
          OdGeInterval range;
          edge->getInterval(range);
          OdGeDoubleArray params;
          // The curve is sampled over its whole parameter range to a tolerance of 0.01, so the
          // number of points depends on its shape. The params array is filled by the call but not
          // read here.
          edge->getSamplePoints(range.lowerBound(), range.upperBound(), 0.01, points, params);
          for (const OdGePoint2d& p : points) list.append(Planar(p));
          break;
        }
        default:
          if (IsDebugLevel(0)) WriteStdoutLine("*** Other Edge Type ***: " + std::to_string(kind));
          break;
      }
    }
    // A single point cannot form an outline, so at least two are required.
    if (list.size() > 1) {
      if (IsDebugLevel(0)) {
        WriteStdoutLine("Loop Type kOutermost: " + std::to_string(list.size()));
        WriteStdoutLine(std::string("By Color: ") + (fill.useTrueColor ? "true" : "false"));
      }
      OdSmartPtr<OdDbPolyline> poly = LoopPolyline(hatch, fill);
      // An inner contour in a hatch whose index is 0 or 255 is painted white and flagged as a
      // hatch boundary. Other loops keep the fill colour, and both flags are reset for them so
      // that nothing carries over from an earlier island.
      if (Meaning().ContourType == 2 && (fill.index == 0 || fill.index == 255)) {
        DebugLine(">>> pIsland");
        OdCmColor white;
        white.setRGB(255, 255, 255);
        poly->setColor(white, true);
        Meaning().HatchBoundary = true;
        m_state->Drawn->FillOverridden = true;
        if (m_writer) m_writer->SetColor(7);
      } else {
        Meaning().HatchBoundary = false;
        m_state->Drawn->FillOverridden = false;
      }
      unsigned k = 0;
      for (const OdGePoint2d& p : list) poly->addVertexAt(k++, p);
      poly->addVertexAt(k, list.first());
      poly->setClosed(true);
      poly->setLayer(hatch->layerId(), true);
      Traits().FillOn = true;
      Traits().FillForced = true;
      m_state->HatchLoopHandles.push_back(HandleText(poly.get()));
      if (IsDebugLevel(0)) WriteStdoutLine("*** Draw Polygon: " + std::to_string(list.size()));
      DrawThroughKit(poly.get());
      list.clear();
    } else {
      DebugLine("No polyline");
    }
  }
  DebugLine("Done with Hatch");
  m_state->CurrentHatchHandle.clear();
  return false;
}
