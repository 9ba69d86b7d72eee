// Hatches: boundary loops (polylines with bulges, or edges: lines, circular and elliptical
// arcs, splines), fill patterns with their lines, solid fills and gradients; and the MPolygon,
// a polygon filled like a hatch.
#pragma once

#include <memory>

#include "kit/db/CmColor.h"
#include "kit/db/DbEntity.h"
#include "kit/ge/GeCurve2d.h"

// What a hatch and an MPolygon hold.
struct OdDbHatchData {
  struct Edge {
    OdInt16 type = 1;  // 1 line, 2 circular arc, 3 elliptical arc, 4 spline
    OdGePoint2d p1, p2;          // line ends; arc and ellipse centre in p1
    OdGeVector2d majorAxis;      // ellipse: the end of the major axis from the centre
    double radius = 0;           // arc radius; ellipse: minor to major ratio
    double start = 0, end = 0;   // angles (radians) of arcs and ellipses
    bool ccw = true;
    // Splines.
    OdInt32 degree = 3;
    bool rational = false, periodic = false;
    std::vector<double> knots, weights;
    std::vector<OdGePoint2d> controlPoints, fitPoints;
    OdGeVector2d startTangent, endTangent;
  };
  struct Loop {
    OdInt32 type = 0;  // OdDbHatch::HatchLoopType bits
    // Polyline loops.
    std::vector<OdGePoint2d> vertices;
    std::vector<double> bulges;
    bool hasBulges = false, closed = true;
    // Edge loops.
    std::vector<Edge> edges;
    std::vector<OdDbStub*> sources;  // the boundary objects of an associative hatch
  };
  struct PatternLine {
    double angle = 0, baseX = 0, baseY = 0, offsetX = 0, offsetY = 0;
    std::vector<double> dashes;
  };

  OdString patternName = L"SOLID";
  OdInt16 solid = 1, associative = 0, style = 0, patternType = 1, patternDouble = 0;
  double patternAngle = 0, patternScale = 1, pixelSize = 0;
  OdGeVector3d normal{0, 0, 1};
  double elevation = 0;
  std::vector<Loop> loops;
  std::vector<PatternLine> patternLines;
  std::vector<OdGePoint2d> seeds;
  // Gradient fill.
  OdInt32 gradientObject = 0, gradientType = 0, gradientOneColor = 0;
  double gradientAngle = 0, gradientShift = 0, gradientTint = 0;
  std::vector<OdCmEntityColor> gradientColors;
  std::vector<double> gradientValues;
  OdString gradientName;
  // MPolygon's fill colour and offset direction.
  OdCmEntityColor fillColor;
  OdGeVector2d offset;

  // Reads the hatch groups of a section (from the filer's current position to the object's end).
  void read(OdDbDxfFiler& filer, OdDbObject* owner, OdDbDxfSub section, bool mpolygon);
  // Writes the groups of the section (after its marker).
  void write(OdDbDxfOutFiler& filer, bool mpolygon) const;
};

class OdDbHatch : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbHatch)
  enum HatchLoopType {
    kDefault = 0, kExternal = 1, kPolyline = 2, kDerived = 4, kTextbox = 8, kOutermost = 0x10,
    kNotClosed = 0x20, kSelfIntersecting = 0x40, kTextIsland = 0x80, kDuplicate = 0x100
  };
  enum HatchEdgeType { kLine = 1, kCirArc = 2, kEllArc = 3, kSpline = 4 };
  enum HatchPatternType { kUserDefined = 0, kPreDefined = 1, kCustomDefined = 2 };
  enum HatchStyle { kNormal = 0, kOuter = 1, kIgnore = 2 };
  enum HatchObjectType { kHatchObject = 0, kGradientObject = 1 };
  enum GradientPatternType { kPreDefinedGradient = 0, kUserDefinedGradient = 1 };
  // Edge curves; getLoopAt gives curves the hatch owns (valid until the hatch changes).
  using EdgeArray = OdArray<OdGeCurve2d*>;

  // Loops.
  int numLoops() const { return static_cast<int>(m_data.loops.size()); }
  OdInt32 loopTypeAt(int loopIndex) const;
  // A polyline loop's vertices and bulges (an edge loop of lines and arcs is given as one too).
  void getLoopAt(int loopIndex, OdInt32& loopType, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const;
  void getLoopAt(int loopIndex, OdGePoint2dArray& vertices, OdGeDoubleArray& bulges) const;
  // An edge loop's curves (a polyline loop as lines and arcs).
  void getLoopAt(int loopIndex, EdgeArray& edges) const;
  void appendLoop(OdInt32 loopType, const OdGePoint2dArray& vertices, const OdGeDoubleArray& bulges);
  void appendLoop(OdInt32 loopType, const EdgeArray& edges);
  void removeLoopAt(int loopIndex);
  void getAssocObjIdsAt(int loopIndex, OdDbObjectIdArray& ids) const;

  // Pattern.
  HatchPatternType patternType() const { return static_cast<HatchPatternType>(m_data.patternType); }
  OdString patternName() const { return m_data.patternName; }
  // "SOLID" (predefined) fills; "U" (user defined) is parallel lines of patternSpace at
  // patternAngle (crossed when double). Other predefined names keep the lines they have.
  void setPattern(HatchPatternType type, const OdString& name);
  double patternAngle() const { return m_data.patternAngle; }
  void setPatternAngle(double angle);
  double patternScale() const { return m_data.patternScale; }
  void setPatternScale(double scale);
  // The line distance of a user-defined pattern (the scale keeps it).
  double patternSpace() const { return m_data.patternScale; }
  void setPatternSpace(double space);
  bool patternDouble() const { return m_data.patternDouble != 0; }
  void setPatternDouble(bool isDouble);
  int numPatternDefinitions() const { return static_cast<int>(m_data.patternLines.size()); }
  void getPatternDefinitionAt(int index, double& angle, double& baseX, double& baseY, double& offsetX,
                              double& offsetY, OdGeDoubleArray& dashes) const;
  bool isSolidFill() const { return m_data.solid != 0; }
  HatchStyle hatchStyle() const { return static_cast<HatchStyle>(m_data.style); }
  void setHatchStyle(HatchStyle style) { assertWriteEnabled(); m_data.style = static_cast<OdInt16>(style); }
  bool associative() const { return m_data.associative != 0; }
  void setAssociative(bool on) { assertWriteEnabled(); m_data.associative = on ? 1 : 0; }
  double elevation() const { return m_data.elevation; }
  void setElevation(double e) { assertWriteEnabled(); m_data.elevation = e; }
  OdGeVector3d normal() const { return m_data.normal; }
  void setNormal(const OdGeVector3d& n) { assertWriteEnabled(); m_data.normal = n; }
  double pixelSize() const { return m_data.pixelSize; }
  int numSeedPoints() const { return static_cast<int>(m_data.seeds.size()); }
  OdGePoint2d getSeedPointAt(int index) const;

  // Gradient.
  bool isGradient() const { return m_data.gradientObject != 0; }
  HatchObjectType hatchObjectType() const { return isGradient() ? kGradientObject : kHatchObject; }
  OdString gradientName() const { return m_data.gradientName; }
  GradientPatternType gradientType() const { return static_cast<GradientPatternType>(m_data.gradientType); }
  double gradientAngle() const { return m_data.gradientAngle; }
  double gradientShift() const { return m_data.gradientShift; }
  bool getGradientOneColorMode() const { return m_data.gradientOneColor != 0; }
  double getShadeTintValue() const { return m_data.gradientTint; }
  void getGradientColors(unsigned int& count, OdArray<OdCmColor>& colors, OdGeDoubleArray& values) const;
  void setGradient(GradientPatternType type, const OdString& name);
  void setGradientColors(unsigned int count, const OdCmColor* colors, const double* values);

  // The area of the hatch (outer loops less inner ones), in its plane.
  OdResult getArea(double& area) const;
  // From the hatch's plane (at its elevation) to world coordinates.
  OdGeMatrix3d planeToWorld() const;
  const OdDbHatchData& hatchData() const { return m_data; }

  OdResult transformBy(const OdGeMatrix3d& xform) override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  void rebuildUserPattern();
  void clearCurves() { m_curves.reset(); }
  OdDbHatchData m_data;
  // The edge curves handed out (made on demand; shared between copies, never changed).
  mutable std::shared_ptr<std::vector<std::vector<std::unique_ptr<OdGeCurve2d>>>> m_curves;
};
using OdDbHatchPtr = OdSmartPtr<OdDbHatch>;

class OdDbMPolygon : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbMPolygon)
  // The MPolygon's boundary and fill as a hatch (not in a database).
  OdDbHatchPtr hatch() const;
  int numMPolygonLoops() const { return static_cast<int>(m_data.loops.size()); }
  OdCmColor getFillColor() const { return OdCmColor(m_data.fillColor); }
  OdString patternName() const { return m_data.patternName; }
  const OdDbHatchData& hatchData() const { return m_data; }
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdDbHatchData m_data;
};
using OdDbMPolygonPtr = OdSmartPtr<OdDbMPolygon>;
