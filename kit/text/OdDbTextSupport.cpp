#include "kit/text/OdDbTextSupport.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/gi/GiGeometry.h"
#include "kit/gi/GiTraits.h"
#include "kit/text/OdFontServices.h"
#include "kit/text/OdMTextLayoutMemo.h"
#include "kit/kernel/RxDictionary.h"
#include "kit/kernel/RxModule.h"

namespace {

void loadThroughServices(const OdGiTextStyle& style, OdRxObject* database) {
  odFontServices()->loadStyleRec(style, database);
}

// A drawing's fonts are found by its host services (the program's look-up, with the font
// services as its last resort).
OdString findThroughHost(const OdString& name, OdRxObject* database, int hint) {
  auto* db = dynamic_cast<OdDbDatabase*>(database);
  if (!db || !db->appServices()) return OdString();
  return db->appServices()->findFile(name, db, static_cast<OdDbBaseHostAppServices::FindFileHint>(hint));
}

// The bounding points of texts for the database: lower left, lower right, upper left, upper right.
void textBounds(const OdDbEntity* entity, OdGePoint3dArray& points) {
  points.clear();
  try {
    if (const OdDbText* text = dynamic_cast<const OdDbText*>(entity)) {
      OdTextPlacement p = odLayoutDbText(text);
      for (int i : {2, 3, 0, 1}) points.append(p.boundingPoints[i]);
    } else if (const OdDbMText* mtext = dynamic_cast<const OdDbMText*>(entity)) {
      OdMTextLayoutResult r = odLayoutDbMText(mtext);
      for (int i : {2, 3, 0, 1}) points.append(r.boundingPoints[i]);
    }
  } catch (const OdError&) {
    points.clear();  // the database estimates the box then
  }
}

// "TD_FtFontEngine": the font module of the kit; loading it sets up the text kit.
class OdTextKitModule : public OdRxModule {
 public:
  void initApp() override { odFontServices(); }
};
}  // namespace

// Sets up the text kit; called once, by the first odFontServices().
void odTextKitInstall(OdDbFontServices* services) {
  odGiSetTextStyleLoader(&loadThroughServices);
  odGiSetTextDrawer(&odDrawText);
  odDbSetTextBoundsFn(&textBounds);
  if (!services->hasFindFileHook()) services->setFindFileHook(&findThroughHost);
  odrxSysRegistry()->putAt(L"OdDbFontServices", services);
  odrxDynamicLinker()->registerModule(L"TD_FtFontEngine", []() -> OdRxModule* { return new OdTextKitModule; });
}

void giFromDbTextStyle(const OdDbTextStyleTableRecord* record, OdGiTextStyle& style) {
  odFontServices();
  style = OdGiTextStyle();
  if (!record) return;
  style.set(record->fileName(), record->bigFontFileName(), record->textSize(), record->xScale(),
            record->obliquingAngle(), 1.0, record->isBackwards(), record->isUpsideDown(), record->isVertical(), false,
            false);
  OdString typeface;
  bool bold = false, italic = false;
  int charset = 0, pitchAndFamily = 0;
  record->font(typeface, bold, italic, charset, pitchAndFamily);
  style.setFont(typeface, bold, italic, charset, pitchAndFamily);
  style.setIsShape(record->isShapeFile());
  style.setStyleName(record->getName());
  if (OdDbDatabase* db = record->database()) {
    style.setCodePage(db->getDWGCODEPAGE());
    style.loadStyleRec(static_cast<OdRxObject*>(db));
  }
}

bool giFromDbTextStyle(const OdDbObjectId& styleId, OdGiTextStyle& style) {
  if (styleId.isNull()) return false;
  OdDbObjectPtr object = styleId.openObject();
  const OdDbTextStyleTableRecord* record = dynamic_cast<const OdDbTextStyleTableRecord*>(object.get());
  if (!record) return false;
  giFromDbTextStyle(record, style);
  return true;
}

OdString odDbTextShownString(const OdDbText* text) {
  // (Told by its class, without a run-time cast: texts and attributes are most of them.)
  if (text->isKindOf(OdDbAttributeDefinition::desc()))
    return static_cast<const OdDbAttributeDefinition*>(text)->tag();
  return text->textString();
}

OdTextData odTextDataFromDb(const OdDbText* text) {
  OdTextData t;
  t.text = odDbTextShownString(text);
  t.normal = text->normal().isZeroLength() ? OdGeVector3d::kZAxis : text->normal().normal();
  // The database keeps world points; the layout takes them in the text's plane.
  const OdGeMatrix3d toPlane = odTextWorldToPlane(t.normal);
  t.position = toPlane * text->position();
  t.alignmentPoint = toPlane * text->alignmentPoint();
  t.height = text->height();
  t.widthFactor = text->widthFactor() > 0 && std::isfinite(text->widthFactor()) ? text->widthFactor() : 1.0;
  t.rotation = text->rotation();
  t.oblique = text->oblique();
  t.horizontalMode = text->horizontalMode();
  t.verticalMode = text->verticalMode();
  t.backward = text->isMirroredInX();
  t.upsideDown = text->isMirroredInY();
  return t;
}

OdMTextData odMTextDataFromDb(const OdDbMText* mtext) {
  OdMTextData m;
  m.contents = mtext->contents();
  m.location = mtext->location();
  m.normal = mtext->normal();
  m.direction = mtext->direction();
  m.textHeight = mtext->textHeight();
  // A further column of another text wraps at that text's column width.
  m.referenceWidth = mtext->linkedColumnWidth() > 0 ? mtext->linkedColumnWidth() : mtext->width();
  m.attachment = mtext->attachment();
  m.lineSpacingStyle = mtext->lineSpacingStyle();
  m.lineSpacingFactor = mtext->lineSpacingFactor();
  m.columnType = mtext->getColumnType();
  m.columnCount = mtext->getColumnCount();
  m.columnWidth = mtext->getColumnWidth();
  m.columnGutter = mtext->getColumnGutterWidth();
  m.columnHeight = mtext->definedHeight();
  m.columnHeights = mtext->columnHeights();
  m.columnFlowReversed = mtext->getColumnFlowReversed();
  // Dynamic columns of manual heights: the last one (height 0) takes the rest.
  if (m.columnType == OdDbMText::kDynamicColumns && !mtext->getColumnAutoHeight() && !m.columnHeights.empty())
    m.columnHeight = 0;
  // An older file keeps the further columns in entities of their own: this one holds the first
  // column's text only, wrapped at the column width.
  if (m.columnType != OdDbMText::kNoColumns && mtext->linkedColumnCount() > 0) {
    m.columnType = OdDbMText::kStaticColumns;
    m.columnCount = 1;
    m.columnHeights.clear();
    m.columnFlowReversed = false;
  }
  return m;
}

namespace {
OdGiTextStyle styleOf(const OdDbObjectId& id, OdDbDatabase* db) {
  OdGiTextStyle style;
  if (!giFromDbTextStyle(id, style) && db) giFromDbTextStyle(db->getTEXTSTYLE(), style);
  return style;
}
}  // namespace

OdTextPlacement odLayoutDbText(const OdDbText* text) {
  return odLayoutText(odTextDataFromDb(text), styleOf(text->textStyle(), text->database()));
}

OdMTextLayoutResult odLayoutDbMText(const OdDbMText* mtext) {
  OdGiTextStyle style = styleOf(mtext->textStyle(), mtext->database());
  return odLayoutMText(odMTextDataFromDb(mtext), style, mtext->database());
}

namespace {
// The drawing context's style when it has one (its fonts are loaded once per drawing), else the
// style record's, into a style of the caller's.
void takeDrawStyle(const OdDbEntity* entity, const OdDbObjectId& styleId, OdGiWorldDraw* wd, OdGiTextStyle& style) {
  const OdGiContext* context = wd->context();
  if (context && context->textStyle(styleId.stub(), style)) return;
  OdDbDatabase* db = entity->database();
  if (!db && context) db = dynamic_cast<OdDbDatabase*>(context->database());
  style = styleOf(styleId, db);
}

OdGiTextStyle drawStyleOf(const OdDbEntity* entity, const OdDbObjectId& styleId, OdGiWorldDraw* wd) {
  OdGiTextStyle style;
  takeDrawStyle(entity, styleId, wd, style);
  return style;
}
}  // namespace

namespace {
// The style a text entity was drawn with last, kept for the next: taken again from the drawing
// context, its texts keep their room. (A text drawn while another is drawn takes a style of its
// own.)
struct KeptDrawStyle {
  OdGiTextStyle style;
  bool busy = false;
};
}  // namespace

void odDrawDbText(const OdDbText* text, OdGiWorldDraw* wd) {
  OdTextData data = odTextDataFromDb(text);
  if (data.text.isEmpty() || !(data.height > 0) || !std::isfinite(data.height)) return;
  thread_local KeptDrawStyle kept;
  std::optional<OdGiTextStyle> own;
  OdGiTextStyle& style = kept.busy ? own.emplace() : kept.style;
  struct Busy {
    bool& flag;
    bool was;
    ~Busy() { flag = was; }
  } busy{kept.busy, kept.busy};
  kept.busy = true;
  takeDrawStyle(text, text->textStyle(), wd, style);
  // The text call needs the placement alone: the conveyor measures the text where it needs to.
  OdTextPlacement p;
  odLayoutTextInPlace(data, style, true, p);
  if (!(p.height > 0) || !std::isfinite(p.height)) return;
  wd->geometry().text(p.position, p.normal, p.direction, data.text.c_str(), data.text.getLength(), false, &style);
}

namespace {

// The drawn parts of a layout made here, as drawLayout reads them.
struct OwnLayout {
  const OdMTextLayoutResult& r;
  const OdGeVector3d& xAxis() const { return r.xAxis; }
  const OdGeVector3d& yAxis() const { return r.yAxis; }
  const OdGePoint3d& boundingPoint(int i) const { return r.boundingPoints[i]; }
  template <class Fn>
  void eachRun(Fn&& fn) const {
    for (const OdMTextFragment& f : r.fragments) {
      if (f.text.isEmpty() || !(f.upVector.length() > 0)) continue;
      fn(f.position, f.direction, f.text.c_str(), f.text.getLength(), f.style, OdMTextDrawnLayout::Color::of(f.format));
    }
  }
  template <class Fn>
  void eachBar(Fn&& fn) const {
    for (const OdMTextSegment& s : r.segments) fn(s.start, s.end, OdMTextDrawnLayout::Color::of(s.format));
  }
};

// The same of a layout found in the memo.
struct FoundLayout {
  const OdMTextDrawnLayout& r;
  const OdGeVector3d& xAxis() const { return r.xAxis; }
  const OdGeVector3d& yAxis() const { return r.yAxis; }
  const OdGePoint3d& boundingPoint(int i) const { return r.boundingPoints[i]; }
  template <class Fn>
  void eachRun(Fn&& fn) const {
    std::wstring room;
    for (size_t i = 0; i < r.runCount; ++i) {
      const OdMTextDrawnLayout::Run& run = r.runs[i];
      if (run.length == 0 || !run.upright) continue;
      fn(run.position, run.direction, r.textOf(run, room), static_cast<int>(run.length), r.styles[run.style],
         run.color);
    }
  }
  template <class Fn>
  void eachBar(Fn&& fn) const {
    for (size_t i = 0; i < r.barCount; ++i) fn(r.bars[i].start, r.bars[i].end, r.bars[i].color);
  }
};

template <class Layout>
void drawLayout(const OdDbMText* mtext, OdGiWorldDraw* wd, const OdGiContext* context, const Layout& r) {
  OdGiSubEntityTraits& traits = wd->subEntityTraits();
  OdGeVector3d normal = r.xAxis().crossProduct(r.yAxis());
  OdCmEntityColor own = traits.trueColor();
  OdCmEntityColor current = own;
  auto useColor = [&](const OdMTextDrawnLayout::Color& f) {
    OdCmEntityColor c = own;
    if (f.hasRgb) c = OdCmEntityColor(static_cast<OdUInt8>(f.rgb >> 16), static_cast<OdUInt8>(f.rgb >> 8),
                                      static_cast<OdUInt8>(f.rgb));
    else if (f.colorIndex >= 0) c = OdCmEntityColor::fromIndex(f.colorIndex);
    if (c.color() != current.color()) {
      traits.setTrueColor(c);
      current = c;
    }
  };
  if (mtext->backgroundFillOn()) {
    // The mask covers the text box and a border of (scale - 1) text heights, in the fill colour
    // or in the background colour of the drawing's palette.
    double border = std::max(0.0, mtext->getBackgroundScaleFactor() - 1) * mtext->textHeight();
    OdGeVector3d dx = r.xAxis() * border, dy = r.yAxis() * border;
    OdGePoint3d box[4] = {r.boundingPoint(2) - dx - dy, r.boundingPoint(3) + dx - dy,
                          r.boundingPoint(1) + dx + dy, r.boundingPoint(0) - dx + dy};
    OdCmEntityColor fillColor = mtext->getBackgroundFillColor().entityColor();
    if (mtext->useBackgroundColorOn() && context) {
      ODCOLORREF bg = context->paletteBackground();
      fillColor = OdCmEntityColor(ODGETRED(bg), ODGETGREEN(bg), ODGETBLUE(bg));
    }
    OdGiFillType fill = traits.fillType();
    traits.setFillType(kOdGiFillAlways);
    traits.setTrueColor(fillColor);
    current = fillColor;
    wd->geometry().polygon(4, box, &normal);
    traits.setFillType(fill);
  }
  r.eachRun([&](const OdGePoint3d& position, const OdGeVector3d& direction, const OdChar* text, int length,
                const OdGiTextStyle& style, const OdMTextDrawnLayout::Color& color) {
    useColor(color);
    wd->geometry().text(position, normal, direction, text, length, true, &style);
  });
  r.eachBar([&](const OdGePoint3d& start, const OdGePoint3d& end, const OdMTextDrawnLayout::Color& color) {
    useColor(color);
    OdGePoint3d pts[2] = {start, end};
    wd->geometry().polyline(2, pts, &normal);
  });
  if (current.color() != own.color()) traits.setTrueColor(own);
}

}  // namespace

void odDrawDbMText(const OdDbMText* mtext, OdGiWorldDraw* wd) { odDrawDbMText(mtext, wd, nullptr, false); }

void odDrawDbMText(const OdDbMText* mtext, OdGiWorldDraw* wd, OdMTextLayoutMemo* memo, bool remember) {
  if (mtext->contents().isEmpty() || !(mtext->textHeight() > 0) || !std::isfinite(mtext->textHeight())) return;
  const OdGiContext* context = wd->context();
  OdDbDatabase* db = mtext->database();
  if (!db && context) db = dynamic_cast<OdDbDatabase*>(context->database());
  OdGiTextStyle style = drawStyleOf(mtext, mtext->textStyle(), wd);
  const OdMTextData data = odMTextDataFromDb(mtext);
  OdMTextDrawnLayout found;
  if (memo && !remember && memo->find(data, style, db, found)) {
    drawLayout(mtext, wd, context, FoundLayout{found});
    return;
  }
  const OdMTextLayoutResult r = odLayoutMText(data, style, db);
  if (memo && remember) memo->remember(data, style, db, r);
  drawLayout(mtext, wd, context, OwnLayout{r});
}
