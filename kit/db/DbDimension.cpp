/*
 * Reads, transforms and writes the DXF groups of dimension entities, and works out their variables
 * and extents. On reading, a group is offered to the kind's own reader, then to the common
 * dimension reader, then to the entity reader; writing puts out the entity groups, the common
 * section and then the kind's section. A dimension variable is looked up afresh on each call: the
 * entity's extended data, then the style, then the table's default. Some points are in world
 * coordinates and others in object coordinates tied to m_normal, so code that changes the normal
 * must first fetch the latter in world form. Extents and explosion work on the entities of the
 * dimension's block, and a per-thread record keeps blocks that show each other from recursing
 * without end.
 */
#include "kit/db/DbDimension.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdCharMapper.h"

// Eight of these classes share the DXF name DIMENSION, so the name alone does not tell the kinds
// apart when a file is read.
ODRX_DEFINE_MEMBERS(OdDbDimension, OdDbEntity, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbAlignedDimension, OdDbDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbRotatedDimension, OdDbAlignedDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDb2LineAngularDimension, OdDbDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDb3PointAngularDimension, OdDbDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbRadialDimension, OdDbDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbDiametricDimension, OdDbDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbOrdinateDimension, OdDbDimension, L"DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbArcDimension, OdDbDimension, L"ARC_DIMENSION")
ODRX_DEFINE_MEMBERS(OdDbRadialDimensionLarge, OdDbDimension, L"LARGE_RADIAL_DIMENSION")

using namespace OdDbGeomUtil;

// ---- Placement ------------------------------------------------------------------------------

OdGePoint3d OdDbDimension::ocsToWorld(const OdGePoint3d& p) const { return ocsToWcs(m_normal, p); }

// The clone point is held in object coordinates, so the result depends on the current normal.
OdGePoint3d OdDbDimension::dimBlockPosition() const { return ocsToWorld(m_clonePoint); }

// Identity when the normal is world Z, because object and world coordinates are then the same;
// otherwise the rotation of the dimension's plane into the world.
OdGeMatrix3d OdDbDimension::dimBlockTransform() const {
  // The block holds the dimension's graphics in the dimension's plane (object coordinates).
  if (isWorldZ(m_normal)) return OdGeMatrix3d();
  return OdGeMatrix3d::planeToWorld(m_normal);
}

// Falls back to the database's Standard style when the dimension names none; the id is null only
// if there is no database to ask or it gives none.
OdDbObjectId OdDbDimension::dimensionStyle() const {
  if (m_style) return OdDbObjectId(m_style);
  OdDbDatabase* db = database();
  return db ? db->getDimStyleStandardId() : OdDbObjectId();
}

// The height along the normal, not the world Z: m_textPoint is in object coordinates.
double OdDbDimension::elevation() const { return m_textPoint.z; }

OdGePoint3d OdDbDimension::textPosition() const { return ocsToWorld(m_textPoint); }

// Takes a world point and stores it in object coordinates, the reverse of textPosition.
void OdDbDimension::setTextPosition(const OdGePoint3d& p) {
  assertWriteEnabled();
  m_textPoint = wcsToOcs(m_normal, p);
  // Marks the text as placed by the user, so isUsingDefaultTextPosition turns false. The other
  // bits stay: flags of 33 (aligned, own block) become 161, whose low three bits still say 1.
  m_flags |= 128;
}

// ---- Dimension variables --------------------------------------------------------------------

const OdDbDxfGroup* OdDbDimension::dimVarOverride(int code) const {
  // Extended data of "ACAD": 1000 "DSTYLE", 1002 "{", then code/value pairs up to "}".
  const OdDbDxfGroupArray* x = xDataGroups();
  // No extended data means no overrides, and the caller goes on to the style.
  if (!x) return nullptr;
  bool inAcad = false, inStyle = false;
  for (size_t i = 0; i < x->size(); ++i) {
    const OdDbDxfGroup& g = (*x)[i];
    // A 1001 group opens the data of another application, so both states start over here; a brace
    // left open by the previous application has no effect on the next.
    if (g.code == 1001) {
      inAcad = g.text == "ACAD";
      inStyle = false;
      continue;
    }
    if (!inAcad) continue;
    if (g.code == 1000 && g.text == "DSTYLE") continue;
    if (g.code == 1002) {
      inStyle = g.text == "{";
      continue;
    }
    // Within the braces a 1070 group holds a variable's code and the group after it the value. For
    // 1070 40, 1040 2.5 a search for code 40 returns the 1040 group. The bound check drops a code
    // that ends the data without a value.
    if (inStyle && g.code == 1070 && i + 1 < x->size() && g.i == code) return &(*x)[i + 1];
    // Values can be 1070 groups as well. In 1070 271, 1070 3 the 3 is the value of dimdec; without
    // the skip a search for code 3 (dimpost) would take it for a code.
    if (inStyle && g.code == 1070) ++i;  // skip the value of another variable
  }
  return nullptr;
}

// The override wins over the style. Null means that neither has the variable, and the getter then
// uses its default. A style id whose object is not loaded or is no dimension style also ends in
// null.
const OdDbDxfGroup* OdDbDimension::dimVar(int code) const {
  if (const OdDbDxfGroup* g = dimVarOverride(code)) return g;
  OdDbObjectId styleId = dimensionStyle();
  auto* style = styleId.isValid() ? dynamic_cast<OdDbDimStyleTableRecord*>(styleId.stub()->object) : nullptr;
  return style ? style->dimVar(code) : nullptr;
}

namespace {

// Accepts integer groups too, so a real variable stored as a whole number still reads; text and
// other storage give the default.
double asDouble(const OdDbDxfGroup* g, double def) {
  if (!g) return def;
  switch (g->storage()) {
    case OdDxfCode::kDouble: return g->d;
    case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: return static_cast<double>(g->i);
    default: return def;
  }
}

// A real value is cut toward zero, so 2.9 gives 2; text and handles give the default.
OdInt64 asInt(const OdDbDxfGroup* g, OdInt64 def) {
  if (!g) return def;
  switch (g->storage()) {
    case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: return g->i;
    case OdDxfCode::kDouble: return static_cast<OdInt64>(g->d);
    default: return def;
  }
}

// Only text groups count. The stored bytes are UTF-8 and are widened here.
OdString asString(const OdDbDxfGroup* g, const OdString& def) {
  if (!g || (g->storage() != OdDxfCode::kText)) return def;
  return OdCharMapper::utf8ToWide(g->text);
}

}  // namespace

// One macro for each kind letter of the table. For dimscale (40, D, 1.0) this one makes a getter
// that returns asDouble(dimVar(40), 1.0).
#define ODDB_DIMVAR_IMPL_D(name, code, def) \
  double OdDbDimension::name() const { return asDouble(dimVar(code), def); }
// The value is narrowed to 16 bits after the lookup.
#define ODDB_DIMVAR_IMPL_I(name, code, def) \
  OdInt16 OdDbDimension::name() const { return static_cast<OdInt16>(asInt(dimVar(code), def)); }
// Any integer other than 0 counts as true.
#define ODDB_DIMVAR_IMPL_B(name, code, def) \
  bool OdDbDimension::name() const { return asInt(dimVar(code), def) != 0; }
// The default is a wide literal in the table and is wrapped before the call.
#define ODDB_DIMVAR_IMPL_S(name, code, def) \
  OdString OdDbDimension::name() const { return asString(dimVar(code), OdString(def)); }
// The variable is a colour index, so the result is set by index and carries no RGB value.
#define ODDB_DIMVAR_IMPL_C(name, code, def)                                  \
  OdCmColor OdDbDimension::name() const {                                   \
    OdCmColor c;                                                            \
    c.setColorIndex(static_cast<OdInt16>(asInt(dimVar(code), def)));       \
    return c;                                                               \
  }
// The stored integer is cast straight to the enumeration, with no check that it is one of its
// values.
#define ODDB_DIMVAR_IMPL_W(name, code, def) \
  OdDb::LineWeight OdDbDimension::name() const { return static_cast<OdDb::LineWeight>(asInt(dimVar(code), def)); }
// The handle is resolved through the dimension's database on each call, so a dimension outside a
// database gives a null id. The table's default plays no part here. An integer group is accepted
// as the handle's number.
#define ODDB_DIMVAR_IMPL_H(name, code, def)                                                    \
  OdDbObjectId OdDbDimension::name() const {                                                  \
    const OdDbDxfGroup* g = dimVar(code);                                                     \
    OdDbDatabase* db = database();                                                            \
    if (!g || !db) return OdDbObjectId();                                                     \
    return db->getOdDbObjectId(OdDbHandle(g->storage() == OdDxfCode::kHandle ? g->h : static_cast<OdUInt64>(g->i))); \
  }
// Pastes the kind letter onto the macro name, so each letter in the table needs a macro above.
#define ODDB_DIMVAR_IMPL(name, code, kind, def) ODDB_DIMVAR_IMPL_##kind(name, code, def)
// Defines the getters from the same table that declares them in the header, so a new row in the
// table adds both.
ODDB_DIMVARS(ODDB_DIMVAR_IMPL)
#undef ODDB_DIMVAR_IMPL

namespace {
// A setting kept as extended data of its own application ("ACAD_DSTYLE_DIMALTMZF" ...): the
// value after its 1070 code.
const OdDbDxfGroup* appSetting(const OdDbObject* obj, const char* app) {
  // Scans for the section of one application and returns the group after its first 1070. For 1001
  // ACAD_DSTYLE_DIMMZF, 1070 with a code, 1040 50.0 the result is the 1040 group. The code itself
  // is not compared, as the application name already says which setting it is.
  const OdDbDxfGroupArray* x = obj->xDataGroups();
  if (!x) return nullptr;
  bool in = false;
  for (size_t i = 0; i < x->size(); ++i) {
    const OdDbDxfGroup& g = (*x)[i];
    // Another application's name closes the section, so its 1070 groups are never taken for this
    // setting.
    if (g.code == 1001) { in = g.text == app; continue; }
    if (in && g.code == 1070 && i + 1 < x->size()) return &(*x)[i + 1];
  }
  return nullptr;
}
}  // namespace

// These settings are looked up on the entity only; the style is not asked, and a missing one gives
// the default at once.
double OdDbDimension::dimmzf() const { return asDouble(appSetting(this, "ACAD_DSTYLE_DIMMZF"), 100.0); }
OdString OdDbDimension::dimmzs() const { return asString(appSetting(this, "ACAD_DSTYLE_DIMMZS"), OdString()); }
double OdDbDimension::dimaltmzf() const { return asDouble(appSetting(this, "ACAD_DSTYLE_DIMALTMZF"), 100.0); }
OdString OdDbDimension::dimaltmzs() const { return asString(appSetting(this, "ACAD_DSTYLE_DIMALTMZS"), OdString()); }
// The default of -1 lets a caller tell an absent setting from a stored 0.
OdInt16 OdDbDimension::dimtaln() const {
  return static_cast<OdInt16>(asInt(appSetting(this, "ACAD_DSTYLE_DIMTALN"), -1));
}

// ---- Geometry -------------------------------------------------------------------------------

namespace {
// The state of one outermost extents query through dimension blocks, per thread. A dimension
// block may hold dimensions showing other blocks, or itself (a damaged or hostile file): a block
// being measured counts as empty, and the contents of a nested block are measured once.
struct DimBlockScope {
  // The number of extents queries now running inside one another on this thread.
  int depth = 0;
  // The blocks being measured at this moment; meeting one of them again means a cycle.
  std::unordered_set<const OdDbBlockTableRecord*> open;
  // Kept free of any dimension's transform, so that dimensions with different normals can share
  // one result. An empty block is kept too, as invalid extents.
  std::unordered_map<const OdDbBlockTableRecord*, OdGeExtents3d> measured;  // in block coordinates
};
// Each thread has its own record, so queries on several threads need no lock and do not see each
// other's open blocks. Between outermost queries it is empty.
thread_local DimBlockScope t_dimBlocks;
}  // namespace

// Joins the extents of the block's entities, brought to world coordinates. An entity that is
// itself a dimension leads back here through getGeomExtents, which is why the scope is shared.
OdResult OdDbDimension::subGetGeomExtents(OdGeExtents3d& extents) const {
  auto* btr = m_block && m_block->object ? dynamic_cast<OdDbBlockTableRecord*>(m_block->object) : nullptr;
  if (!btr) return eInvalidExtents;
  DimBlockScope& scope = t_dimBlocks;
  // This test must come before the block is entered, or a block holding a dimension that shows the
  // same block would recurse until the stack ran out.
  if (scope.open.count(btr)) return eInvalidExtents;
  OdGeMatrix3d xform = dimBlockTransform();
  // Without the stored results the work could double at each level: if each block holds two
  // dimensions showing the next, the block ten levels down would be measured 2^10 = 1024 times.
  if (scope.depth > 0) {
    auto it = scope.measured.find(btr);
    if (it != scope.measured.end()) {
      if (!it->second.isValidExtents()) return eInvalidExtents;
      // A copy is transformed, because the stored extents must stay in block coordinates for the
      // next dimension.
      OdGeExtents3d e = it->second;
      e.transformBy(xform);
      extents.addExt(e);
      return eOk;
    }
  }
  // Undoes the entry on every way out of the function, exceptions included; a block left in the
  // open set would count as empty from then on.
  struct Enter {
    DimBlockScope& scope;
    const OdDbBlockTableRecord* btr;
    Enter(DimBlockScope& s, const OdDbBlockTableRecord* b) : scope(s), btr(b) {
      ++scope.depth;
      scope.open.insert(btr);
    }
    ~Enter() {
      scope.open.erase(btr);
      // The results last only as long as the outermost query. Kept longer, they would hide changes
      // made to a block between two queries.
      if (--scope.depth == 0) scope.measured.clear();
    }
  } enter(scope, btr);
  // The same extents as gathered below, but in block coordinates, for the stored result.
  OdGeExtents3d local;
  for (OdDbStub* s : btr->entityIds()) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    OdGeExtents3d e;
    // An entity without extents is passed over and does not spoil the result of the others.
    if (static_cast<OdDbEntity*>(s->object)->getGeomExtents(e) != eOk || !e.isValidExtents()) continue;
    // Must be done before the transform, which changes e in place.
    local.addExt(e);
    e.transformBy(xform);
    extents.addExt(e);
  }
  // The depth includes this query, so 2 is a dimension within another's block. At depth 1 storing
  // would be pointless, as the record is cleared on return.
  if (scope.depth > 1) scope.measured[btr] = local;
  return extents.isValidExtents() ? eOk : eInvalidExtents;
}

// Appends world-placed copies of the block's entities; the block itself is not changed. It goes
// one level down only: a nested dimension comes out as a dimension.
OdResult OdDbDimension::explode(OdRxObjectPtrArray& entitySet) const {
  auto* btr = m_block && m_block->object ? dynamic_cast<OdDbBlockTableRecord*>(m_block->object) : nullptr;
  if (!btr) return eInvalidInput;
  OdGeMatrix3d xform = dimBlockTransform();
  for (OdDbStub* s : btr->entityIds()) {
    if (!s->object || (s->flags & OdDbStub::kErased)) continue;
    OdDbEntityPtr copy = OdDbEntity::cast(s->object->clone().get());
    // A copy that cannot be transformed is left out, and the result is still eOk.
    if (!copy.isNull() && copy->transformBy(xform) == eOk) entitySet.append(OdRxObjectPtr(copy.get()));
  }
  return eOk;
}

OdResult OdDbDimension::transformBy(const OdGeMatrix3d& xform) {
  assertWriteEnabled();
  // Fetched in world coordinates while m_normal still has its old value. After the normal changes,
  // the stored object coordinates could no longer be read correctly.
  OdGePoint3d text = textPosition(), clone = dimBlockPosition();
  m_defPoint.transformBy(xform);
  // The normal is transformed as the difference of two points, which cancels any translation. A
  // uniform scale by 2 turns (0, 0, 1) into (0, 0, 2), and normal() brings it back to unit length.
  OdGePoint3d o = ocsToWorld(OdGePoint3d()), tip = o + m_normal;
  o.transformBy(xform);
  tip.transformBy(xform);
  // A transform that flattens the normal to nothing leaves the old direction in place, since a
  // zero vector cannot be normalized.
  if (!(tip - o).isZeroLength()) m_normal = (tip - o).normal();
  // Back to object coordinates, now with the new normal.
  m_textPoint = wcsToOcs(m_normal, text.transformBy(xform));
  m_clonePoint = wcsToOcs(m_normal, clone.transformBy(xform));
  return eOk;
}

// ---- Reading --------------------------------------------------------------------------------

bool OdDbDimension::dxfInDimension(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // Groups outside the dimension section are refused here, so that the entity reader gets them;
  // the same codes mean other things there.
  if (!f.in(OdDbDxfSub::Dimension)) return false;
  switch (item.code) {
    case 2: m_block = f.block(item).stub(); return true;
    case 3: m_style = f.dimStyle(item).stub(); return true;
    case 10: m_defPoint.x = item.d; return true;
    case 20: m_defPoint.y = item.d; return true;
    case 30: m_defPoint.z = item.d; return true;
    case 11: m_textPoint.x = item.d; return true;
    case 21: m_textPoint.y = item.d; return true;
    case 31: m_textPoint.z = item.d; return true;
    case 12: m_clonePoint.x = item.d; return true;  // files without sections
    case 22: m_clonePoint.y = item.d; return true;
    case 32: m_clonePoint.z = item.d; return true;
    case 70: m_flags = static_cast<OdInt16>(item.i); return true;
    case 71: m_attachment = static_cast<OdInt16>(item.i); return true;
    case 72: m_spacingStyle = static_cast<OdInt16>(item.i); return true;
    case 41: m_spacingFactor = item.d; return true;
    // Replaces the initial -1, which stands for a file that gives no measurement.
    case 42: m_measurement = item.d; return true;
    case 74: m_flags74 = static_cast<OdInt16>(item.i); return true;
    case 75: m_flags75 = static_cast<OdInt16>(item.i); return true;
    case 1: m_text = f.string(item); return true;
    // The file has degrees and the member radians: 90 is kept as about 1.5708.
    case 53: m_textRotation = OdaToRadian(item.d); return true;
    case 51: m_horizontalRotation = OdaToRadian(item.d); return true;
    // The normal arrives one component at a time, so it is complete only after 230. Components the
    // file leaves out keep the default of (0, 0, 1).
    case 210: m_normal.x = item.d; return true;
    case 220: m_normal.y = item.d; return true;
    case 230: m_normal.z = item.d; return true;
    default: return false;
  }
}

void OdDbDimension::readDimension(OdDbDxfFiler& f, OdDbDxfSub ownSection) {
  // Takes the groups until the filer has no more. The order of the three readers matters: for an
  // arc dimension 41 is the end parameter in its own section and the text spacing factor in the
  // common one.
  while (const OdDbDxfItem* item = f.next()) {
    // The kind's own groups first (their section, or any section in files without them).
    bool own = f.sub() == ownSection || f.sub() == OdDbDxfSub::None || f.sub() == OdDbDxfSub::AlignedDimension;
    if (own && dxfInKind(f, *item)) continue;
    if (dxfInDimension(f, *item)) continue;
    dxfInEntity(f, *item);
  }
}

// The common class has no groups of its own: its dxfInKind refuses everything, and the readers
// below it do the work.
void OdDbDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::Dimension); }

// ---- Kinds ----------------------------------------------------------------------------------

namespace {
// Reads a point group with a first code of base (13 -> 13/23/33).
bool point(const OdDbDxfItem& item, int base, OdGePoint3d& p) {
  // The three coordinates come as separate groups, each 10 above the last, and only the matching
  // one is changed.
  if (item.code == base) { p.x = item.d; return true; }
  if (item.code == base + 10) { p.y = item.d; return true; }
  if (item.code == base + 20) { p.z = item.d; return true; }
  return false;
}
}  // namespace

// Group 12 is taken here as well as in the common reader, because files with sections put the
// clone point in the kind's section.
bool OdDbAlignedDimension::dxfInKind(OdDbDxfFiler&, const OdDbDxfItem& item) {
  if (point(item, 13, m_xLine1) || point(item, 14, m_xLine2) || point(item, 12, m_clonePoint)) return true;
  if (item.code == 52) { m_oblique = OdaToRadian(item.d); return true; }
  return false;
}

void OdDbAlignedDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::AlignedDimension); }

// The presence of the setting turns the jog on; its value is the height factor.
bool OdDbAlignedDimension::jogSymbolOn() const { return appSetting(this, "ACAD_DSTYLE_DIMJAG") != nullptr; }

// The factor is a multiple of the text height. With nothing set anywhere this is 1.5 * 0.18 =
// 0.27.
double OdDbAlignedDimension::jogSymbolHeight() const {
  return asDouble(appSetting(this, "ACAD_DSTYLE_DIMJAG"), 1.5) * dimtxt();
}

OdGePoint3d OdDbAlignedDimension::jogSymbolPosition() const {
  const OdDbDxfGroupArray* x = xDataGroups();
  if (x) {
    bool in = false;
    // Written as i + 2 < size so that the two groups read after i exist; size() - 2 would wrap
    // round for an array of one or none.
    for (size_t i = 0; i + 2 < x->size(); ++i) {
      const OdDbDxfGroup& g = (*x)[i];
      if (g.code == 1001) { in = g.text == "ACAD_DSTYLE_DIMJAG_POSITION"; continue; }
      if (in && (g.code == 1010 || g.code == 1011))
        return OdGePoint3d(g.d, (*x)[i + 1].d, (*x)[i + 2].d);
    }
  }
  // By default the jog sits half way along the dimension line.
  OdGePoint3d mid = m_xLine1 + (m_xLine2 - m_xLine1) * 0.5;
  // For extension line points (0, 0, 0) and (10, 0, 0) this is (5, 0, 0).
  return mid;
}

// The extension line points are in world coordinates and need no care about the normal; the base
// handles the definition point, the text and the normal.
OdResult OdDbAlignedDimension::transformBy(const OdGeMatrix3d& xform) {
  m_xLine1.transformBy(xform);
  m_xLine2.transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

bool OdDbRotatedDimension::dxfInKind(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  if (item.code == 50) { m_rotation = OdaToRadian(item.d); return true; }
  // Only the rotation is new here; the points and the oblique angle are read as for an aligned
  // dimension.
  return OdDbAlignedDimension::dxfInKind(f, item);
}

void OdDbRotatedDimension::dxfInFields(OdDbDxfFiler& f) {
  // The rotated kind's groups are in the aligned section; its own section is empty.
  while (const OdDbDxfItem* item = f.next()) {
    // The points come in the aligned section, before the rotated marker, so both sections count as
    // the kind's own.
    bool own = f.sub() == OdDbDxfSub::AlignedDimension || f.sub() == OdDbDxfSub::RotatedDimension ||
               f.sub() == OdDbDxfSub::None;
    if (own && dxfInKind(f, *item)) continue;
    if (dxfInDimension(f, *item)) continue;
    dxfInEntity(f, *item);
  }
}

bool OdDb2LineAngularDimension::dxfInKind(OdDbDxfFiler&, const OdDbDxfItem& item) {
  return point(item, 13, m_p13) || point(item, 14, m_p14) || point(item, 15, m_p15) || point(item, 16, m_p16) ||
         point(item, 12, m_clonePoint);
}

void OdDb2LineAngularDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::Angular2Line); }

bool OdDb2LineAngularDimension::extArcOn() const { return appSetting(this, "ACAD_DSTYLE_DIMEXT_ENABLED") != nullptr; }

OdResult OdDb2LineAngularDimension::transformBy(const OdGeMatrix3d& xform) {
  // The arc point is the one point of this kind in object coordinates, so it is saved in world
  // form before the base call changes the normal.
  OdGePoint3d arc = arcPoint();
  m_p13.transformBy(xform);
  m_p14.transformBy(xform);
  m_p15.transformBy(xform);
  OdResult res = OdDbDimension::transformBy(xform);
  // Has to follow the base call, since it needs the new normal.
  m_p16 = wcsToOcs(m_normal, arc.transformBy(xform));
  return res;
}

bool OdDb3PointAngularDimension::dxfInKind(OdDbDxfFiler&, const OdDbDxfItem& item) {
  return point(item, 13, m_p13) || point(item, 14, m_p14) || point(item, 15, m_p15) || point(item, 12, m_clonePoint);
}

void OdDb3PointAngularDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::Angular3Pt); }

bool OdDb3PointAngularDimension::extArcOn() const { return appSetting(this, "ACAD_DSTYLE_DIMEXT_ENABLED") != nullptr; }

OdResult OdDb3PointAngularDimension::transformBy(const OdGeMatrix3d& xform) {
  // All three points are in world coordinates; the arc point is the definition point, which the
  // base transforms.
  m_p13.transformBy(xform);
  m_p14.transformBy(xform);
  m_p15.transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

bool OdDbRadialDimension::dxfInKind(OdDbDxfFiler&, const OdDbDxfItem& item) {
  if (point(item, 15, m_chord) || point(item, 12, m_clonePoint)) return true;
  if (item.code == 40) { m_leader = item.d; return true; }
  return false;
}

void OdDbRadialDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::Radial); }

OdResult OdDbRadialDimension::transformBy(const OdGeMatrix3d& xform) {
  m_chord.transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

bool OdDbDiametricDimension::dxfInKind(OdDbDxfFiler&, const OdDbDxfItem& item) {
  if (point(item, 15, m_far) || point(item, 12, m_clonePoint)) return true;
  if (item.code == 40) { m_leader = item.d; return true; }
  return false;
}

void OdDbDiametricDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::Diametric); }

OdResult OdDbDiametricDimension::transformBy(const OdGeMatrix3d& xform) {
  m_far.transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

bool OdDbOrdinateDimension::dxfInKind(OdDbDxfFiler&, const OdDbDxfItem& item) {
  return point(item, 13, m_p13) || point(item, 14, m_p14) || point(item, 12, m_clonePoint);
}

void OdDbOrdinateDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::Ordinate); }

OdResult OdDbOrdinateDimension::transformBy(const OdGeMatrix3d& xform) {
  m_p13.transformBy(xform);
  m_p14.transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

bool OdDbArcDimension::dxfInKind(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // The reader loop also offers groups of files without sections and of the aligned section as the
  // kind's own. Without this test, 70 would set m_partial there and the dimension flags would be
  // lost.
  if (f.sub() != OdDbDxfSub::ArcDimension) return false;  // 70 and 71 mean other things before
  if (point(item, 13, m_p13) || point(item, 14, m_p14) || point(item, 15, m_p15) || point(item, 16, m_p16) ||
      point(item, 17, m_p17))
    return true;
  switch (item.code) {
    // The two parameters are kept as stored, with no change from degrees to radians, and are
    // written back with wrDouble in the same way.
    case 40: m_start = item.d; return true;
    case 41: m_end = item.d; return true;
    case 70: m_partial = item.i != 0; return true;
    case 71: m_hasLeader = item.i != 0; return true;
    default: return false;
  }
}

void OdDbArcDimension::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::ArcDimension); }

OdResult OdDbArcDimension::transformBy(const OdGeMatrix3d& xform) {
  // Goes through pointers so that the members themselves change and not copies of them.
  for (OdGePoint3d* p : {&m_p13, &m_p14, &m_p15, &m_p16, &m_p17}) p->transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

bool OdDbRadialDimensionLarge::dxfInKind(OdDbDxfFiler& f, const OdDbDxfItem& item) {
  // As for the arc dimension, groups outside the kind's own section are left to the common reader.
  if (f.sub() != OdDbDxfSub::RadialLarge) return false;
  if (point(item, 13, m_p13) || point(item, 14, m_p14) || point(item, 15, m_p15)) return true;
  if (item.code == 40) { m_jogAngle = item.d; return true; }
  return false;
}

void OdDbRadialDimensionLarge::dxfInFields(OdDbDxfFiler& f) { readDimension(f, OdDbDxfSub::RadialLarge); }

OdResult OdDbRadialDimensionLarge::transformBy(const OdGeMatrix3d& xform) {
  for (OdGePoint3d* p : {&m_p13, &m_p14, &m_p15}) p->transformBy(xform);
  return OdDbDimension::transformBy(xform);
}

// ---- Writing --------------------------------------------------------------------------------

void OdDbDimension::dxfOutDimension(OdDbDxfOutFiler& f) const {
  // The order is fixed: entity groups, section marker, common groups. The kind's writer adds its
  // own marker and groups after this.
  OdDbEntity::dxfOutFields(f);
  f.wrSubclass(OdDbDxfSub::Dimension);
  // From vAC24 on the group is always written, with the value kept from reading or else 0; older
  // targets do not get it.
  if (f.dwgVersion() < OdDb::vAC24) f.skipKeptGroup(280, OdDbDxfSub::Dimension);  // the version
  else if (!f.wrKeptGroup(280, OdDbDxfSub::Dimension)) f.wrInt(280, 0);
  f.wrName(2, OdDbObjectId(m_block));
  f.wrPoint(10, m_defPoint);
  f.wrPoint(11, m_textPoint);
  // R12 has no sections, so the clone point goes among the common groups here; for later versions
  // writeClonePoint puts it in the kind's section. The zero tolerances make the comparison exact.
  if (f.isR12() && !m_clonePoint.isEqualTo(OdGePoint3d::kOrigin, OdGeTol(0, 0))) f.wrPoint(12, m_clonePoint);
  f.wrInt(70, m_flags);
  if (!f.isR12()) {
    f.wrInt(71, m_attachment);
    // Values equal to a member's initial value are left out, since reading a file without the
    // group gives the same value again.
    if (m_spacingStyle != 1) f.wrInt(72, m_spacingStyle);
    if (m_spacingFactor != 1) f.wrDouble(41, m_spacingFactor);
    // A negative value means that no measurement is known, so the group is left out.
    if (m_measurement >= 0) f.wrDouble(42, m_measurement);
    // Newer targets get the group even when it is 0; older ones only when a flag is set.
    if (m_flags74 || f.dwgVersion() >= OdDb::vAC24) f.wrInt(74, m_flags74);
    if (m_flags75 || f.dwgVersion() >= OdDb::vAC24) f.wrInt(75, m_flags75);
  }
  if (!m_text.isEmpty()) f.wrString(1, m_text);
  if (m_textRotation != 0) f.wrAngle(53, m_textRotation);
  if (m_horizontalRotation != 0) f.wrAngle(51, m_horizontalRotation);
  f.wrNormal(m_normal);
  f.wrName(3, OdDbObjectId(m_style), L"Standard");
}

namespace {
// Does nothing for R12, where dxfOutDimension has already written the point, or for a point at the
// origin, which is what a reader starts with.
void writeClonePoint(OdDbDxfOutFiler& f, const OdGePoint3d& p) {
  if (!f.isR12() && (p.x != 0 || p.y != 0 || p.z != 0)) f.wrPoint(12, p);
}
}  // namespace

void OdDbDimension::dxfOutFields(OdDbDxfOutFiler& f) const { dxfOutDimension(f); }

void OdDbAlignedDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::AlignedDimension);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(13, m_xLine1);
  f.wrPoint(14, m_xLine2);
  if (m_oblique != 0) f.wrAngle(52, m_oblique);
}

// The points and angles go in the aligned section, and the rotated marker follows with nothing
// after it; dxfInFields expects this layout.
void OdDbRotatedDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::AlignedDimension);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(13, m_xLine1);
  f.wrPoint(14, m_xLine2);
  if (m_rotation != 0) f.wrAngle(50, m_rotation);
  if (m_oblique != 0) f.wrAngle(52, m_oblique);
  f.wrSubclass(OdDbDxfSub::RotatedDimension);
}

void OdDb2LineAngularDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::Angular2Line);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(13, m_p13);
  f.wrPoint(14, m_p14);
  f.wrPoint(15, m_p15);
  // Written in object coordinates, just as it was read.
  f.wrPoint(16, m_p16);
}

void OdDb3PointAngularDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::Angular3Pt);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(13, m_p13);
  f.wrPoint(14, m_p14);
  f.wrPoint(15, m_p15);
}

void OdDbRadialDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::Radial);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(15, m_chord);
  f.wrDouble(40, m_leader);
}

void OdDbDiametricDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::Diametric);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(15, m_far);
  f.wrDouble(40, m_leader);
}

void OdDbOrdinateDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::Ordinate);
  writeClonePoint(f, m_clonePoint);
  f.wrPoint(13, m_p13);
  f.wrPoint(14, m_p14);
}

void OdDbArcDimension::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  // The marker must come before 70, 71 and 41: the reader goes by the section to tell them from
  // the common groups with the same codes.
  f.wrSubclass(OdDbDxfSub::ArcDimension);
  f.wrPoint(13, m_p13);
  f.wrPoint(14, m_p14);
  f.wrPoint(15, m_p15);
  f.wrInt(70, m_partial ? 1 : 0);
  f.wrDouble(40, m_start);
  f.wrDouble(41, m_end);
  f.wrInt(71, m_hasLeader ? 1 : 0);
  f.wrPoint(16, m_p16);
  f.wrPoint(17, m_p17);
}

void OdDbRadialDimensionLarge::dxfOutFields(OdDbDxfOutFiler& f) const {
  dxfOutDimension(f);
  f.wrSubclass(OdDbDxfSub::RadialLarge);
  f.wrPoint(13, m_p13);
  f.wrPoint(14, m_p14);
  f.wrPoint(15, m_p15);
  // A plain number and not wrAngle, to match the reader, which does not convert it.
  f.wrDouble(40, m_jogAngle);
}
