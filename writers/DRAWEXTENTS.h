// DRAWEXTENTS: the writer of the extents report (output format ExtentsReport, code 1019).
//
// Instead of drawing geometry it writes "<base>.extents", a small JSON text that gives, for every
// converted view, its extents in drawing units and the raster size and scale of a picture of the
// view, and for model space the extents of every multiline text, circle, block reference and
// polyline of the drawing in drawing units and in raster pixels. When a picture "<base>.png"
// exists, every reported entity is marked in a copy of it, saved as "<base>_new.png". Both files
// are written whole under a temporary name and renamed when complete.
#pragma once

#include <string>
#include <vector>

#include "kit/kernel/OdString.h"
#include "translate/TRANS_BASE2.h"

struct FIBITMAP;
class OdDbEntity;

class DRAWEXTENTS : public TRANS_BASE2 {
 public:
  DRAWEXTENTS();
  ~DRAWEXTENTS() override;

  // ---- Writer operations of TRANS_BASE2 ----
  int BeginOutput() override;
  int EndOutput() override { return 0; }
  int OutputDrawing(bool firstOutput) override;
  bool SupportsEllipses() override { return true; }
  int FixOutputName(OdString& name) override;
  void WriteHtmlWrapper() override {}
  int OpenViewOutput() override { return 0; }
  int ClearHyperlink() override;
  double GetViewLineWidthFactor() override { return GetLineWidthScaleFactor(0); }
  double GetOutputLineWidth(double, int, bool) override { return 0.0; }
  bool WriterFlag14() override { return true; }
  bool WriterFlag15() override { return false; }
  bool WriterFlag16() override { return true; }
  FileFormat GetOutputFormat() override { return FileFormat::ExtentsReport; }
  bool WriterFlag18() override { return true; }

  int ResetFile();

  // The report text of a multiline text's contents.
  static std::string FormatExtentsText(const OdString& contents);
  // Marks of the picture: every second pixel of a box's sides, of a line.
  static void DrawDottedBox(FIBITMAP* picture, int x1, int y1, int x2, int y2, int red, int green, int blue);
  static void DrawDashedLine(FIBITMAP* picture, int x1, int y1, int x2, int y2, int red, int green, int blue);

  // The text of the views written so far (one entry per view, in order).
  std::vector<std::string> ViewTexts;

 private:
  struct Frame {
    double s = 1;       // raster pixels per drawing unit
    double H = 0;       // raster height
    double vx = 0, vy = 0;  // the view's minimum
    double ox = 0, oy = 0, oz = 0;  // the offset of the printed coordinates
  };
  std::string ViewText(const ViewRecord& view);
  void EntityLists(std::ostream& os, const Frame& frame);
  void ExtentsBlock(std::ostream& os, const Frame& frame, const OdGeExtents3d& printed, const OdGeExtents3d& raster,
                    bool lastLineEnd, int red, int green, int blue, bool mark);
  bool WriteReport();

  FIBITMAP* Picture = nullptr;
  std::string PicturePath;
};
