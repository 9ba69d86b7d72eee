// DRAWEXTENTS: the ".extents" report of the converted views and of the entities of model space,
// and the marking of an existing picture of the drawing.
#include <sys/stat.h>
#include <unistd.h>

#include <FreeImage.h>

#include <cmath>
#include <cstdio>
#include <sstream>

#include "writers/DRAWEXTENTS.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/WholeFiles.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "svg/SvgEscape.h"
#include "translate/TransSupport.h"

namespace {

// Cuts toward zero, so callers choose the rounding by adding 0.99 or 0.49 first: 12.25 + 0.99 =
// 13.24 gives 13, while a whole 12 + 0.99 stays 12. NaN, infinities and magnitudes above 2e9 give
// 0, because converting a double that does not fit an int is undefined.
int Trunc(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 2e9) return 0;
  return static_cast<int>(v);
}

// Key(4, "x") gives four spaces and "x": with its quotes and colon. The name is not escaped, so it
// must be plain text, and the caller writes the space and the value.
std::string Key(int indent, const char* key) { return std::string(static_cast<std::size_t>(indent), ' ') + "\"" + key + "\":"; }

// Pixels outside the picture are dropped here, so the box and line routines may walk past its
// edges without clipping. FreeImage counts rows from the bottom, so y = 0 is the lowest row.
void SetPixel(FIBITMAP* picture, int x, int y, int red, int green, int blue) {
  if (!picture || x < 0 || y < 0) return;
  if (static_cast<unsigned>(x) >= FreeImage_GetWidth(picture) || static_cast<unsigned>(y) >= FreeImage_GetHeight(picture))
    return;
  RGBQUAD colour{};
  colour.rgbRed = static_cast<BYTE>(red);
  colour.rgbGreen = static_cast<BYTE>(green);
  colour.rgbBlue = static_cast<BYTE>(blue);
  // FreeImage copies this byte into the alpha channel of a 32-bit picture; left at 0 the mark
  // would be fully transparent.
  colour.rgbReserved = 255;
  FreeImage_SetPixelColor(picture, static_cast<unsigned>(x), static_cast<unsigned>(y), &colour);
}

// A bounded walk: a side longer than any picture is not drawn pixel by pixel.
constexpr int kLongestSide = 1 << 16;

}  // namespace

DRAWEXTENTS::DRAWEXTENTS() {
  KV_TRACE("DRAWEXTENTS");
  SetBlocksOn(false);
  SetPageWidth(2500);
  SetPageHeight(2500);
  IntakeScale = 1.0;
  SetMinLineWidth(0.0);
  ResetFile();
}

// A picture is still held here only when OutputDrawing did not reach its end; otherwise it has
// unloaded it and nulled the pointer, so nothing is freed twice.
DRAWEXTENTS::~DRAWEXTENTS() {
  if (Picture) FreeImage_Unload(Picture);
}

int DRAWEXTENTS::ResetFile() {
  VerboseMessage("In ResetFile EXTENTS");
  try {
    // One unit of the last written decimal: 3 decimals give 0.001.
    CoordinateTolerance = 1.0 / std::pow(10.0, GetCoordinateDecimals());
    SetCurrentLayerName(OdString(L"0"));
    SetColor(7);
    SetBackground(255);
    EditModel().ForgetPlace();
    CurrentHyperlink.empty();
    CurrentHyperlinkText.empty();
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in Extents ResetFile");
  }
  VerboseMessage("Exit ResetFile Extents");
  return 0;
}

// The extension added here is the one ViewText strips again to find the picture, so the two must
// stay the same.
int DRAWEXTENTS::FixOutputName(OdString& name) {
  FixOutputBaseName(name);
  name += L".extents";
  return 0;
}

int DRAWEXTENTS::ClearHyperlink() {
  CurrentHyperlink.empty();
  CurrentHyperlinkText.empty();
  return 0;
}

// The report is written whole at the end; here it is only made sure that it can be.
int DRAWEXTENTS::BeginOutput() {
  const std::string name = OdStringToUtf8(OutputFileName);
  const std::size_t slash = name.find_last_of('/');
  // The folder keeps its slash, so a file directly under the root gives "/" and not an empty path;
  // a name without a slash means the current folder.
  const std::string folder = slash == std::string::npos ? std::string(".") : name.substr(0, slash + 1);
  struct stat target {};
  const bool exists = ::stat(name.c_str(), &target) == 0;
  // The folder must be writable because the report is created there under a temporary name and
  // then renamed. A target that already exists must also be a writable regular file, so a folder
  // or device of that name is refused.
  const bool writable = ::access(folder.c_str(), W_OK) == 0 &&
                        (!exists || (S_ISREG(target.st_mode) && ::access(name.c_str(), W_OK) == 0));
  if (!writable) {
    WriteStdoutLine("Output File Open Error");
    WriteStdoutLine("File May Be In Use By Another Program");
    return 1;
  }
  VerboseMessage("Create File Header");
  return 0;
}

// The order of the replacements matters: line breaks must become \P before the backslashes are
// doubled for JSON, or the new backslash would stay single. The double quote is left to the
// caller.
std::string DRAWEXTENTS::FormatExtentsText(const OdString& contents) {
  std::wstring wide = contents.str();
  std::wstring step1;
  for (wchar_t c : wide) {
    if (c == L'\t') step1 += L"&#x9;";
    else if (c == L'\n') step1 += L"\\P";
    else step1 += c;
  }
  std::string text = ToAsciiString(OdString(step1), OdString(L"\\u"), OdString());
  ReplaceAll(text, "\\n", "\\P");
  // Each backslash is doubled, then each run of four is cut back to two. So \P becomes \\P, while
  // a pair that was already doubled in the contents goes from two to four and back to two.
  ReplaceAll(text, "\\", "\\\\");
  ReplaceAll(text, "\\\\\\\\", "\\\\");
  // At most one brace is taken from each end, so {Hi} becomes Hi but {a}{b} becomes a}{b. The
  // emptiness is tested again before the second step because the first may have removed the last
  // character.
  if (!text.empty() && text.back() == '}') text.pop_back();
  if (!text.empty() && text.front() == '{') text.erase(0, 1);
  return text;
}

// The corners may come in either order, since each side steps toward its end and includes it. The
// on/off state is shared by the four sides, so the dots run on from one side to the next: a side
// of three pixels is on, off, on, and the next side starts with off.
void DRAWEXTENTS::DrawDottedBox(FIBITMAP* picture, int x1, int y1, int x2, int y2, int red, int green, int blue) {
  if (!picture) return;
  bool on = true;
  auto column = [&](int x) {
    const int step = y2 >= y1 ? 1 : -1;
    for (int y = y1, n = 0; n <= kLongestSide; y += step, ++n) {
      if (on) SetPixel(picture, x, y, red, green, blue);
      on = !on;
      if (y == y2) break;
    }
  };
  auto row = [&](int y) {
    const int step = x2 >= x1 ? 1 : -1;
    for (int x = x1, n = 0; n <= kLongestSide; x += step, ++n) {
      if (on) SetPixel(picture, x, y, red, green, blue);
      on = !on;
      if (x == x2) break;
    }
  };
  column(x1);
  column(x2);
  row(y1);
  row(y2);
}

// Walks the longer axis one pixel at a time, so the other coordinate moves by at most one per step
// and the line has no gaps beyond the skipped pixels. From (0,0) to (4,2) the rows are 0, 1, 1, 2,
// 2, and every second pixel is set: (0,0), (2,1) and (4,2). A line of no length draws nothing,
// which also keeps the slope's divisor from being zero.
void DRAWEXTENTS::DrawDashedLine(FIBITMAP* picture, int x1, int y1, int x2, int y2, int red, int green, int blue) {
  if (!picture || (x1 == x2 && y1 == y2)) return;
  bool on = true;
  const int dx = x2 - x1, dy = y2 - y1;
  if (std::abs(dx) >= std::abs(dy)) {
    const int step = dx > 0 ? 1 : -1;
    float y = static_cast<float>(y1) + 0.5f;
    // Divided by the absolute length because the direction is already in step; the sign of the
    // slope is then that of dy alone.
    const float slope = static_cast<float>(dy) / static_cast<float>(std::abs(dx));
    for (int x = x1, n = 0; n <= kLongestSide; x += step, ++n) {
      // The half added at the start makes floor round to the nearest row. A plain cast would pull
      // -0.5 up to row 0 and draw a point that lies below the picture.
      if (on) SetPixel(picture, x, static_cast<int>(std::floor(y)), red, green, blue);
      on = !on;
      y += slope;
      if (x == x2) break;
    }
  } else {
    const int step = dy > 0 ? 1 : -1;
    float x = static_cast<float>(x1) + 0.5f;
    const float slope = static_cast<float>(dx) / static_cast<float>(std::abs(dy));
    for (int y = y1, n = 0; n <= kLongestSide; y += step, ++n) {
      if (on) SetPixel(picture, static_cast<int>(std::floor(x)), y, red, green, blue);
      on = !on;
      x += slope;
      if (y == y2) break;
    }
  }
}

// Takes two boxes because the printed one is shifted by the frame's offset, while the raster one
// stays in drawing coordinates and is measured from the view's minimum. For most lists both are
// the same box.
void DRAWEXTENTS::ExtentsBlock(std::ostream& os, const Frame& f, const OdGeExtents3d& printed,
                               const OdGeExtents3d& raster, bool lastLineEnd, int red, int green, int blue,
                               bool mark) {
  const OdGePoint3d& lo = printed.minPoint();
  const OdGePoint3d& hi = printed.maxPoint();
  os << Key(4, "Entity_Extents") << " {\n";
  os << Key(8, "Minimum_Point") << " {\n";
  os << Key(12, "x") << " " << lo.x + f.ox << ",\n" << Key(12, "y") << " " << lo.y + f.oy << ",\n";
  os << Key(12, "z") << " " << lo.z + f.oz << "\n            },\n";
  os << Key(8, "Maximum_Point") << " {\n";
  os << Key(12, "x") << " " << hi.x + f.ox << ",\n" << Key(12, "y") << " " << hi.y + f.oy << ",\n";
  os << Key(12, "z") << " " << hi.z + f.oz << "\n            },\n";
  // With a view minimum of 10 and 2 pixels per unit, x = 15.25 gives 10.5 + 0.99 = 11.49, so 11.
  const int minRX = Trunc(0.99 + (raster.minPoint().x - f.vx) * f.s);
  const int maxRX = Trunc(0.99 + (raster.maxPoint().x - f.vx) * f.s);
  const int top = Trunc(0.99 + f.H);
  // Printed raster rows count from the top, so the box's minimum point gets the larger Y. With a
  // height of 100, a point 20 pixels above the view's minimum gives 100 - 20 = 80.
  const int minRY = top - Trunc((raster.minPoint().y - f.vy) * f.s);
  const int maxRY = top - Trunc((raster.maxPoint().y - f.vy) * f.s);
  os << Key(8, "Min_Raster_X") << " \"" << minRX << "\",\n";
  os << Key(8, "Min_Raster_Y") << " \"" << minRY << "\",\n";
  os << Key(8, "Max_Raster_X") << " \"" << maxRX << "\",\n";
  os << Key(8, "Max_Raster_Y") << " \"" << maxRY << "\"\n";
  os << "        }";
  // Left out for polylines, whose vertex list may still follow and needs a comma directly after
  // the brace.
  if (lastLineEnd) os << "\n";
  // Turns the rows back to count from the bottom, as the picture does: 100 - 80 + 0.99 = 20.99
  // gives row 20.
  if (mark && Picture)
    DrawDottedBox(Picture, minRX, Trunc(f.H - minRY + 0.99), maxRX, Trunc(f.H - maxRY + 0.99), red, green, blue);
}

// Collects the entities of model space once and runs through them for each list, so every list
// keeps the drawing's own order. Without a drawing the titles and brackets are still written, with
// nothing between them.
void DRAWEXTENTS::EntityLists(std::ostream& os, const Frame& f) {
  OdDbBlockTableRecordPtr space;
  if (Drawing) space = Drawing->getModelSpaceId().openObject();
  std::vector<OdDbEntityPtr> entities;
  if (!space.isNull()) {
    for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
      OdDbObjectPtr object = it->objectId().openObject();
      if (!object.isNull() && object->isKindOf(OdDbEntity::desc())) entities.push_back(OdDbEntity::cast(object));
    }
  }
  // The comma goes before each entry except the first, so skipped entities leave no stray commas.
  // The last list is left open, and ViewText writes its closing bracket.
  auto list = [&](const char* title, auto&& member, auto&& body, bool closeList) {
    os << Key(0, title) << "\n  [ \n";
    bool first = true;
    for (const OdDbEntityPtr& entity : entities) {
      if (!member(entity.get())) continue;
      if (!first) os << ",\n";
      os << "    { \n";
      body(entity.get());
      os << "    }";
      first = false;
    }
    os << "\n";
    if (closeList) os << "  ],\n";
  };
  auto extentsOf = [](const OdDbEntity* entity) {
    OdGeExtents3d box;
    // An entity whose extents fail or are invalid gets a zero box at the origin, so its entry
    // keeps the same fields as the others.
    if (entity->getGeomExtents(box) != eOk || !box.isValidExtents()) box = OdGeExtents3d(OdGePoint3d(), OdGePoint3d());
    return box;
  };

  list(
      "Texts", [](const OdDbEntity* e) { return e->isA() == OdDbMText::desc(); },
      [&](const OdDbEntity* e) {
        if (IsDebugLevel(0)) WriteStdoutLine("ProcessMText");
        if (!Picture) return;
        const auto* text = static_cast<const OdDbMText*>(e);
        std::string contents = FormatExtentsText(text->contents());
        // The one character the text form above leaves for JSON to escape.
        ReplaceAll(contents, "\"", "\\\"");
        os << Key(4, "Contents") << " \"" << contents << "\",\n";
        const OdGeExtents3d box = extentsOf(e);
        OdGePoint3dArray points;
        text->getBoundingPoints(points);
        OdGeExtents3d raster = box;
        if (points.size() >= 2) {
          // Starts from an empty box; adding the points to the copied extents could only enlarge
          // them, never give the tighter box around the text's own bounding points. With fewer
          // than two points the extents stay in use.
          raster = OdGeExtents3d();
          for (const OdGePoint3d& p : points) raster.addPoint(p);
        }
        ExtentsBlock(os, f, box, raster, true, 200, 50, 50, true);
      },
      true);
  list(
      "Circles", [](const OdDbEntity* e) { return e->isA() == OdDbCircle::desc(); },
      [&](const OdDbEntity* e) {
        if (IsDebugLevel(0)) WriteStdoutLine("ProcessCircle");
        const auto* circle = static_cast<const OdDbCircle*>(e);
        const OdGePoint3d c = circle->center();
        os << Key(4, "Center") << " {\n";
        os << Key(12, "x") << " " << c.x + f.ox << ",\n" << Key(12, "y") << " " << c.y + f.oy << ",\n";
        os << Key(12, "z") << " " << c.z + f.oz << "\n            },\n";
        os << Key(4, "Radius") << " \"" << circle->radius() << "\",\n";
        const OdGeExtents3d box = extentsOf(e);
        ExtentsBlock(os, f, box, box, true, 50, 200, 50, true);
      },
      true);
  list(
      "BlockInserts", [](const OdDbEntity* e) { return e->isA() == OdDbBlockReference::desc(); },
      [&](const OdDbEntity* e) {
        if (IsDebugLevel(0)) WriteStdoutLine("ProcessInsert");
        const OdGeExtents3d box = extentsOf(e);
        ExtentsBlock(os, f, box, box, true, 50, 50, 200, true);
      },
      true);
  list(
      "Polylines",
      [](const OdDbEntity* e) {
        return e->isA() == OdDbPolyline::desc() || e->isA() == OdDb2dPolyline::desc() || e->isA() == OdDb3dPolyline::desc();
      },
      [&](const OdDbEntity* e) {
        const char* word = e->isA() == OdDbPolyline::desc() ? "Polyline" : e->isA() == OdDb2dPolyline::desc() ? "2d Polyline" : "3d Polyline";
        WriteStdoutLine(word);
        if (IsDebugLevel(0)) WriteStdoutLine("ProcessPolyline");
        WriteStdoutLine(word);
        std::vector<OdGePoint3d> vertices;
        if (e->isA() == OdDbPolyline::desc()) {
          const auto* polyline = static_cast<const OdDbPolyline*>(e);
          for (unsigned i = 0; i < polyline->numVerts(); ++i) {
            OdGePoint3d p;
            polyline->getPointAt(i, p);
            vertices.push_back(p);
          }
          // The first vertex is repeated so that the closing edge is both listed and drawn: a
          // closed triangle gives four vertices.
          if (polyline->isClosed() && !vertices.empty()) vertices.push_back(vertices.front());
        } else if (e->isA() == OdDb2dPolyline::desc()) {
          const auto* polyline = static_cast<const OdDb2dPolyline*>(e);
          for (OdDbObjectIteratorPtr it = polyline->vertexIterator(); !it->done(); it->step()) {
            OdDbObjectPtr object = it->objectId().openObject();
            if (object.isNull() || !object->isKindOf(OdDb2dVertex::desc())) continue;
            vertices.push_back(polyline->vertexPosition(*static_cast<const OdDb2dVertex*>(object.get())));
          }
          if (polyline->isClosed() && !vertices.empty()) vertices.push_back(vertices.front());
        }
        const OdGeExtents3d box = extentsOf(e);
        // No box is marked, so the black passed here is unused; polylines are drawn along their
        // edges below.
        ExtentsBlock(os, f, box, box, false, 0, 0, 0, false);
        // One point makes no edge, so the vertex list is left out and only the line end that
        // ExtentsBlock omitted is added.
        if (vertices.size() < 2) {
          os << "\n";
          return;
        }
        os << ",\n" << Key(4, "Raster_Vertices") << " [\n";
        int lastX = 0, lastY = 0;
        for (std::size_t k = 0; k < vertices.size(); ++k) {
          // Adding 0.49 rounds to the nearest pixel, with an exact half going down: 10.6 gives 11
          // and 10.5 gives 10. Unlike the raster extents, y counts from the bottom here, so the
          // same numbers go straight to DrawDashedLine.
          const int x = Trunc(0.49 + (vertices[k].x - f.vx) * f.s);
          const int y = Trunc(0.49 + (vertices[k].y - f.vy) * f.s);
          os << "        {\n" << Key(8, "x") << " \"" << x << "\",\n" << Key(8, "y") << " \"" << y << "\"\n";
          os << (k + 1 < vertices.size() ? "        },\n" : "        }\n");
          if (k > 0 && Picture) DrawDashedLine(Picture, lastX, lastY, x, y, 255, 0, 0);
          lastX = x;
          lastY = y;
        }
        os << "    ]\n";
      },
      false);
}

// Builds one view's entry in its own stream, so an exception on the way leaves no partial text in
// the report. Only the view named ModelSpace gets the coordinate offset, the picture and the
// entity lists.
std::string DRAWEXTENTS::ViewText(const ViewRecord& view) {
  std::ostringstream os;
  WriteStdoutLine("Output View");
  const bool model = view.Name == OdString(L"ModelSpace");
  Frame f;
  if (model && Drawing) {
    const OdGePoint3d origin = Drawing->getUCSORG();
    // Subtracting the origin makes the printed coordinates relative to it: with an origin of (100,
    // 50), the point (130, 70) is printed as (30, 20). The axes are not turned.
    f.ox = -origin.x;
    f.oy = -origin.y;
    f.oz = -origin.z;
  }
  const double x0 = view.SavedExtents.MinX, y0 = view.SavedExtents.MinY;
  const double x1 = view.SavedExtents.MaxX, y1 = view.SavedExtents.MaxY;
  const double dx = x1 - x0, dy = y1 - y0;
  double W = 0, H = 0;
  if (!GetPageSize(W, H)) {
    W = view.OutputBox.Width();
    H = view.OutputBox.Height();
  }
  // A view of no width or height has no raster scale: its raster values are left out.
  const bool raster = view.SavedExtentsValid && dx > 0 && dy > 0 && W > 0 && H > 0 && std::isfinite(W / dx) &&
                      std::isfinite(H / dy);
  os << "    { \n";
  os << Key(4, "View_Name") << " \"" << JsonEscape(OdStringToUtf8(view.Name)) << "\",\n";
  os << Key(4, "DWG_Min_Point") << " {\n";
  os << Key(7, "x") << " \"" << f.ox + x0 << "\",\n" << Key(7, "y") << " \"" << f.oy + y0 << "\"\n        },\n";
  os << Key(4, "DWG_Max_Point") << " {\n";
  os << Key(7, "x") << " \"" << f.ox + x1 << "\",\n" << Key(7, "y") << " \"" << f.oy + y1 << "\"\n";
  // This exit also skips the entity lists, even for model space, since their raster values need
  // the scale.
  if (!raster) {
    os << "        }\n    } ";
    return os.str();
  }
  os << "        },\n";
  os << Key(4, "Raster_Width") << " \"" << Trunc(0.99 + W) << "\",\n";
  os << Key(4, "Raster_Height") << " \"" << Trunc(0.99 + H) << "\",\n";
  os << Key(4, "Scale_X") << " \"" << W / dx << "\",\n";
  os << Key(4, "Scale_Y") << " \"" << H / dy << "\"";
  // The smaller scale lets the whole view fit both ways: a page of 2500 by 2500 and a view of 100
  // by 50 give 25 and 50, so 25 is used for the entities while both are printed.
  f.s = std::min(W / dx, H / dy);
  f.H = H;
  f.vx = x0;
  f.vy = y0;
  if (model) {
    os << ",\n";
    // Loaded once and kept, so the marks of all views of one OutputDrawing call gather in the same
    // copy.
    if (!Picture) {
      // The report's name with its final ".extents" (only that one) turned into ".png".
      std::string picture = OdStringToUtf8(OutputFileName);
      const std::string suffix = ".extents";
      if (picture.size() >= suffix.size() && picture.compare(picture.size() - suffix.size(), suffix.size(), suffix) == 0)
        picture.erase(picture.size() - suffix.size());
      PicturePath = picture + ".png";
      if (fileExists(PicturePath)) {
        // Each initialise needs its matching deinitialise: below when loading fails, otherwise in
        // OutputDrawing after the picture is saved.
        FreeImage_Initialise(FALSE);
        Picture = FreeImage_Load(FIF_PNG, PicturePath.c_str(), 0);
        if (!Picture) {
          PrintMessage("Could not load Image File", PicturePath);
          FreeImage_DeInitialise();
        }
      }
    }
    EntityLists(os, f);
    os << "  ] \n";
  } else {
    os << "\n";
  }
  os << "    } ";
  return os.str();
}

// Joins the finished view texts with commas; with no views the list is empty but the file is still
// written.
bool DRAWEXTENTS::WriteReport() {
  std::string text = "{\n" + Key(0, "Views") + "\n  [ \n";
  for (std::size_t i = 0; i < ViewTexts.size(); ++i) {
    if (i > 0) text += ",\n";
    text += ViewTexts[i];
  }
  text += "\n  ] \n} \n";
  const std::string name = OdStringToUtf8(OutputFileName);
  if (WriteWholeFile(name, text)) return true;
  WriteStdoutLine("Output File Open Error");
  WriteStdoutLine("File May Be In Use By Another Program");
  return false;
}

// Adds to ViewTexts without clearing it and rewrites the whole report, so a later call keeps the
// views of earlier ones.
int DRAWEXTENTS::OutputDrawing(bool) {
  KV_TRACE("OutputDrawing");
  for (const ViewRecord& view : Model().Views()) {
    WriteStdoutLine("Set View");
    try {
      ViewTexts.push_back(ViewText(view));
    } catch (...) {
      // If this returns, the failed view is reported and left out, and the loop goes on with the
      // next one.
      RethrowRunFailure();
      PrintMessage("Error in OutputDrawing", OdStringToUtf8(view.Name));
    }
  }
  const bool written = WriteReport();
  if (Picture) {
    // PicturePath ends in ".png" whenever a picture is loaded, so cutting four characters turns
    // plan.png into plan_new.png and leaves the original file as it was.
    const std::string marked = PicturePath.substr(0, PicturePath.size() - 4) + "_new.png";
    // Saved beside its name and renamed when complete.
    const std::string pending = marked + ".part";
    if (FreeImage_Save(FIF_PNG, Picture, pending.c_str(), 0)) std::rename(pending.c_str(), marked.c_str());
    else std::remove(pending.c_str());
    FreeImage_Unload(Picture);
    // Nulled so that the destructor does not unload it again and a later call can load a picture
    // anew.
    Picture = nullptr;
    FreeImage_DeInitialise();
  }
  GarbageCollection();
  // Only the report decides the result; a marked picture that cannot be saved does not change it.
  return written ? 0 : 1;
}
