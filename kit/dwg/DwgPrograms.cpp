// The table of object kinds: for each DWG type number (and each class name of the classes
// section) the database class it becomes, its place in the drawing and its program.
#include <unordered_map>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/dwg/DwgProgramsCommon.h"

namespace {

using namespace dwgprog;
using R = DwgRole;

// Maps the two ways a DWG object can state its kind, a type number or a class name, to the
// DwgTypeInfo that tells the reader how to decode and place it. The rows of kFixed and kNamed are
// constant data that tie a kind to its role and to one of the programs in dwgprog. Each lookup
// function builds a hash index over its table on the first call and afterwards only searches it.
// The results point into the tables themselves, so callers share them and own nothing.
struct Fixed {
  // The key of the index. It has to be unique within kFixed, because the index keeps the first row
  // of a number and ignores later ones.
  int type;
  // Held by value inside the row, so its address stays good for as long as the table does, which
  // is the whole run of the program.
  DwgTypeInfo info;
};

// Values follow the order of DwgTypeInfo. A class is given where several numbers share a DXF name:
// 7 and 8 are both INSERT, 10 to 14 VERTEX, 20 to 26 DIMENSION, and 15, 16, 29 and 30 POLYLINE.
// Symbol tables also name their class and are the only rows with a table name; each has an even
// number, and its record kind has the next one, as 50 and 51 for layers. Some kinds share a
// program: 31 and 32 use solid, 37 to 39 use modeler. Numbers without a row, such as 9 or 54, are
// of no known kind.
const Fixed kFixed[] = {
    {1, {"TEXT", nullptr, true, R::kPlain, &text, nullptr}},
    {2, {"ATTRIB", nullptr, true, R::kSubentity, &attrib, nullptr}},
    {3, {"ATTDEF", nullptr, true, R::kPlain, &attdef, nullptr}},
    {4, {"BLOCK", nullptr, true, R::kBlockBegin, &block, nullptr}},
    {5, {"ENDBLK", nullptr, true, R::kBlockEnd, &endblk, nullptr}},
    {6, {"SEQEND", nullptr, true, R::kSeqEnd, &seqend, nullptr}},
    {7, {"INSERT", &OdDbBlockReference::desc, true, R::kComplex, &insert, nullptr}},
    {8, {"INSERT", &OdDbMInsertBlock::desc, true, R::kComplex, &minsert, nullptr}},
    {10, {"VERTEX", &OdDb2dVertex::desc, true, R::kSubentity, &vertex2d, nullptr}},
    {11, {"VERTEX", &OdDb3dPolylineVertex::desc, true, R::kSubentity, &vertex3d, nullptr}},
    {12, {"VERTEX", &OdDbPolygonMeshVertex::desc, true, R::kSubentity, &vertexMesh, nullptr}},
    {13, {"VERTEX", &OdDbPolyFaceMeshVertex::desc, true, R::kSubentity, &vertexPface, nullptr}},
    {14, {"VERTEX", &OdDbFaceRecord::desc, true, R::kSubentity, &vertexPfaceFace, nullptr}},
    {15, {"POLYLINE", &OdDb2dPolyline::desc, true, R::kComplex, &polyline2d, nullptr}},
    {16, {"POLYLINE", &OdDb3dPolyline::desc, true, R::kComplex, &polyline3d, nullptr}},
    {17, {"ARC", nullptr, true, R::kPlain, &arc, nullptr}},
    {18, {"CIRCLE", nullptr, true, R::kPlain, &circle, nullptr}},
    {19, {"LINE", nullptr, true, R::kPlain, &line, nullptr}},
    {20, {"DIMENSION", &OdDbOrdinateDimension::desc, true, R::kPlain, &dimOrdinate, nullptr}},
    {21, {"DIMENSION", &OdDbRotatedDimension::desc, true, R::kPlain, &dimLinear, nullptr}},
    {22, {"DIMENSION", &OdDbAlignedDimension::desc, true, R::kPlain, &dimAligned, nullptr}},
    {23, {"DIMENSION", &OdDb3PointAngularDimension::desc, true, R::kPlain, &dimAng3pt, nullptr}},
    {24, {"DIMENSION", &OdDb2LineAngularDimension::desc, true, R::kPlain, &dimAng2ln, nullptr}},
    {25, {"DIMENSION", &OdDbRadialDimension::desc, true, R::kPlain, &dimRadius, nullptr}},
    {26, {"DIMENSION", &OdDbDiametricDimension::desc, true, R::kPlain, &dimDiameter, nullptr}},
    {27, {"POINT", nullptr, true, R::kPlain, &point, nullptr}},
    {28, {"3DFACE", nullptr, true, R::kPlain, &face3d, nullptr}},
    {29, {"POLYLINE", &OdDbPolyFaceMesh::desc, true, R::kComplex, &polylinePface, nullptr}},
    {30, {"POLYLINE", &OdDbPolygonMesh::desc, true, R::kComplex, &polylineMesh, nullptr}},
    {31, {"SOLID", &OdDbSolid::desc, true, R::kPlain, &solid, nullptr}},
    {32, {"TRACE", &OdDbTrace::desc, true, R::kPlain, &solid, nullptr}},
    {33, {"SHAPE", nullptr, true, R::kShape, &shape, nullptr}},
    {34, {"VIEWPORT", nullptr, true, R::kPlain, &viewportEntity, nullptr}},
    {35, {"ELLIPSE", nullptr, true, R::kPlain, &ellipse, nullptr}},
    {36, {"SPLINE", nullptr, true, R::kPlain, &spline, nullptr}},
    {37, {"REGION", nullptr, true, R::kPlain, &modeler, nullptr}},
    {38, {"3DSOLID", nullptr, true, R::kPlain, &modeler, nullptr}},
    {39, {"BODY", nullptr, true, R::kPlain, &modeler, nullptr}},
    {40, {"RAY", nullptr, true, R::kPlain, &ray, nullptr}},
    {41, {"XLINE", nullptr, true, R::kPlain, &xline, nullptr}},
    {42, {"DICTIONARY", nullptr, false, R::kPlain, &dictionary, nullptr}},
    {43, {"OLEFRAME", nullptr, true, R::kPlain, &oleframe, nullptr}},
    {44, {"MTEXT", nullptr, true, R::kPlain, &mtext, nullptr}},
    {45, {"LEADER", nullptr, true, R::kPlain, &leader, nullptr}},
    {46, {"TOLERANCE", nullptr, true, R::kPlain, &tolerance, nullptr}},
    {47, {"MLINE", nullptr, true, R::kPlain, &mline, nullptr}},
    {48, {"", &OdDbBlockTable::desc, false, R::kTable, &blockControl, L"BLOCK_RECORD"}},
    {49, {"BLOCK_RECORD", nullptr, false, R::kBlockRecord, &blockRecord, nullptr}},
    {50, {"", &OdDbLayerTable::desc, false, R::kTable, &plainControl, L"LAYER"}},
    {51, {"LAYER", nullptr, false, R::kRecord, &layer, nullptr}},
    {52, {"", &OdDbTextStyleTable::desc, false, R::kTable, &plainControl, L"STYLE"}},
    {53, {"STYLE", nullptr, false, R::kRecord, &textStyle, nullptr}},
    {56, {"", &OdDbLinetypeTable::desc, false, R::kTable, &linetypeControl, L"LTYPE"}},
    {57, {"LTYPE", nullptr, false, R::kRecord, &linetype, nullptr}},
    {60, {"", &OdDbViewTable::desc, false, R::kTable, &plainControl, L"VIEW"}},
    {61, {"VIEW", nullptr, false, R::kRecord, &view, nullptr}},
    {62, {"", &OdDbUCSTable::desc, false, R::kTable, &plainControl, L"UCS"}},
    {63, {"UCS", nullptr, false, R::kRecord, &ucs, nullptr}},
    {64, {"", &OdDbViewportTable::desc, false, R::kTable, &plainControl, L"VPORT"}},
    {65, {"VPORT", nullptr, false, R::kRecord, &viewport, nullptr}},
    {66, {"", &OdDbRegAppTable::desc, false, R::kTable, &plainControl, L"APPID"}},
    {67, {"APPID", nullptr, false, R::kRecord, &regApp, nullptr}},
    {68, {"", &OdDbDimStyleTable::desc, false, R::kTable, &dimStyleControl, L"DIMSTYLE"}},
    {69, {"DIMSTYLE", nullptr, false, R::kRecord, &dimStyle, nullptr}},
    {72, {"GROUP", nullptr, false, R::kPlain, &group, nullptr}},
    {73, {"MLINESTYLE", nullptr, false, R::kPlain, &mlineStyle, nullptr}},
    {74, {"OLE2FRAME", nullptr, true, R::kPlain, &ole2frame, nullptr}},
    {77, {"LWPOLYLINE", nullptr, true, R::kPlain, &lwpolyline, nullptr}},
    {78, {"HATCH", nullptr, true, R::kPlain, &hatch, nullptr}},
    {79, {"XRECORD", nullptr, false, R::kPlain, &xrecord, nullptr}},
    {80, {"ACDBPLACEHOLDER", nullptr, false, R::kPlain, &placeholder, nullptr}},
    {82, {"LAYOUT", nullptr, false, R::kPlain, &layout, nullptr}},
    {498, {"ACAD_PROXY_ENTITY", nullptr, true, R::kPlain, &proxyEntity, nullptr}},
    {499, {"ACAD_PROXY_OBJECT", nullptr, false, R::kPlain, &proxyObject, nullptr}},
};

// A row for a kind found by class name. Eight kinds, among them HATCH, LAYOUT and XRECORD, have a
// row in kFixed too, since an object may arrive by either route; both rows must give the same
// program, role and entity flag, or the same kind would be treated differently depending on how it
// was stated.
struct Named {
  // The key, equal to info.dxfName in every row. It points to a string literal, which lives as
  // long as the program, so the index can hold views of it.
  const char* dxfName;
  // No row here sets a class or a table name: the DXF name alone decides the class. The role is
  // kPlain except for ACAD_TABLE, which is kComplex because it owns further entities.
  DwgTypeInfo info;
};

// The classes the reader decodes, by the DXF name the classes section gives them.
const Named kNamed[] = {
    {"ACDBDICTIONARYWDFLT", {"ACDBDICTIONARYWDFLT", nullptr, false, R::kPlain, &dictionaryWithDefault, nullptr}},
    {"DICTIONARYVAR", {"DICTIONARYVAR", nullptr, false, R::kPlain, &dictionaryVar, nullptr}},
    {"HATCH", {"HATCH", nullptr, true, R::kPlain, &hatch, nullptr}},
    {"IMAGE", {"IMAGE", nullptr, true, R::kPlain, &image, nullptr}},
    {"IMAGEDEF", {"IMAGEDEF", nullptr, false, R::kPlain, &imageDef, nullptr}},
    {"IMAGEDEF_REACTOR", {"IMAGEDEF_REACTOR", nullptr, false, R::kPlain, &imageDefReactor, nullptr}},
    {"LAYOUT", {"LAYOUT", nullptr, false, R::kPlain, &layout, nullptr}},
    {"LWPOLYLINE", {"LWPOLYLINE", nullptr, true, R::kPlain, &lwpolyline, nullptr}},
    {"OLE2FRAME", {"OLE2FRAME", nullptr, true, R::kPlain, &ole2frame, nullptr}},
    {"ACDBPLACEHOLDER", {"ACDBPLACEHOLDER", nullptr, false, R::kPlain, &placeholder, nullptr}},
    {"PLOTSETTINGS", {"PLOTSETTINGS", nullptr, false, R::kPlain, &plotSettings, nullptr}},
    {"RASTERVARIABLES", {"RASTERVARIABLES", nullptr, false, R::kPlain, &rasterVariables, nullptr}},
    {"SORTENTSTABLE", {"SORTENTSTABLE", nullptr, false, R::kPlain, &sortentsTable, nullptr}},
    {"WIPEOUT", {"WIPEOUT", nullptr, true, R::kPlain, &wipeout, nullptr}},
    {"WIPEOUTVARIABLES", {"WIPEOUTVARIABLES", nullptr, false, R::kPlain, &wipeoutVariables, nullptr}},
    {"XRECORD", {"XRECORD", nullptr, false, R::kPlain, &xrecord, nullptr}},
    {"PDFUNDERLAY", {"PDFUNDERLAY", nullptr, true, R::kPlain, &underlay, nullptr}},
    {"DWFUNDERLAY", {"DWFUNDERLAY", nullptr, true, R::kPlain, &underlay, nullptr}},
    {"DGNUNDERLAY", {"DGNUNDERLAY", nullptr, true, R::kPlain, &underlay, nullptr}},
    {"PDFDEFINITION", {"PDFDEFINITION", nullptr, false, R::kPlain, &underlayDefinition, nullptr}},
    {"DWFDEFINITION", {"DWFDEFINITION", nullptr, false, R::kPlain, &underlayDefinition, nullptr}},
    {"DGNDEFINITION", {"DGNDEFINITION", nullptr, false, R::kPlain, &underlayDefinition, nullptr}},
    {"ARC_DIMENSION", {"ARC_DIMENSION", nullptr, true, R::kPlain, &dimArc, nullptr}},
    {"LARGE_RADIAL_DIMENSION", {"LARGE_RADIAL_DIMENSION", nullptr, true, R::kPlain, &dimLargeRadial, nullptr}},
    {"MESH", {"MESH", nullptr, true, R::kPlain, &mesh, nullptr}},
    {"MULTILEADER", {"MULTILEADER", nullptr, true, R::kPlain, &multileader, nullptr}},
    {"ACAD_TABLE", {"ACAD_TABLE", nullptr, true, R::kComplex, &table, nullptr}},
    {"HELIX", {"HELIX", nullptr, true, R::kPlain, &helix, nullptr}},
    {"ACAD_PROXY_ENTITY", {"ACAD_PROXY_ENTITY", nullptr, true, R::kPlain, &proxyEntity, nullptr}},
    {"ACAD_PROXY_OBJECT", {"ACAD_PROXY_OBJECT", nullptr, false, R::kPlain, &proxyObject, nullptr}},
    {"DBCOLOR", {"DBCOLOR", nullptr, false, R::kPlain, &bookColor, nullptr}},
    {"SUN", {"SUN", nullptr, false, R::kPlain, &sun, nullptr}},
};

}  // namespace

// Finds a kind by number: 7 gives the INSERT row with the class OdDbBlockReference, while 9 gives
// null. Numbers of 500 and above have no row either, so the caller must go by the class name for
// those.
const DwgTypeInfo* dwgFixedType(int type) {
  // Built on the first call. The language guarantees that this happens once even when several
  // threads call together, and later calls only read the map, so they need no lock.
  static const std::unordered_map<int, const DwgTypeInfo*> table = [] {
    std::unordered_map<int, const DwgTypeInfo*> t;
    // The loop variable must be a reference: the address of a copy would dangle after its turn of
    // the loop.
    for (const Fixed& f : kFixed) t.emplace(f.type, &f.info);
    return t;
  }();
  auto it = table.find(type);
  // Null is an ordinary answer that the caller has to test before using the program.
  return it == table.end() ? nullptr : it->second;
}

// Finds a kind by name, comparing exactly and with case: LWPOLYLINE is found, lwpolyline is not.
// The view passed in needs to last only for the call, since nothing keeps it.
const DwgTypeInfo* dwgClassType(std::string_view dxfName) {
  // The keys are views and own no text. This works because they refer to the literals in kNamed;
  // keys made from temporary strings would dangle.
  static const std::unordered_map<std::string_view, const DwgTypeInfo*> table = [] {
    std::unordered_map<std::string_view, const DwgTypeInfo*> t;
    // As with the numbers, the pointer leads into the table row and a repeated name would leave
    // the first row in force.
    for (const Named& n : kNamed) t.emplace(n.dxfName, &n.info);
    return t;
  }();
  auto it = table.find(dxfName);
  // The pointer returned stays valid for the whole run and must not be freed.
  return it == table.end() ? nullptr : it->second;
}
