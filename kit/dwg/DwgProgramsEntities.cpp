// Object programs of the plain entities: texts and attributes, blocks and their references,
// heavy polylines and their vertices, lines and curves, dimensions, points, faces, shapes,
// viewports, splines and solids.
#include <cmath>

#include "kit/dwg/DwgProgramsCommon.h"
#include "kit/ge/GeFitData.h"

namespace dwgprog {

namespace {

// The fields TEXT, ATTRIB and ATTDEF share, read first and given as groups in DXF's order.
struct TextFields {
  // These defaults stand for what a field means when the R2000 flag byte leaves it out, so width
  // starts at 1, not 0. emitText tests thickness, oblique, rotation and width against the same
  // values to drop their groups.
  double elevation = 0, thickness = 0, oblique = 0, rotation = 0, height = 0, width = 1;
  DwgPoint3 position, alignment, normal{0, 0, 1};
  // Set without a test before R2000, where the alignment point is stored in any case; from R2000
  // on it depends on a flag bit.
  bool hasAlignment = false;
  std::string value;
  int generation = 0, horizontal = 0, vertical = 0;
};

// Takes the shared fields from the data stream and emits nothing. The style handle is left to the
// caller, because an attribute may read other handles before it.
TextFields readText(DwgObjectReader& r) {
  TextFields t;
  DwgBitReader& d = r.data();
  if (r.before(DwgRelease::R2000)) {
    t.elevation = d.BD();
    t.position = d.P2RD();
    t.alignment = d.P2RD();
    t.hasAlignment = true;
    t.normal = d.P3BD();
    t.thickness = d.BD();
    t.oblique = d.BD();
    t.rotation = d.BD();
    t.height = d.BD();
    t.width = d.BD();
    t.value = d.TV();
    t.generation = d.BS();
    t.horizontal = d.BS();
    t.vertical = d.BS();
  } else {
    // A set bit means the field is absent. With flags 0xFB only bit 0x04 is clear, so of the
    // optional fields just oblique is read, and the rest keep their defaults. A wrong test here
    // would shift every later read.
    int flags = d.RC();
    if (!(flags & 0x01)) t.elevation = d.RD();
    t.position = d.P2RD();
    if (!(flags & 0x02)) {
      // The alignment point is stored against the insertion point, whose coordinates serve as the
      // defaults, so position must be read before it.
      t.alignment.x = d.DD(t.position.x);
      t.alignment.y = d.DD(t.position.y);
      t.hasAlignment = true;
    }
    t.normal = d.BE();
    t.thickness = d.BT();
    if (!(flags & 0x04)) t.oblique = d.RD();
    if (!(flags & 0x08)) t.rotation = d.RD();
    t.height = d.RD();
    if (!(flags & 0x10)) t.width = d.RD();
    t.value = d.TV();
    if (!(flags & 0x20)) t.generation = d.BS();
    if (!(flags & 0x40)) t.horizontal = d.BS();
    if (!(flags & 0x80)) t.vertical = d.BS();
  }
  // The elevation is stored once for both points, so it is copied into each after either layout
  // has been read.
  t.position.z = t.elevation;
  t.alignment.z = t.elevation;
  return t;
}

// The text section's groups (the vertical alignment is the caller's: 73 for a text, 74 in an
// attribute's section).
void emitText(DwgObjectReader& r, const TextFields& t, uint64_t style) {
  r.marker("AcDbText");
  // Optional groups are left out at their default values, while position, height and text are
  // given even when they are zero or empty.
  if (t.thickness != 0) r.real(39, t.thickness);
  r.point(10, t.position);
  r.real(40, t.height);
  r.text(1, t.value);
  // Angles are stored in radians and given in degrees: a rotation of pi/2 goes out as 90.
  if (t.rotation != 0) r.real(50, t.rotation * kRadToDeg);
  if (t.width != 1) r.real(41, t.width);
  if (t.oblique != 0) r.real(51, t.oblique * kRadToDeg);
  if (style) r.nameHandle(7, style);
  if (t.generation) r.integer(71, t.generation);
  if (t.horizontal) r.integer(72, t.horizontal);
  // hasAlignment alone is not enough: before R2000 it is true for each text, so a left-aligned
  // baseline text (both alignments 0) is kept out by the second test.
  if (t.hasAlignment && (t.horizontal || t.vertical)) r.point(11, t.alignment);
  // The comparison is exact on purpose of omission: a normal that differs from (0, 0, 1) even
  // slightly is given in full.
  if (!(t.normal.x == 0 && t.normal.y == 0 && t.normal.z == 1)) r.point(210, t.normal);
}

// The attribute part of ATTRIB and ATTDEF.
struct AttributeFields {
  std::string tag, prompt;
  int fieldLength = 0, flags = 0;
  bool lockPosition = false;
  int version = 0;
  int type = 1;  // R2018: 1 single line, 2 multi-line attribute, 4 multi-line definition
  DwgPoint3 mtextAt;
  // A half-open range of indexes into r.items(), both 0 when there is no embedded MText. The
  // indexes hold only until groups are moved, see emitAttributeEnd.
  size_t mtextFrom = 0, mtextTo = 0;  // the groups of the embedded MText
};

// Continues in the data right after readText. An embedded MText takes its own handles from the
// handle stream here, which is why the callers read the text style only after this returns.
AttributeFields readAttribute(DwgObjectReader& r, bool definition) {
  AttributeFields a;
  DwgBitReader& d = r.data();
  if (r.since(DwgRelease::R2010)) a.version = d.RC();
  if (r.since(DwgRelease::R2018)) {
    a.type = d.RC();
    if (a.type > 1) {
      // A multi-line attribute embeds an MText entity: its common data, then its fields (given
      // in DXF after the attribute's own, see emitAttributeEnd).
      r.skipEmbeddedEntity();
      a.mtextFrom = r.items().size();
      // The insertion point is needed twice: mtextBody emits it as its own group 10, and
      // emitAttributeEnd repeats it as group 11. Reading it through a copy leaves d at the start
      // of the MText for mtextBody.
      DwgBitReader probe = d;
      a.mtextAt = probe.P3BD();
      mtextBody(r, true);
      a.mtextTo = r.items().size();
      // The cast keeps a length above 32767 positive: a stored 0xFFFF counts as 65535 bytes, not
      // -1.
      int annotationBytes = static_cast<uint16_t>(d.BS());
      if (annotationBytes > 0) {
        // The length is checked against what is left, in units of 8 bits, before the reader is
        // moved past the annotation data.
        d.require(static_cast<uint64_t>(annotationBytes), 8, "annotation data larger than the attribute");
        r.skipBits(static_cast<uint64_t>(annotationBytes) * 8);
        // The handle must be taken although it is not used, or the text style read next by the
        // caller would get this one.
        r.h();  // the registered application
        d.BS();
      }
    }
  }
  a.tag = d.TV();
  a.fieldLength = d.BS();
  a.flags = d.RC();
  if (r.since(DwgRelease::R2007)) a.lockPosition = d.B();
  // A definition differs from an attribute by the prompt, with one more byte before it from R2010
  // on; that byte is read past.
  if (definition) {
    if (r.since(DwgRelease::R2010)) d.RC();
    a.prompt = d.TV();
  }
  return a;
}

}  // namespace

void text(DwgObjectReader& r, DwgLinks&) {
  TextFields t = readText(r);
  uint64_t style = r.h();
  emitText(r, t, style);
  // The marker is given a second time, even when no group 73 follows it, because a text's vertical
  // alignment belongs to a section of its own after the common one.
  r.marker("AcDbText");
  if (t.vertical) r.integer(73, t.vertical);
}

// The groups of a multi-line attribute after its own: its kind, and the embedded MText.
void emitAttributeEnd(DwgObjectReader& r, const AttributeFields& a) {
  // Before R2018 type keeps its default of 1, so older attributes and single-line ones end here.
  if (a.type <= 1) return;
  r.moveToEnd(a.mtextFrom, a.mtextTo);  // the MText's groups now last
  // The old indexes are stale after the move, so the start is counted back from the end. With 20
  // groups and the MText at 5 to 12, its 7 groups now start at 20 - 7 = 13.
  size_t mtextStart = r.items().size() - (a.mtextTo - a.mtextFrom);
  r.integer(71, a.type);
  r.integer(72, 0);
  r.point(11, a.mtextAt);
  r.moveToEnd(mtextStart, mtextStart + (a.mtextTo - a.mtextFrom));  // after the kind and point
}

// The read order is fixed: text fields, attribute fields, then the style handle. The emit order is
// DXF's, with the text section first and any embedded MText moved to the end.
void attrib(DwgObjectReader& r, DwgLinks&) {
  TextFields t = readText(r);
  AttributeFields a = readAttribute(r, false);
  uint64_t style = r.h();
  emitText(r, t, style);
  r.marker("AcDbAttribute");
  if (r.since(DwgRelease::R2010)) r.integer(280, a.version);
  r.text(2, a.tag);
  r.integer(70, a.flags);
  if (a.fieldLength) r.integer(73, a.fieldLength);
  if (t.vertical) r.integer(74, t.vertical);
  if (a.lockPosition) r.integer(280, 1);
  emitAttributeEnd(r, a);
}

// Follows the same steps as attrib, with the prompt read as well and given before the tag.
void attdef(DwgObjectReader& r, DwgLinks&) {
  TextFields t = readText(r);
  AttributeFields a = readAttribute(r, true);
  uint64_t style = r.h();
  emitText(r, t, style);
  r.marker("AcDbAttributeDefinition");
  if (r.since(DwgRelease::R2010)) r.integer(280, a.version);
  r.text(3, a.prompt);
  r.text(2, a.tag);
  r.integer(70, a.flags);
  if (a.fieldLength) r.integer(73, a.fieldLength);
  if (t.vertical) r.integer(74, t.vertical);
  if (a.lockPosition) r.integer(280, 1);
  emitAttributeEnd(r, a);
}

void block(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbBlockBegin");
  std::string name = r.tv();
  // The name table is keyed by the handle of the block's owner and takes precedence over the name
  // stored in the entity. With no table, or no entry for this owner, the stored name stays.
  if (const auto* names = r.context().blockNames) {
    auto it = names->find(r.ownerHandle());
    if (it != names->end()) name = it->second;
  }
  r.text(2, name);
  // Both groups carry the same name, after any replacement.
  r.text(3, name);
}

void endblk(DwgObjectReader& r, DwgLinks&) { r.marker("AcDbBlockEnd"); }

// The end of a sequence has no fields or groups of its own, but it still needs a program to be
// called for it.
void seqend(DwgObjectReader&, DwgLinks&) {}

namespace {

// The position, scales, rotation and normal of INSERT and MINSERT; whether attributes follow.
bool readReference(DwgObjectReader& r, int& owned) {
  // Leaves the reader right after the attribute count, where MINSERT's own fields begin. It takes
  // no handles: the callers read the block's handle and then call readOwned.
  DwgBitReader& d = r.data();
  DwgPoint3 at = d.P3BD();
  double sx = 1, sy = 1, sz = 1;
  if (r.before(DwgRelease::R2000)) {
    sx = d.BD();
    sy = d.BD();
    sz = d.BD();
  } else {
    // Two bits tell how the scales are stored: 3 means all are 1, 1 means x is 1 and y and z
    // follow, 2 means one value for all three, and 0 gives x in full with y and z stored against
    // it. With 2 and a stored 2.5, all three become 2.5.
    switch (d.BB()) {
      case 3: break;
      case 1:
        sy = d.DD(1.0);
        sz = d.DD(1.0);
        break;
      case 2:
        sx = sy = sz = d.RD();
        break;
      default:
        sx = d.RD();
        // y and z take x as their default, so a nearly uniform scale stays short; x has to be read
        // first.
        sy = d.DD(sx);
        sz = d.DD(sx);
        break;
    }
  }
  double rotation = d.BD();
  DwgPoint3 normal = d.P3BD();
  bool attribs = d.B();
  owned = 0;
  // The count is in the data, but the handles it counts are in the handle stream. That is why 0
  // bits each are asked of the data here, and readOwned checks the count against the handles.
  if (r.since(DwgRelease::R2004) && attribs) owned = r.count(d.BL(), 0, "more attributes than the entity holds");
  r.point(10, at);
  if (sx != 1) r.real(41, sx);
  if (sy != 1) r.real(42, sy);
  if (sz != 1) r.real(43, sz);
  if (rotation != 0) r.real(50, rotation * kRadToDeg);
  if (!(normal.x == 0 && normal.y == 0 && normal.z == 1)) r.point(210, normal);
  return attribs;
}

// The handles after a reference's own: its attributes (or vertices) and SEQEND.
void readOwned(DwgObjectReader& r, DwgLinks& l, bool has, int owned) {
  // Without attributes there is no SEQEND either, so no handle is taken and the links keep their
  // state.
  if (!has) return;
  // Before R2004 the owner names just the first and last entity of a chain; from R2004 on it lists
  // each of them. The caller's count is 0 in the first case and is not looked at.
  if (r.before(DwgRelease::R2004)) {
    l.chain = true;
    l.first = r.h();
    l.last = r.h();
  } else {
    // A handle takes at least 8 bits, so a count too large for the stream fails here, before
    // memory is reserved for it.
    r.handles().require(static_cast<uint64_t>(owned), 8, "more owned entities than the entity holds");
    l.entries.reserve(static_cast<size_t>(owned));
    for (int i = 0; i < owned; ++i) l.entries.push_back(r.h());
  }
  // The SEQEND handle comes last in both layouts, also when the list before it is empty.
  l.end = r.h();
}

}  // namespace

void insert(DwgObjectReader& r, DwgLinks& l) {
  r.marker("AcDbBlockReference");
  int owned = 0;
  bool attribs = readReference(r, owned);
  if (attribs) r.integer(66, 1);
  // The block's handle precedes those of the attributes in the handle stream, so this call must
  // stay before readOwned.
  r.hName(2);
  readOwned(r, l, attribs, owned);
}

void minsert(DwgObjectReader& r, DwgLinks& l) {
  r.marker("AcDbBlockReference");
  int owned = 0;
  bool attribs = readReference(r, owned);
  if (attribs) r.integer(66, 1);
  // The array's counts and spacings come from the data right after the shared fields, while the
  // block name and the owned entities come from the handle stream.
  r.marker("AcDbMInsertBlock");
  r.bs(70);
  r.bs(71);
  r.bd(44);
  r.bd(45);
  r.hName(2);
  readOwned(r, l, attribs, owned);
}

void vertex2d(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbVertex");
  r.marker("AcDb2dVertex");
  int flags = d.RC();
  r.p3bd(10);
  // A negative start width means both widths are equal and no end width is stored: -0.5 gives 0.5
  // for both. A width of 0 or more is followed by its end width.
  double start = d.BD(), end;
  if (start < 0) {
    start = -start;
    end = start;
  } else {
    end = d.BD();
  }
  // The two widths are given as a pair, so a taper from 0 to 2 still gets its group 40.
  if (start != 0 || end != 0) {
    r.real(40, start);
    r.real(41, end);
  }
  double bulge = d.BD();
  if (bulge != 0) r.real(42, bulge);
  if (r.since(DwgRelease::R2010)) {
    int32_t id = d.BL();
    if (id) r.integer(91, id);
  }
  r.integer(70, flags);
  // The tangent is stored in any case and must be read, but it is given only when flag 2 marks it
  // as meant.
  double tangent = d.BD();
  if (flags & 2) r.real(50, tangent * kRadToDeg);
}

namespace {
// Shared by the three vertex kinds that differ just in their second marker. The flags are stored
// before the point but given after it.
void vertexFlagsPoint(DwgObjectReader& r, const char* subclass) {
  r.marker("AcDbVertex");
  r.marker(subclass);
  int flags = r.data().RC();
  r.p3bd(10);
  r.integer(70, flags);
}
}  // namespace

void vertex3d(DwgObjectReader& r, DwgLinks&) { vertexFlagsPoint(r, "AcDb3dPolylineVertex"); }
void vertexMesh(DwgObjectReader& r, DwgLinks&) { vertexFlagsPoint(r, "AcDbPolygonMeshVertex"); }
void vertexPface(DwgObjectReader& r, DwgLinks&) { vertexFlagsPoint(r, "AcDbPolyFaceMeshVertex"); }

void vertexPfaceFace(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbFaceRecord");
  // The zero point and the flag 128 are not in the data; DXF expects them for a face record. The
  // four indexes that follow are all that is read.
  r.point(10, DwgPoint3{});
  r.integer(70, 128);
  r.bs(71);
  r.bs(72);
  r.bs(73);
  r.bs(74);
}

namespace {
// Before R2004 no count is stored, so nothing may be read and 0 is returned; readOwned then takes
// the first and last handles instead.
int ownedCount(DwgObjectReader& r) {
  return r.since(DwgRelease::R2004) ? r.count(r.data().BL(), 0, "more vertices than the polyline holds") : 0;
}
}  // namespace

void polyline2d(DwgObjectReader& r, DwgLinks& l) {
  DwgBitReader& d = r.data();
  r.marker("AcDb2dPolyline");
  r.integer(66, 1);
  int flags = d.BS();
  int curve = d.BS();
  double start = d.BD(), end = d.BD();
  double thickness = d.BT();
  double elevation = d.BD();
  DwgPoint3 normal = d.BE();
  int owned = ownedCount(r);
  // DXF carries the elevation as the z of an otherwise zero point.
  r.point(10, DwgPoint3{0, 0, elevation});
  if (thickness != 0) r.real(39, thickness);
  r.integer(70, flags);
  if (start != 0) r.real(40, start);
  if (end != 0) r.real(41, end);
  if (curve) r.integer(75, curve);
  if (!(normal.x == 0 && normal.y == 0 && normal.z == 1)) r.point(210, normal);
  // A polyline has the end handle in any case, so true is passed even when it owns no vertices.
  readOwned(r, l, true, owned);
}

void polyline3d(DwgObjectReader& r, DwgLinks& l) {
  DwgBitReader& d = r.data();
  r.marker("AcDb3dPolyline");
  r.integer(66, 1);
  int splined = d.RC();
  int closed = d.RC();
  int owned = ownedCount(r);
  // The DXF flags are built from two stored bytes. A closed polyline with splined 1 gets 8 + 1 + 4
  // = 13 and curve type 5; if both spline bits are set, the second wins and the type is 6.
  int flags = 8 | (closed & 1);
  int curve = 0;
  if (splined & 1) curve = 5;
  if (splined & 2) curve = 6;
  if (curve) flags |= 4;
  r.point(10, DwgPoint3{});
  r.integer(70, flags);
  if (curve) r.integer(75, curve);
  readOwned(r, l, true, owned);
}

void polylinePface(DwgObjectReader& r, DwgLinks& l) {
  r.marker("AcDbPolyFaceMesh");
  r.integer(66, 1);
  r.point(10, DwgPoint3{});
  // The kind is known from the object's type and not stored, so the flag is given as a constant.
  r.integer(70, 64);
  r.bs(71);
  r.bs(72);
  // The count follows the two values above in the data, so it has to be read after them and before
  // the handles.
  int owned = ownedCount(r);
  readOwned(r, l, true, owned);
}

void polylineMesh(DwgObjectReader& r, DwgLinks& l) {
  DwgBitReader& d = r.data();
  r.marker("AcDbPolygonMesh");
  r.integer(66, 1);
  r.point(10, DwgPoint3{});
  int flags = d.BS();
  // The stored flags lack the mark of a polygon mesh, which is added here; a stored 1 goes out as
  // 17.
  r.integer(70, flags | 16);
  r.bs(75);
  r.bs(71);
  r.bs(72);
  r.bs(73);
  r.bs(74);
  int owned = ownedCount(r);
  readOwned(r, l, true, owned);
}

// Also the first half of arc, so it must read exactly the circle's fields and stop after the
// normal.
void circle(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbCircle");
  r.p3bd(10);
  r.bd(40);
  r.bt(39);
  r.be(210);
}

void arc(DwgObjectReader& r, DwgLinks& l) {
  // An arc is stored as a circle followed by its two angles, and its DXF form has the circle's
  // section first in the same way.
  circle(r, l);
  r.marker("AcDbArc");
  r.angleBD(50);
  r.angleBD(51);
}

void line(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbLine");
  DwgBitReader& d = r.data();
  if (r.before(DwgRelease::R2000)) {
    r.p3bd(10);
    r.p3bd(11);
  } else {
    // One bit says that both z values are zero and not stored; a and b then keep the z they start
    // with.
    bool zZero = d.B();
    DwgPoint3 a, b;
    a.x = d.RD();
    // The coordinates are interleaved, x of both ends and then y of both, with each end value
    // stored against its start value. The order of these reads cannot be changed to point by
    // point.
    b.x = d.DD(a.x);
    a.y = d.RD();
    b.y = d.DD(a.y);
    if (!zZero) {
      a.z = d.RD();
      b.z = d.DD(a.z);
    }
    r.point(10, a);
    r.point(11, b);
  }
  r.bt(39);
  r.be(210);
}

// ---- Dimensions -----------------------------------------------------------------------------

namespace {

// The values go straight into the low three bits of group 70, so they must keep these numbers.
enum DimKind { kLinear = 0, kAligned = 1, kAng2Ln = 2, kDiameter = 3, kRadius = 4, kAng3Pt = 5, kOrdinate = 6 };

// The fields of every dimension: they come first and are given in the AcDbDimension section.
struct DimCommon {
  int classVersion = 0;
  DwgPoint3 normal{0, 0, 1}, textPoint, clonePoint;
  int flags = 0;
  std::string text;
  double textRotation = 0, horizontal = 0, insRotation = 0;
  int attachment = 5, spacingStyle = 1;
  double spacingFactor = 1, measurement = 0;
  bool flip1 = false, flip2 = false;
};

// Takes the common data fields only. The caller then reads the fields of its own kind, and
// emitDimCommon gives the section after that, since the definition point is among those later
// fields.
DimCommon readDimCommon(DwgObjectReader& r) {
  DwgBitReader& d = r.data();
  DimCommon c;
  if (r.since(DwgRelease::R2010)) c.classVersion = d.RC();
  c.normal = d.P3BD();
  c.textPoint = d.P2RD();
  c.textPoint.z = d.BD();
  int flags = d.RC();
  // Bit 0 set: the text is at its default place (DXF's 128 clear); bit 1: the block is this
  // dimension's own (DXF's 32).
  c.flags = (flags & 1) ? 0 : 128;
  if (flags & 2) c.flags |= 32;
  c.text = d.TV();
  c.textRotation = d.BD();
  c.horizontal = d.BD();
  d.P3BD();  // the insertion scale of the block
  c.insRotation = d.BD();
  if (r.since(DwgRelease::R2000)) {
    c.attachment = d.BS();
    c.spacingStyle = d.BS();
    c.spacingFactor = d.BD();
    c.measurement = d.BD();
  }
  if (r.since(DwgRelease::R2007)) {
    // Read past without use, so that the two arrow flips are taken from the right bits.
    d.B();
    c.flip1 = d.B();
    c.flip2 = d.B();
  }
  // Stored as x and y only, which is why it is later given as a flat point.
  c.clonePoint = d.P2RD();
  return c;
}

// Call it once the kind's own data fields have been read, as defPoint lies at a different place
// among them in each kind. It takes two handles, so a kind that reads handles of its own must do
// so afterwards.
void emitDimCommon(DwgObjectReader& r, const DimCommon& c, int kind, const DwgPoint3& defPoint) {
  // The dimension style and block come first in the handles after the entity's.
  uint64_t style = r.h();
  // Both handles are taken before anything is emitted, because the block is given near the start
  // of the section and the style at its end.
  uint64_t block = r.h();
  r.marker("AcDbDimension");
  if (r.since(DwgRelease::R2010)) r.integer(280, c.classVersion);
  if (block) r.nameHandle(2, block);
  r.point(10, defPoint);
  r.point(11, c.textPoint);
  // The kind uses the low bits and the flags 32, 64 and 128, so they do not collide: an aligned
  // dimension with its own block gets 32 | 1 = 33.
  r.integer(70, c.flags | kind);
  if (!c.text.empty()) r.text(1, c.text);
  if (r.since(DwgRelease::R2000)) {
    r.integer(71, c.attachment);
    r.integer(72, c.spacingStyle);
    r.real(41, c.spacingFactor);
    r.real(42, c.measurement);
  }
  if (r.since(DwgRelease::R2007)) {
    if (c.flip1) r.integer(74, 1);
    if (c.flip2) r.integer(75, 1);
  }
  // A point at the origin counts as not given.
  if (c.clonePoint.x != 0 || c.clonePoint.y != 0) r.point(12, c.clonePoint, false);
  if (c.textRotation != 0) r.real(53, c.textRotation * kRadToDeg);
  if (c.horizontal != 0) r.real(51, c.horizontal * kRadToDeg);
  if (c.insRotation != 0) r.real(54, c.insRotation * kRadToDeg);
  if (!(c.normal.x == 0 && c.normal.y == 0 && c.normal.z == 1)) r.point(210, c.normal);
  if (style) r.nameHandle(3, style);
}

}  // namespace

void dimOrdinate(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  DwgPoint3 def = d.P3BD(), feature = d.P3BD(), leader = d.P3BD();
  int flags2 = d.RC();
  // Must happen before emitDimCommon, which writes group 70 from these flags.
  if (flags2 & 1) c.flags |= 64;
  emitDimCommon(r, c, kOrdinate, def);
  r.marker("AcDbOrdinateDimension");
  r.point(13, feature);
  r.point(14, leader);
}

void dimLinear(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  // The definition point is stored after the two extension line points but goes out first, in the
  // common section.
  DwgPoint3 p13 = d.P3BD(), p14 = d.P3BD(), def = d.P3BD();
  double oblique = d.BD(), rotation = d.BD();
  emitDimCommon(r, c, kLinear, def);
  r.marker("AcDbAlignedDimension");
  r.point(13, p13);
  r.point(14, p14);
  if (oblique != 0) r.real(52, oblique * kRadToDeg);
  r.real(50, rotation * kRadToDeg);
  // This marker has no groups after it: the rotation and the points are given in the aligned
  // section.
  r.marker("AcDbRotatedDimension");
}

void dimAligned(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  DwgPoint3 p13 = d.P3BD(), p14 = d.P3BD(), def = d.P3BD();
  double oblique = d.BD();
  emitDimCommon(r, c, kAligned, def);
  r.marker("AcDbAlignedDimension");
  r.point(13, p13);
  r.point(14, p14);
  if (oblique != 0) r.real(50, oblique * kRadToDeg);
}

void dimAng3pt(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  // Here the definition point is stored before the others, unlike in the linear and aligned kinds.
  DwgPoint3 def = d.P3BD(), p13 = d.P3BD(), p14 = d.P3BD(), p15 = d.P3BD();
  emitDimCommon(r, c, kAng3Pt, def);
  r.marker("AcDb3PointAngularDimension");
  r.point(13, p13);
  r.point(14, p14);
  r.point(15, p15);
}

void dimAng2ln(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  DwgPoint3 arc = d.P2RD();
  DwgPoint3 p13 = d.P3BD(), p14 = d.P3BD(), p15 = d.P3BD(), def = d.P3BD();
  // The arc point is stored flat and takes its z from the text point, which readDimCommon has
  // filled with the stored elevation.
  arc.z = c.textPoint.z;
  emitDimCommon(r, c, kAng2Ln, def);
  r.marker("AcDb2LineAngularDimension");
  r.point(13, p13);
  r.point(14, p14);
  r.point(15, p15);
  r.point(16, arc);
}

void dimRadius(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  DwgPoint3 def = d.P3BD(), p15 = d.P3BD();
  double leader = d.BD();
  emitDimCommon(r, c, kRadius, def);
  r.marker("AcDbRadialDimension");
  r.point(15, p15);
  r.real(40, leader);
}

void dimDiameter(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  // The two points are stored in the opposite order to dimRadius, so the two programs cannot share
  // their reads.
  DwgPoint3 p15 = d.P3BD(), def = d.P3BD();
  double leader = d.BD();
  emitDimCommon(r, c, kDiameter, def);
  r.marker("AcDbDiametricDimension");
  r.point(15, p15);
  r.real(40, leader);
}

void dimArc(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  DwgPoint3 def = d.P3BD(), p13 = d.P3BD(), p14 = d.P3BD(), p15 = d.P3BD();
  bool partial = d.B();
  double start = d.BD(), end = d.BD();
  bool hasLeader = d.B();
  DwgPoint3 p16 = d.P3BD(), p17 = d.P3BD();
  // An arc dimension has no kind number of its own here and goes out with that of the three-point
  // angular one; the marker after it tells them apart.
  emitDimCommon(r, c, kAng3Pt, def);
  r.marker("AcDbArcDimension");
  r.point(13, p13);
  r.point(14, p14);
  r.point(15, p15);
  r.integer(70, partial ? 1 : 0);
  r.real(40, start);
  r.real(41, end);
  r.integer(71, hasLeader ? 1 : 0);
  r.point(16, p16);
  r.point(17, p17);
}

void dimLargeRadial(DwgObjectReader& r, DwgLinks&) {
  DimCommon c = readDimCommon(r);
  DwgBitReader& d = r.data();
  DwgPoint3 def = d.P3BD(), chord = d.P3BD();
  double jog = d.BD();
  DwgPoint3 center = d.P3BD(), jogPoint = d.P3BD();
  // Uses the number of the plain radius kind, with the section marker making the difference.
  emitDimCommon(r, c, kRadius, def);
  r.marker("AcDbRadialDimensionLarge");
  r.point(13, jogPoint);
  r.point(14, center);
  r.point(15, chord);
  r.real(40, jog);
}

// ---- Points, faces, shapes ------------------------------------------------------------------

void point(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbPoint");
  r.p3bd(10);
  r.bt(39);
  r.be(210);
  double angle = r.data().BD();
  if (angle != 0) r.real(50, angle * kRadToDeg);
}

void face3d(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbFace");
  DwgBitReader& d = r.data();
  if (r.before(DwgRelease::R2000)) {
    r.p3bd(10);
    r.p3bd(11);
    r.p3bd(12);
    r.p3bd(13);
    int invisible = d.BS();
    if (invisible) r.integer(70, invisible);
    // The older layout ends here; it has four full points and no flag bits.
    return;
  }
  bool noFlags = d.B();
  bool zZero = d.B();
  DwgPoint3 p[4];
  p[0].x = d.RD();
  p[0].y = d.RD();
  // The bit covers the first corner only. The z of the later corners is read in any case, against
  // that of the corner before.
  if (!zZero) p[0].z = d.RD();
  // Each corner is stored against the previous one, so they must be read in order and all be read
  // before any is used.
  for (int i = 1; i < 4; ++i) {
    p[i].x = d.DD(p[i - 1].x);
    p[i].y = d.DD(p[i - 1].y);
    p[i].z = d.DD(p[i - 1].z);
  }
  for (int i = 0; i < 4; ++i) r.point(10 + i, p[i]);
  // When the first bit is set, no edge flags are stored, and reading them would run into whatever
  // follows.
  if (!noFlags) {
    int invisible = d.BS();
    if (invisible) r.integer(70, invisible);
  }
}

void solid(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbTrace");
  DwgBitReader& d = r.data();
  double thickness = d.BT();
  double elevation = d.BD();
  DwgPoint3 p[4];
  // The corners are stored flat and share the one elevation read above.
  for (DwgPoint3& q : p) {
    q = d.P2RD();
    q.z = elevation;
  }
  for (int i = 0; i < 4; ++i) r.point(10 + i, p[i]);
  if (thickness != 0) r.real(39, thickness);
  // The normal is last in the data, so it is read and given only now, after the groups of the
  // values read before it.
  r.be(210);
}

void shape(DwgObjectReader& r, DwgLinks& l) {
  r.marker("AcDbShape");
  DwgBitReader& d = r.data();
  r.p3bd(10);
  r.bd(40);
  double rotation = d.BD();
  if (rotation != 0) r.real(50, rotation * kRadToDeg);
  double width = d.BD();
  if (width != 1) r.real(41, width);
  double oblique = d.BD();
  if (oblique != 0) r.real(51, oblique * kRadToDeg);
  double thickness = d.BD();
  if (thickness != 0) r.real(39, thickness);
  // The shape's number and the handle below go into the links, not into groups, so no group for
  // the shape's name is given here.
  l.number = d.BS();
  DwgPoint3 normal = d.P3BD();
  if (!(normal.x == 0 && normal.y == 0 && normal.z == 1)) r.point(210, normal);
  l.ref = r.h();
}

void viewportEntity(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbViewport");
  DwgBitReader& d = r.data();
  r.p3bd(10);
  r.bd(40);
  r.bd(41);
  // The count is found in the middle of the data, but the layers' handles are read after all data
  // fields, so it is kept until then.
  int32_t frozen = 0;
  if (r.since(DwgRelease::R2000)) {
    r.p3bd(17);
    r.p3bd(16);
    r.angleBD(51);
    r.bd(45);
    r.bd(42);
    r.bd(43);
    r.bd(44);
    r.angleBD(50);
    r.p2rd(12);
    r.p2rd(13);
    r.p2rd(14);
    r.p2rd(15);
    r.bs(72);
    if (r.since(DwgRelease::R2007)) r.bs(61);
    frozen = r.count(d.BL(), 0, "more frozen layers than the viewport holds");
    r.bl(90);
    r.tv(1);
    r.rc(281);
    r.b(74);
    r.b(71);
    r.p3bd(110);
    r.p3bd(111);
    r.p3bd(112);
    r.bd(146);
    r.bs(79);
    if (r.since(DwgRelease::R2004)) r.bs(170);
  }
  if (r.since(DwgRelease::R2007)) {
    r.b(292);
    r.rc(282);
    r.bd(141);
    r.bd(142);
    r.cmc(63);
  }
  if (r.before(DwgRelease::R2000)) {
    // Before R2000 the entity has just its centre and size, and this one handle is read past.
    r.h();  // the viewport entity header
    return;
  }
  // Checked against the handle stream, 8 bits for each, before the loop starts taking handles.
  r.handles().require(static_cast<uint64_t>(frozen), 8, "more frozen layers than the viewport holds");
  for (int32_t i = 0; i < frozen; ++i) r.h(331);
  r.h(340);
  // Sits between the handles given as 340 and 345; leaving it out would shift the ones after it in
  // R2000 files.
  if (r.before(DwgRelease::R2004)) r.h();  // the viewport entity header
  r.h(345);
  r.h(346);
  if (r.since(DwgRelease::R2007)) {
    r.h(332);
    r.h(348);
    r.h(333);
    r.h(361);
  }
}

void ellipse(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbEllipse");
  r.p3bd(10);
  r.p3bd(11);
  r.p3bd(210);
  r.bd(40);
  r.bd(41);
  r.bd(42);
}

void spline(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbSpline");
  DwgBitReader& d = r.data();
  // Read in all releases. From R2013 on the value is replaced by one worked out from the newer
  // flags, but its place in the data remains.
  int scenario = d.BL();
  int newFlags = 0;  // R2013: method (1 fit points), frame shown 2, closed 4, knot parameter used 8
  if (r.since(DwgRelease::R2013)) {
    newFlags = d.BL();
    int knotParam = d.BL();
    // Fit data only when the knot parameter is used and is not a custom one (15).
    scenario = (newFlags & 8) && knotParam != 15 ? 2 : 1;
  }
  // Nothing is known of the layout for other values, so the reading stops instead of taking wrong
  // fields.
  if (scenario != 1 && scenario != 2) throw DwgReadError("a spline of an unknown kind");
  int degree = d.BL();
  if (scenario == 1) {
    bool rational = d.B(), closed = d.B(), periodic = d.B();
    double knotTol = d.BD(), ctrlTol = d.BD();
    int32_t knots = d.BL(), ctrls = d.BL();
    bool weighted = d.B();
    // The newer flags move up by 7 bits, so method 1 becomes 128 and closed 4 becomes 512. A
    // closed rational spline from before R2013 gets 8 + 1 + 4 = 13.
    int flags = 8 | (closed ? 1 : 0) | (periodic ? 2 : 0) | (rational ? 4 : 0) | (newFlags << 7);
    r.integer(70, flags);
    r.integer(71, degree);
    r.integer(72, knots);
    r.integer(73, ctrls);
    r.integer(74, 0);
    r.real(42, knotTol);
    r.real(43, ctrlTol);
    // A knot takes at least 2 bits and a control point at least 6, three numbers of 2 bits each.
    // Both counts are checked before either loop runs.
    r.count(knots, 2, "more knots than the spline holds");
    r.count(ctrls, 6, "more control points than the spline holds");
    for (int32_t i = 0; i < knots; ++i) r.real(40, d.BD());
    for (int32_t i = 0; i < ctrls; ++i) {
      r.p3bd(10);
      // A weight follows directly after its point, so the two are read in turn and not as separate
      // lists.
      if (weighted) r.bd(41);
    }
  } else {
    // Stored by its fit points only (32 marks it so for writing back): the control points and
    // knots that the file leaves to the reading program are those of the cubic through the fit
    // points, whose end derivatives are the tangents as stored (parameter from 0 to 1).
    double fitTol = d.BD();
    DwgPoint3 startTangent = d.P3BD(), endTangent = d.P3BD();
    int32_t fits = r.count(d.BL(), 6, "more fit points than the spline holds");
    OdGePoint3dArray fitPoints;
    fitPoints.reserve(static_cast<unsigned>(fits));
    for (int32_t i = 0; i < fits; ++i) {
      const DwgPoint3 p = d.P3BD();
      fitPoints.push_back(OdGePoint3d(p.x, p.y, p.z));
    }
    // A zero vector means the tangent was not given, and its group is left out.
    auto given = [](const DwgPoint3& v) { return v.x != 0 || v.y != 0 || v.z != 0; };
    OdGeNurbCurve3d curve;
    // The curve is worked out only for an open cubic. odGeFitCubic fills curve, so its degree can
    // be tested only after that call has succeeded, which the order of the && terms ensures.
    const bool computed = degree == 3 && (newFlags & 4) == 0 &&
                          odGeFitCubic(fitPoints, OdGeVector3d(startTangent.x, startTangent.y, startTangent.z),
                                       OdGeVector3d(endTangent.x, endTangent.y, endTangent.z), curve) &&
                          curve.degree() == 3;
    // With newer flags of 9 (fit method and knot parameter) this is 8 + 32 + 1152 = 1192.
    r.integer(70, 8 | 32 | (newFlags << 7));
    r.integer(71, degree);
    // When no curve was computed the counts are 0, in step with the knots and control points left
    // out below.
    r.integer(72, computed ? curve.numKnots() : 0);
    r.integer(73, computed ? curve.numControlPoints() : 0);
    r.integer(74, fits);
    if (computed) {
      // This form stores no knot or control point tolerance, so fixed ones go with the computed
      // curve.
      r.real(42, 1e-10);
      r.real(43, 1e-10);
    }
    r.real(44, fitTol);
    if (given(startTangent)) r.point(12, startTangent);
    if (given(endTangent)) r.point(13, endTangent);
    if (computed) {
      for (int i = 0; i < curve.numKnots(); ++i) r.real(40, curve.knotAt(i));
      for (int i = 0; i < curve.numControlPoints(); ++i) {
        const OdGePoint3d c = curve.controlPointAt(i);
        r.point(10, DwgPoint3{c.x, c.y, c.z});
      }
    }
    // The fit points are given with or without a computed curve, so the stored shape is kept in
    // either case.
    for (const OdGePoint3d& p : fitPoints) r.point(11, DwgPoint3{p.x, p.y, p.z});
  }
}

void ray(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbRay");
  r.p3bd(10);
  r.p3bd(11);
}

void xline(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbXline");
  r.p3bd(10);
  r.p3bd(11);
}

}  // namespace dwgprog
