// DRAWSIMPLESVG: the writer of the reduced SVG (output format SimpleSvg, code 1018).
//
// One document per converted view, layout or page; the geometry is grouped by colour only (no
// layer groups, blocks, rooms or hyperlinks), under a fixed style sheet and a few metadata texts
// for the Planwright viewer. The engine fills the drawing model (TRANS_BASE2) through the drawing
// device; ScaleAndOutputDrawing then calls OutputDrawing, which writes the document of every view
// then in the model. Each document is kept in memory and written to disk in one piece when it is
// complete, so a file is whole or absent.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "kit/kernel/OdString.h"
#include "translate/TRANS_BASE2.h"
#include "services/OutputFiles.h"

class DRAWSIMPLESVG : public TRANS_BASE2, public SMEMORYFILE {
 public:
  DRAWSIMPLESVG();
  ~DRAWSIMPLESVG() override;

  // ---- Writer operations of TRANS_BASE2 ----
  int OutputDrawing(bool firstOutput) override;
  bool SupportsEllipses() override { return true; }
  int FixOutputName(OdString& name) override;
  void WriteHtmlWrapper() override {}
  void OutputEmptyDrawing() override {}
  int OpenViewOutput() override;
  int SetHyperlink(const OdString&, const OdString&, int) override { return 0; }
  int ClearHyperlink() override;
  double GetViewLineWidthFactor() override { return GetLineWidthScaleFactor(0); }
  double GetOutputLineWidth(double width, int spaceIndex, bool normal) override;
  bool WriterFlag14() override { return true; }
  bool WriterFlag15() override { return false; }
  bool WriterFlag16() override { return true; }
  FileFormat GetOutputFormat() override { return FileFormat::SimpleSvg; }
  bool WriterFlag18() override { return false; }

  // ---- Files and names ----
  int ResetFile();
  int SetBaseDrawingName();
  // The layer identifier of a name, in place.
  static void EncodeLayerName(OdString& name);
  // Trims and encodes every layer and group name of the model.
  int StandardizeLayerNames();

  // The file this writer writes for each entry of the model's view list, in list order. The
  // engine lists the SVG writer's names; this writer names its files by view kind and a running
  // number instead, so its page list, its "View List" lines and the current page use these.
  std::vector<OdString> PageFileNames() const;

  // ---- Head, widths and dashes ----
  void OutputHeader(const ViewRecord& view);
  void CollectLineWidthClasses();
  std::string GetLineWidthClass(double width);
  bool GetDashArray(const OdString& linetype, double scale, std::string& out);

  // ---- Body ----
  int OutputDrawingBody(ViewRecord& view, const OdString& fileName);
  int OutputLayers(std::list<LayerRecord>& layers);
  // Whether a layer is written: the on list, else the off list, else the layer's state in the
  // drawing corrected by the part-on and part-off lists (whole names, letter case ignored).
  bool LayerWritten(const LayerRecord& layer);
  bool OutputFill(const PolylineList& fills);
  bool OutputPath(const PolylineList& paths);
  int OutputLinePaths(const LineList& lines);
  int OutputPoints(PointList points);
  int OutputArcs(const ArcList& arcs);
  bool OutputCircleGroup(EllipseList& circles);
  bool OutputCircles(EllipseList& circles, double width);
  bool OutputTextGroups(std::vector<FontGroupRecord> fonts, const std::string& blockHandle);
  bool OutputText(const std::vector<TextRecord>& texts, const std::string& blockHandle);
  bool OutputEmbeddedImages(std::vector<ImageRecord>& images);
  int OutputTrailer();

  // The CSS font list of a font group (font name, its second name, the default font).
  static std::string FontList(std::string name, std::string original, std::string defaultFont);

  // ---- State of the run (public like the model's: the tests read it) ----
  std::string PostfixText;              // "" or three characters and "_" after a head
  std::ostream* OutputStream = nullptr;  // the document being written
  OdString OriginalBasePath;            // the output name without its extension
  int ViewCounter = 0;                  // "__View" files
  int LayoutCounter = 0;                // "__Layout" files
  int PageCounter = 0;                  // pages named through OpenViewOutput
  std::string CurrentColor;             // hex colour of the colour group being written
  std::int64_t IdCounter = 0;           // one running number for groups and elements
  bool OutputFailed = false;            // a document of the run could not be written
  std::vector<OdString> WrittenNames;   // file names (without extension) written in this run

 private:
  std::string NextId(const char* prefix = "pw_");
  std::string X(double value) { return p2x(value); }
  std::string Y(double value) { return p2y(value); }
  // The step from the last point to Q by the h/v/l rule; atMost: a difference equal to the
  // tolerance still counts as none.
  void WriteStep(double dx, double dy, double qx, double qy, double tolerance, bool atMost);
  double RecordWidth(const PathRecord& path);
  std::string WidthClass(const PathRecord& path);
  bool LinetypeClassApplies(const PathRecord& path) const;
  void WriteDashAttribute(const PathRecord& path);
  int CloseDocument();

  bool LinetypeScaleCaptured = false;
  double LinetypeScaleOption = 1.0;
};
