/*
 * Answers a vectorizer's questions about one drawing database: layer traits, line types, text
 * styles, global settings and the plot style to apply. Object ids are opened on demand and their
 * records copied into plain structures, so drawing code need not hold the records open. Text
 * styles are kept in a cache tied to the current database, which is why setDatabase comes before
 * drawing. Plot styles take effect only once loadPlotStyleTable has succeeded; from then on
 * applyPlotStyle rewrites the colour and line weight of traits passed to it.
 */
#include "kit/gs/GiContextForDbDatabase.h"

#include <algorithm>
#include <cmath>

#include "kit/db/DbDictionary.h"
#include "kit/db/DbTables.h"
#include "kit/gs/Gs.h"
#include "kit/gs/GsDbDraw.h"

ODRX_DEFINE_MEMBERS(OdGiContextForDbDatabase, OdGiContext, L"")

OdGiContextForDbDatabase::OdGiContextForDbDatabase() { odgsInitialize(); }

// With holdReference false only a raw pointer is kept, so the caller must keep the database alive
// while this context uses it. The cached text styles are dropped because they are keyed by ids of
// the previous database.
void OdGiContextForDbDatabase::setDatabase(OdDbDatabase* database, bool holdReference) {
  m_db = database;
  m_hold = holdReference ? OdRxObjectPtr(database) : OdRxObjectPtr();
  m_styles.clear();
}

OdRxObject* OdGiContextForDbDatabase::database() const { return m_db; }

OdGiDrawablePtr OdGiContextForDbDatabase::openDrawable(OdDbStub* id) {
  OdDbObjectPtr obj = OdDbObjectId(id).openObject();
  return OdGiDrawablePtr(obj.get());
}

double OdGiContextForDbDatabase::commonLinetypeScale() const {
  double s = m_db ? m_db->getLTSCALE() : 1.0;
  // A zero, negative, infinite or NaN scale falls back to 1, since it would collapse or break dash
  // patterns.
  return s > 0 && std::isfinite(s) ? s : 1.0;
}

bool OdGiContextForDbDatabase::fillMode() const { return m_db ? m_db->getFILLMODE() : true; }

bool OdGiContextForDbDatabase::layerTraits(OdDbStub* layerId, OdGiLayerTraitsData& t) const {
  // The second argument lets an erased layer still be opened, so entities left on it keep its
  // traits. If the id gives no layer record, t is left untouched.
  OdDbObjectPtr obj = OdDbObjectId(layerId).openObject(OdDb::kForRead, true);
  const OdDbLayerTableRecord* layer = dynamic_cast<const OdDbLayerTableRecord*>(obj.get());
  if (!layer) return false;
  t.color = layer->color().entityColor();
  // A layer has nothing further to inherit from, so an inherited colour here could not be
  // resolved; index 7 replaces it.
  if (t.color.isByLayer() || t.color.isByBlock()) t.color = OdCmEntityColor::fromIndex(7);
  t.lineWeight = layer->lineWeight();
  t.lineType = layer->linetypeObjectId().stub();
  t.plotStyleNameId = layer->plotStyleNameId().stub();
  t.transparency = layer->transparency();
  // The same holds for transparency: anything but an explicit alpha becomes 255, fully opaque.
  if (!t.transparency.isByAlpha()) t.transparency = OdCmTransparency(OdUInt8(255));
  t.isOff = layer->isOff();
  t.isFrozen = layer->isFrozen();
  t.isPlottable = layer->isPlottable();
  t.isLocked = layer->isLocked();
  return true;
}

OdDbStub* OdGiContextForDbDatabase::layerZeroId() const { return m_db ? m_db->getLayerZeroId().stub() : nullptr; }

// The pattern is filled in only when the result is kLinetypePattern; for the other kinds it stays
// as the caller passed it.
OdGiContext::LinetypeKind OdGiContextForDbDatabase::linetype(OdDbStub* id, OdGiLinetype* pattern) const {
  if (!id) return kLinetypeContinuous;
  // Comparing ids first settles the common cases without opening a record. The name tests further
  // down catch the same special line types when there is no database or the id is not one of its
  // own.
  if (m_db) {
    if (id == m_db->getLinetypeByLayerId().stub()) return kLinetypeByLayer;
    if (id == m_db->getLinetypeByBlockId().stub()) return kLinetypeByBlock;
    if (id == m_db->getLinetypeContinuousId().stub()) return kLinetypeContinuous;
  }
  OdDbObjectPtr obj = OdDbObjectId(id).openObject(OdDb::kForRead, true);
  const OdDbLinetypeTableRecord* lt = dynamic_cast<const OdDbLinetypeTableRecord*>(obj.get());
  if (!lt) return kLinetypeContinuous;
  OdString name = lt->getName();
  if (name.iCompare(L"BYLAYER") == 0) return kLinetypeByLayer;
  if (name.iCompare(L"BYBLOCK") == 0) return kLinetypeByBlock;
  if (lt->numDashes() == 0) return kLinetypeContinuous;
  if (pattern) {
    pattern->name = name;
    pattern->dashes.clear();
    pattern->scaledToFit = lt->isScaledToFit();
    for (int i = 0; i < lt->numDashes(); ++i) {
      OdGiLinetypeDash d;
      d.length = lt->dashLengthAt(i);
      // One infinite or NaN dash would spoil the summed pattern length, so it counts as zero.
      if (!std::isfinite(d.length)) d.length = 0;
      d.shapeNumber = lt->shapeNumberAt(i);
      d.text = lt->textAt(i);
      d.styleId = lt->shapeStyleAt(i).stub();
      d.offset = lt->shapeOffsetAt(i);
      d.rotation = lt->shapeRotationAt(i);
      d.scale = lt->shapeScaleAt(i);
      d.isRotationAbsolute = lt->shapeIsUcsOrientedAt(i);
      d.isRotationUpright = lt->shapeIsUprightAt(i);
      // A shape without a shape file or a text without a style cannot be drawn.
      if (!d.styleId) {
        d.shapeNumber = 0;
        d.text.empty();
      }
      pattern->dashes.append(d);
    }
    // Must follow the loop, because the length is computed from the dashes just appended.
    pattern->patternLength = pattern->computedPatternLength();
  }
  return kLinetypePattern;
}

// Copies the record's settings but does not load fonts; textStyle() does that next through
// loadStyleRec. On failure the caller's style is unchanged.
bool odGiFromDbTextStyle(OdDbStub* id, OdGiTextStyle& style) {
  OdDbObjectPtr obj = OdDbObjectId(id).openObject(OdDb::kForRead, true);
  const OdDbTextStyleTableRecord* rec = dynamic_cast<const OdDbTextStyleTableRecord*>(obj.get());
  if (!rec) return false;
  OdString typeface;
  bool bold = false, italic = false;
  int charset = 0, pitch = 0;
  rec->font(typeface, bold, italic, charset, pitch);
  style = OdGiTextStyle();
  style.set(rec->fileName(), rec->bigFontFileName(), rec->textSize(), rec->xScale(), rec->obliquingAngle(), 1.0,
            rec->isBackwards(), rec->isUpsideDown(), rec->isVertical(), false, false);
  // A typeface name, when the record has one, is set after the file names given to set().
  if (!typeface.isEmpty()) style.setFont(typeface, bold, italic, charset, pitch);
  style.setIsShape(rec->isShapeFile());
  style.setStyleName(rec->getName());
  if (OdDbDatabase* db = rec->database()) style.setCodePage(db->getDWGCODEPAGE());
  return true;
}

bool OdGiContextForDbDatabase::textStyle(OdDbStub* id, OdGiTextStyle& style) const {
  if (!id) return false;
  auto it = m_styles.find(id);
  if (it == m_styles.end()) {
    OdGiTextStyle s;
    // Failures are not cached, so the same id is tried again on the next call.
    if (!odGiFromDbTextStyle(id, s)) return false;
    s.loadStyleRec(m_db);
    it = m_styles.emplace(id, s).first;
  }
  style = it->second;
  return true;
}

void OdGiContextForDbDatabase::loadTextStyleFonts(OdGiTextStyle& style) const { style.loadStyleRec(m_db); }

bool OdGiContextForDbDatabase::loadPlotStyleTable(OdStreamBuf* stream) {
  // The previous table goes first, so a null stream or a failed load leaves no plot styles and
  // traits then pass through applyPlotStyle unchanged.
  m_plotStyles = nullptr;
  if (!stream) return false;
  try {
    m_plotStyles = OdPsPlotStyleTable::load(stream);
  } catch (const OdError&) {
    m_plotStyles = nullptr;
  }
  return m_plotStyles.get() != nullptr;
}

const OdPsPlotStyleData* OdGiContextForDbDatabase::plotStyleFor(const OdGiSubEntityTraitsData& traits) const {
  if (!m_plotStyles.get()) return nullptr;
  // The table is either looked up by colour index or by style name, never both. The traits should
  // already be resolved, since the lookup uses their own colour or plot style id.
  if (m_plotStyles->isAciTableAvailable()) {
    OdCmEntityColor c = traits.trueColor();
    if (!c.isByACI()) return nullptr;  // true colours plot as they are
    return m_plotStyles->styleForColorIndex(c.colorIndex());
  }
  OdDbObjectPtr obj = OdDbObjectId(traits.plotStyleNameId()).openObject();
  if (!obj.get()) return nullptr;
  // A plot style name is the name of its entry in the plot style name dictionary.
  OdDbObjectPtr owner = obj->ownerId().openObject();
  const OdDbDictionary* dict = dynamic_cast<const OdDbDictionary*>(owner.get());
  OdString name = dict ? dict->nameAt(obj->objectId()) : OdString();
  return name.isEmpty() ? nullptr : m_plotStyles->styleNamed(name);
}

namespace {

// The standard line weight nearest to a width in hundredths of a millimetre.
OdDb::LineWeight nearestLineWeight(double hundredths) {
  // Ascending, and starting with the same 0 as best. The strict comparison keeps the thinner
  // weight on a tie: 19 lies between 18 and 20 and gives 18. Widths above 211 give 211.
  static const int weights[] = {0, 5, 9, 13, 15, 18, 20, 25, 30, 35, 40, 50, 53, 60, 70, 80, 90, 100, 106, 120,
                                140, 158, 200, 211};
  int best = 0;
  for (int w : weights)
    if (std::fabs(w - hundredths) < std::fabs(best - hundredths)) best = w;
  return static_cast<OdDb::LineWeight>(best);
}

}  // namespace

void OdGiContextForDbDatabase::applyPlotStyle(OdGiSubEntityTraitsData& traits) const {
  const OdPsPlotStyleData* ps = plotStyleFor(traits);
  if (!ps) return;
  OdCmEntityColor c = ps->isUseObjectColor() ? traits.trueColor() : ps->color();
  // Colours are reduced to RGB only when grey scale or screening alters them; otherwise an indexed
  // colour stays indexed.
  if (ps->isGrayScaleOn() || ps->screening() < 100) {
    double r, g, b;
    if (c.isByColor()) {
      r = c.red(), g = c.green(), b = c.blue();
    } else {
      // The palette depends on the background, and the mask keeps the index within 0 to 255.
      ODCOLORREF rgb = odcmAcadPalette(m_background)[c.colorIndex() & 0xFF];
      r = ODGETRED(rgb), g = ODGETGREEN(rgb), b = ODGETBLUE(rgb);
    }
    if (ps->isGrayScaleOn()) r = g = b = 0.299 * r + 0.587 * g + 0.114 * b;
    // Screening fades the ink towards the paper: 100 is full ink, 0 none.
    double s = std::clamp(ps->screening(), 0, 100) / 100.0;
    // For example, pure red in grey scale becomes 0.299 * 255 = 76.2; at screening 50 that fades
    // to 255 - 178.8 * 0.5 = 165.6, stored as 166.
    auto fade = [s](double v) { return static_cast<OdUInt8>(std::lround(255 - (255 - v) * s)); };
    c.setRGB(fade(r), fade(g), fade(b));
  }
  traits.setTrueColor(c);
  // A negative width leaves the object's own line weight in force. Otherwise millimetres become
  // hundredths, so 0.35 selects 35.
  if (ps->lineweight() >= 0) traits.setLineWeight(nearestLineWeight(ps->lineweight() * 100));
}
