// What the object programs share: the programs themselves (one function per kind of object,
// named after it) and the helpers several of them use.
#pragma once

#include <string>

#include "kit/dwg/DwgPrograms.h"

namespace dwgprog {

// Declares the decoding programs that the type tables refer to by address. They all have the
// signature of DwgProgram, so the reader can call whichever one a table row holds: values come
// from the DwgObjectReader, and what ties objects together goes into the DwgLinks. A program added
// here is reached only once a row in DwgPrograms.cpp names it, by type number, class name or both.
// The constant turns radians into degrees by multiplication, so pi / 2 becomes 90.
constexpr double kRadToDeg = 57.29577951308232;

// The start of every symbol table record.
struct RecordHead {
  std::string name;
  bool referenced = false;
  bool xrefDependent = false;
};
// Returns the head by value, for the record's program to use and to pass on to recordFlags.
RecordHead recordHead(DwgObjectReader& r, const char* subclass);
// The 70 flags a record's head contributes.
int recordFlags(const RecordHead& head);

// Tables.
void blockControl(DwgObjectReader& r, DwgLinks& l);
// Serves six symbol tables: layers, text styles, views, UCSs, viewports and registered
// applications. A change here affects them all.
void plainControl(DwgObjectReader& r, DwgLinks& l);
// Separate from plainControl, as are the block and dimension style tables, so a change to the
// common form does not reach these three.
void linetypeControl(DwgObjectReader& r, DwgLinks& l);
void dimStyleControl(DwgObjectReader& r, DwgLinks& l);
void layer(DwgObjectReader& r, DwgLinks& l);
void textStyle(DwgObjectReader& r, DwgLinks& l);
void linetype(DwgObjectReader& r, DwgLinks& l);
void view(DwgObjectReader& r, DwgLinks& l);
void ucs(DwgObjectReader& r, DwgLinks& l);
void viewport(DwgObjectReader& r, DwgLinks& l);
void regApp(DwgObjectReader& r, DwgLinks& l);
void dimStyle(DwgObjectReader& r, DwgLinks& l);
void vx(DwgObjectReader& r, DwgLinks& l);
void blockRecord(DwgObjectReader& r, DwgLinks& l);

// Entities.
void text(DwgObjectReader& r, DwgLinks& l);
void attrib(DwgObjectReader& r, DwgLinks& l);
void attdef(DwgObjectReader& r, DwgLinks& l);
void block(DwgObjectReader& r, DwgLinks& l);
void endblk(DwgObjectReader& r, DwgLinks& l);
void seqend(DwgObjectReader& r, DwgLinks& l);
void insert(DwgObjectReader& r, DwgLinks& l);
void minsert(DwgObjectReader& r, DwgLinks& l);
// The five vertex programs all belong to the DXF name VERTEX; the type number, 10 to 14, selects
// the program and the class.
void vertex2d(DwgObjectReader& r, DwgLinks& l);
void vertex3d(DwgObjectReader& r, DwgLinks& l);
void vertexMesh(DwgObjectReader& r, DwgLinks& l);
void vertexPface(DwgObjectReader& r, DwgLinks& l);
void vertexPfaceFace(DwgObjectReader& r, DwgLinks& l);
void polyline2d(DwgObjectReader& r, DwgLinks& l);
void polyline3d(DwgObjectReader& r, DwgLinks& l);
void polylinePface(DwgObjectReader& r, DwgLinks& l);
void polylineMesh(DwgObjectReader& r, DwgLinks& l);
void arc(DwgObjectReader& r, DwgLinks& l);
void circle(DwgObjectReader& r, DwgLinks& l);
void line(DwgObjectReader& r, DwgLinks& l);
void dimOrdinate(DwgObjectReader& r, DwgLinks& l);
void dimLinear(DwgObjectReader& r, DwgLinks& l);
void dimAligned(DwgObjectReader& r, DwgLinks& l);
void dimAng3pt(DwgObjectReader& r, DwgLinks& l);
void dimAng2ln(DwgObjectReader& r, DwgLinks& l);
void dimRadius(DwgObjectReader& r, DwgLinks& l);
void dimDiameter(DwgObjectReader& r, DwgLinks& l);
// Reached by class name only, like dimLargeRadial; the seven dimension programs before it go by
// type number.
void dimArc(DwgObjectReader& r, DwgLinks& l);
void dimLargeRadial(DwgObjectReader& r, DwgLinks& l);
void point(DwgObjectReader& r, DwgLinks& l);
void face3d(DwgObjectReader& r, DwgLinks& l);
// Used for both SOLID and TRACE, which differ only in the name and class of their rows.
void solid(DwgObjectReader& r, DwgLinks& l);
void shape(DwgObjectReader& r, DwgLinks& l);
void viewportEntity(DwgObjectReader& r, DwgLinks& l);
void ellipse(DwgObjectReader& r, DwgLinks& l);
void spline(DwgObjectReader& r, DwgLinks& l);
// Shared by REGION, 3DSOLID and BODY.
void modeler(DwgObjectReader& r, DwgLinks& l);
void ray(DwgObjectReader& r, DwgLinks& l);
void xline(DwgObjectReader& r, DwgLinks& l);
void mtext(DwgObjectReader& r, DwgLinks& l);
// Registered as an object that is not an entity, as sun is, although both are declared among the
// entities.
void bookColor(DwgObjectReader& r, DwgLinks& l);
void sun(DwgObjectReader& r, DwgLinks& l);
void oleframe(DwgObjectReader& r, DwgLinks& l);
// The fields of an MText (embedded: as the part of a multi-line attribute).
void mtextBody(DwgObjectReader& r, bool embedded);
void leader(DwgObjectReader& r, DwgLinks& l);
void tolerance(DwgObjectReader& r, DwgLinks& l);
void mline(DwgObjectReader& r, DwgLinks& l);
void lwpolyline(DwgObjectReader& r, DwgLinks& l);
void ole2frame(DwgObjectReader& r, DwgLinks& l);
void hatch(DwgObjectReader& r, DwgLinks& l);
void image(DwgObjectReader& r, DwgLinks& l);
void wipeout(DwgObjectReader& r, DwgLinks& l);
// One program for PDF, DWF and DGN underlays; underlayDefinition likewise serves the three
// definitions.
void underlay(DwgObjectReader& r, DwgLinks& l);
void proxyEntity(DwgObjectReader& r, DwgLinks& l);
void multileader(DwgObjectReader& r, DwgLinks& l);
// Its row has the role kComplex, the only such row found by class name.
void table(DwgObjectReader& r, DwgLinks& l);
void mesh(DwgObjectReader& r, DwgLinks& l);
void helix(DwgObjectReader& r, DwgLinks& l);

// Objects.
void dictionary(DwgObjectReader& r, DwgLinks& l);
void dictionaryWithDefault(DwgObjectReader& r, DwgLinks& l);
void xrecord(DwgObjectReader& r, DwgLinks& l);
void group(DwgObjectReader& r, DwgLinks& l);
void mlineStyle(DwgObjectReader& r, DwgLinks& l);
void placeholder(DwgObjectReader& r, DwgLinks& l);
void dictionaryVar(DwgObjectReader& r, DwgLinks& l);
void layout(DwgObjectReader& r, DwgLinks& l);
void plotSettings(DwgObjectReader& r, DwgLinks& l);
void imageDef(DwgObjectReader& r, DwgLinks& l);
void imageDefReactor(DwgObjectReader& r, DwgLinks& l);
void rasterVariables(DwgObjectReader& r, DwgLinks& l);
void wipeoutVariables(DwgObjectReader& r, DwgLinks& l);
void sortentsTable(DwgObjectReader& r, DwgLinks& l);
void underlayDefinition(DwgObjectReader& r, DwgLinks& l);
// The counterpart of proxyEntity for objects that are not entities; both are found by number (499
// and 498) and by name.
void proxyObject(DwgObjectReader& r, DwgLinks& l);

}  // namespace dwgprog
