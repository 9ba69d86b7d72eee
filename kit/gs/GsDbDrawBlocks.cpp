// Drawing of blocks: a block (or a space) draws its entities in draw order; a block reference
// draws its block's entities through its transform, then its attributes (both once per cell of
// a multiple insert); a viewport entity draws its border in paper space.
#include <algorithm>
#include <cmath>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbText.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsDbDraw.h"

namespace {

// The blocks being drawn by each draw context: a block that references itself, directly or
// through others, stops there instead of drawing without end.
struct BlockStack {
  std::vector<std::pair<const void*, const OdDbStub*>> entries;
  bool contains(const void* ctx, const OdDbStub* block) const {
    for (const auto& e : entries)
      if (e.first == ctx && e.second == block) return true;
    return false;
  }
};
BlockStack& blockStack() {
  static BlockStack s;
  return s;
}

struct BlockGuard {
  bool ok;
  explicit BlockGuard(const void* ctx, const OdDbStub* block) {
    ok = !blockStack().contains(ctx, block);
    if (ok) blockStack().entries.emplace_back(ctx, block);
  }
  ~BlockGuard() {
    if (ok) blockStack().entries.pop_back();
  }
};

// Draws the entities of a block in draw order; attribute definitions only when asked to (a
// block's own definition shows them, references show only the constant ones).
void drawBlockEntities(const OdDbBlockTableRecord* btr, OdGiWorldDraw* wd, bool inReference) {
  OdDbObjectIteratorPtr it = btr->newIterator(true, true, true);
  // The class chain is tested first: a failing dynamic_cast compares type names, and most
  // entities are no attribute definitions. Neighbouring entities mostly share their class: the
  // answer for the class met last is kept.
  const OdRxClass* lastClass = nullptr;
  bool lastIsDefinition = false;
  for (; !it->done(); it->step()) {
    OdDbObjectPtr obj = it->objectId().openObject();
    if (!obj.get()) continue;
    if (inReference) {
      const OdRxClass* cls = obj->isA();
      if (cls != lastClass) {
        lastClass = cls;
        lastIsDefinition = obj->isKindOf(OdDbAttributeDefinition::desc());
      }
    }
    if (inReference && lastIsDefinition) {
      if (const auto* def = odDynamicCast<const OdDbAttributeDefinition>(obj.get()))
        if (!def->isConstant()) continue;
    }
    wd->geometry().draw(obj.get());
  }
}

class BlockRecordPE : public OdDbGiDrawPE {
  OdUInt32 setAttributes(const OdDbObject*, OdGiDrawableTraits*) override { return OdGiDrawable::kDrawableNone; }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* btr = static_cast<const OdDbBlockTableRecord*>(o);
    BlockGuard guard(wd, o->objectId().stub());
    if (!guard.ok) return true;
    drawBlockEntities(btr, wd, false);
    return true;
  }
  OdResult getGeomExtents(const OdDbObject* o, OdGeExtents3d& extents) override { return odgsGeomExtents(o, extents); }
};

class BlockReferencePE : public OdGsDbCompoundDrawPE {
 public:

  static void drawContent(const OdDbBlockTableRecord* btr, OdGiWorldDraw* wd, const OdGeMatrix3d& xfm) {
    // A transform that collapses the block draws nothing.
    const double det = xfm.det();
    if (!(std::fabs(det) > 1e-300) || !std::isfinite(det)) return;
    wd->geometry().pushModelTransform(xfm);
    drawBlockEntities(btr, wd, true);
    wd->geometry().popModelTransform();
  }

  // The attributes of a reference; a multiple insert shows them in every cell, moved by the
  // cell's offset from the first.
  static void drawAttributes(const OdDbBlockReference* ref, OdGiWorldDraw* wd, const OdGeVector3d& offset) {
    const bool moved = !offset.isZeroLength();
    if (moved) wd->geometry().pushModelTransform(OdGeMatrix3d::translation(offset));
    for (OdDbStub* s : ref->attributeIds()) {
      OdDbObjectPtr a = OdDbObjectId(s).openObject();
      if (a.get()) wd->geometry().draw(a.get());
    }
    if (moved) wd->geometry().popModelTransform();
  }

  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* ref = static_cast<const OdDbBlockReference*>(o);
    OdDbObjectPtr b = ref->blockTableRecord().openObject();
    const auto* btr = odDynamicCast<const OdDbBlockTableRecord>(b.get());
    // A plain reference draws one cell at no offset (without building the list of cells).
    static const std::vector<OdGeVector3d> kOneCell{OdGeVector3d()};
    const bool multiple = ref->isKindOf(OdDbMInsertBlock::desc());
    const std::vector<OdGeVector3d> manyCells = multiple ? cellOffsets(ref) : std::vector<OdGeVector3d>();
    const std::vector<OdGeVector3d>& cells = multiple ? manyCells : kOneCell;
    if (btr) {
      BlockGuard guard(wd, btr->objectId().stub());
      if (guard.ok) {
        const OdGeMatrix3d xfm = ref->blockTransform();
        for (const OdGeVector3d& off : cells) drawContent(btr, wd, OdGeMatrix3d::translation(off) * xfm);
      }
    }
    for (const OdGeVector3d& off : cells) drawAttributes(ref, wd, off);
    return true;
  }

 private:
  // The offsets of the cells a reference draws: one for a plain reference; for a multiple
  // insert, its rows and columns spaced in the reference's rotated plane.
  static std::vector<OdGeVector3d> cellOffsets(const OdDbBlockReference* ref) {
    const auto* mi = dynamic_cast<const OdDbMInsertBlock*>(ref);
    if (!mi) return {OdGeVector3d()};
    OdGeVector3d n = ref->normal().isZeroLength() ? OdGeVector3d::kZAxis : ref->normal().normal();
    OdGeVector3d x = n.perpVector(), y = n.crossProduct(x);
    double c = std::cos(ref->rotation()), s = std::sin(ref->rotation());
    OdGeVector3d ax = x * c + y * s, ay = y * c - x * s;
    unsigned rows = std::max<unsigned>(1, mi->rows()), cols = std::max<unsigned>(1, mi->columns());
    // Arrays that would draw millions of copies are drawn once.
    if (double(rows) * cols > 100000) rows = cols = 1;
    std::vector<OdGeVector3d> offsets;
    offsets.reserve(static_cast<size_t>(rows) * cols);
    for (unsigned r = 0; r < rows; ++r)
      for (unsigned k = 0; k < cols; ++k) offsets.push_back(ax * (k * mi->columnSpacing()) + ay * (r * mi->rowSpacing()));
    return offsets;
  }
};

class ViewportPE : public OdGsDbEntityDrawPE {
  // Viewports without numbers: the first of its layout is the sheet's own.
  static bool isOverall(const OdDbViewport* vp) {
    if (vp->number() != 0) return false;
    OdDbObjectPtr owner = vp->ownerId().openObject();
    const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(owner.get());
    if (!btr) return false;
    OdDbObjectPtr lo = btr->getLayoutId().openObject();
    const auto* layout = dynamic_cast<const OdDbLayout*>(lo.get());
    return layout && layout->overallVportId() == vp->objectId();
  }
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* vp = static_cast<const OdDbViewport*>(o);
    // The overall viewport of a layout has no border; a clipped one is bordered by its clip
    // entity, which draws itself.
    if (vp->number() == 1 || vp->isNonRectClipOn() || isOverall(vp)) return true;
    double w = vp->width() / 2, h = vp->height() / 2;
    if (!(w > 0) || !(h > 0)) return true;
    OdGePoint3d c = vp->centerPoint();
    OdGePoint3d pts[5] = {c + OdGeVector3d(-w, -h, 0), c + OdGeVector3d(w, -h, 0), c + OdGeVector3d(w, h, 0),
                          c + OdGeVector3d(-w, h, 0), c + OdGeVector3d(-w, -h, 0)};
    wd->geometry().polyline(5, pts);
    return true;
  }
};

}  // namespace

OdUInt32 OdGsDbCompoundDrawPE::setAttributes(const OdDbObject* o, OdGiDrawableTraits* t) {
  return OdGsDbEntityDrawPE::setAttributes(o, t) | OdGiDrawable::kDrawableIsCompoundObject |
         OdGiDrawable::kDrawableUsesNesting;
}

namespace OdGsDbDraw {

void drawBlockContents(OdDbStub* blockId, const OdGeMatrix3d& xfm, OdGiWorldDraw* wd) {
  OdDbObjectPtr b = OdDbObjectId(blockId).openObject();
  const auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(b.get());
  if (!btr) return;
  BlockGuard guard(wd, blockId);
  if (!guard.ok) return;
  BlockReferencePE::drawContent(btr, wd, xfm);
}

void registerBlocks() {
  static OdStaticRxObject<BlockRecordPE> btr;
  static OdStaticRxObject<BlockReferencePE> ref;
  static OdStaticRxObject<ViewportPE> vp;
  attach(OdDbBlockTableRecord::desc(), &btr);
  attach(OdDbBlockReference::desc(), &ref);
  attach(OdDbViewport::desc(), &vp);
}

}  // namespace OdGsDbDraw
