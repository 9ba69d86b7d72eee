// Drawing of texts: TEXT, ATTRIB and ATTDEF entities drawn by the text kit (alignment, fit and
// aligned modes, mirroring; one text call), with ATTMODE deciding which attributes show; MTEXT
// drawn by the text kit (lines and runs, each a text call in its own format, with fraction bars
// and the background mask).
#include "kit/db/DbDatabase.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbText.h"
#include "kit/gs/GiBaseVectorizer.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/text/OdDbTextSupport.h"

namespace {

int attributeMode(const OdDbObject* o) {
  OdDbDatabase* db = o->database();
  return db ? static_cast<int>(db->headerVars().attMode()) : 1;
}

class TextPE : public OdGsDbEntityDrawPE {
 protected:
  double thickness(const OdDbEntity* e) const override { return static_cast<const OdDbText*>(e)->thickness(); }

  OdUInt32 setAttributes(const OdDbObject* o, OdGiDrawableTraits* t) override {
    OdUInt32 flags = OdGsDbEntityDrawPE::setAttributes(o, t);
    // ATTMODE 0 hides every attribute, 2 shows even the invisible ones.
    if (const auto* a = odDynamicCast<const OdDbAttribute>(o)) {
      int mode = attributeMode(o);
      if (mode == 0 || (mode == 1 && a->isInvisible())) flags |= OdGiDrawable::kDrawableIsInvisible;
    }
    return flags;
  }

  // The text kit lays the text out and draws it (an attribute definition shows its tag).
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    odDrawDbText(static_cast<const OdDbText*>(o), wd);
    return true;
  }
};

// MTEXT is drawn by the text kit: its layout, columns, colours, fractions and background mask.
// A vectorizer with a memo of layouts keeps them there or draws them from there.
class MTextPE : public OdGsDbEntityDrawPE {
  bool worldDraw(const OdDbObject* o, OdGiWorldDraw* wd) override {
    const auto* v = dynamic_cast<const OdGiBaseVectorizer*>(wd);
    odDrawDbMText(static_cast<const OdDbMText*>(o), wd, v ? v->mtextLayoutMemo() : nullptr,
                  v && v->remembersMTextLayouts());
    return true;
  }
};

}  // namespace

namespace OdGsDbDraw {

void registerTexts() {
  static OdStaticRxObject<TextPE> text;
  static OdStaticRxObject<MTextPE> mtext;
  attach(OdDbText::desc(), &text);
  attach(OdDbAttributeDefinition::desc(), &text);
  attach(OdDbMText::desc(), &mtext);
}

}  // namespace OdGsDbDraw
