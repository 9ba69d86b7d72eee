// Enumerations of the drawing database.
#pragma once

#include "kit/kernel/OdaCommon.h"
#include "kit/gi/OdaDefs.h"  // line weights, visibility, plot style name types

namespace OdDb {

// The closed state is negative, so it can't be mistaken for one of the real modes, which count up
// from 0.
enum OpenMode { kNotOpen = -1, kForRead = 0, kForWrite = 1, kForNotify = 2 };

// Releases of the drawing formats, as the kit numbers them.
enum DwgVersion {
  // The numbers rise with each release, so versions can be compared by order: vAC15 (23) is below
  // vAC18 (25). They have gaps, so an integer cast to this type need not match a named release.
  kDHL_MC0_0 = 0,
  vAC025 = 10,  // AC1002
  vAC026 = 11,  // AC1003
  vAC09 = 12,   // AC1004
  vAC10 = 14,   // AC1006
  vAC12 = 16,   // AC1009 (R11/R12)
  vAC13 = 19,   // AC1012
  vAC14 = 21,   // AC1014
  vAC15 = 23,   // AC1015 (2000)
  vAC18 = 25,   // AC1018 (2004)
  vAC21 = 27,   // AC1021 (2007)
  vAC24 = 29,   // AC1024 (2010)
  vAC27 = 31,   // AC1027 (2013)
  vAC32 = 33,   // AC1032 (2018)
  // An alias for the newest release, which has to move when a newer one is added.
  kDHL_CURRENT = vAC32,
  // Lies above every release, so a test such as "version >= vAC24" is true for it; test for it
  // first where that matters.
  kDHL_Unknown = 32766
};
enum MaintReleaseVer { kMRelease0 = 0 };

enum SaveType { kDwg = 0, kDxf = 1, kDxb = 2 };

enum MeasurementValue { kEnglish = 0, kMetric = 1 };

enum UnitsValue {
  kUnitsUndefined = 0, kUnitsInches = 1, kUnitsFeet = 2, kUnitsMiles = 3, kUnitsMillimeters = 4,
  kUnitsCentimeters = 5, kUnitsMeters = 6, kUnitsKilometers = 7, kUnitsMicroinches = 8, kUnitsMils = 9,
  kUnitsYards = 10, kUnitsAngstroms = 11, kUnitsNanometers = 12, kUnitsMicrons = 13, kUnitsDecimeters = 14,
  kUnitsDekameters = 15, kUnitsHectometers = 16, kUnitsGigameters = 17, kUnitsAstronomical = 18,
  // kUnitsMax repeats the last unit and is not a count: a table indexed by unit needs kUnitsMax +
  // 1 = 22 entries.
  kUnitsLightYears = 19, kUnitsParsecs = 20, kUnitsUSSurveyFeet = 21, kUnitsMax = kUnitsUSSurveyFeet
};

enum DuplicateRecordCloning { kDrcNotApplicable = 0, kDrcIgnore = 1, kDrcReplace = 2, kDrcXrefMangleName = 3, kDrcMangleName = 4, kDrcUnmangleName = 5 };

// These enums are unscoped, so their names share the namespace and must differ between enums, as
// kTextMid and kTextVertMid do.
enum TextHorzMode { kTextLeft = 0, kTextCenter = 1, kTextRight = 2, kTextAlign = 3, kTextMid = 4, kTextFit = 5 };
enum TextVertMode { kTextBase = 0, kTextBottom = 1, kTextVertMid = 2, kTextTop = 3 };

enum Poly2dType { k2dSimplePoly = 0, k2dFitCurvePoly = 1, k2dQuadSplinePoly = 2, k2dCubicSplinePoly = 3 };
enum Poly3dType { k3dSimplePoly = 0, k3dQuadSplinePoly = 1, k3dCubicSplinePoly = 2 };
enum Vertex2dType { k2dVertex = 0, k2dSplineCtlVertex = 1, k2dSplineFitVertex = 2, k2dCurveFitVertex = 3 };
enum Vertex3dType { k3dSimpleVertex = 0, k3dControlVertex = 1, k3dFitVertex = 2 };
// The values jump from 0 to 5, 6 and 8, so they can't serve as consecutive table indexes.
enum PolyMeshType { kSimpleMesh = 0, kQuadSurfaceMesh = 5, kCubicSurfaceMesh = 6, kBezierSurfaceMesh = 8 };

enum OrthographicView { kNonOrthoView = 0, kTopView = 1, kBottomView = 2, kFrontView = 3, kBackView = 4, kLeftView = 5, kRightView = 6 };

enum XrefStatus { kXrfNotAnXref = 0, kXrfResolved = 1, kXrfUnloaded = 2, kXrfUnreferenced = 3, kXrfFileNotFound = 4, kXrfUnresolved = 5 };

// The values combine as bits: kExtendThis (1) | kExtendArg (2) gives kExtendBoth (3).
enum Intersect { kOnBothOperands = 0, kExtendThis = 1, kExtendArg = 2, kExtendBoth = 3 };

enum CellType { kUnknownCell = 0, kTextCell = 1, kBlockCell = 2 };

enum FilerType { kFileFiler = 0, kCopyFiler = 1, kUndoFiler = 2, kBagFiler = 3, kIdXlateFiler = 4 };

}  // namespace OdDb

namespace OdRx {
enum DictIterType { kDictCollated = 0, kDictSorted = 1 };
}
