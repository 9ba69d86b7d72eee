// Enumerations and small types of the drawable interfaces.
#pragma once

#include "kit/gi/CmColorBase.h"
#include "kit/ge/GeExtents.h"
#include "kit/gi/OdaDefs.h"
#include "kit/kernel/RxObject.h"

// Supplies the small vocabulary that the drawing calls share: packed colours, kinds of fill, arc
// and regeneration, a deviation query and the attribute bundles for meshes and shells. A caller
// fills a bundle through its setters and passes it along with the geometry, whose consumer reads
// it back through the getters. The bundles store bare pointers and no counts: nothing is copied or
// freed, so the arrays must outlive each use of the bundle, and their lengths must follow from the
// geometry itself.
class OdDbStub;  // the record behind an object id (kit/db)

using OdGsMarker = std::intptr_t;
// The null marker differs from the -1 that polyline calls take by default; OdGsMarker is signed,
// so it can hold both.
const OdGsMarker kNullSubentIndex = 0;

// Windows-style packed colour: red in bits 0..7, green 8..15, blue 16..23.
using ODCOLORREF = OdUInt32;
// Each component is widened to 32 bits before its shift. ODRGB(255, 128, 0) gives 0x000080FF.
// OdCmEntityColor packs red and blue the other way round, so handing its packed value over
// unchanged would swap them.
constexpr ODCOLORREF ODRGB(OdUInt8 r, OdUInt8 g, OdUInt8 b) { return ODCOLORREF(r) | ODCOLORREF(g) << 8 | ODCOLORREF(b) << 16; }
constexpr OdUInt8 ODGETRED(ODCOLORREF c) { return static_cast<OdUInt8>(c); }
// The cast keeps the low eight bits after the shift: 0x000080FF >> 8 is 0x80, so green is 128.
// Bits 24..31 reach none of the three getters.
constexpr OdUInt8 ODGETGREEN(ODCOLORREF c) { return static_cast<OdUInt8>(c >> 8); }
constexpr OdUInt8 ODGETBLUE(ODCOLORREF c) { return static_cast<OdUInt8>(c >> 16); }

// Numbering starts at 1, so a zeroed value is neither of the two.
enum OdGiFillType { kOdGiFillAlways = 1, kOdGiFillNever = 2 };

enum OdGiArcType { kOdGiArcSimple = 0, kOdGiArcSector = 1, kOdGiArcChord = 2 };

enum OdGiDeviationType {
  kOdGiMaxDevForCircle = 0,
  kOdGiMaxDevForCurve = 1,
  kOdGiMaxDevForBoundary = 2,
  kOdGiMaxDevForIsoline = 3,
  kOdGiMaxDevForFacet = 4,
};

// Counter-clockwise is the negative value here, against the usual sign of angles; zero leaves the
// orientation unstated.
enum OdGiOrientationType { kOdGiCounterClockwise = -1, kOdGiNoOrientation = 0, kOdGiClockwise = 1 };

// One byte wide, to match the OdUInt8 visibility arrays of the edge and face data.
enum OdGiVisibility : OdUInt8 { kOdGiInvisible = 0, kOdGiVisible = 1, kOdGiSilhouette = 2 };

// The values skip 1, so they do not suit a table indexed without gaps.
enum OdGiRegenType {
  eOdGiRegenTypeInvalid = 0,
  kOdGiStandardDisplay = 2,
  kOdGiHideOrShadeCommand = 3,
  kOdGiRenderCommand = 4,
  kOdGiForExplode = 5,
  kOdGiSaveWorldDrawForProxy = 6,
  kOdGiForExtents = 7,
};

// What the kit asks of a tessellation: the largest distance of a chord from its curve.
class OdGiDeviation {
 public:
  virtual ~OdGiDeviation() = default;
  // Takes both the kind of geometry and a place on it, so an implementation can allow a different
  // distance for each.
  virtual double deviation(const OdGiDeviationType type, const OdGePoint3d& pointOnCurve) const = 0;
};

// Edge, face and vertex attributes of meshes and shells. Each array, when present, holds one
// entry per edge, face or vertex.
class OdGiEdgeData {
 public:
  // Null means that no such attribute was given, so test the pointer before indexing. Indexed and
  // true colours are set independently: setting one does not clear the other.
  const OdUInt16* colors() const { return m_colors; }
  const OdCmEntityColor* trueColors() const { return m_trueColors; }
  // The method is const, yet the ids behind the returned pointer stay writable.
  OdDbStub** layerIds() const { return m_layers; }
  OdDbStub** linetypeIds() const { return m_linetypes; }
  const OdGsMarker* selectionMarkers() const { return m_markers; }
  const OdUInt8* visibility() const { return m_visibility; }
  void setColors(const OdUInt16* c) { m_colors = c; }
  void setTrueColors(const OdCmEntityColor* c) { m_trueColors = c; }
  void setLayers(OdDbStub** l) { m_layers = l; }
  void setLinetypes(OdDbStub** l) { m_linetypes = l; }
  void setSelectionMarkers(const OdGsMarker* m) { m_markers = m; }
  void setVisibility(const OdUInt8* v) { m_visibility = v; }

 private:
  const OdUInt16* m_colors = nullptr;
  const OdCmEntityColor* m_trueColors = nullptr;
  OdDbStub** m_layers = nullptr;
  OdDbStub** m_linetypes = nullptr;
  const OdGsMarker* m_markers = nullptr;
  const OdUInt8* m_visibility = nullptr;
};

class OdGiFaceData {
 public:
  const OdUInt16* colors() const { return m_colors; }
  const OdCmEntityColor* trueColors() const { return m_trueColors; }
  OdDbStub** layerIds() const { return m_layers; }
  const OdGsMarker* selectionMarkers() const { return m_markers; }
  const OdGeVector3d* normals() const { return m_normals; }
  const OdUInt8* visibility() const { return m_visibility; }
  OdDbStub** materials() const { return m_materials; }
  const OdCmTransparency* transparency() const { return m_transparency; }
  void setColors(const OdUInt16* c) { m_colors = c; }
  void setTrueColors(const OdCmEntityColor* c) { m_trueColors = c; }
  void setLayers(OdDbStub** l) { m_layers = l; }
  void setSelectionMarkers(const OdGsMarker* m) { m_markers = m; }
  void setNormals(const OdGeVector3d* n) { m_normals = n; }
  void setVisibility(const OdUInt8* v) { m_visibility = v; }
  void setMaterials(OdDbStub** m) { m_materials = m; }
  void setTransparency(const OdCmTransparency* t) { m_transparency = t; }

 private:
  const OdUInt16* m_colors = nullptr;
  const OdCmEntityColor* m_trueColors = nullptr;
  OdDbStub** m_layers = nullptr;
  const OdGsMarker* m_markers = nullptr;
  const OdGeVector3d* m_normals = nullptr;
  const OdUInt8* m_visibility = nullptr;
  OdDbStub** m_materials = nullptr;
  const OdCmTransparency* m_transparency = nullptr;
};

class OdGiVertexData {
 public:
  const OdGeVector3d* normals() const { return m_normals; }
  // A single flag for the whole vertex list, unlike the arrays beside it.
  OdGiOrientationType orientationFlag() const { return m_orientation; }
  const OdCmEntityColor* trueColors() const { return m_trueColors; }
  const OdGePoint3d* mappingCoords() const { return m_mapping; }
  void setNormals(const OdGeVector3d* n) { m_normals = n; }
  void setOrientationFlag(OdGiOrientationType o) { m_orientation = o; }
  void setTrueColors(const OdCmEntityColor* c) { m_trueColors = c; }
  void setMappingCoords(const OdGePoint3d* m) { m_mapping = m; }

 private:
  const OdGeVector3d* m_normals = nullptr;
  OdGiOrientationType m_orientation = kOdGiNoOrientation;
  const OdCmEntityColor* m_trueColors = nullptr;
  const OdGePoint3d* m_mapping = nullptr;
};

// Texture mapping of a material (only carried through; the kit draws no textures).
class OdGiMapper {
 public:
  enum Projection { kPlanar = 0, kBox, kCylinder, kSphere };
  enum Tiling { kTile = 0, kCrop, kClamp, kMirror };
  // The values are separate bits and kNone is itself 0x1, so a test against zero does not detect
  // it.
  enum AutoTransform { kNone = 0x1, kObject = 0x2, kModel = 0x4 };
  Projection projection() const { return m_projection; }
  Tiling uTiling() const { return m_uTiling; }
  Tiling vTiling() const { return m_vTiling; }
  AutoTransform autoTransform() const { return m_autoTransform; }
  // Returns a reference into the mapper, valid only while the mapper lives.
  const OdGeMatrix3d& transform() const { return m_transform; }

 private:
  Projection m_projection = kPlanar;
  Tiling m_uTiling = kTile, m_vTiling = kTile;
  AutoTransform m_autoTransform = kNone;
  OdGeMatrix3d m_transform;
};
