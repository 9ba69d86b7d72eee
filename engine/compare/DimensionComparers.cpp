// The shared compare of dimension settings and the class parts of rotated, aligned and two-line
// angular dimensions.
#include "engine/compare/DimensionComparers.h"

#include "kit/db/DbDimension.h"
#include "kit/db/DbSymbolTable.h"
#include "log/Messages.h"

namespace {

// The name of the record an id refers to, in the id's own drawing; empty for a null id. A record
// that cannot be opened raises the kit's error.
OdString RecordName(OdDbObjectId id) {
  // Two null references thus count as equal, and a null one differs from a named one.
  if (id.isNull()) return OdString();
  OdDbSymbolTableRecordPtr record = OdDbSymbolTableRecord::cast(id.safeOpenObject().get());
  // An object that is not a symbol table record yields the same empty name as a null id.
  return record.isNull() ? OdString() : record->getName();
}

// Two references to records (blocks, styles, line types) that name different records.
bool NamesDiffer(OdDbObjectId a, OdDbObjectId b) { return RecordName(a).iCompare(RecordName(b)) != 0; }

}  // namespace

// The dimension variables, compared by their accessors: a value that differs is a parameter
// change unless a line says otherwise.
#define KV_SAME(name) changes.Mark(first->name() != second->name(), kParameterChanged)
// Negates == so that the colour type needs no != of its own.
#define KV_SAME_COLOR(name) changes.Mark(!(first->name() == second->name()), kParameterChanged)
#define KV_SAME_NAME(name) changes.Mark(NamesDiffer(first->name(), second->name()), kParameterChanged)
// Ignores case, so "mm" and "MM" are equal here but differ under KV_SAME.
#define KV_SAME_TEXT(name) changes.Mark(first->name().iCompare(second->name()) != 0, kParameterChanged)

// Every difference sets its flag in result, but the returned code is that of the last one, so the
// order of the lines matters. If dimtxt and textPosition differ, both flags are set and the code
// is kCoordinateChanged; if textRotation differs as well, the code is kParameterChanged. Plain
// numbers are compared exactly, points through isEqualTo. The macros rely on the names first,
// second and changes.
int CompareDimenson(const OdDbDimension* first, const OdDbDimension* second, CompareResult& result, int skipBlocks) {
  TraceScope trace("CompareDimenson");
  ChangeCollector changes(result);
  // Alternate units, arrows and angles.
  KV_SAME(dimadec);
  KV_SAME(dimalt);
  KV_SAME(dimaltd);
  KV_SAME(dimaltf);
  KV_SAME(dimaltmzf);
  KV_SAME(dimaltmzs);  // exact case
  KV_SAME(dimaltrnd);
  KV_SAME(dimalttd);
  KV_SAME(dimalttz);
  KV_SAME(dimaltu);
  KV_SAME(dimaltz);
  KV_SAME(dimapost);  // exact case
  KV_SAME(dimarcsym);
  KV_SAME(dimasz);
  KV_SAME(dimatfit);
  KV_SAME(dimaunit);
  KV_SAME(dimazin);

  // Only the value 1 skips the group. Besides blocks, style and colours it holds the plain
  // settings from dimcen to dimmzs, so with 1 a difference in dimexo or dimlfac sets no flag.
  if (skipBlocks != 1) {
    KV_SAME_NAME(dimblk);
    KV_SAME_NAME(dimblk1);
    KV_SAME_NAME(dimblk2);
    KV_SAME_NAME(dimBlockId);
    KV_SAME_NAME(dimensionStyle);
    // Placement is marked as a coordinate change and the block's scale as a size change, unlike
    // the parameter changes around them.
    changes.Mark(!first->dimBlockPosition().isEqualTo(second->dimBlockPosition()), kCoordinateChanged);
    changes.Mark(first->elevation() != second->elevation(), kCoordinateChanged);
    changes.Mark(!first->dimBlockScale().isEqualTo(second->dimBlockScale()), kSizeChanged);
    changes.Mark(!first->dimBlockTransform().isEqualTo(second->dimBlockTransform()), kCoordinateChanged);
    KV_SAME_NAME(dimldrblk);
    KV_SAME(dimcen);
    KV_SAME_COLOR(dimclrd);
    KV_SAME_COLOR(dimclre);
    KV_SAME_COLOR(dimclrt);
    KV_SAME(dimdec);
    KV_SAME(dimdle);
    KV_SAME(dimdli);
    KV_SAME(dimdsep);
    KV_SAME(dimexe);
    KV_SAME(dimexo);
    KV_SAME(dimfrac);
    KV_SAME(dimfxl);
    KV_SAME(dimfxlon);
    KV_SAME(dimlfac);
    KV_SAME_TEXT(dimmzs);
  }

  // Limits, line types and weights, scale, text placement and tolerances.
  KV_SAME(dimlim);
  KV_SAME_NAME(dimltex1);
  KV_SAME_NAME(dimltex2);
  KV_SAME_NAME(dimltype);
  KV_SAME(dimlunit);
  KV_SAME(dimlwd);
  KV_SAME(dimlwe);
  KV_SAME(dimscale);
  KV_SAME(dimsah);
  KV_SAME(dimgap);
  KV_SAME(dimjogang);
  KV_SAME(dimjust);
  KV_SAME(dimmzf);
  KV_SAME_TEXT(dimpost);
  KV_SAME(dimrnd);
  KV_SAME(dimsd1);
  KV_SAME(dimsd2);
  KV_SAME(dimse1);
  KV_SAME(dimse2);
  KV_SAME(dimsoxd);
  KV_SAME(dimtad);
  KV_SAME(dimtdec);
  KV_SAME(dimtfac);
  KV_SAME(dimtfill);
  KV_SAME(dimtih);
  KV_SAME(dimtix);
  KV_SAME(dimtm);
  KV_SAME(dimtmove);
  KV_SAME(dimtofl);
  KV_SAME(dimtoh);
  KV_SAME(dimtol);
  KV_SAME(dimtolj);
  KV_SAME(dimtp);
  KV_SAME(dimtsz);
  KV_SAME(dimtvp);
  KV_SAME(dimtxt);
  KV_SAME(dimtxtdirection);
  KV_SAME(dimtzin);
  KV_SAME(dimupt);
  KV_SAME(dimzin);

  // The text.
  KV_SAME(flags74);
  KV_SAME(flags75);
  KV_SAME(dimtaln);
  KV_SAME(textAttachment);
  // The text's width and height count as a coordinate change, not as a size change.
  changes.Mark(first->definedTextWidth() != second->definedTextWidth(), kCoordinateChanged);
  changes.Mark(first->definedTextHeight() != second->definedTextHeight(), kCoordinateChanged);
  KV_SAME(textLineSpacingFactor);
  KV_SAME(textLineSpacingStyle);
  changes.Mark(!first->textPosition().isEqualTo(second->textPosition()), kCoordinateChanged);
  // Comes last, so a different rotation decides the returned code over all earlier differences. It
  // is marked as a parameter, not as an angle.
  KV_SAME(textRotation);
  return changes.Code();
}

#undef KV_SAME
#undef KV_SAME_COLOR
#undef KV_SAME_NAME
#undef KV_SAME_TEXT

namespace {

// The class part of aligned and rotated dimensions (a rotated one adds its rotation after the
// oblique angle).
int CompareLinear(const OdDbAlignedDimension* first, const OdDbAlignedDimension* second, ChangeCollector& changes,
                  bool rotated) {
  // The collector arrives holding the code of the shared settings, which stays the result when
  // nothing below differs. Any difference here replaces it.
  changes.Mark(!first->xLine1Point().isEqualTo(second->xLine1Point()), kCoordinateChanged);
  changes.Mark(!first->xLine2Point().isEqualTo(second->xLine2Point()), kCoordinateChanged);
  changes.Mark(!first->dimLinePoint().isEqualTo(second->dimLinePoint()), kCoordinateChanged);
  changes.Mark(first->oblique() != second->oblique(), kParameterChanged);
  // The casts are unchecked, so rotated may be true only when both objects really are rotated
  // dimensions.
  if (rotated)
    changes.Mark(static_cast<const OdDbRotatedDimension*>(first)->rotation() !=
                     static_cast<const OdDbRotatedDimension*>(second)->rotation(),
                 kParameterChanged);
  changes.Mark(first->jogSymbolOn() != second->jogSymbolOn(), kParameterChanged);
  changes.Mark(first->jogSymbolHeight() != second->jogSymbolHeight(), kParameterChanged);
  // As the final check, a moved jog symbol gives kCoordinateChanged whatever else differs.
  changes.Mark(!first->jogSymbolPosition().isEqualTo(second->jogSymbolPosition()), kCoordinateChanged);
  return changes.Code();
}

}  // namespace

// CompareDimenson runs while the collector is being built: it writes its flags into result and its
// code seeds the collector. CompareLinear then adds the class part to the same record, so flags
// from both stages end up together.
int CompareRotatedDimenson(const OdDbRotatedDimension* first, const OdDbRotatedDimension* second,
                           CompareResult& result) {
  TraceScope trace("CompareRotatedDimenson");
  ChangeCollector changes(result, CompareDimenson(first, second, result, 1));
  return CompareLinear(first, second, changes, true);
}

// Takes the same two stages as the rotated comparer, but with the block group compared and no
// rotation read.
int CompareAlignedDimenson(const OdDbAlignedDimension* first, const OdDbAlignedDimension* second,
                           CompareResult& result) {
  TraceScope trace("CompareAlignedDimenson");
  ChangeCollector changes(result, CompareDimenson(first, second, result, 0));
  return CompareLinear(first, second, changes, false);
}

// Has its own list of points instead of CompareLinear, since an angular dimension is defined by
// two lines and an arc point. The shared settings still come first, so a difference in the points
// overrides their code.
int Compare2LineAngularDimenson(const OdDb2LineAngularDimension* first, const OdDb2LineAngularDimension* second,
                                CompareResult& result) {
  TraceScope trace("Compare2LineAngularDimenson");
  ChangeCollector changes(result, CompareDimenson(first, second, result, 0));
  // Start and end are compared in their stored order, so a line with its ends swapped counts as
  // changed.
  changes.Mark(!first->xLine1Start().isEqualTo(second->xLine1Start()), kCoordinateChanged);
  changes.Mark(!first->xLine1End().isEqualTo(second->xLine1End()), kCoordinateChanged);
  changes.Mark(!first->xLine2Start().isEqualTo(second->xLine2Start()), kCoordinateChanged);
  changes.Mark(!first->xLine2End().isEqualTo(second->xLine2End()), kCoordinateChanged);
  changes.Mark(!first->arcPoint().isEqualTo(second->arcPoint()), kCoordinateChanged);
  // An on/off switch, yet marked as a coordinate change like the points above it.
  changes.Mark(first->extArcOn() != second->extArcOn(), kCoordinateChanged);
  return changes.Code();
}
