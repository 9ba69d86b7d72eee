// DRAWSVG: the writer of SVG and compressed SVG (output codes 1016 and 1017).
//
// The engine fills the writer's drawing model (TRANS_BASE2) through the drawing device and, per
// view, has it scaled; ScaleAndOutputDrawing then calls OutputDrawing, which writes one document
// per view, PDF page or layer (or one document for all views in one-file mode) into the memory
// file (SMEMORYFILE) and writes it to disk in one piece when the document is finished.
//
// The documents are shaped for the browser viewer Planwright: the pwjs namespace, the per-layer
// groups and the metadata texts are what the viewer reads.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/BoundingBox.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "svg/SvgShared.h"
#include "translate/TRANS_BASE2.h"
#include "services/OutputFiles.h"

// The namespace URI bound to the prefix pwjs.
inline constexpr const char* PlanwrightNamespaceUri = "http://www.fenwickdale.com/planwright/";

class DRAWSVG : public TRANS_BASE2, public SMEMORYFILE {
 public:
  DRAWSVG();
  ~DRAWSVG() override;

  // ---- Writer operations of TRANS_BASE2 ----
  std::string GetOutputString() override;
  void ClearOutputString() override;
  int OutputDrawing(bool keepPlainName) override;
  bool SupportsEllipses() override { return true; }
  int FixOutputName(OdString& name) override;
  void WriteHtmlWrapper() override;
  void OutputEmptyDrawing() override;
  int OpenViewOutput() override;
  int SetHyperlink(const OdString& address, const OdString& description, int kind) override;
  int SetHyperlink(const OdString& address, const OdString& description);
  int SetHyperlink(const std::string& address, const std::string& description);
  int ClearHyperlink() override;
  double GetViewLineWidthFactor() override { return GetLineWidthScaleFactor(0); }
  // The model's argument order: width, space index, kind flag (set: "Normal").
  double GetOutputLineWidth(double width, int spaceIndex, bool normal) override;
  bool WriterFlag14() override { return true; }
  bool WriterFlag15() override { return false; }
  bool WriterFlag16() override { return true; }
  FileFormat GetOutputFormat() override { return FileFormat::Svg; }
  bool WriterFlag18() override { return false; }
  std::string IdPostfixText() const override { return IdPostfix; }
  void BeginAttributeSet() override { AttributeIdMap.clear(); }

  using TRANS_BASE2::BeginGroup;
  using TRANS_BASE2::EndGroup;

  // ---- Files ----
  int OutputUnifiedDrawing();
  int PrepareOutputFile();
  int ResetFile();
  // 0 when every document of the writer reached its file; -1 after a failure (reported).
  int GetOutputResult() const { return OutputFailed ? -1 : 0; }

  // ---- Names ----
  static void EscapeName(OdString& name);
  // The form the raster writer calls; the flag changes nothing.
  static void EscapeName(OdString& name, bool) { EscapeName(name); }
  int StandardizeLayerNames();

  // ---- Line widths and dashes ----
  double GetOutputLineWidthFor(int spaceIndex, bool normal, double width) {
    return GetOutputLineWidth(width, spaceIndex, normal);
  }
  void CollectLineWidthClasses();
  std::string GetLineWidthClass(double width);
  int GetDashArray(const OdString& linetype, double scale, std::string& text);
  static std::string WidthClassName(double width);

  // ---- Block groups, room nodes and hyperlinks ----
  int BeginGroup(const OdString& name, const OdString& hyperlink, const OdString& thirdName, const std::string& handle,
                 bool hasOrigin, double x, double y);
  int EndGroup(const OdString& name, int hyperlinkForm);
  void OutputRoomNode(std::string roomId, BoundingBox box);
  int OutputHyperlinks(int unused);
  static std::string GetCompareClasses(CompareFlags flags);
  int GetSvgColorIndex(short red, short green, short blue);

  // ---- Layers ----
  int OutputBody(ViewRecord& view, const OdString& outputName);
  int OutputLayers(ViewRecord& view, std::list<LayerRecord>& layers, const OdString& outputName, bool inComment);
  bool IsPdfPageLayer(const OdString& layerName);
  bool LayerHasGeometry(const std::list<ColorGroupRecord>& groups, double scale);
  bool GetGroupExtents(const GroupRecord& group, double& minX, double& minY, double& maxX, double& maxY);

  // ---- Filled areas ----
  bool OutputFill(const PolylineList& fills);
  int GetPolylineDirection(PointList& points);

  // ---- Head, trailer, metadata and style sheet ----
  void CalculateOutputScales(double& w, double& h, double& W, double& H, double& minX, double& minY, double& maxX,
                             double& maxY, bool& hasViewExtents);
  void OutputHeader(ViewRecord& view);
  int OutputTrailer();
  void OutputWorldUnits(double minX, double minY, double maxX, double maxY, const std::string& suffix, int page);
  void OutputMultiPageMetadata(bool first);
  int OutputLayerTable();
  void OutputStyleSheet(ViewRecord& view, bool escape);
  static std::string MakeCssVariable(const std::string& text, bool escape);
  static std::string OutputFixedWidthClasses(const std::pair<const double, std::string>& entry, bool escape,
                                             double smallestFixedWidth);

  // ---- Thumbnail ----
  int OutputThumbnail(ViewRecord& view, std::list<LayerRecord>& layers);

  // ---- Texts, images and the other elements ----
  bool OutputFonts(const std::vector<FontGroupRecord>& fonts, const std::string& groupHandle, bool inComment);
  bool OutputText(const std::vector<TextRecord>& texts, double size, const std::string& groupHandle, bool tiny,
                  bool inComment);
  bool IsFontPending(std::vector<FontGroupRecord>& fonts, const std::string& name);
  bool OutputEmbeddedImages(std::vector<ImageRecord>& images);
  bool OutputEllipses(EllipseList& ellipses, double opacity);
  bool OutputEllipse(EllipseList& ellipses, double width, double opacity);
  int OutputArcs(const ArcList& arcs);
  int OutputPoints(PointList points);
  bool OutputPath(const PolylineList& polylines, bool styled, bool handles);
  int OutputLines(const LineList& lines, bool styled);

  // ---- State (public like the model's: the engine and the tests read it) ----
  DocumentStream* OutputStream = nullptr;
  OdString BaseDrawingName;
  std::int64_t ElementCounter = 0;
  bool UnifiedHeadWritten = false;
  OdStringArray SvgLayerNames;      // escaped layer names of the current file
  OdStringArray DrawingLayerNames;  // the drawing's names, parallel to SvgLayerNames
  int ViewCounter = 0;
  int LayoutCounter = 0;
  int PageCounter = 0;
  bool HandleLayer = false;
  bool InsideNodeGroup = false;
  bool GroupNameSet = false;
  std::string ListedBlockHandle;  // handle of the block whose attributes are listed
  bool RoomNodePending = false;
  BoundingBox RoomNodeBox;
  bool SuppressLineTypes = false;
  // The line type name records are written with while line types are suppressed: made once and
  // shared by them all.
  SharedWideString ContinuousLinetype{OdString(L"CONTINUOUS")};
  std::string WriterColorText;  // colour of the colour group being written
  int WriterColorIndex = 7;
  // ---- Values of the documents being written (kept for the writer's life) ----
  std::string DocumentId;             // "fdsSVG" + 1..100: the id of the root svg element
  std::string IdPostfix;              // empty, or three random characters (+ "_" per style sheet)
  int SvgCurrentPage = 0;             // the page being written by the page loop
  bool AllAttributeKeys = false;      // the attribute-key list asks for every attribute
  double ViewScale = 1.0;             // output size over the view's saved drawing extents
  double LineWidthUnit = 1.0;         // ViewScale / 40, set by every style sheet
  double MinDashLength = 0.1;         // smallest dash of the used line types
  double SmallestDash = 0.0;          // computed once, by the first dash array
  bool SmallestDashComputed = false;
  std::vector<int> UsedColorList;     // colour indexes of the last colour-class style sheet
  double CurrentTextHeight = 0.0;     // 0.9 x the size of the font group being written
  int MultiPageCounter = 0;           // page groups of one-file documents
  int NodeCounter = 0;                // "NODE_" names of room and link nodes (never reset)
  int UseCounter = 0;                 // "Use_" ids of placed SVG images (never reset)

  // Block values of the open block group (reset by every BeginGroup).
  std::string BlockIdText;
  std::string AttributeIdText;
  int AttributeCount = 0;
  std::map<std::string, std::string> AttributeIdMap;  // escaped tag -> attribute element id
  std::string RoomNameTag;
  std::string PendingRoomName;

  const ViewRecord* WritingView = nullptr;  // the view whose file is being written
  bool LayerFiles = false;                  // break-by-layer applies to the body being written
  bool HyperlinksWritten = false;           // the document holds its hyperlink group already

  // A failure hook for tests: called at the start of every element writer with its name.
  static void (*FailureHook)(const char* where);

 private:
  // An element id as NextId gives it, written into a stream piece by piece (no text is made
  // for it).
  struct ElementId {
    const char* Prefix;
    const std::string* Postfix;  // null without a postfix
    std::int64_t Number;
  };
  friend std::ostream& operator<<(std::ostream& os, const ElementId& id);
  friend DocumentStream& operator<<(DocumentStream& os, const ElementId& id);
  // The id "pw_" + postfix + counter (the counter is advanced first).
  ElementId NextId(const char* prefix = "pw_");
  // The font-family text (escaped for an attribute) of a font group's style.
  const std::string& FontFamilyStyle(const FontGroupRecord& font);
  // Font-family texts made so far, by font name, requested font name and default font.
  std::unordered_map<std::string, std::string> FontFamilyStyles;
  // The key of the last font-family text asked for and that text (the map's entries stay put), and
  // the buffer the next key is made in.
  std::string LastFontFamilyKey, FontFamilyKey;
  const std::string* LastFontFamilyStyle = nullptr;
  std::string Postfix() const;
  void NewDocumentId();
  void MakeIdPostfix();
  std::string MetadataSuffix() const;
  int OpenOutputFile(const OdString& name, bool verbose);
  int CloseDocument();
  int OpenAsciiNamed(const OdString& path);
  // Runs one step of writing a document; a failure is reported and remembered (false).
  bool Guarded(const char* what, const std::function<void()>& step);

  // Structure of the body: the closing tags of the groups open now, and the last point where
  // the document was complete up to those groups.
  void PushElement(const std::string& closeTag);
  void PopElement();
  void MarkSafePoint();
  void RecoverDocument();
  void TruncateStream(std::streamoff position);
  std::vector<std::string> OpenElements;
  std::streamoff SafePosition = 0;
  std::size_t SafeDepth = 0;

  // Layer loop pieces.
  // Whether a layer is written; `plottableTaken`, when given, tells whether the layer's state was
  // found, and with it taken as the last layer's plottable state.
  bool LayerFilter(const std::string& testName, const OdString& drawingName, bool* plottableTaken = nullptr);
  void TakeGroupColor(const ColorGroupRecord& group);
  // The colour texts of the indexes met while a body is written (the palette stays as it is
  // meanwhile): made once for each index.
  std::array<std::string, 256> BodyColorTexts;
  std::bitset<256> BodyColorKnown;
  bool BodyColorsKept = false;
  void TakeBlackColor();
  void TakeBlockColor(const ColorGroupRecord& group, bool black);
  // Blocks drawn in black (-BLOCKTOBLACK): the message naming each of the view's groups that is
  // one, printed for every layer written; and the test of one group.
  void NameBlocksToBlack(const ViewRecord& view) const;
  bool IsBlockToBlack(const GroupRecord& group) const;
  void OutputBlockFills(LayerRecord& layer, bool black);
  // The handle attributes of an arc or line on a handle layer; otherNode writes what comes
  // instead of the compare marks when the entity has none.
  void WriteHandleAttributes(const PathRecord& path, const std::function<void()>& otherNode);
  void OpenFillGroup();
  void OpenStrokeGroup();
  void CloseGroup();
  bool HoldsGeometry(const ColorGroupRecord& group) const;
  void OutputWatermarkLayer(std::list<LayerRecord>& layers, bool inComment, bool lineEnd);
  void OpenLayerFile(ViewRecord& view, const OdString& fileName);
  int CloseLayerFile();
  void WriteHyperlinkWrapper(const std::string& link, bool hyperimage, double boxMinY, double boxMaxX,
                             double boxMaxY);

  // The number text of the model's coordinate formatter, as a string.
  std::string X(double value) { return p2x(value); }
  std::string Y(double value) { return p2y(value); }
  void WriteStep(double dx, double dy, double x, double y, double tolerance, bool atMost);
  // The writers' fast road: element texts gathered in a string and handed to the document in
  // pieces (the same bytes as the stream inserts they replace).
  void AppendStep(std::string& out, double dx, double dy, double x, double y, double tolerance, bool atMost);
  // Appends NextId(prefix).
  void AppendNextId(std::string& out, std::string_view prefix = "pw_");
  // Hands the gathered text to the document and empties it.
  void FlushText(std::string& out) {
    if (out.empty()) return;
    OutputStream->Put(out);
    out.clear();
  }
  // Hands gathered text to the document when it goes out of scope, however the writing ends.
  struct FlushAtEnd {
    DRAWSVG& writer;
    std::string& text;
    ~FlushAtEnd() { writer.FlushText(text); }
  };
  // Gathered text is handed on once it holds this many bytes.
  static constexpr std::size_t kTextPiece = 64 * 1024;
  // The gathering strings of the element writers: each writer empties its own when it begins and
  // hands it on or drops it when it ends, and the room stays for the next call.
  std::string FontGroupText;
  std::string TextElementText;
  std::string LineDataText;
  std::string EllipseText;
  std::vector<double> EllipseWidths;  // the widths the ellipse writer has handed on
  // The text of a number in a stream's format, kept for the next number of the same value in the
  // same format (the texts of a drawing mostly share their size and scale).
  class RepeatedNumber {
   public:
    void Append(std::string& out, const std::ostream& os, double value);

   private:
    bool m_known = false;
    double m_value = 0;
    std::ios_base::fmtflags m_flags{};
    std::streamsize m_precision = 0;
    std::string m_text;
  };
  RepeatedNumber FontSizes;
  RepeatedNumber TextScales;
  std::string OutputWidthClass(const PathRecord& path, bool polyWidth);
  void WriteDashAttribute(const PathRecord& path);

  bool OutputFailed = false;
  bool LinetypeScaleCaptured = false;
  double LinetypeScaleOption = 1.0;   // the option's value, before any per-file correction
  double LinetypeScaleApplied = 1.0;  // the value the last correction left in the model
  std::set<std::string> UsedPostfixes;
};
