// The in-memory drawing model: its records and the DrawingModel that holds them.
//
// A writer's DrawingModel holds views; a view holds layer records and groups; a layer record holds
// colour groups; a colour group holds the geometry of one layer drawn in one colour. Records are
// plain value types with public fields; containers own their records. Layer records, colour
// groups and groups sit in lists so that the pointers the translator keeps to them stay valid
// while further records are appended.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "common/BoundingBox.h"
#include "kit/ge/GeExtents.h"
#include "kit/ge/GePoint.h"
#include "kit/kernel/OdString.h"
#include "translate/RecordList.h"
#include "translate/SharedText.h"

using Extents2d = OdGeExtents2d;
using PointList = std::vector<OdGePoint2d>;

// The empty box (minimum 1e20, maximum -1e20), its corners and growing it by a point.
inline void Extents2dInit(Extents2d& box) { box = Extents2d(); }
inline const OdGePoint2d& Extents2dMin(const Extents2d& box) { return box.minPoint(); }
inline const OdGePoint2d& Extents2dMax(const Extents2d& box) { return box.maxPoint(); }
inline void Extents2dAddPoint(Extents2d& box, const OdGePoint2d& p) { box.addPoint(p); }

// An index colour (0..255) or an RGB colour.
struct ColorRecord {
  bool IsRgb = false;
  int Red = 255;
  int Green = 255;
  int Blue = 255;
  int ColorIndex = 7;

  ColorRecord() = default;
  explicit ColorRecord(int index) { SetColorIndex(index); }
  // 0..255 stores the index and clears the RGB flag; any other value changes nothing.
  bool SetColorIndex(int index);
  // Components 0..255 store the colour and set the RGB flag; any other value changes nothing.
  bool SetRgb(int red, int green, int blue);
  bool SetIndex(int index) { return SetColorIndex(index); }
};
inline bool ColorRecordIsRgb(const ColorRecord& c) { return c.IsRgb; }

// The common head of every geometric record. Type: 1 arc, 2 polyline, 3 line, 4 circle, 5 ellipse.
// The names a record carries are shared with the other records of its entity and line type.
// Type and the four flags share the head's first four bytes with no gap before SpaceIndex (a
// line record is 8 bytes shorter than with a whole int and a byte for each flag).
struct PathRecord {
  int Type : 8 = 0;
  bool IsContinuous : 1 = false;
  bool IsTextGeometry : 1 = false;
  bool IsNormalWidth : 1 = false;
  bool Written : 1 = false;  // kept for the writers (a circle or ellipse already written)
  int SpaceIndex = 0;
  SharedWideString LinetypeName;
  double LinetypeScale = 1.0;
  double LineWidth = 0;
  RecordHandle Handle;
  RecordHandle BlockHandle;
  SharedString EntityClass;
  SharedString Hyperlink;

  PathRecord() = default;
  explicit PathRecord(int type) : Type(type) {}

  // Resets the head to the given type with default attributes.
  void SetType(int type);
  void SetLinetype(const OdString& name, bool continuous, double scale);
  // Stores the width and its kind (the writer registers the width, with its space, in its list).
  void SetLineWidth(bool normal, int spaceIndex, double width);
  std::string GetHandle() const { return Handle.str(); }
};

struct LineRecord : PathRecord {
  OdGePoint2d Start;
  OdGePoint2d End;
  LineRecord() : PathRecord(3) {}
};
// A drawing of a million lines holds a million of these: the head stays packed.
static_assert(sizeof(void*) != 8 || sizeof(LineRecord) <= 96, "a line record grew");

struct ArcRecord : PathRecord {
  OdGePoint2d Center;
  double Radius = 0;
  double StartAngle = 0;  // degrees
  double EndAngle = 0;    // degrees
  ArcRecord() : PathRecord(1) {}
};

struct EllipseRecord : PathRecord {
  OdGePoint2d Center;
  double RadiusX = 0;   // the radius of a circle, the major radius of an ellipse
  double RadiusY = 0;   // 0 for a circle
  double Rotation = 0;  // degrees
  bool IsFilled = false;
  EllipseRecord() : PathRecord(4) {}
};
using CircleRecord = EllipseRecord;

using LineList = RecordList<LineRecord>;
using ArcList = RecordList<ArcRecord>;
using EllipseList = RecordList<EllipseRecord>;

struct PolylineRecord : PathRecord {
  int PointCount = 0;
  int OutlineMode = 0;  // beside PointCount: the two ints fill one 8-byte slot
  PointList Points;
  BoundingBox Box;
  SharedString LinkId;
  bool IsRoom = false;
  bool IsLinked = false;
  bool IsClosed = false;
  bool CenterValid = false;
  bool WhiteSubstituted = false;
  bool IsMask = false;
  double FillOpacity = 0.5;
  double Area = 0;
  OdGePoint2d Center;

  PolylineRecord() : PathRecord(2) {}

  // Appends a point unless it repeats the last one exactly (false then).
  bool AddPoint(double x, double y);
  // Box of all points into Box and the caller's extents; false below 2 points.
  bool UpdateBox(Extents2d& extents);
  // Centre of the box of the points; false below 2 points (Center stays as it was).
  bool ComputeCenter();
  double DistanceToCenter(double x, double y);
};
using PolylineList = RecordList<PolylineRecord>;

struct TextRecord {
  OdGePoint2d Position;        // insertion point
  OdGePoint2d AlignmentPoint;  // second point of the text
  OdString Text;
  OdString AttributeTag;
  double Rotation = 0;  // degrees
  double ObliqueAngle = 0;
  double WidthFactor = 1.0;
  int Decoration = 0;  // 0 none, 1 underline, 2 line-through, 3 overline
  bool AttributeVisible = false;
  bool Bold = false;
  bool Italic = false;
  bool Linked = false;
  bool LinkCandidate = false;
  bool IsHidden = false;
  // Glyphs mirrored in the text's own rotated frame: reading backward, right to left along the
  // rotation (MirrorX), or upside down below the baseline (MirrorY).
  bool MirrorX = false;
  bool MirrorY = false;
  bool IsStroked = false;
  bool Invisible = false;
  // The entity's handles, class, fonts and hyperlink are shared with the other texts given the
  // same (a drawing of many texts holds each once).
  RecordHandle Handle;
  RecordHandle BlockHandle;
  SharedString EntityClass;

  // What the drawing device hands over with a text besides the fields above.
  double WidthDivisor = 1.0;
  SharedString FontName;
  SharedString BigFontName;
  double Height = 0;
  SharedString HyperlinkText;

  bool HasHyperlink() const { return !HyperlinkText.empty(); }
  std::string GetHyperlink() const { return HyperlinkText; }
  bool IsInvisible() const { return Invisible; }
};
// A drawing of many texts holds one of these per text: the shared fields keep it small.
static_assert(sizeof(void*) != 8 || sizeof(TextRecord) <= 200, "a text record grew");

// The drawing device's description of one text handed to fdsDrawText (the model keeps it as a
// TextRecord).
struct TextDescription {
  OdGePoint2d Position;
  OdGePoint2d AlignmentPoint;
  OdString Text;
  double Rotation = 0;  // degrees
  double ObliqueAngle = 0;
  double WidthFactor = 1.0;
  bool Bold = false;
  bool Italic = false;
  int Decoration = 0;
  bool LinkCandidate = false;
  bool IsHidden = false;
  bool MirrorX = false;
  bool MirrorY = false;
  double WidthDivisor = 1.0;
  std::string FontName;
  std::string BigFontName;
  double Height = 0;
  bool IsStroked = false;
  std::string HyperlinkText;
  bool Invisible = false;
};

struct FontGroupRecord {
  std::string FontName;
  std::string StyleFont;  // the big-font name handed over with the text
  double Height = 0;
  std::vector<TextRecord> Texts;
  std::string RequestedFontName;  // kept for the writers
  bool Written = false;           // kept for the writers
};

struct ImageRecord {
  OdGePoint2d LowerLeft;
  OdGePoint2d UpperRight;
  double Scale = 1.0;  // drawing units per pixel
  std::uint64_t PixelWidth = 0;
  std::uint64_t PixelHeight = 0;
  PointList ClipBoundary;
  bool IsTemporaryFile = false;
  std::string FileName;
  double Rotation = 0;

  ImageRecord() = default;
  ImageRecord(const std::string& fileName, std::uint64_t width, std::uint64_t height, double rotation)
      : PixelWidth(width), PixelHeight(height), FileName(fileName), Rotation(rotation) {}

  int GetPointCount() const { return static_cast<int>(ClipBoundary.size()); }
  // n counts from 1; false for any other n.
  bool GetPoint(int n, double& x, double& y) const;
  bool SetPoint(int n, double x, double y);
  void SetClipBoundary(const PointList& points) { ClipBoundary = points; }
};

struct AttributeEntry {
  OdString Tag;
  OdString Value;
  bool Visible = false;
  std::string Text;
};

struct ColorGroupRecord {
  OdString LayerName;
  int ColorIndex = 7;
  PolylineList Polylines;
  LineList Lines;
  ArcList Arcs;
  PointList Points;
  PolylineList Fills;
  EllipseList Ellipses;
  std::vector<FontGroupRecord> FontGroups;
  std::vector<ImageRecord> Images;

  ColorGroupRecord() = default;
  ColorGroupRecord(int colorIndex, const OdString& layerName) : LayerName(layerName), ColorIndex(colorIndex) {}
};

struct LayerRecord {
  OdString Name;
  OdString OutputName;
  std::string NarrowName;
  std::string LinetypeName = "CONTINUOUS";
  ColorRecord Color;
  std::list<ColorGroupRecord> ColorGroups;
  bool LinkMark = false;
};

struct GroupRecord {
  OdString Name;
  OdString Hyperlink;
  OdString HyperlinkText;
  OdGePoint3d InsertionPoint;
  bool HasInsertionPoint = false;
  std::string Handle;
  std::list<LayerRecord> Layers;
  std::vector<AttributeEntry> Attributes;

  void SetInsertionPoint(const OdGePoint3d& p) { InsertionPoint = p; HasInsertionPoint = true; }
  bool GetInsertionPoint(OdGePoint3d& p) const {
    if (!HasInsertionPoint) return false;
    p = InsertionPoint;
    return true;
  }
};

struct ViewRecord {
  OdString Name;
  int ViewType = 0;
  std::list<LayerRecord> Layers;
  std::list<GroupRecord> Groups;
  BoundingBox DrawingBox;
  BoundingBox OutputBox;
  BoundingBox SavedExtents;
  bool SavedExtentsValid = false;
  // Serial number of the view in its writer; text nodes remember the view they arrived in.
  int Serial = 0;

  ViewRecord() = default;
  ViewRecord(const OdString& name, int type) : Name(name), ViewType(type) {}
};
// Views live in a vector: moving a view must keep the list nodes that the translator points into.
static_assert(std::is_nothrow_move_constructible_v<ViewRecord>);

struct ViewportRecord {
  OdGePoint2d Min;
  OdGePoint2d Max;
  int Number = 0;
  double Scale = 0;

  ViewportRecord() = default;
  ViewportRecord(int number, double scale, double x1, double y1, double x2, double y2);
};

struct LineWidthRecord {
  double Width = 0;
  int SpaceIndex = 0;
  bool IsNormal = false;

  bool operator==(const LineWidthRecord& o) const {
    return Width == o.Width && SpaceIndex == o.SpaceIndex && IsNormal == o.IsNormal;
  }
};

struct LayerDefinition {
  OdString Name;
  bool IsOff = false;
  bool IsFrozen = false;
  bool IsHidden = false;
  bool IsPlottable = false;
};

struct FontMapEntry {
  OdString MappedFont;
  double XFactor = 1.0;
  double YFactor = 1.0;
};

struct ViewListEntry {
  OdString ViewName;
  OdString FileName;
};

struct ColorTableEntry {
  std::int16_t Red = 0;
  std::int16_t Green = 0;
  std::int16_t Blue = 0;

  bool operator==(const ColorTableEntry& o) const { return Red == o.Red && Green == o.Green && Blue == o.Blue; }
};

// A text handed over by the drawing device in its node mode.
struct TextNode {
  OdString Text;
  OdGePoint2d Corner1;
  OdGePoint2d Corner2;
  bool Used = false;
  // The view current when the node arrived (0: none) and whether it was mapped to the page.
  int ViewSerial = 0;
  bool Mapped = false;

  TextNode() = default;
  TextNode(const OdString& text, double x, double y) : Text(text), Corner1(x, y), Corner2(x, y) {}
};

struct NodeRecord {
  OdString Id;
  PolylineList Polylines;
};

// One text found in the drawing (an attribute text with its position), as the data-mining base
// collects them for the room linking and the raster hotspot writer.
struct TextItem {
  std::string Handle;
  OdString Layer;
  OdString Text;
  OdGePoint3d Position;
  OdGeExtents3d Extents;
  bool Used = false;

  OdString GetText() const { return Text; }
  // The handle as UTF-8 text.
  void SetHandle(const OdString& handle);
  void SetLayer(const OdString& layer) { Layer = layer; }
  OdString GetLayer() const { return Layer; }
  void SetText(const OdString& text) { Text = text; }
  // Narrow text through the kit's default narrow-to-wide conversion.
  void SetText(const std::string& text) { Text = OdString(text.c_str()); }
  void SetPosition(const OdGePoint3d& position) { Position = position; }
  void SetExtents(const OdGeExtents3d& extents) { Extents = extents; }
  OdGeExtents3d GetExtents() const { return Extents; }
};

// The drawing model of one writer: the views with their records, and the place where the intake
// files the next record (the current view, layer record, colour group, font group and block
// group). The writer base owns it and fills it through the calls below while the drawing device
// draws; the writers read it through the const accessors. Records filed with no colour group
// current are dropped.
class DrawingModel {
 public:
  DrawingModel() = default;
  DrawingModel(const DrawingModel&) = delete;
  DrawingModel& operator=(const DrawingModel&) = delete;

  // ---- Reading ----
  const std::vector<ViewRecord>& Views() const { return views_; }
  const ViewRecord* CurrentView() const { return view_; }
  const LayerRecord* CurrentLayer() const { return layer_; }
  const ColorGroupRecord* CurrentColorGroup() const { return colorGroup_; }
  const FontGroupRecord* CurrentFontGroup() const { return fontGroup_; }
  const GroupRecord* CurrentGroup() const { return group_; }
  // A block group is open (records file under the group's layers).
  bool InGroup() const { return inGroup_; }
  // The serial number of the current view; 0 with none.
  int CurrentViewSerial() const { return view_ ? view_->Serial : 0; }

  // ---- Changing records in place (scaling, name standardization, the writers' marks) ----
  std::vector<ViewRecord>& EditViews() {
    ForgetLayerLookups();  // the caller may change the lists
    return views_;
  }
  ViewRecord* EditCurrentView() { return view_; }

  // ---- Views ----
  // Appends a view and makes it current, with nothing current inside it.
  ViewRecord& AddView(const OdString& name, int type, int serial);
  // Makes the listed view of that name current (the last one listed when several are) with no
  // layer, colour group or font group current; false when no view has that name.
  bool ReturnToView(const OdString& name);
  // Nothing current: no view, layer record or colour group (the block group stays as it is).
  void LeaveView();
  // Forgets the current layer record, colour group, font group and block group.
  void ForgetPlace();
  // Drops every view and record; nothing is current afterwards.
  void Clear();

  // ---- Filing ----
  // Makes current the layer record of that name in the current layer list (the open block
  // group's, else the current view's) and its colour group of that colour index (created when
  // missing). A layer record the list lacks is made by newLayer (which names it) and appended.
  // False when there is no layer list; nothing changes then.
  bool FileUnder(const OdString& layerName, int colorIndex, const std::function<LayerRecord()>& newLayer);
  // Opens a block group in the current view: the layer record and colour group current before
  // are kept for EndGroup, and none is current inside the group. False with no current view
  // (the model counts as inside a group all the same).
  bool BeginGroup(GroupRecord group);
  // Closes the block group: the layer record and colour group current before it are current
  // again, and no font group is.
  void EndGroup();
  // Marks the insertion point of the open block group (nothing without one).
  void SetGroupInsertionPoint(const OdGePoint3d& point);

  // ---- Records (each dropped when no colour group is current) ----
  bool HasColorGroup() const { return colorGroup_ != nullptr; }
  void AddLine(LineRecord line);
  void AddArc(ArcRecord arc);
  void AddEllipse(EllipseRecord ellipse);
  // An outline, or with filled an area.
  void AddPolyline(PolylineRecord path, bool filled);
  void AddPoint(const OdGePoint2d& point);
  void AddImage(ImageRecord image);
  // Makes current the font group of that font and height in the current colour group (the
  // current one when it matches, else the first matching one, else a new one); null with no
  // colour group (nothing changes then).
  const FontGroupRecord* UseFontGroup(const std::string& fontName, double height, const std::string& bigFont);
  // Forgets the current font group: the next text looks for its group afresh.
  void ForgetFontGroup() { fontGroup_ = nullptr; }
  // Appends a text to the current font group (dropped with none).
  void AddText(TextRecord&& text);
  // Appends a text to the font group UseFontGroup would choose, leaving the current font group
  // as it is; false (the text dropped) when there is none.
  bool AddTextInFontGroup(const std::string& fontName, double height, const std::string& bigFont, TextRecord text);

 private:
  // The current font group when it matches, else the first matching one of the current colour
  // group, else a new one there; null with no colour group.
  FontGroupRecord* FindFontGroup(const std::string& fontName, double height, const std::string& bigFont);

  std::vector<ViewRecord> views_;
  ViewRecord* view_ = nullptr;
  LayerRecord* layer_ = nullptr;
  ColorGroupRecord* colorGroup_ = nullptr;
  FontGroupRecord* fontGroup_ = nullptr;
  GroupRecord* group_ = nullptr;
  // The layer record and colour group current when the open block group began.
  LayerRecord* savedLayer_ = nullptr;
  ColorGroupRecord* savedColorGroup_ = nullptr;
  bool inGroup_ = false;
  // Layer lists of up to this many layers are walked to find a name; longer ones are indexed.
  static constexpr std::size_t kLayersWalked = 8;
  // The layer records of each longer layer list by name. Dropped with the answers below whenever
  // a list may move, go or change (a new view, the end of a drawing, editing the views).
  std::unordered_map<const std::list<LayerRecord>*, std::unordered_map<std::wstring, LayerRecord*>> layerIndex_;
  // FileUnder's answers for the layer names and colours filed under lately (the oldest one gives
  // way): the list, the colour, the first layer record of the name there and its first colour
  // group of the colour. Lists only grow while the model is built, so a first record stays the
  // first.
  struct Filed {
    const std::list<LayerRecord>* layers = nullptr;
    int colorIndex = 0;
    LayerRecord* layer = nullptr;
    ColorGroupRecord* group = nullptr;
  };
  static constexpr std::size_t kFiledAnswers = 16;
  Filed filed_[kFiledAnswers];
  std::size_t nextFiled_ = 0;
  // Drops the index by name and the answers, which lean on the lists as they are.
  void ForgetLayerLookups();
};
