// Drawing of texts: TEXT, ATTRIB and ATTDEF entities laid out by the text kit (alignment,
// fit and aligned modes, mirroring) and handed on as one text call; MTEXT laid out into lines and
// runs, each a text call in its own format, with fraction bars and the background mask.
#include <cmath>

#include "DbDatabase.h"
#include "DbMText.h"
#include "DbText.h"
#include "GsDbDraw.h"
#include "OdMTextLayout.h"
#include "OdTextLayout.h"

namespace {

OdGeVector3d unitNormal(const OdGeVector3d& n) { return n.isZeroLength() ? OdGeVector3d::kZAxis : n.normal(); }

// The style of a text: its text style record's, fonts loaded for the drawing.
OdGiTextStyle textStyleOf(OdGiCommonDraw* wd, OdDbStub* styleId) {
  OdGiTextStyle style;
  if (!(wd->context() && wd->context()->textStyle(styleId, style))) style = OdGiTextStyle();
  return style;
}

int attributeMode(const OdDbObject* o) {
  OdDbDatabase* db = o->database();
  return db ? static_cast<int>(db->headerVars().getInt("$ATTMODE", 1)) : 1;
}

class TextPE : public OdGsDbEntityDrawPE {
 protected:
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbText*>(e)->thickness(); }

  OdUInt32 setAttributes(const OdDbObject* o, OdGiDrawableTraits* t) override {
    OdUInt32 flags = OdGsDbEntityDrawPE::setAttributes(o, t);
    // ATTMODE 0 hides every attribute, 2 shows even the invisible ones.
    if (const auto* a = dynamic_cast<const OdDbAttribute*>(o)) {
      int mode = attributeMode(o);
      if (mode == 0 || (mode == 1 && a->isInvisible())) flags |= OdGiDrawable::kDrawableIsInvisible;
    }
    return flags;
  }

  // What the entity shows: its text, or the tag of an attribute definition.
  virtual OdString shownText(const OdDbText* t) const { return t->textString(); }

  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* t = static_cast<const OdDbText*>(o);
    OdString text = shownText(t);
    if (text.isEmpty() || !(t->height() > 0) || !std::isfinite(t->height())) return true;
    OdGiTextStyle base = textStyleOf(wd, t->textStyle().stub());
    OdTextData td;
    td.text = text;
    td.normal = unitNormal(t->normal());
    OdGeMatrix3d toPlane = OdGeMatrix3d::worldToPlane(td.normal);
    td.position = toPlane * t->position();
    td.alignmentPoint = toPlane * t->alignmentPoint();
    td.height = t->height();
    td.widthFactor = t->widthFactor() > 0 ? t->widthFactor() : 1.0;
    td.rotation = t->rotation();
    td.oblique = t->oblique();
    td.horizontalMode = t->horizontalMode();
    td.verticalMode = t->verticalMode();
    td.backward = t->isMirroredInX();
    td.upsideDown = t->isMirroredInY();
    OdTextPlacement pl = odLayoutText(td, base);
    if (!(pl.height > 0) || !std::isfinite(pl.height)) return true;
    OdGiTextStyle style = pl.style;
    style.setTextSize(pl.height);
    style.setXScale(pl.widthFactor > 0 ? pl.widthFactor : 1.0);
    wd->geometry().text(pl.position, pl.normal, pl.direction, text.c_str(), text.getLength(), false, &style);
    return true;
  }
};

class AttributeDefinitionPE : public TextPE {
  OdString shownText(const OdDbText* t) const override { return static_cast<const OdDbAttributeDefinition*>(t)->tag(); }
};

class MTextPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* m = static_cast<const OdDbMText*>(o);
    if (m->contents().isEmpty() || !(m->textHeight() > 0) || !std::isfinite(m->textHeight())) return true;
    OdGiTextStyle style = textStyleOf(wd, m->textStyle().stub());
    OdMTextData md;
    md.contents = m->contents();
    md.location = m->location();
    md.normal = unitNormal(m->normal());
    md.direction = m->direction();
    md.rotation = m->rotation();
    md.textHeight = m->textHeight();
    md.referenceWidth = m->width() > 0 ? m->width() : 0;
    md.attachment = m->attachment();
    md.lineSpacingStyle = m->lineSpacingStyle();
    md.lineSpacingFactor = m->lineSpacingFactor() > 0 ? m->lineSpacingFactor() : 1.0;
    md.columnType = m->getColumnType();
    md.columnCount = m->getColumnCount();
    md.columnWidth = m->getColumnWidth();
    md.columnGutter = m->getColumnGutterWidth();
    OdMTextLayoutResult r = odLayoutMText(md, style, OdGsDbDraw::databaseOf(wd, o));

    OdGiSubEntityTraits& traits = wd->subEntityTraits();
    OdCmEntityColor own = traits.trueColor();
    if (m->backgroundFillOn()) {
      // The mask: the text's box grown by the border the scale factor leaves, filled.
      double border = std::max(0.0, m->getBackgroundScaleFactor() - 1.0) * m->textHeight();
      OdGeVector3d dx = r.xAxis * border, dy = r.yAxis * border;
      OdGePoint3d box[4] = {r.boundingPoints[0] - dx + dy, r.boundingPoints[1] + dx + dy,
                            r.boundingPoints[3] + dx - dy, r.boundingPoints[2] - dx - dy};
      OdCmEntityColor fill = m->getBackgroundFillColor().entityColor();
      if (m->useBackgroundColorOn() && wd->context()) {
        ODCOLORREF bg = wd->context()->paletteBackground();
        fill.setRGB(ODGETRED(bg), ODGETGREEN(bg), ODGETBLUE(bg));
      }
      traits.setTrueColor(fill);
      traits.setFillType(kOdGiFillAlways);
      wd->geometry().polygon(4, box, &md.normal);
      traits.setFillType(kOdGiFillNever);
      traits.setTrueColor(own);
    }
    auto colorOf = [&](const OdMTextFormat& f) {
      if (f.hasRgb)
        return OdCmEntityColor(static_cast<OdUInt8>(f.rgb >> 16), static_cast<OdUInt8>(f.rgb >> 8),
                               static_cast<OdUInt8>(f.rgb));
      if (f.colorIndex >= 0) return OdCmEntityColor::fromIndex(static_cast<OdInt16>(f.colorIndex));
      return own;
    };
    for (const OdMTextFragment& f : r.fragments) {
      double h = f.upVector.length();
      if (f.text.isEmpty() || !(h > 0)) continue;
      traits.setTrueColor(colorOf(f.format));
      OdGiTextStyle fs = f.style;
      fs.setTextSize(h);
      fs.setXScale(f.direction.length() / h);
      wd->geometry().text(f.position, md.normal, f.direction, f.text.c_str(), f.text.getLength(), true, &fs);
    }
    for (const OdMTextSegment& s : r.segments) {
      traits.setTrueColor(colorOf(s.format));
      OdGePoint3d pts[2] = {s.start, s.end};
      wd->geometry().polyline(2, pts, &md.normal);
    }
    traits.setTrueColor(own);
    return true;
  }
};

}  // namespace

namespace OdGsDbDraw {

void registerTexts() {
  static OdStaticRxObject<TextPE> text;
  static OdStaticRxObject<AttributeDefinitionPE> attdef;
  static OdStaticRxObject<MTextPE> mtext;
  attach(OdDbText::desc(), &text);
  attach(OdDbAttributeDefinition::desc(), &attdef);
  attach(OdDbMText::desc(), &mtext);
}

}  // namespace OdGsDbDraw
