// The comparers, one property changed at a time: each class the compare handles and each kind of
// dimension, every dimension variable, and what stays unchanged (an entity against itself in a
// drawing read twice, changes a comparer does not look at). The drawings are DXF text read by
// the kit, so that the entities carry everything a file gives them.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/compare/CompareDrawings.h"
#include "app/KitSession.h"
#include "engine/compare/ChangeCodes.h"
#include "engine/compare/DrawingCompare.h"
#include "engine/compare/EntityComparers.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbPolyline.h"
#include "kit/gs/GsDbDraw.h"
#include "log/Messages.h"

namespace {

using cmptest::AppSetting;
using cmptest::Append;
using cmptest::DimVarOverride;
using cmptest::Groups;
using cmptest::InsertBefore;
using cmptest::Remove;
using cmptest::Set;

// Builds entities as lists of DXF groups, derives changed copies and checks which flags and which
// code the comparison gives for each pair. The constants and small builders make the base groups,
// and the case tables add the changes with the expected result. The parameterised test turns both
// lists into drawings, compares their first model-space entities, then compares each drawing with
// a fresh reading of itself. A separate plain test checks the change codes without any drawing. A
// Flag is used as an array index in Flags, so the order of the enumerators counts.
enum Flag { fLayer, fColor, fLineWeight, fLineType, fCoord, fSize, fStyle, fText, fAngle, fParam };

// Makes an expected result by switching on the named fields of a default CompareResult. An empty
// list leaves it as constructed, which the cases without a difference use.
CompareResult Flags(std::initializer_list<Flag> flags) {
  CompareResult r;
  for (Flag f : flags) {
    // The pointers stand in the order of Flag: fCoord is 4 and picks Coordinates, fParam is 9 and
    // picks Parameter. If the two orders drift apart, the wrong field is set and the compiler does
    // not notice.
    bool* fields[] = {&r.Layer, &r.Color, &r.LineWeight, &r.LineStyle, &r.Coordinates,
                      &r.Size,  &r.Style, &r.Text,       &r.Angle,     &r.Parameter};
    *fields[f] = true;
  }
  return r;
}

// Turns a result into words, so that one string comparison covers all ten flags and a failure
// names them. Coordinates and Size together give "coordinate size".
std::string Describe(const CompareResult& r) {
  const char* names[] = {"layer", "color", "lineWeight", "lineType", "coordinate",
                         "size",  "style", "text",       "angle",    "parameter"};
  // Must keep the order of names above, because the loop pairs the two arrays by index.
  const bool values[] = {r.Layer, r.Color, r.LineWeight, r.LineStyle, r.Coordinates,
                         r.Size,  r.Style, r.Text,       r.Angle,     r.Parameter};
  std::string text;
  // The bound is the length of both arrays, so a further flag needs an entry in each of them and a
  // higher bound. The space goes in only once there is text before it.
  for (int i = 0; i < 10; ++i)
    if (values[i]) text += std::string(text.empty() ? "" : " ") + names[i];
  return text.empty() ? "none" : text;
}

// ---- The entities of the cases, as a file gives them -----------------------------------------

Groups Entity(const std::string& type, const std::string& subclass, const Groups& own) {
  // A DXF reader assigns groups to the subclass marker (100) before them, so the entity's own
  // groups have to come after its subclass. The layer group belongs to the AcDbEntity part and
  // stands before that marker.
  Groups g = {{0, type}, {100, "AcDbEntity"}, {8, "0"}, {100, subclass}};
  g.insert(g.end(), own.begin(), own.end());
  return g;
}

const Groups kPoint = Entity("POINT", "AcDbPoint", {{10, "1"}, {20, "2"}, {30, "0"}});
const Groups kLine = Entity("LINE", "AcDbLine", {{10, "0"}, {20, "0"}, {30, "0"}, {11, "10"}, {21, "5"}, {31, "0"}});
const Groups kCircle = Entity("CIRCLE", "AcDbCircle", {{10, "5"}, {20, "5"}, {30, "0"}, {40, "2"}});
// An arc is written as a circle part followed by an arc part: centre and radius stand under
// AcDbCircle, the angles 50 and 51 under AcDbArc. The angles are in degrees, here from 10 to 80.
const Groups kArc = Entity("ARC", "AcDbCircle",
                           {{10, "5"}, {20, "5"}, {30, "0"}, {40, "2"}, {100, "AcDbArc"}, {50, "10"}, {51, "80"}});
// Group 40 is the ratio of the minor axis to the major one, so the minor axis is 10 * 0.5 = 5
// long. Setting the ratio to 0.6 makes it 6 and leaves the major axis alone, while setting the
// major axis to 12 also takes the minor one to 6. The parameters 41 and 42 are in radians, from 0
// to pi, half an ellipse.
const Groups kEllipse = Entity("ELLIPSE", "AcDbEllipse", {{10, "0"}, {20, "0"}, {30, "0"}, {11, "10"}, {21, "0"},
                                                          {31, "0"}, {40, "0.5"}, {41, "0"}, {42, "3.141592653589793"}});
const Groups kSingleText = Entity("TEXT", "AcDbText", {{10, "1"}, {20, "1"}, {30, "0"}, {40, "2.5"}, {1, "Room 101"},
                                                 {7, "Standard"}, {100, "AcDbText"}});
const Groups kMText = Entity("MTEXT", "AcDbMText", {{10, "1"}, {20, "1"}, {30, "0"}, {40, "2.5"}, {41, "20"},
                                                    {71, "1"}, {1, "Corridor"}, {7, "Standard"}});
// Corner n has its x in group 10 + n and its y in 20 + n, so the case for corner 3 sets group 23
// and moves that corner from (1, 1) to (1, 2).
const Groups kSolid = Entity("SOLID", "AcDbTrace", {{10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"},
                                                    {12, "0"}, {22, "1"}, {32, "0"}, {13, "1"}, {23, "1"}, {33, "0"}});

Groups Vertex(const std::string& subclass, const std::string& x, const std::string& y, const std::string& flags) {
  // Each vertex repeats the codes 10, 20, 30 and 70 of the polyline header before it. A case that
  // sets one of these must therefore say which occurrence it means.
  return {{0, "VERTEX"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbVertex"}, {100, subclass},
          {10, x},       {20, y},             {30, "0"}, {70, flags}};
}
// Ends the run of vertices or attributes announced by group 66 = 1 in the owning entity, so it has
// to be appended last.
const Groups kSeqend = {{0, "SEQEND"}, {100, "AcDbEntity"}, {8, "0"}};

using Points = std::vector<std::pair<const char*, const char*>>;
// Has to stay above the polyline constants: namespace-scope objects in one source file are
// initialised in the order of their definition, and those constants read this list.
const Points kThreePoints = {{"0", "0"}, {"10", "0"}, {"10", "10"}};

Groups Polyline2d(const Points& points) {
  // The header has a point of its own, so occurrence 0 of group 10 is the header and occurrence n
  // is vertex n counted from 1. The widths 40 and 41 appear here and not on the vertices, so
  // setting them changes the polyline's default widths.
  Groups g = Entity("POLYLINE", "AcDb2dPolyline",
                    {{66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "0"}, {40, "0"}, {41, "0"}});
  for (const auto& [x, y] : points) g = Append(g, Vertex("AcDb2dVertex", x, y, "0"));
  return Append(g, kSeqend);
}
const Groups kPolyline2d = Polyline2d(kThreePoints);

Groups Polyline3d(const Points& points) {
  // Flag 8 marks a 3D polyline, so the closed form in the cases is 8 + 1 = 9 and not 1. The
  // header's 70 comes before those of the vertices, which makes it the first occurrence.
  Groups g = Entity("POLYLINE", "AcDb3dPolyline", {{66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "8"}});
  // Flag 32 marks a vertex of a 3D polyline. All points get z = 0 from Vertex, and a case lifts
  // one by setting the matching occurrence of group 30.
  for (const auto& [x, y] : points) g = Append(g, Vertex("AcDb3dPolylineVertex", x, y, "32"));
  return Append(g, kSeqend);
}
const Groups kPolyline3d = Polyline3d(kThreePoints);

// Three vertices with explicit widths and bulges (all 0), so that a case can set one.
const Groups kLwPolyline =
    Entity("LWPOLYLINE", "AcDbPolyline",
           {{90, "3"}, {70, "0"}, {38, "0"}, {10, "0"}, {20, "0"}, {40, "0"}, {41, "0"}, {42, "0"}, {10, "10"},
            {20, "0"}, {40, "0"}, {41, "0"}, {42, "0"}, {10, "10"}, {20, "10"}, {40, "0"}, {41, "0"}, {42, "0"}});

// A rational cubic spline of four control points (each with its weight).
const Groups kSpline = Entity(
    "SPLINE", "AcDbSpline",
    {{70, "12"}, {71, "3"}, {72, "8"}, {73, "4"}, {74, "0"}, {42, "1e-10"}, {43, "1e-10"}, {40, "0"}, {40, "0"},
     {40, "0"}, {40, "0"}, {40, "1"}, {40, "1"}, {40, "1"}, {40, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {41, "1"},
     {10, "1"}, {20, "2"}, {30, "0"}, {41, "1"}, {10, "3"}, {20, "2"}, {30, "0"}, {41, "1"}, {10, "4"}, {20, "0"},
     {30, "0"}, {41, "1"}});

// Group 1 is the default text in the text part, while the prompt (3) and the tag (2) stand under
// the second marker. Each of these codes occurs once, so the cases can set them without an
// occurrence number.
const Groups kAttDef = Entity("ATTDEF", "AcDbText",
                              {{10, "0"}, {20, "0"}, {30, "0"}, {40, "1"}, {1, "default"}, {100, "AcDbAttributeDefinition"},
                               {3, "Prompt"}, {2, "TAG"}, {70, "0"}});

Groups Attribute(const std::string& tag, const std::string& text, const std::string& x, const std::string& flags) {
  // The text (1) and the tag (2) use codes of their own, but the INSERT before it already has a
  // group 2 with the block name. In a whole reference the first tag is therefore occurrence 1 of
  // group 2, while the first text is occurrence 0 of group 1.
  return {{0, "ATTRIB"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, x},         {20, "3"},
          {30, "0"},     {40, "1"},           {1, text},  {100, "AcDbAttribute"}, {2, tag}, {70, flags}};
}
// A reference to DOOR with its attributes: NUMBER, and NOTE, which is invisible (it adds nothing
// to the extents).
Groups Insert(bool withNote) {
  // Group 66 is 1 in both forms, since NUMBER follows even when NOTE is left out.
  Groups g = Entity("INSERT", "AcDbBlockReference", {{66, "1"}, {2, "DOOR"}, {10, "5"}, {20, "5"}, {30, "0"},
                                                      {41, "1"}, {42, "1"}, {43, "1"}});
  g = Append(g, Attribute("NUMBER", "D1", "5", "0"));
  // NOTE comes after NUMBER, so leaving it out keeps NUMBER in first place. As the extents stay
  // the same too, the missing counterpart is the one difference left, and the case expects the
  // parameter flag alone.
  if (withNote) g = Append(g, Attribute("NOTE", "n", "6", "1"));
  return Append(g, kSeqend);
}
const Groups kInsert = Insert(true);

// A hatch as files give it: the boundary, then the pattern with its line.
const Groups kHatch = Entity(
    "HATCH", "AcDbHatch",
    {{10, "0"}, {20, "0"}, {30, "0"}, {210, "0"}, {220, "0"}, {230, "1"}, {2, "ANSI31"}, {70, "0"}, {71, "0"},
     {91, "1"}, {92, "2"}, {72, "0"}, {73, "1"}, {93, "4"}, {10, "0"}, {20, "0"}, {10, "10"}, {20, "0"}, {10, "10"},
     {20, "10"}, {10, "0"}, {20, "10"}, {97, "0"}, {75, "0"}, {76, "1"}, {52, "0"}, {41, "1"}, {77, "0"}, {78, "1"},
     {53, "45"}, {43, "0"}, {44, "0"}, {45, "-0.0883883"}, {46, "0.0883883"}, {79, "0"}, {98, "0"}});

// The outline has five points (91) because the last repeats the first. The outline case sets x at
// occurrences 0 and 4 of group 14 together, from -0.5 to -0.75, and so keeps the outline closed.
// Changing one of them alone would open it.
const Groups kWipeout = Entity(
    "WIPEOUT", "AcDbWipeout",
    {{90, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "0"}, {31, "0"}, {12, "0"}, {22, "1"}, {32, "0"},
     {13, "1"}, {23, "1"}, {70, "7"}, {280, "1"}, {281, "50"}, {282, "50"}, {283, "0"}, {71, "2"}, {91, "5"},
     {14, "-0.5"}, {24, "-0.5"}, {14, "0.5"}, {24, "-0.5"}, {14, "0.5"}, {24, "0.5"}, {14, "-0.5"}, {24, "0.5"},
     {14, "-0.5"}, {24, "-0.5"}});

// Dimensions: the common groups, then the kind's own. Flags 70: 32 + kind (0 rotated, 1 aligned,
// 2 two-line angular).
Groups Dimension(const std::string& flags, const Groups& own) {
  // These groups belong to the AcDbDimension part, so the kind's own groups, which begin with
  // another subclass marker, are added behind them. Point 10 is the dimension line point for
  // rotated and aligned dimensions, here at (0, -10), and 11 is the text point.
  Groups g = Entity("DIMENSION", "AcDbDimension",
                    {{2, "*D1"}, {10, "0"}, {20, "-10"}, {30, "0"}, {11, "5"}, {21, "-9"}, {31, "0"}, {70, flags},
                     {1, ""}, {71, "5"}, {72, "1"}, {41, "1"}, {53, "0"}, {3, "Standard"}});
  return Append(g, own);
}
// Rotation (50) and oblique angle (52) are written out as 0, so the cases have a group to set.
// Overrides are appended after the last marker, since extended data follows an entity's ordinary
// groups in DXF.
const Groups kRotated = Dimension("32", {{100, "AcDbAlignedDimension"}, {12, "0"}, {22, "0"}, {32, "0"}, {13, "0"},
                                         {23, "0"}, {33, "0"}, {14, "10"}, {24, "0"}, {34, "0"}, {50, "0"},
                                         {52, "0"}, {100, "AcDbRotatedDimension"}});
const Groups kAligned = Dimension("33", {{100, "AcDbAlignedDimension"}, {12, "0"}, {22, "0"}, {32, "0"}, {13, "0"},
                                         {23, "0"}, {33, "0"}, {14, "10"}, {24, "0"}, {34, "0"}, {52, "0"}});
// Points 13 and 14 give the first line and 15 with the common point 10 the second. That is why the
// case for the second line's end sets group 10, which is not in this list. Point 16 places the
// arc.
const Groups kAngular = Dimension("34", {{100, "AcDb2LineAngularDimension"}, {13, "0"}, {23, "0"}, {33, "0"},
                                         {14, "10"}, {24, "0"}, {34, "0"}, {15, "0"}, {25, "0"}, {35, "0"},
                                         {16, "6"}, {26, "6"}, {36, "0"}});

// ---- The cases ------------------------------------------------------------------------------

struct Case {
  // Becomes the test name once CaseName has replaced the other characters, so two names in one
  // table must still differ after that.
  std::string name;
  Groups base;     // the base drawing's version (compared second)
  Groups revised;  // the compare drawing's version (compared first)
  // The flags are the full expected set, so an extra flag fails the case as well as a missing one.
  CompareResult flags;
  // One code stands for the whole comparison, that of the last difference found, not the highest
  // number. A text with a new style and a new string expects the text code, 4, although the style
  // code is 8.
  int code;
};

// Set takes a group code, the new value and, where a code repeats, the occurrence counted from 0.
// In the 2D polyline, occurrence 2 of group 10 is the second vertex, since the header has the
// first. Set keeps the number of groups, so nested calls count alike: in the hatch, occurrences 3
// and 2 are the two corners at x = 10, and moving both to 12 shifts the whole right side.
std::vector<Case> EntityCases() {
  // The tables also fix how exact each comparison is. A point that is 1e-12 off counts as moved,
  // while a spline control point 1e-11 off does not. The knot case lowers occurrences 4 and 5 of
  // group 40 to 0.5, so the knots become 0 0 0 0 0.5 0.5 1 1 and still do not decrease. Adding a
  // vertex to the lightweight polyline also raises its count (90) from 3 to 4, because the groups
  // must agree with it.
  return {
      {"point moved", kPoint, Set(kPoint, 10, "1.5"), Flags({fCoord}), kCoordinateChanged},
      {"point moved 1e-12", kPoint, Set(kPoint, 20, "2.000000000001"), Flags({fCoord}), kCoordinateChanged},
      {"line start moved", kLine, Set(kLine, 10, "1"), Flags({fCoord}), kCoordinateChanged},
      {"line end moved", kLine, Set(kLine, 21, "6"), Flags({fCoord}), kCoordinateChanged},
      {"circle centre moved", kCircle, Set(kCircle, 10, "6"), Flags({fCoord}), kCoordinateChanged},
      {"circle radius", kCircle, Set(kCircle, 40, "3"), Flags({fSize}), kSizeChanged},
      {"arc centre moved", kArc, Set(kArc, 20, "6"), Flags({fCoord}), kCoordinateChanged},
      {"arc radius", kArc, Set(kArc, 40, "3"), Flags({fSize}), kSizeChanged},
      {"arc start angle", kArc, Set(kArc, 50, "20"), Flags({fAngle}), kAngleChanged},
      {"arc end angle", kArc, Set(kArc, 51, "90"), Flags({fAngle}), kAngleChanged},
      {"arc moved and widened", kArc, Set(Set(kArc, 10, "6"), 51, "90"), Flags({fCoord, fAngle}), kAngleChanged},
      {"ellipse centre moved", kEllipse, Set(kEllipse, 10, "1"), Flags({fCoord}), kCoordinateChanged},
      {"ellipse major axis", kEllipse, Set(kEllipse, 11, "12"), Flags({fSize}), kSizeChanged},
      {"ellipse minor axis", kEllipse, Set(kEllipse, 40, "0.6"), Flags({fSize}), kSizeChanged},
      {"ellipse start", kEllipse, Set(kEllipse, 41, "0.5"), Flags({fAngle}), kAngleChanged},
      {"ellipse end", kEllipse, Set(kEllipse, 42, "2"), Flags({fAngle}), kAngleChanged},
      {"text moved", kSingleText, Set(kSingleText, 10, "2"), Flags({fCoord}), kCoordinateChanged},
      {"text style", kSingleText, Set(kSingleText, 7, "Other"), Flags({fStyle}), kStyleChanged},
      {"text string", kSingleText, Set(kSingleText, 1, "Room 102"), Flags({fText}), kTextChanged},
      {"text letter case only", kSingleText, Set(kSingleText, 1, "ROOM 101"), Flags({}), kNoChange},
      {"text style then string", kSingleText, Set(Set(kSingleText, 7, "Other"), 1, "Room 102"), Flags({fStyle, fText}),
       kTextChanged},
      {"mtext moved", kMText, Set(kMText, 20, "2"), Flags({fCoord}), kCoordinateChanged},
      {"mtext style", kMText, Set(kMText, 7, "Other"), Flags({fStyle}), kStyleChanged},
      {"mtext contents", kMText, Set(kMText, 1, "Hall"), Flags({fText}), kTextChanged},
      {"mtext height (not compared)", kMText, Set(kMText, 40, "5"), Flags({}), kNoChange},
      {"solid corner 0", kSolid, Set(kSolid, 10, "-1"), Flags({fCoord}), kCoordinateChanged},
      {"solid corner 3", kSolid, Set(kSolid, 23, "2"), Flags({fCoord}), kCoordinateChanged},
      {"2d polyline start width", kPolyline2d, Set(kPolyline2d, 40, "0.5"), Flags({fLineWeight}), kLineWeightChanged},
      {"2d polyline end width", kPolyline2d, Set(kPolyline2d, 41, "0.5"), Flags({fLineWeight}), kLineWeightChanged},
      {"2d polyline closed", kPolyline2d, Set(kPolyline2d, 70, "1"), Flags({fParam}), kParameterChanged},
      {"2d polyline vertex moved", kPolyline2d, Set(kPolyline2d, 10, "11", 2), Flags({fCoord}), kCoordinateChanged},
      {"2d polyline vertex added", kPolyline2d, Polyline2d({{"0", "0"}, {"10", "0"}, {"10", "10"}, {"0", "10"}}),
       Flags({fCoord}), kCoordinateChanged},
      {"3d polyline closed", kPolyline3d, Set(kPolyline3d, 70, "9"), Flags({fParam}), kParameterChanged},
      {"3d polyline vertex moved", kPolyline3d, Set(kPolyline3d, 30, "1", 2), Flags({fCoord}), kCoordinateChanged},
      {"3d polyline vertex removed", kPolyline3d, Polyline3d({{"0", "0"}, {"10", "0"}}), Flags({fCoord}),
       kCoordinateChanged},
      {"lwpolyline closed", kLwPolyline, Set(kLwPolyline, 70, "1"), Flags({fParam}), kParameterChanged},
      {"lwpolyline width", kLwPolyline, Set(kLwPolyline, 40, "0.5", 1), Flags({fParam}), kParameterChanged},
      // The elevation moves every vertex too (they are compared in world coordinates).
      {"lwpolyline elevation", kLwPolyline, Set(kLwPolyline, 38, "2"), Flags({fCoord, fParam}), kCoordinateChanged},
      {"lwpolyline vertex moved", kLwPolyline, Set(kLwPolyline, 20, "1", 1), Flags({fCoord}), kCoordinateChanged},
      // The third segment straight in the base and an arc in the revision: the has-bulges flag,
      // the segment type and (the first polyline's segment being an arc) the bulge.
      {"lwpolyline segment becomes an arc", kLwPolyline, Set(kLwPolyline, 42, "0.5", 1), Flags({fParam}),
       kParameterChanged},
      {"lwpolyline bulge", Set(kLwPolyline, 42, "0.5", 1), Set(kLwPolyline, 42, "0.25", 1), Flags({fParam}),
       kParameterChanged},
      // One vertex more in the revision: the count, and at the base's last vertex the segment
      // type (the end of an open polyline against a line); the last difference is the latter.
      {"lwpolyline vertex added", kLwPolyline,
       Append(Set(kLwPolyline, 90, "4"), {{10, "0"}, {20, "10"}, {40, "0"}, {41, "0"}, {42, "0"}}),
       Flags({fCoord, fParam}), kParameterChanged},
      {"lwpolyline vertex removed", Append(Set(kLwPolyline, 90, "4"), {{10, "0"}, {20, "10"}, {40, "0"}, {41, "0"}, {42, "0"}}),
       kLwPolyline, Flags({fCoord, fParam}), kParameterChanged},
      {"spline degree", kSpline, Set(kSpline, 71, "2"), Flags({fParam}), kParameterChanged},
      {"spline closed", kSpline, Set(kSpline, 70, "13"), Flags({fParam}), kParameterChanged},
      {"spline periodic", kSpline, Set(kSpline, 70, "14"), Flags({fParam}), kParameterChanged},
      {"spline knot tolerance", kSpline, Set(kSpline, 42, "1e-9"), Flags({fParam}), kParameterChanged},
      {"spline control point tolerance", kSpline, Set(kSpline, 43, "1e-9"), Flags({fParam}), kParameterChanged},
      {"spline control point moved", kSpline, Set(kSpline, 20, "3", 1), Flags({fCoord}), kCoordinateChanged},
      {"spline control point within tolerance", kSpline, Set(kSpline, 20, "2.00000000001", 1), Flags({}), kNoChange},
      {"spline knot", kSpline, Set(Set(kSpline, 40, "0.5", 4), 40, "0.5", 5), Flags({fCoord}), kCoordinateChanged},
      {"spline weight", kSpline, Set(kSpline, 41, "2", 1), Flags({fCoord}), kCoordinateChanged},
      {"attribute definition tag", kAttDef, Set(kAttDef, 2, "OTHER"), Flags({fText}), kTextChanged},
      {"attribute definition default", kAttDef, Set(kAttDef, 1, "changed"), Flags({fText}), kTextChanged},
      {"attribute definition prompt (not compared)", kAttDef, Set(kAttDef, 3, "Ask"), Flags({}), kNoChange},
      {"insert moved", kInsert, Set(kInsert, 10, "6"), Flags({fCoord}), kCoordinateChanged},
      {"insert scaled", kInsert, Set(kInsert, 41, "2"), Flags({fCoord, fSize}), kSizeChanged},
      {"insert attribute text", kInsert, Set(kInsert, 1, "D2"), Flags({fCoord}), kCoordinateChanged},
      {"insert attribute tag", kInsert, Set(kInsert, 2, "NO", 1), Flags({fCoord}), kCoordinateChanged},
      // (On the invisible attribute: a visible one drawn in other letters has other extents.)
      {"insert attribute text letter case", kInsert, Set(kInsert, 1, "N", 1), Flags({}), kNoChange},
      // One attribute more in the base reference (the second one): it has no counterpart.
      {"insert attribute removed", kInsert, Insert(false), Flags({fParam}), kParameterChanged},
      {"insert attribute added (not looked at)", Insert(false), kInsert, Flags({}), kNoChange},
      {"hatch pattern", kHatch, Set(kHatch, 2, "ANSI37"), Flags({fStyle}), kStyleChanged},
      {"hatch angle", kHatch, Set(kHatch, 52, "45"), Flags({fAngle}), kAngleChanged},
      {"hatch scale", kHatch, Set(kHatch, 41, "2"), Flags({fSize}), kSizeChanged},
      {"hatch boundary", kHatch, Set(Set(kHatch, 10, "12", 3), 10, "12", 2), Flags({fCoord}), kCoordinateChanged},
      {"wipeout brightness", kWipeout, Set(kWipeout, 281, "60"), Flags({fParam}), kParameterChanged},
      {"wipeout fade", kWipeout, Set(kWipeout, 283, "10"), Flags({fParam}), kParameterChanged},
      {"wipeout moved", kWipeout, Set(kWipeout, 10, "5"), Flags({fCoord}), kCoordinateChanged},
      {"wipeout outline", kWipeout, Set(Set(kWipeout, 14, "-0.75", 0), 14, "-0.75", 4), Flags({fCoord}),
       kCoordinateChanged},
  };
}

// Many changes are made to a rotated and to an aligned dimension alike, because the two are
// expected to answer differently: another block name, style or clone point counts for the aligned
// one and gives nothing for the rotated one.
std::vector<Case> DimensionCases() {
  // Overrides and application settings are added with Append, as they are extended data. Groups 74
  // and 75 go in with InsertBefore, which keeps them ahead of the kind's own subclass marker.
  // Where the text is both moved and turned, both flags are expected but the code is the parameter
  // one, so the turn has to be marked after the move.
  std::vector<Case> cases = {
      {"rotated first extension point", kRotated, Set(kRotated, 13, "1"), Flags({fCoord}), kCoordinateChanged},
      {"rotated second extension point", kRotated, Set(kRotated, 14, "12"), Flags({fCoord}), kCoordinateChanged},
      {"rotated dimension line point", kRotated, Set(kRotated, 20, "-12"), Flags({fCoord}), kCoordinateChanged},
      {"rotated oblique", kRotated, Set(kRotated, 52, "30"), Flags({fParam}), kParameterChanged},
      {"rotated rotation", kRotated, Set(kRotated, 50, "30"), Flags({fParam}), kParameterChanged},
      {"rotated jog shown", kRotated, Append(kRotated, AppSetting("ACAD_DSTYLE_DIMJAG", 388, 1040, "1.5")), Flags({fParam}),
       kParameterChanged},
      {"rotated jog position", kRotated,
       Append(kRotated, {{1001, "ACAD_DSTYLE_DIMJAG_POSITION"}, {1070, "389"}, {1010, "3"}, {1020, "1"}, {1030, "0"}}),
       Flags({fCoord}), kCoordinateChanged},
      {"rotated text moved", kRotated, Set(kRotated, 11, "6"), Flags({fCoord}), kCoordinateChanged},
      {"rotated text moved and turned", kRotated, Set(Set(kRotated, 11, "6"), 53, "10"), Flags({fCoord, fParam}),
       kParameterChanged},
      {"rotated flags 74", kRotated, InsertBefore(kRotated, 3, {{74, "1"}}), Flags({fParam}), kParameterChanged},
      {"rotated flags 75", kRotated, InsertBefore(kRotated, 3, {{75, "1"}}), Flags({fParam}), kParameterChanged},
      {"rotated attachment", kRotated, Set(kRotated, 71, "1"), Flags({fParam}), kParameterChanged},
      {"rotated line spacing factor", kRotated, Set(kRotated, 41, "1.5"), Flags({fParam}), kParameterChanged},
      {"rotated line spacing style", kRotated, Set(kRotated, 72, "2"), Flags({fParam}), kParameterChanged},
      {"rotated text alignment override", kRotated, Append(kRotated, AppSetting("ACAD_DSTYLE_DIMTALN", 392, 1070, "1")),
       Flags({fParam}), kParameterChanged},
      // The block group is left out for rotated dimensions.
      {"rotated own block", kRotated, Set(kRotated, 2, "*D2"), Flags({}), kNoChange},
      {"rotated style", kRotated, Set(kRotated, 3, "Other"), Flags({}), kNoChange},
      {"rotated clone point", kRotated, Set(kRotated, 12, "3"), Flags({}), kNoChange},
      {"rotated dimblk", kRotated, Append(kRotated, DimVarOverride(342, 1005, cmptest::kArrowA)), Flags({}), kNoChange},
      {"rotated text string (not compared)", kRotated, Set(kRotated, 1, "<> mm"), Flags({}), kNoChange},
      {"aligned first extension point", kAligned, Set(kAligned, 23, "1"), Flags({fCoord}), kCoordinateChanged},
      {"aligned second extension point", kAligned, Set(kAligned, 34, "1"), Flags({fCoord}), kCoordinateChanged},
      {"aligned dimension line point", kAligned, Set(kAligned, 10, "1"), Flags({fCoord}), kCoordinateChanged},
      {"aligned oblique", kAligned, Set(kAligned, 52, "15"), Flags({fParam}), kParameterChanged},
      {"aligned jog shown", kAligned, Append(kAligned, AppSetting("ACAD_DSTYLE_DIMJAG", 388, 1040, "1.5")), Flags({fParam}),
       kParameterChanged},
      {"aligned own block", kAligned, Set(kAligned, 2, "*D2"), Flags({fParam}), kParameterChanged},
      {"aligned style", kAligned, Set(kAligned, 3, "Other"), Flags({fParam}), kParameterChanged},
      {"aligned clone point", kAligned, Set(kAligned, 12, "3"), Flags({fCoord}), kCoordinateChanged},
      // The elevation moves the text point too.
      {"aligned elevation", kAligned, Set(kAligned, 31, "2"), Flags({fCoord}), kCoordinateChanged},
      {"aligned dimblk", kAligned, Append(kAligned, DimVarOverride(342, 1005, cmptest::kArrowA)), Flags({fParam}),
       kParameterChanged},
      {"aligned dimblk other block", Append(kAligned, DimVarOverride(342, 1005, cmptest::kArrowB)),
       Append(kAligned, DimVarOverride(342, 1005, cmptest::kArrowA)), Flags({fParam}), kParameterChanged},
      {"angular first line start", kAngular, Set(kAngular, 13, "1"), Flags({fCoord}), kCoordinateChanged},
      {"angular first line end", kAngular, Set(kAngular, 24, "1"), Flags({fCoord}), kCoordinateChanged},
      {"angular second line start", kAngular, Set(kAngular, 15, "1"), Flags({fCoord}), kCoordinateChanged},
      {"angular second line end", kAngular, Set(kAngular, 10, "1"), Flags({fCoord}), kCoordinateChanged},
      {"angular arc point", kAngular, Set(kAngular, 16, "7"), Flags({fCoord}), kCoordinateChanged},
      {"angular extension arc", kAngular, Append(kAngular, AppSetting("ACAD_DSTYLE_DIMEXT_ENABLED", 383, 1070, "1")),
       Flags({fCoord}), kCoordinateChanged},
      {"angular own block", kAngular, Set(kAngular, 2, "*D2"), Flags({fParam}), kParameterChanged},
      {"angular style", kAngular, Set(kAngular, 3, "Other"), Flags({fParam}), kParameterChanged},
  };
  return cases;
}

// Every dimension variable overridden on the revision alone, for each kind of dimension. The
// block group (arrow blocks, colours, centre mark, decimals, extension lines, fractions, linear
// factor) counts only for aligned and angular dimensions; text style, fill colour, the old fit
// and unit settings are not compared.
struct Variable {
  // The variable's name as spelt in the kit's list, used for the test name.
  const char* name;
  int code;
  // The first letter of the list's kind argument. It decides in OverrideOf how a differing value
  // is made and written.
  char kind;
  double value;  // the default
};
// Makes one table row from each entry of the kit's variable list. The kind is pasted onto
// kv_default_, so a kind without such a helper stops the build instead of getting a wrong default.
#define KV_VARIABLE(name, code, kind, def) {#name, code, #kind[0], static_cast<double>(kv_default_##kind(def))},
// The helpers bring defaults of different types to one double for the table. A string has no
// number to keep and gives 0, which OverrideOf does not read for that kind.
inline double kv_default_D(double d) { return d; }
inline double kv_default_I(int i) { return i; }
inline double kv_default_B(int b) { return b; }
inline double kv_default_C(int c) { return c; }
inline double kv_default_W(int w) { return w; }
inline double kv_default_H(int h) { return h; }
inline double kv_default_S(const wchar_t*) { return 0; }
const Variable kVariables[] = {ODDB_DIMVARS(KV_VARIABLE)};
#undef KV_VARIABLE

// Matters for rotated dimensions alone, where these codes turn the expectation from a parameter
// change into no change. A code left out here makes its rotated case expect a flag.
bool InBlockGroup(int code) {
  for (int c : {342, 343, 344, 341, 141, 176, 177, 178, 271, 46, 43, 278, 44, 42, 276, 49, 290, 144})
    if (c == code) return true;
  return false;
}
// Applies to all three kinds of dimension, before the block group is looked at.
bool NotCompared(int code) { return code == 340 || code == 70 || code == 287 || code == 270; }

// Writes an override whose value differs from the default, since one that repeats the default
// would leave the comparison nothing to find.
Groups OverrideOf(const Variable& v) {
  switch (v.kind) {
    // The step is far larger than the six decimals that to_string writes, so rounding cannot hide
    // it: a default of 0.18 becomes "1.430000".
    case 'D': return DimVarOverride(v.code, 1040, std::to_string(v.value + 1.25));
    case 'S': return DimVarOverride(v.code, 1000, "x");
    // A handle has to name an object of the right sort: a line type for codes from 345 up, a text
    // style for 340 and an arrow block for the rest. Code 342 gets an arrow, 346 the dashed line
    // type.
    case 'H': return DimVarOverride(v.code, 1005, v.code >= 345 ? cmptest::kDashed : v.code == 340 ? cmptest::kOtherText : cmptest::kArrowA);
    // A switch has two values, so the opposite of the default is the one that differs.
    case 'B': return DimVarOverride(v.code, 1070, v.value != 0 ? "0" : "1");
    // Takes the remaining kinds, I, C and W, as whole numbers: a default of 0 gives "5", and -2
    // gives "3".
    default: return DimVarOverride(v.code, 1070, std::to_string(static_cast<int>(v.value) + 5));
  }
}

// Crosses the three kinds of dimension with the whole variable list. A variable added to the kit's
// list gets three cases by itself, expected to count as a parameter change unless its code is in
// one of the two lists above.
std::vector<Case> VariableCases() {
  std::vector<Case> cases;
  // Holds pointers to the constants, not copies, because the loop recognises the rotated dimension
  // by its address.
  const std::pair<const char*, const Groups*> kinds[] = {{"rotated", &kRotated}, {"aligned", &kAligned}, {"angular", &kAngular}};
  for (const auto& [kindName, dimension] : kinds)
    for (const Variable& v : kVariables) {
      const bool rotated = dimension == &kRotated;
      // Code 342 is in the block group, so it counts for aligned and angular dimensions but not
      // for rotated ones. Code 340 counts for none of them.
      const bool compared = !NotCompared(v.code) && !(rotated && InBlockGroup(v.code));
      cases.push_back({std::string(kindName) + " " + v.name, *dimension, Append(*dimension, OverrideOf(v)),
                       compared ? Flags({fParam}) : Flags({}), compared ? kParameterChanged : kNoChange});
    }
  return cases;
}

// ---- Running the cases ----------------------------------------------------------------------

class ComparerTable : public testing::TestWithParam<Case> {
 protected:
  // Runs once for each instantiation below, since each is a test suite of its own. With three of
  // them the kit is started and stopped three times in a full run.
  static void SetUpTestSuite() {
    StartKit();
    StartGraphicsSystem();
    odgsInitialize();
  }
  // Stops in the reverse order of the start, so the graphics system goes down while the kit is
  // still running.
  static void TearDownTestSuite() {
    StopGraphicsSystem();
    StopKit();
  }
  // The first model-space entity of a drawing holding the groups.
  static OdDbEntityPtr FirstEntity(const OdDbDatabasePtr& db) {
    // safeOpenObject throws when the object cannot be opened, so the space needs no null check.
    OdDbBlockTableRecordPtr space = db->getModelSpaceId().safeOpenObject();
    OdDbObjectIteratorPtr it = space->newIterator();
    // An empty model space gives a null pointer, which the caller has to test before use. This
    // happens when the reader took no entity from the groups.
    return it->done() ? OdDbEntityPtr() : OdDbEntityPtr(it->entity());
  }
};

// Goes through two rounds: the changed pair, which must give exactly the expected flags and code,
// then each version against a second reading of itself, which must give no change.
TEST_P(ComparerTable, GivesExactlyTheFlagsOfTheChange) {
  const Case& c = GetParam();
  // The drawings are declared before the entity pointers and so are released after them. Keep this
  // order, as the entities belong to the drawings.
  OdDbDatabasePtr base = cmptest::ReadDrawing(cmptest::Drawing(c.base));
  OdDbDatabasePtr revised = cmptest::ReadDrawing(cmptest::Drawing(c.revised));
  // The revised entity goes first, and the order matters. With an attribute that exists in the
  // base alone the comparison reports a parameter change, but with the two exchanged it reports
  // nothing.
  OdDbEntityPtr first = FirstEntity(revised), second = FirstEntity(base);
  ASSERT_FALSE(first.isNull() || second.isNull());
  // The comparison is chosen by class, so a pair read as two different classes would say nothing
  // about the change under test.
  ASSERT_EQ(first->isA(), second->isA());

  CompareResult result;
  ClearCompareFlags(result);
  // No change code is -1, so a comparison that leaves the code unset fails the check instead of
  // passing as no change.
  int code = -1;
  ASSERT_TRUE(CompareByClass(revised.get(), first.get(), base.get(), second.get(), result, code))
      << c.name;
  EXPECT_EQ(Describe(result), Describe(c.flags));
  // The clamp keeps the index within 0 to 10 for a code that is out of range. An unset -1 shows
  // the text of 0, so go by the number printed beside it.
  EXPECT_EQ(code, c.code) << ChangeKindTexts[static_cast<size_t>(std::max(0, std::min(code, 10)))];

  // Each version against itself read again: nothing differs (for aligned and angular
  // dimensions too, whose blocks and style are those of another drawing).
  for (const Groups* groups : {&c.base, &c.revised}) {
    OdDbDatabasePtr again = cmptest::ReadDrawing(cmptest::Drawing(*groups));
    // The addresses tell the versions apart, not the contents, so the right drawing is chosen even
    // when both group lists are equal.
    OdDbDatabasePtr once = groups == &c.base ? base : revised;
    CompareResult same;
    ClearCompareFlags(same);
    int sameCode = -1;
    // The entity pointers are temporaries that last until the call has returned, long enough for
    // the raw pointers passed in.
    ASSERT_TRUE(CompareByClass(again.get(), FirstEntity(again).get(), once.get(), FirstEntity(once).get(), same,
                               sameCode));
    // The code alone is checked, and the flags are printed to show what was wrongly found.
    EXPECT_EQ(sameCode, kNoChange) << Describe(same);
  }
}

// GoogleTest allows letters, digits and underscores in a parameter name, so "point moved 1e-12"
// becomes "point_moved_1e_12". The cast is needed because isalnum is undefined for negative char
// values.
std::string CaseName(const testing::TestParamInfo<Case>& info) {
  std::string name = info.param.name;
  for (char& ch : name)
    if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
}

// The case lists are built while the tests are registered, before SetUpTestSuite starts the kit,
// so a Case must hold text and plain values and no kit objects. Names have to be unique within one
// instantiation, not across the three.
INSTANTIATE_TEST_SUITE_P(Entities, ComparerTable, testing::ValuesIn(EntityCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Dimensions, ComparerTable, testing::ValuesIn(DimensionCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(DimensionVariables, ComparerTable, testing::ValuesIn(VariableCases()), CaseName);

// Needs no fixture, as it works on plain results and never starts the kit.
TEST(ChangeCodes, TextsAndFlagsOfEachCode) {
  EXPECT_EQ(ChangeKindTexts[0], "No Change");
  EXPECT_EQ(ChangeKindTexts[3], "Coordinate Changed");
  EXPECT_EQ(ChangeKindTexts[10], "Parameter Changed");
  // The codes do not follow the order of Flag: fText is 7 as a flag but has code 4. The pairs are
  // therefore written out and cannot be computed.
  const std::pair<int, Flag> pairs[] = {{1, fLayer},  {2, fColor},      {3, fCoord},    {4, fText},  {5, fSize},
                                        {6, fLineWeight}, {7, fLineType}, {8, fStyle}, {9, fAngle}, {10, fParam}};
  for (const auto& [code, flag] : pairs) {
    // A new result in each round makes the description show what this code set. A shared one would
    // collect the flags of the earlier rounds.
    CompareResult r;
    EXPECT_EQ(MarkChange(r, code), code);
    EXPECT_EQ(Describe(r), Describe(Flags({flag}))) << code;
  }
  CompareResult none;
  // Code 0 is passed back like the others but must leave all flags off.
  EXPECT_EQ(MarkChange(none, 0), 0);
  EXPECT_EQ(Describe(none), "none");
}


}  // namespace
