// The point-list output: tessellated geometry becomes drawing-model content.
#include "device/GiDumper.h"

#include <cmath>
#include <cstdio>

#include "common/Circle.h"
#include "device/DeviceState.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"

// Turns point lists into calls on the writer, choosing the simplest shape that fits: a point, a
// line, an embedded image, a circle or a polyline. outputPoints does this in a fixed order: it
// drops ignored points and repeats, uses up the one-shot marks that say what the list stands for,
// tries a circle, then thins the points and draws the rest. It keeps the previous list and entity
// class between calls to find repeats, and it may change the traits and the writer's drawing
// state. The remaining methods format styles, edge, face and vertex data as labelled text, and
// draw nothing.
ODRX_DEFINE_MEMBERS(OdGiDumper, OdRxObject, L"")

namespace {

// Applied to x and y separately, not to the distance between two points. It decides whether a step
// moves at all, whether it is horizontal or vertical, and whether two steps are equal.
constexpr double kPointTolerance = 1e-5;

// Whether the list repeats the previous one (previousCount points in previous) within the tolerance.
bool IsRepeatOfPrevious(OdInt32 n, const OdGePoint3d* p, double tolerance, int previousCount,
                        const OdGePoint3dArray& previous) {
  // The array's size is tested as well as the count, so that the loop cannot read past the stored
  // points if the two ever differ.
  if (n != previousCount || static_cast<OdInt32>(previous.size()) < n) return false;
  for (OdInt32 i = 0; i < n; ++i) {
    const OdGePoint3d& q = previous[static_cast<size_t>(i)];
    // z is left out because the output is flat: outlines that differ only in height would be drawn
    // on top of each other.
    if (std::fabs(p[i].x - q.x) > tolerance || std::fabs(p[i].y - q.y) > tolerance) return false;
  }
  return true;
}

// Recognises a tessellated circle; true when a circle was drawn.
bool DrawRecognisedCircle(TRANS_BASE2* writer, const PrimitiveTraits& traits, OdInt32 n, const OdGePoint3d* p,
                          double announcedRadius) {
  OdGeExtents2d box;
  for (OdInt32 i = 0; i < n; ++i) box.addPoint(OdGePoint2d(p[i].x, p[i].y));
  const double h = box.maxPoint().y - box.minPoint().y;
  const double w = box.maxPoint().x - box.minPoint().x;
  // A circle's box is square. The negated form also turns away NaN sizes, for which the comparison
  // is false.
  if (!(std::fabs(h - w) < 0.01)) return false;
  // Takes three points about a third of the list apart, far enough to fix a circle well; for n =
  // 25 they are 0, 8 and 16. The last point, which may repeat the first, is not among them.
  const OdGePoint2d a(p[0].x, p[0].y), b(p[n / 3].x, p[n / 3].y), c(p[2 * n / 3].x, p[2 * n / 3].y);
  // Turns away samples that share nearly the same x or nearly the same y. Such points coincide or
  // lie on one vertical or horizontal line, and no circle passes through them.
  if (!((std::fabs(a.x - b.x) > 0.01 || std::fabs(c.x - b.x) > 0.01) &&
        (std::fabs(a.y - b.y) > 0.01 || std::fabs(c.y - b.y) > 0.01)))
    return false;
  Circle circle(a, b, c);
  double r = circle.GetRadius();
  // A circle larger than the box of the points is not the outline that was given, so the list goes
  // on to be drawn as a polyline.
  if (!(r > 0 && r <= h / 2)) return false;
  const OdGePoint2d center = *circle.GetCenter();
  double lw = traits.CurrentLineWidth;
  const FileFormat format = writer->GetOutputFormat();
  if (IsSvgFormat(format)) lw *= 0.75;
  // A stroke at least as wide as the radius would cover the middle, so the circle is drawn as a
  // solid disc with no stroke width, as it is when fill is on.
  if (lw >= r || traits.FillOn) {
    writer->fdsDrawCircle(1, OdString("CONTINUOUS"), true, 1, center.x, center.y, r, 1.0, 0.0);
  } else {
    double width = lw;
    // A circle whose radius was not announced (the pieces of a proxy) keeps the width as it is.
    if (lw > 50 && announcedRadius > 0) width = std::fabs(2 * lw * (r / announcedRadius));
    // The radius shrinks by half the width, so that a stroke centred on it ends at the original
    // outline. With lw 60, r 200 and an announced radius of 400, the width is 2 * 60 * 0.5 = 60
    // and the circle is drawn with radius 170.
    r -= std::fabs(width / 2);
    writer->fdsDrawCircle(0, traits.CurrentLineType, traits.LineTypeContinuous, traits.ExplicitWidth, center.x,
                          center.y, r, traits.LineTypeScale, width);
  }
  return true;
}

}  // namespace

OdGiDumperPtr OdGiDumperImpl::createObject(TRANS_BASE2* writer) {
  OdGiDumperPtr dumper = OdRxObjectImpl<OdGiDumperImpl, OdGiDumper>::createObject();
  // The writer is set after creation because the object factory takes no arguments; until it is
  // set, outputPoints returns without drawing.
  static_cast<OdGiDumperImpl*>(dumper.get())->SetWriter(writer);
  return dumper;
}

// Draws one list, or leaves it out. The result is 0 on each path, so it does not tell whether
// anything was drawn. traits and pending are changed in place, and the order of the steps matters:
// the one-shot marks must be used up before the generic drawing, and repeats are compared on the
// raw points, before thinning.
int OdGiDumperImpl::outputPoints(OdInt32 n, const OdGePoint3d* p, bool closed, PrimitiveTraits& traits,
                                 PointListMeaning& pending) {
  TRANS_BASE2* writer = m_writer;
  if (!writer || n < 1 || !p) return 0;
  const OdGePoint3d& p0 = p[0];

  // Two-point lists: a marker point is always kept; other points (a list whose two points
  // coincide) go when points are ignored. Lines are two-point lists too and stay.
  if (n == 2) {
    // Markers and ignored points return before the list is remembered, so they do not disturb the
    // search for repeats between the outlines around them.
    if (pending.MarkerPoint) {
      writer->fdsDrawPoint(1, p0.x, p0.y);
      return 0;
    }
    if (writer->Options().IgnorePoints && std::fabs(p[1].x - p0.x) <= kPointTolerance &&
        std::fabs(p[1].y - p0.y) <= kPointTolerance)
      return 0;
  }

  // The same outline again from the same class of drawable is drawn once (hatches excepted).
  static const std::string kHatch("HATCH");
  const std::string& entityClass = writer->Drawn.EntityType;
  // The plain comparison comes first and spares the slower one without case when the class has not
  // changed. A hatch is never a candidate, since its pattern may repeat the same piece on purpose.
  const bool candidate = (entityClass == m_previousEntityClass || EqualsNoCase(entityClass, m_previousEntityClass)) &&
                         !EqualsNoCase(entityClass, kHatch);
  if (candidate) {
    if (IsRepeatOfPrevious(n, p, writer->Options().PathTolerance, m_previousPointCount, m_previousPoints)) return 0;
  } else {
    // Hatches are stored here too, so the first outline after a hatch finds another class and is
    // drawn without a comparison.
    m_previousEntityClass = entityClass;
  }
  m_previousPointCount = n;
  // The points are copied because the caller's array may be gone by the next call; assign reuses
  // the storage already held.
  m_previousPoints.vector().assign(p, p + n);

  if (writer->Drawn.TextMode) {
    // Text strokes must not take up the entity's dash pattern or width. The values are written
    // into the caller's traits, so they stay in force after this list until they are set again.
    traits.CurrentLineType = OdString("CONTINUOUS");
    traits.LineTypeScale = 1.0;
    traits.LineTypeContinuous = true;
    traits.ExplicitWidth = 0;
  }

  // Five points are a rectangle with its first corner repeated. The mark is cleared at once, so
  // one frame is skipped and the next is drawn.
  if (n == 5 && pending.SkipFrame) {
    pending.SkipFrame = false;
    return 0;
  }

  // The frame of an image stands for the image itself: its box gives the placement, and the
  // rotation is passed separately.
  if (n == 5 && !pending.ImageFile.empty()) {
    OdGeExtents2d box;
    for (int i = 0; i < 5; ++i) box.addPoint(OdGePoint2d(p[i].x, p[i].y));
    writer->fdsDrawEmbeddedImage(pending.ImageFile, static_cast<long>(pending.ImageWidth),
                                 static_cast<long>(pending.ImageHeight), PointList(), 1, box.minPoint().x,
                                 box.minPoint().y, box.maxPoint().x, box.maxPoint().y, pending.ImageRotation);
    // An empty name means no image is waiting; if it were kept, the next five-point outline would
    // draw the image again.
    pending.ImageFile.clear();
    return 0;
  }

  const bool circle = pending.Circle;
  // Cleared before the test, so that a list too short or not round enough does not leave the mark
  // for the next one.
  pending.Circle = false;
  if (n > 20 && circle && DrawRecognisedCircle(writer, traits, n, p, pending.CircleRadius)) return 0;

  // Reduction: runs of horizontal or vertical steps and of equal steps keep their last point.
  // The dumper's own list, emptied: its storage serves every list instead of one allocation each.
  PointList& list = m_list;
  list.clear();
  // Room for all the points and the closing one, so the list does not grow while it is filled.
  list.reserve(static_cast<size_t>(n) + 1);
  list.emplace_back(p0.x, p0.y);
  // Counts the points that moved, plus both ends, and does not go down when a point is removed
  // from the list. It tells how many distinct steps came in, while list.size() tells how many
  // points are left.
  int kept = 1;
  OdGePoint3d prev = p0;
  bool prevH = false, prevV = false;
  double prevDx = 0, prevDy = 0;
  // For (0,0), (1,0), (2,0), (3,0), (3,5) each horizontal step replaces the point before it,
  // leaving (0,0), (3,0), (3,5) in the list, while kept ends at 5. The last point is added after
  // the loop without a merge, so the end of the list is exact. A single point skips the loop and
  // is added twice.
  for (OdInt32 i = 1; i <= n - 2; ++i) {
    const double dx = p[i].x - prev.x, dy = p[i].y - prev.y;
    bool horizontal = false, vertical = false;
    if (std::fabs(dx) > kPointTolerance || std::fabs(dy) > kPointTolerance) {
      vertical = std::fabs(dx) <= kPointTolerance;
      horizontal = std::fabs(dy) <= kPointTolerance;
      ++kept;
      if ((horizontal && prevH) || (vertical && prevV)) {
        list.pop_back();
      } else if (i > 1 && std::fabs(dx - prevDx) < kPointTolerance && std::fabs(dy - prevDy) < kPointTolerance) {
        list.pop_back();
      }
      list.emplace_back(p[i].x, p[i].y);
    }
    // Steps are measured between neighbours, including points that were not kept. After a repeated
    // point both direction flags are false, so the next point is added without removing the one
    // before it.
    prev = p[i];
    prevH = horizontal;
    prevV = vertical;
    prevDx = dx;
    prevDy = dy;
  }
  list.emplace_back(p[n - 1].x, p[n - 1].y);
  ++kept;

  // No point between the ends has moved. If the ends coincide as well, the list is a single point;
  // otherwise it is a line.
  if (kept == 2) {
    if (std::fabs(list[1].x - list[0].x) < kPointTolerance && std::fabs(list[1].y - list[0].y) < kPointTolerance) {
      writer->fdsDrawPoint(0, list[0].x, list[0].y);
      return 0;
    }
    // A line with an explicit width goes on to be drawn as a two-point polyline.
    if (traits.ExplicitWidth == 0) {
      writer->fdsDrawLine(traits.CurrentLineType, traits.LineTypeContinuous, traits.ExplicitWidth, list[0].x, list[0].y,
                          list[1].x, list[1].y, traits.LineTypeScale, traits.CurrentLineWidth);
      return 0;
    }
  }

  // The start is added without checking whether the list already ends there, so an outline that
  // repeats its first point has it once more at the end.
  if (closed) list.emplace_back(p0.x, p0.y);
  bool restoreColor = false;
  short storedColor = 0;
  // Must be read before the branches below overwrite it, because the restore at the end needs the
  // earlier request.
  const bool contrastBefore = writer->Drawn.FillOverridden;
  if (((writer->Drawn.TextMode && kept == 4) || pending.HatchBoundary) && list.size() >= 4 && n >= 4) {
    writer->Drawn.FillOverridden = false;
    // The fourth point must differ from the first in both x and y, and the outline must be filled
    // and closed; otherwise the current colour stays in use.
    if (std::fabs(p[3].x - p0.x) > 0 && std::fabs(p[3].y - p0.y) > 0 && traits.FillOn && closed) {
      writer->Drawn.FillOverridden = true;
      // Saved before the contrast colour is requested: white on background 0, black on any other.
      storedColor = writer->GetStoredColorIndex();
      restoreColor = true;
      if (writer->GetBackground() == 0)
        writer->GetColorIndex(255, 255, 255);
      else
        writer->GetColorIndex(0, 0, 0);
    }
  } else {
    writer->Drawn.FillOverridden = false;
  }
  writer->fdsDrawPolyline(list, traits.FillOn && closed, pending.ContourType, traits.CurrentLineType,
                          traits.LineTypeContinuous, traits.LineTypeScale, traits.CurrentLineWidth, traits.FillOpacity,
                          traits.ExplicitWidth, pending.BackgroundMask);
  if (restoreColor) {
    // The contrast colour was for this fill only: the colour asked for before it, under the
    // contrast request then in force, is current again.
    writer->Drawn.FillOverridden = contrastBefore;
    // The flag is put back before this call so that the old colour is selected under the request
    // that held when it was chosen.
    writer->SetColor(storedColor);
  }
  return 0;
}

// ---- Dumps: every text ends in the empty outputs above ----------------------------------------

namespace {

// Builds names such as Vertex[3] from a prefix and a zero-based index.
OdString Label(const OdString& prefix, int index) {
  OdString s;
  s.format(L"[%d]", index);
  return prefix + s;
}

// The format keeps six significant digits: 0.5 stays 0.5, and 1234567 becomes 1.23457e+06.
OdString Number(double v) {
  OdString s;
  s.format(L"%g", v);
  return s;
}

OdString YesNo(bool v) { return OdString(v ? L"true" : L"false"); }

}  // namespace

// A TrueType style is described by its typeface and flags, any other by its font files; the
// settings after that are common to both. The indent is opened after the null test, so an early
// return leaves it balanced.
void OdGiDumperImpl::outputTextStyle(const OdGiTextStyle* style) {
  if (!style) return;
  outputText(OdString(L"Text Style"));
  pushIndent();
  if (style->isTtfFont()) {
    OdString typeface;
    bool bold = false, italic = false;
    int charset = 0, pitch = 0;
    style->font(typeface, bold, italic, charset, pitch);
    outputValue(OdString(L"Typeface"), typeface);
    outputValue(OdString(L"Character Set"), Number(charset));
    outputValue(OdString(L"Bold"), YesNo(bold));
    outputValue(OdString(L"Italic"), YesNo(italic));
    outputValue(OdString(L"Font Pitch and Family"), Number(pitch));
  } else {
    outputValue(OdString(L"Filename"), style->fileName());
    outputValue(OdString(L"BigFont Filename"), style->bigFontFileName());
  }
  outputValue(OdString(L"Shape File"), YesNo(style->isShape()));
  outputValue(OdString(L"Text Height"), Number(style->textSize()));
  outputValue(OdString(L"Width Factor"), Number(style->xScale()));
  outputValue(OdString(L"Obliquing Angle"), Number(style->obliquingAngle()));
  outputValue(OdString(L"Tracking Percentage"), Number(style->trackingPercent()));
  outputValue(OdString(L"Backwards"), YesNo(style->isBackward()));
  outputValue(OdString(L"Vertical"), YesNo(style->isVertical()));
  outputValue(OdString(L"Upside Down"), YesNo(style->isUpsideDown()));
  outputValue(OdString(L"Underlined"), YesNo(style->isUnderlined()));
  outputValue(OdString(L"Overlined"), YesNo(style->isOverlined()));
  popIndent();
}

// Each array is optional and is written only if present. All share one count, so an array that is
// present must hold at least count entries; the arrays carry no length of their own.
void OdGiDumperImpl::outputEdgeData(const OdGiEdgeData* e, OdInt32 count) {
  if (!e) return;
  const OdString prefix(L"Edge");
  if (e->colors()) outputColors(e->colors(), count, prefix);
  if (e->trueColors()) outputTrueColors(e->trueColors(), count, prefix);
  if (e->layerIds()) outputIds(e->layerIds(), count, prefix, OdString(L"Layers"));
  if (e->linetypeIds()) outputIds(e->linetypeIds(), count, prefix, OdString(L"Linetypes"));
  if (e->selectionMarkers()) outputSelectionMarkers(e->selectionMarkers(), count, prefix);
  if (e->visibility()) outputVisibility(e->visibility(), count, prefix);
}

// Follows the same rule as the edge data, with the count of faces; materials are written as ids.
void OdGiDumperImpl::outputFaceData(const OdGiFaceData* f, OdInt32 count) {
  if (!f) return;
  const OdString prefix(L"Face");
  if (f->colors()) outputColors(f->colors(), count, prefix);
  if (f->trueColors()) outputTrueColors(f->trueColors(), count, prefix);
  if (f->layerIds()) outputIds(f->layerIds(), count, prefix, OdString(L"Layers"));
  if (f->selectionMarkers()) outputSelectionMarkers(f->selectionMarkers(), count, prefix);
  if (f->visibility()) outputVisibility(f->visibility(), count, prefix);
  if (f->materials()) outputIds(f->materials(), count, prefix, OdString(L"Materials"));
  if (f->transparency()) outputTransparencies(f->transparency(), count, prefix);
}

void OdGiDumperImpl::outputVertexData(const OdGiVertexData* v, OdInt32 count) {
  if (!v) return;
  OdString orientation;
  switch (v->orientationFlag()) {
    case kOdGiNoOrientation: orientation = L"kOdGiNoOrientation"; break;
    case kOdGiClockwise: orientation = L"kOdGiClockwise"; break;
    case kOdGiCounterClockwise: orientation = L"kOdGiCounterClockwise "; break;
    default: orientation = L"???"; break;
  }
  outputValue(OdString(L"Vertex Orientation Flag"), orientation);
  if (v->normals()) {
    outputText(OdString(L"Vertex Normals"));
    pushIndent();
    for (OdInt32 i = 0; i < count; ++i) {
      const OdGeVector3d& n = v->normals()[i];
      outputValue(Label(OdString(L"Vertex"), i), Number(n.x) + L"," + Number(n.y) + L"," + Number(n.z));
    }
    popIndent();
  }
  if (v->trueColors()) outputTrueColors(v->trueColors(), count, OdString(L"Vertex"));
  if (v->mappingCoords()) {
    outputText(OdString(L"Vertex Texture Coordinates"));
    pushIndent();
    for (OdInt32 i = 0; i < count; ++i) {
      const OdGePoint3d& m = v->mappingCoords()[i];
      outputValue(Label(OdString(L"Vertex"), i), Number(m.x) + L"," + Number(m.y) + L"," + Number(m.z));
    }
    popIndent();
  }
}

void OdGiDumperImpl::outputColors(const OdUInt16* colors, OdInt32 count, const OdString& prefix) {
  outputText(prefix + L" Colors");
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) {
    OdString v;
    v.format(L"ACI %d", static_cast<int>(colors[i]));
    outputValue(Label(prefix, i), v);
  }
  popIndent();
}

void OdGiDumperImpl::outputTrueColors(const OdCmEntityColor* colors, OdInt32 count, const OdString& prefix) {
  outputText(prefix + L" TrueColors");
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) {
    OdString v;
    v.format(L"%08X", static_cast<unsigned>(colors[i].color()));
    outputValue(Label(prefix, i), v);
  }
  popIndent();
}

void OdGiDumperImpl::outputIds(OdDbStub** ids, OdInt32 count, const OdString& prefix, const OdString& typeName) {
  outputText(prefix + L" " + typeName);
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) {
    OdString v;
    // Writes the address of the stub, not a handle of the object, so the text can differ between
    // two runs on the same drawing.
    v.format(L"%p", static_cast<const void*>(ids[i]));
    outputValue(Label(prefix, i), v);
  }
  popIndent();
}

void OdGiDumperImpl::outputSelectionMarkers(const OdGsMarker* markers, OdInt32 count, const OdString& prefix) {
  outputText(prefix + L" Selection Markers");
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) outputValue(Label(prefix, i), Number(static_cast<double>(markers[i])));
  popIndent();
}

void OdGiDumperImpl::outputVisibility(const OdUInt8* visibility, OdInt32 count, const OdString& prefix) {
  outputText(prefix + L" Visibility");
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) {
    // The fallback is set first, so a value the switch does not know still gives a line and the
    // indexes stay complete.
    const wchar_t* v = L"???";
    switch (visibility[i]) {
      case kOdGiInvisible: v = L"kOdGiInvisible"; break;
      case kOdGiVisible: v = L"kOdGiVisible"; break;
      case kOdGiSilhouette: v = L"kOdGiSilhouette"; break;
      default: break;
    }
    outputValue(Label(prefix, i), OdString(v));
  }
  popIndent();
}

void OdGiDumperImpl::outputMappers(const OdGiMapper* mappers, OdInt32 count, const OdString& prefix) {
  outputText(prefix + L" Mappers");
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) {
    const OdGiMapper& m = mappers[i];
    const OdString label = Label(prefix, i);
    outputValue(label + L" projection", Number(m.projection()));
    outputValue(label + L" uTiling", Number(m.uTiling()));
    outputValue(label + L" vTiling", Number(m.vTiling()));
    outputValue(label + L" autoTransform", Number(m.autoTransform()));
    // The 4 by 4 matrix takes four lines, one per row, all under the same label; their order tells
    // the rows apart.
    for (int r = 0; r < 4; ++r)
      outputValue(label + L" transform", Number(m.transform()(r, 0)) + L" " + Number(m.transform()(r, 1)) + L" " +
                                              Number(m.transform()(r, 2)) + L" " + Number(m.transform()(r, 3)));
  }
  popIndent();
}

void OdGiDumperImpl::outputTransparencies(const OdCmTransparency* transparencies, OdInt32 count,
                                          const OdString& prefix) {
  outputText(prefix + L" Transparency");
  pushIndent();
  for (OdInt32 i = 0; i < count; ++i) {
    OdString v;
    // Writes the raw alpha number, not a percentage.
    v.format(L"%u", static_cast<unsigned>(transparencies[i].alpha()));
    outputValue(Label(prefix, i), v);
  }
  popIndent();
}
