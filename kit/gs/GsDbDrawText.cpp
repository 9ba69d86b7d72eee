// Drawing of texts: TEXT, ATTRIB and ATTDEF entities laid out by the text kit (alignment,
// fit and aligned modes, mirroring) and handed on as one text call; MTEXT drawn by the text kit
// (lines and runs, each a text call in its own format, with fraction bars and the background mask).
#include <cmath>

#include "DbDatabase.h"
#include "DbMText.h"
#include "DbText.h"
#include "GsDbDraw.h"
#include "OdDbTextSupport.h"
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

// MTEXT is drawn by the text kit: its layout, columns, colours, fractions and background mask.
class MTextPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    odDrawDbMText(static_cast<const OdDbMText*>(o), wd);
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
