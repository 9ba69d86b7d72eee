// TRANS_BASE2: fitting the views onto the page, the paper sizes and releasing the model.
#include <cmath>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

std::string BoxText(double minX, double minY, double maxX, double maxY) {
  return FormatNumber(minX) + "/" + FormatNumber(minY) + "  " + FormatNumber(maxX) + "/" + FormatNumber(maxY);
}

// Scales first and then shifts; the offsets are therefore in page units.
inline void MapPoint(OdGePoint2d& p, double s, double ox, double oy) { p.set(p.x * s + ox, p.y * s + oy); }

}  // namespace

// Fits each view onto the page with one scale for both directions, centres it, maps its records in
// place and then writes the drawing. The records are overwritten with page coordinates, so a
// second call would start from the mapped values. The result tells whether OutputDrawing returned
// something other than 0.
bool TRANS_BASE2::ScaleAndOutputDrawing(bool flag) {
  KV_TRACE("ScaleAndOutputDrawing");
  StageClock::Scope stage(Stages, RunStage::Model);
  // Held as doubles so that the divisions below keep their fractions and a zero divisor gives
  // infinity, which the tests below expect.
  const double W = static_cast<double>(PageWidth), H = static_cast<double>(PageHeight);
  const bool debug = IsDebugLevel(0);
  bool firstView = true;
  for (ViewRecord& view : Records.EditViews()) {
    LogValue("View", view.Name);
    // The saved extents serve the log and the line width factor; the fit itself uses DrawingBox.
    const BoundingBox D = view.SavedExtents;
    double eMinX = view.DrawingBox.MinX, eMinY = view.DrawingBox.MinY;
    double eMaxX = view.DrawingBox.MaxX, eMaxY = view.DrawingBox.MaxY;
    if (debug) {
      WriteStdoutLine("  DWG Extents: " + BoxText(D.MinX, D.MinY, D.MaxX, D.MaxY));
      WriteStdoutLine("  SVG Extents: " + BoxText(eMinX, eMinY, eMaxX, eMaxY));
    }
    const double dxD = D.MaxX - D.MinX, dyD = D.MaxY - D.MinY;
    double DX = eMaxX - eMinX, DY = eMaxY - eMinY;
    // An absurdly large box is replaced by a frame ten pages wide and high, starting at 0. The
    // scale then comes out as 0.1.
    if (DX > 1e20 || DY > 1e20) {
      DX = 10 * W;
      DY = 10 * H;
      eMinX = eMinY = 0;
      eMaxX = DX;
      eMaxY = DY;
    }
    // Written as !(DX >= 0) so that a NaN is caught as well as a box whose minimum lies above its
    // maximum. With the page as frame the scale becomes 1.
    if (!(DX >= 0) || !(DY >= 0) || !std::isfinite(DX) || !std::isfinite(DY)) {
      // A view that received nothing: its frame is the whole page.
      DX = W;
      DY = H;
      eMinX = eMinY = 0;
      eMaxX = W;
      eMaxY = H;
    }
    // The smaller factor fits both directions. For a page of 3000 x 2000 and a box of 100 x 50
    // they are 30 and 40, so s is 30. A horizontal line has DY = 0 and an infinite SY, and SX is
    // taken.
    const double SX = W / DX, SY = H / DY;
    double s = SY > SX ? SX : SY;
    // A single point (no width and no height) keeps its size; it is only centred.
    if (!std::isfinite(s)) s = 1.0;
    // The calibration follows the first view alone; later views have their own scale but do not
    // change it.
    if (firstView) {
      Drawn.AutoCalibration *= s;
      firstView = false;
    }
    if (debug) PrintMessage("Scale", s);

    // The same fit, but for the drawing's saved extents. Extents without size give no usable
    // number, and the member then keeps its earlier value. With several views the last usable
    // factor remains.
    const double wx = W / dxD, wy = H / dyD;
    const double widthFactor = wy > wx ? wx : wy;
    if (std::isfinite(widthFactor) && widthFactor > 0) LineWidthScaleFactor = widthFactor;

    // The lower left corner of the scaled box when it is centred on the page. In the 3000 x 2000
    // example the box becomes 3000 x 1500, so LLX is 0 and LLY is 1000 - 750 = 250.
    const double LLX = W / 2 - DX * s / 2, LLY = H / 2 - DY * s / 2;
    if (debug) {
      const double cx = (eMinX + eMaxX) / 2, cy = (eMinY + eMaxY) / 2;
      WriteStdoutLine("DX: " + FormatNumber(DX) + "    DY: " + FormatNumber(DY));
      WriteStdoutLine("SX: " + FormatNumber(SX) + "    SY: " + FormatNumber(SY));
      WriteStdoutLine("");
      WriteStdoutLine("Existing Frame");
      WriteStdoutLine("CX: " + FormatNumber(cx) + "    CY: " + FormatNumber(cy));
      WriteStdoutLine("LLX: " + FormatNumber(cx - DX * s / 2) + "    LLY: " + FormatNumber(cy - DY * s / 2));
      WriteStdoutLine("");
      WriteStdoutLine("Recentered Frame");
      WriteStdoutLine("CX: " + FormatNumber(W / 2) + "    CY: " + FormatNumber(H / 2));
      WriteStdoutLine("LLX: " + FormatNumber(LLX) + "    LLY: " + FormatNumber(LLY));
    }

    // Chosen so that the box's minimum lands on the corner: eMinX * s + ox = LLX. With eMinX = 10,
    // s = 30 and LLX = 0, ox is -300, and x = 10 maps to 0.
    const double ox = LLX - eMinX * s, oy = LLY - eMinY * s;
    ScaleLayers(view.Layers, s, ox, oy);
    // Groups keep layers of their own apart from those of the view, and the insertion point has to
    // move with them.
    for (GroupRecord& group : view.Groups) {
      ScaleLayers(group.Layers, s, ox, oy);
      if (group.HasInsertionPoint) {
        group.InsertionPoint.x = group.InsertionPoint.x * s + ox;
        group.InsertionPoint.y = group.InsertionPoint.y * s + oy;
      }
    }
    for (BoundingBox& box : ViewportOutlines) {
      box.SetMin(box.MinX * s + ox, box.MinY * s + oy);
      box.SetMax(box.MaxX * s + ox, box.MaxY * s + oy);
    }
    // Each text node is mapped once, with the view it arrived in.
    for (TextNode& node : TextNodeList) {
      if (node.Mapped) continue;
      // A serial of 0 means that the node is not tied to a view yet; the view being scaled takes
      // it. Nodes of other views wait for their turn.
      if (node.ViewSerial != 0 && node.ViewSerial != view.Serial) continue;
      node.ViewSerial = view.Serial;
      MapPoint(node.Corner1, s, ox, oy);
      node.Mapped = true;
    }

    // From here on the view's box is in page coordinates, like its records.
    view.DrawingBox.SetMin(LLX, LLY);
    view.DrawingBox.SetMax(LLX + DX * s, LLY + DY * s);
    if (debug) {
      WriteStdoutLine("       Extents: " + BoxText(view.DrawingBox.MinX, view.DrawingBox.MinY, view.DrawingBox.MaxX,
                                                 view.DrawingBox.MaxY));
      WriteStdoutLine("       ViewBox: " + BoxText(view.OutputBox.MinX, view.OutputBox.MinY, view.OutputBox.MaxX,
                                                 view.OutputBox.MaxY));
    }
    view.OutputBox.SetMin(LLX, LLY);
    view.OutputBox.SetMax(LLX + DX * s, LLY + DY * s);
    if (debug)
      WriteStdoutLine("       ViewBox: " + BoxText(view.OutputBox.MinX, view.OutputBox.MinY, view.OutputBox.MaxX,
                                                 view.OutputBox.MaxY));
    // Set anew for each view, so after the loop it holds the box of the last one.
    OutputExtents.set(OdGePoint2d(view.OutputBox.MinX, view.OutputBox.MinY),
                      OdGePoint2d(view.OutputBox.MaxX, view.OutputBox.MaxY));
  }
  // Writing starts only after all views are mapped, and it is entered in the clock as a stage of
  // its own.
  StageClock::Scope writing(Stages, RunStage::Write);
  return OutputDrawing(flag) != 0;
}

// Maps all records of the given layers, kind by kind. A new kind of record in ColorGroupRecord
// needs a call here, or it would stay in drawing coordinates while the rest moves to the page.
int TRANS_BASE2::ScaleLayers(std::list<LayerRecord>& layers, double s, double ox, double oy) {
  for (LayerRecord& layer : layers) {
    for (ColorGroupRecord& group : layer.ColorGroups) {
      // The view's intake is over: a short record list gives back the room its block grew into
      // (a long one has none to give but in its last block).
      group.Polylines.shrink_to_fit();
      group.Lines.shrink_to_fit();
      group.Arcs.shrink_to_fit();
      group.Fills.shrink_to_fit();
      group.Ellipses.shrink_to_fit();
      // Each kind is scaled under its own handler, so an error in one, say the lines, is printed
      // and the images, texts and others are still scaled. Empty lists return at once.
      auto guarded = [](bool empty, const char* message, auto&& scale) {
        if (empty) return;
        try {
          scale();
        } catch (...) {
          RethrowRunFailure();
          PrintMessage(message);
        }
      };
      guarded(group.Polylines.empty(), "Error Scaling Polylines", [&] { ScalePath(group.Polylines, s, ox, oy); });
      guarded(group.Lines.empty(), "Error Scaling Lines", [&] { ScaleLines(group.Lines, s, ox, oy); });
      guarded(group.Images.empty(), "Error Scaling Images", [&] { ScaleEmbeddedImages(group.Images, s, ox, oy); });
      guarded(group.Fills.empty(), "Error Scaling Fills", [&] { ScalePath(group.Fills, s, ox, oy); });
      guarded(group.FontGroups.empty(), "Error Scaling Fonts/Text",
              [&] { ScaleFonts(group.FontGroups, s, ox, oy); });
      guarded(group.Points.empty(), "Error Scaling Points", [&] { ScalePoints(group.Points, s, ox, oy); });
      guarded(group.Arcs.empty(), "Error Scaling Arcs", [&] { ScaleArcs(group.Arcs, s, ox, oy); });
      guarded(group.Ellipses.empty(), "Error Scaling Ellipses", [&] { ScaleEllipses(group.Ellipses, s, ox, oy); });
    }
  }
  return 0;
}

// Serves both the polylines and the fills of a colour group, which share one list type.
bool TRANS_BASE2::ScalePath(PolylineList& paths, double s, double ox, double oy) {
  for (PolylineRecord& path : paths)
    for (OdGePoint2d& p : path.Points) MapPoint(p, s, ox, oy);
  return true;
}

bool TRANS_BASE2::ScaleLines(LineList& lines, double s, double ox, double oy) {
  for (LineRecord& line : lines) {
    MapPoint(line.Start, s, ox, oy);
    MapPoint(line.End, s, ox, oy);
  }
  return true;
}

// The scale is the same in x and y, so an arc stays circular and its angles need no change.
bool TRANS_BASE2::ScaleArcs(ArcList& arcs, double s, double ox, double oy) {
  for (ArcRecord& arc : arcs) {
    MapPoint(arc.Center, s, ox, oy);
    arc.Radius *= s;
  }
  return true;
}

bool TRANS_BASE2::ScaleEllipses(EllipseList& ellipses, double s, double ox, double oy) {
  for (EllipseRecord& e : ellipses) {
    MapPoint(e.Center, s, ox, oy);
    // Type 4 is a circle and carries its size in RadiusX alone; type 5 has both radii. The
    // rotation is kept, as a uniform scale does not turn anything.
    if (e.Type == 4) {
      e.RadiusX *= s;
    } else if (e.Type == 5) {
      e.RadiusX *= s;
      e.RadiusY *= s;
    }
  }
  return true;
}

bool TRANS_BASE2::ScaleEmbeddedImages(std::vector<ImageRecord>& images, double s, double ox, double oy) {
  for (ImageRecord& image : images) {
    MapPoint(image.LowerLeft, s, ox, oy);
    MapPoint(image.UpperRight, s, ox, oy);
    // A boundary of fewer than 2 points encloses nothing and is left unmapped.
    if (image.ClipBoundary.size() >= 2)
      for (OdGePoint2d& p : image.ClipBoundary) MapPoint(p, s, ox, oy);
    image.Scale *= s;
  }
  return true;
}

// The height is held twice, by the font group and by each text, and both are scaled so that they
// stay in step.
bool TRANS_BASE2::ScaleFonts(std::vector<FontGroupRecord>& fonts, double s, double ox, double oy) {
  for (FontGroupRecord& group : fonts) {
    if (group.Texts.empty()) continue;
    group.Height *= s;
    ScaleText(group.Texts, s, ox, oy);
  }
  return true;
}

// The alignment point is mapped like the position. Rotation and width factor do not depend on size
// and stay as they are.
bool TRANS_BASE2::ScaleText(std::vector<TextRecord>& texts, double s, double ox, double oy) {
  for (TextRecord& text : texts) {
    MapPoint(text.Position, s, ox, oy);
    MapPoint(text.AlignmentPoint, s, ox, oy);
    text.Height *= s;
  }
  return true;
}

bool TRANS_BASE2::ScalePoints(PointList& points, double s, double ox, double oy) {
  for (OdGePoint2d& p : points) MapPoint(p, s, ox, oy);
  return true;
}

// Gives the size for paper codes 1 to 18 and returns 1. For other codes it returns 0 and leaves
// width and height alone, so callers should set them beforehand.
int TRANS_BASE2::CalculatePaperSize(int code, FileFormat format, int, int orientation, double& width, double& height) {
  if (code == 0) return 0;
  KV_TRACE("CalculatePaperSize");
  struct Paper {
    double Width, Height;
    bool Millimetres;
  };
  // The position in the table is the code less one. All sizes are upright, width below height,
  // which the exchange for orientation 1 relies on.
  static const Paper papers[18] = {{8.5, 11, false}, {11, 17, false},  {17, 22, false},  {22, 34, false},
                                   {34, 44, false},  {841, 1189, true}, {594, 841, true}, {420, 594, true},
                                   {297, 420, true}, {210, 297, true},  {148, 210, true}, {9, 12, false},
                                   {12, 18, false},  {18, 24, false},   {24, 36, false},  {36, 48, false},
                                   {30, 36, false},  {8.5, 14, false}};
  if (code < 1 || code > 18) return 0;
  const Paper& p = papers[code - 1];
  double w = p.Width, h = p.Height;
  if (format == FileFormat::Pdf) {
    // PDF sizes are in points, 72 to the inch. Code 10, 210 x 297 mm, becomes about 595.28 x
    // 841.89. Other formats get the plain table values, in inches or millimetres according to the
    // row.
    const double factor = p.Millimetres ? 72.0 / 25.4 : 72.0;
    w *= factor;
    h *= factor;
  }
  if (orientation == 1) std::swap(w, h);
  width = w;
  height = h;
  return 1;
}

void TRANS_BASE2::FixPaperSize(double& width, double& height) {
  KV_TRACE("FixPaperSize");
  int orientation = GetOrientation();
  // An orientation of -1 leaves the choice to the drawing: taller than wide gives 0, upright;
  // anything else, a square included, gives 1. An extent of 400 x 300 therefore exchanges the
  // paper's width and height.
  if (orientation == -1) {
    const double dx = std::fabs(DrawingExtents.maxPoint().x - DrawingExtents.minPoint().x);
    const double dy = std::fabs(DrawingExtents.maxPoint().y - DrawingExtents.minPoint().y);
    orientation = dy > dx ? 0 : 1;
  }
  CalculatePaperSize(PaperSizeCode, GetOutputFormat(), PaperMode, orientation, width, height);
}

// Puts a frame and the words "Empty View" into the model in place of a drawing. It goes through
// the normal intake, so the result is scaled and written like other content.
void TRANS_BASE2::MarkEmptyView() {
  KV_TRACE("MarkEmptyView");
  const double W = static_cast<double>(PageWidth), H = static_cast<double>(PageHeight);
  DrawingExtents.set(OdGePoint2d(0, 0), OdGePoint2d(W, H));
  OutputExtents.set(OdGePoint2d(0, 0), OdGePoint2d(W, H));
  // Layer and colour come before the drawing calls, because an outline without a colour group to
  // go into is dropped.
  SetCurrentLayerName(OdString("0"));
  SetColor(14);
  CheckAttributes();
  fdsClearPoints();
  fdsAddPoint(10, 510);
  fdsAddPoint(2990, 510);
  fdsAddPoint(2990, H - 2490);
  fdsAddPoint(10, H - 2490);
  // Repeating the first corner makes five points with equal ends, which fdsDrawPolyline takes as a
  // closed outline.
  fdsAddPoint(10, 510);
  DrawPointList();
  std::string font = DefaultFont.str();
  TextRecord text;
  text.Position.set(0.1 * W, 0.55 * H);
  text.Text = OdString("Empty View");
  text.Rotation = 20;
  text.WidthFactor = 1;
  // The text height is a fourteenth of the page height: 150 for a page of 2100.
  if (!Records.AddTextInFontGroup(font, (H / 2) / 7, std::string(), std::move(text))) PrintMessage("Error in SetFont");
  AddExtentsPoint(true, 0, 500);
  AddExtentsPoint(true, 3000, 2500);
}

// Empties the model and puts the intake state back to its starting values. The hyperlink areas are
// swapped with an empty vector because clear alone would keep their memory.
int TRANS_BASE2::GarbageCollection() {
  KV_TRACE("GarbageCollection");
  Records.Clear();
  std::vector<HyperlinkArea>().swap(HyperlinkAreas);
  NodeMapping.clear();
  try {
    LastLayerName.empty();
    LastColorIndex = -1;
    InNodeLayer = false;
    CurrentColorIndex = -1;
    SetColor(7);
    SetCurrentLayerName(OdString());
    CurrentLinetype = OdString("CONTINUOUS");
    HatchDepth = 0;
    // Setting the count to 0 is enough to forget the recent segments, as fdsDrawLine reads no
    // entry beyond it. Otherwise the first lines of the next drawing could be dropped as repeats.
    RecentLineCount = 0;
    DrawingExtentsFresh = true;
    OutputExtentsFresh = true;
    ReportedExtentsValid = false;
  } catch (...) {
    RethrowRunFailure();
  }
  return 0;
}
