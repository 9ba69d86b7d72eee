// The text kit for the drawing database: styles from the style table, the layout of text
// entities read from DXF files, their bounding points, and font files found beside a drawing.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/gi/GiDraw.h"
#include "kit/gi/GiGeometry.h"
#include "kit/gi/GiTraits.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdCharMapper.h"
#include "kit/text/OdDbTextSupport.h"
#include "kit/text/OdFontServices.h"
#include "kit/text/OdMTextLayoutMemo.h"
#include "kit/text/OdShxFont.h"
#include "kit/kernel/RxDictionary.h"
#include "kit/kernel/RxModule.h"
#include "tests/kit_text/TextTestSupport.h"

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

ExHostAppServices& hostServices() {
  static OdStaticRxObject<ExHostAppServices> services;
  return services;
}

// A sample drawing; null, and a failure of the test, when the file is missing.
OdDbDatabasePtr readSample(const char* name) {
  const std::string path = samplesDir() + "/dxf/" + name;
  if (!std::filesystem::exists(path)) {
    ADD_FAILURE() << "missing: " << path << " (the project ships it)";
    return OdDbDatabasePtr();
  }
  return hostServices().readFile(OdString(path.c_str()));
}

template <class T>
std::vector<OdSmartPtr<T>> modelEntities(OdDbDatabase* db) {
  std::vector<OdSmartPtr<T>> out;
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->entity();
    if (T* t = dynamic_cast<T*>(object.get())) out.push_back(OdSmartPtr<T>(t));
  }
  return out;
}

TEST(DbText, TheKitRegistersItsServices) {
  odTextKitInitialize();
  EXPECT_EQ(odrxSysRegistry()->getAt(L"OdDbFontServices").get(), static_cast<OdRxObject*>(odFontServices()));
  EXPECT_NE(odDbTextBoundsFn(), nullptr);
  OdRxModulePtr module = odrxDynamicLinker()->loadModule(L"TD_FtFontEngine");
  EXPECT_FALSE(module.isNull());
  odrxDynamicLinker()->unloadModule(L"TD_FtFontEngine");
}

// The texts of the mirror sample were placed by the CAD program with its own font; where the
// placement does not depend on the font's widths and depth (left alignments, top and middle
// lines, mirroring), ours agrees.
TEST(DbText, PlacementAgreesWithTheStoredOne) {
  OdDbDatabasePtr db = readSample("ezdxf_text_mirror_shx_font.dxf");
  ASSERT_FALSE(db.isNull());
  int compared = 0, sides = 0;
  for (const OdDbTextPtr& text : modelEntities<OdDbText>(db)) {
    int h = text->horizontalMode(), v = text->verticalMode();
    if (h == OdDb::kTextAlign || h == OdDb::kTextFit || h == OdDb::kTextMid || v == OdDb::kTextBottom) continue;
    SCOPED_TRACE(OdCharMapper::wideToUtf8(text->textString()) + " " + std::to_string(h) + "/" + std::to_string(v));
    OdTextPlacement p = odLayoutDbText(text);
    OdGeVector3d dir = p.direction.normal(), up = p.upVector.normal();
    OdGeVector3d ours = p.position - text->alignmentPoint(), stored = text->position() - text->alignmentPoint();
    EXPECT_NEAR(ours.dotProduct(up), stored.dotProduct(up), 1e-9);
    if (h == OdDb::kTextLeft) {
      EXPECT_NEAR(ours.dotProduct(dir), stored.dotProduct(dir), 1e-9);
    } else {
      // Centred and right texts start on the same side of their alignment point.
      EXPECT_GT(ours.dotProduct(dir) * stored.dotProduct(dir), 0);
      ++sides;
    }
    EXPECT_NEAR(p.height, text->height(), 1e-12);
    // The database's bounding points are the layout's (lower left, lower right, upper left,
    // upper right).
    OdGePoint3dArray pts;
    text->getBoundingPoints(pts);
    ASSERT_EQ(pts.size(), 4u);
    EXPECT_TRUE(pts[0].isEqualTo(p.boundingPoints[2]));
    EXPECT_TRUE(pts[3].isEqualTo(p.boundingPoints[1]));
    ++compared;
  }
  EXPECT_GT(compared, 100);
  EXPECT_GT(sides, 40);
}

TEST(DbText, StylesFromTheStyleTable) {
  OdDbDatabasePtr db = readSample("acadsharp_sample_AC1032_ascii.dxf");
  ASSERT_FALSE(db.isNull());
  OdDbTextStyleTablePtr table = db->getTextStyleTableId().safeOpenObject();
  int styles = 0;
  for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
    OdDbTextStyleTableRecordPtr record = it->getRecord();
    OdGiTextStyle style;
    giFromDbTextStyle(record, style);
    SCOPED_TRACE(OdCharMapper::wideToUtf8(record->getName()));
    EXPECT_EQ(style.styleName(), record->getName());
    EXPECT_EQ(style.fileName(), record->fileName());
    EXPECT_EQ(style.isShape(), record->isShapeFile());
    EXPECT_NE(style.getFont(), nullptr);
    if (record->getName() == L"custom_text_style") {
      EXPECT_EQ(style.ttfDescriptor().typeface(), OdString(L"Consolas"));
      EXPECT_TRUE(style.isTtfFont());
      EXPECT_EQ(style.getFont()->getFileName(), OdString(L"consola"));  // named as the drawing names it
    }
    if (record->isShapeFile()) {
      EXPECT_FALSE(style.isShapeLoaded());  // test_shape.shx lies elsewhere
    }
    ++styles;
  }
  EXPECT_GE(styles, 4);
}

// Every text and MText of the samples lays out, inside finite extents, and where a drawing stores
// an MText's height, ours agrees.
TEST(DbText, SamplesLayOut) {
  int texts = 0, mtexts = 0, heights = 0;
  for (const char* name : {"ezdxf_text_mirror_shx_font.dxf", "ezdxf_mtext_complex_inline_codes.dxf",
                           "ezdxf_mtext_columns_R2018.dxf", "acadsharp_sample_AC1032_ascii.dxf", "ezdxf_colors.dxf",
                           "ezdxf_Leica_Disto_S910.dxf", "acadsharp_sample_AC1009_ascii.dxf"}) {
    SCOPED_TRACE(name);
    OdDbDatabasePtr db = readSample(name);
    ASSERT_FALSE(db.isNull());
    for (const OdDbTextPtr& text : modelEntities<OdDbText>(db)) {
      OdTextPlacement p = odLayoutDbText(text);
      ASSERT_TRUE(p.extents.isValidExtents());
      EXPECT_TRUE(std::isfinite(p.extents.maxPoint().x) && std::isfinite(p.extents.minPoint().y));
      ++texts;
    }
    for (const OdDbMTextPtr& mtext : modelEntities<OdDbMText>(db)) {
      OdMTextLayoutResult r = odLayoutDbMText(mtext);
      ASSERT_TRUE(r.extents.isValidExtents());
      if (mtext->actualHeight() > 0 && mtext->getColumnCount() < 2 && mtext->flowDirection() != OdDbMText::kTtoB) {
        EXPECT_NEAR(r.height, mtext->actualHeight(), 0.05 * mtext->textHeight() * 5 / 3);
        ++heights;
      }
      ++mtexts;
    }
  }
  EXPECT_GT(texts, 250);
  EXPECT_GT(mtexts, 20);
  (void)heights;  // newer files keep the height in the columns' data, which is read as it stands
}

// A drawing's font beside it is found through the host services' look-up.
TEST(DbText, FontsBesideTheDrawing) {
  std::string dir = samplesDir();
  KV_REQUIRE_FILE(dir + "/fonts/ezdxf_iso3098.shx");
  std::filesystem::path folder = std::filesystem::path(writeTempFile("probe", {})).parent_path() / "drawing";
  std::filesystem::create_directories(folder);
  std::filesystem::copy_file(dir + "/fonts/ezdxf_iso3098.shx", folder / "myfont.shx",
                             std::filesystem::copy_options::overwrite_existing);
  std::string dxf =
      "0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nSTYLE\n70\n1\n0\nSTYLE\n2\nISO\n70\n0\n40\n0.0\n41\n1.0\n50\n0.0\n71\n0\n"
      "42\n2.5\n3\nmyfont.shx\n4\n\n0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n0\nTEXT\n8\n0\n10\n1.0\n20\n2.0\n"
      "30\n0.0\n40\n3.2\n1\n!!\n7\nISO\n0\nENDSEC\n0\nEOF\n";
  std::ofstream(folder / "plan.dxf") << dxf;
  OdDbDatabasePtr db = hostServices().readFile(OdString((folder / "plan.dxf").string().c_str()));
  std::vector<OdDbTextPtr> texts = modelEntities<OdDbText>(db);
  ASSERT_EQ(texts.size(), 1u);
  OdGiTextStyle style;
  ASSERT_TRUE(giFromDbTextStyle(texts[0]->textStyle(), style));
  EXPECT_EQ(style.fontFilePath(), OdString((folder / "myfont.shx").string().c_str()));
  ASSERT_TRUE(style.getFont()->isShx());
  // "!!" at height 3.2: two cells of 24 units, capitals 32 units high.
  OdTextPlacement p = odLayoutDbText(texts[0]);
  EXPECT_NEAR(p.boundingPoints[1].x - p.boundingPoints[0].x, 2 * 24 / 32.0 * 3.2, 1e-9);
  EXPECT_NEAR(p.boundingPoints[0].y, 2 + 3.2, 1e-9);
}


// A world draw that records the texts, polylines and polygons it is given, with the colour then.
class RecordingDraw : public OdGiWorldDraw, public OdGiWorldGeometry, public OdGiSubEntityTraits {
 public:
  struct Call {
    char kind;  // 't' text, 'l' polyline, 'p' polygon
    OdString text;
    bool raw = false;
    OdGePoint3d position;
    OdGeVector3d direction;
    double height = 0, widthFactor = 1;
    OdCmEntityColor color;
    bool filled = false;
    OdGePoint3dArray points;
    const OdFont* font = nullptr;
    OdString fontFile;
    double oblique = 0;
    // Alike in every recorded value, exactly.
    bool operator==(const Call& o) const {
      auto same = [](const auto& a, const auto& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
      if (points.size() != o.points.size()) return false;
      for (unsigned i = 0; i < points.size(); ++i)
        if (!same(points[i], o.points[i])) return false;
      return kind == o.kind && text == o.text && raw == o.raw && same(position, o.position) &&
             same(direction, o.direction) && height == o.height && widthFactor == o.widthFactor &&
             color.color() == o.color.color() && filled == o.filled && font == o.font && fontFile == o.fontFile &&
             oblique == o.oblique;
    }
  };
  std::vector<Call> calls;
  OdCmEntityColor current{OdCmEntityColor::fromIndex(7)};
  OdGiFillType fill = kOdGiFillNever;

  // OdGiWorldDraw
  OdGiWorldGeometry& geometry() const override { return const_cast<RecordingDraw&>(*this); }
  OdGiGeometry& rawGeometry() const override { return const_cast<RecordingDraw&>(*this); }
  OdGiRegenType regenType() const override { return kOdGiStandardDisplay; }
  bool regenAbort() const override { return false; }
  OdGiSubEntityTraits& subEntityTraits() const override { return const_cast<RecordingDraw&>(*this); }
  bool isDragging() const override { return false; }
  OdGiContext* context() const override { return nullptr; }
  OdUInt32 numberOfIsolines() const override { return 4; }
  double deviation(const OdGiDeviationType, const OdGePoint3d&) const override { return 0.01; }
  // OdGiWorldGeometry
  void text(const OdGePoint3d& position, const OdGeVector3d&, const OdGeVector3d& direction, const OdChar* msg,
            OdInt32 length, bool raw, const OdGiTextStyle* style) override {
    Call c{'t'};
    c.text = length < 0 ? OdString(msg) : OdString(msg, length);
    c.raw = raw;
    c.position = position;
    c.direction = direction;
    c.height = style->textSize();
    c.widthFactor = style->xScale();
    c.color = current;
    c.font = style->getFont();
    c.fontFile = style->fileName();
    c.oblique = style->obliquingAngle();
    calls.push_back(c);
  }
  void polyline(OdInt32 n, const OdGePoint3d* pts, const OdGeVector3d*, OdGsMarker) override {
    Call c{'l'};
    c.points = OdGePoint3dArray(std::vector<OdGePoint3d>(pts, pts + n));
    c.color = current;
    calls.push_back(c);
  }
  void polygon(OdInt32 n, const OdGePoint3d* pts) override {
    Call c{'p'};
    c.points = OdGePoint3dArray(std::vector<OdGePoint3d>(pts, pts + n));
    c.color = current;
    c.filled = fill == kOdGiFillAlways;
    calls.push_back(c);
  }
  void circle(const OdGePoint3d&, double, const OdGeVector3d&) override {}
  void circle(const OdGePoint3d&, const OdGePoint3d&, const OdGePoint3d&) override {}
  void circularArc(const OdGePoint3d&, double, const OdGeVector3d&, const OdGeVector3d&, double, OdGiArcType) override {}
  void circularArc(const OdGePoint3d&, const OdGePoint3d&, const OdGePoint3d&, OdGiArcType) override {}
  void pline(const OdGiPolyline&, OdUInt32, OdUInt32) override {}
  void shape(const OdGePoint3d&, const OdGeVector3d&, const OdGeVector3d&, int, const OdGiTextStyle*) override {}
  void text(const OdGePoint3d&, const OdGeVector3d&, const OdGeVector3d&, double, double, double, const OdString&) override {}
  void xline(const OdGePoint3d&, const OdGePoint3d&) override {}
  void ray(const OdGePoint3d&, const OdGePoint3d&) override {}
  void nurbs(const OdGeNurbCurve3d&) override {}
  void ellipArc(const OdGeEllipArc3d&, const OdGePoint3d*, OdGiArcType) override {}
  void mesh(OdInt32, OdInt32, const OdGePoint3d*, const OdGiEdgeData*, const OdGiFaceData*, const OdGiVertexData*) override {}
  void shell(OdInt32, const OdGePoint3d*, OdInt32, const OdInt32*, const OdGiEdgeData*, const OdGiFaceData*,
             const OdGiVertexData*) override {}
  void worldLine(const OdGePoint3d[2]) override {}
  void edge(const OdGiEdge2dArray&) override {}
  void polypoint(OdInt32, const OdGePoint3d*, const OdCmEntityColor*, const OdGeVector3d*, const OdGsMarker*) override {}
  void rowOfDots(OdInt32, const OdGePoint3d&, const OdGeVector3d&) override {}
  void rasterImageDc(const OdGePoint3d&, const OdGeVector3d&, const OdGeVector3d&, const OdGiRasterImage*,
                     const OdGePoint2d*, OdUInt32, bool, double, double, double) override {}
  void setExtents(const OdGePoint3d*) override {}
  void pushClipBoundary(OdGiClipBoundary*) override {}
  void popClipBoundary() override {}
  void draw(const OdGiDrawable*) override {}
  void pushModelTransform(const OdGeVector3d&) override {}
  void pushModelTransform(const OdGeMatrix3d&) override {}
  void popModelTransform() override {}
  OdGeMatrix3d getModelToWorldTransform() const override { return OdGeMatrix3d(); }
  OdGeMatrix3d getWorldToModelTransform() const override { return OdGeMatrix3d(); }
  // OdGiSubEntityTraits
  void setColor(OdUInt16 index) override { current = OdCmEntityColor::fromIndex(static_cast<OdInt16>(index)); }
  void setTrueColor(const OdCmEntityColor& c) override { current = c; }
  void setLayer(OdDbStub*) override {}
  void setLineType(OdDbStub*) override {}
  void setSelectionMarker(OdGsMarker) override {}
  void setFillType(OdGiFillType f) override { fill = f; }
  void setLineWeight(OdDb::LineWeight) override {}
  void setLineTypeScale(double) override {}
  void setThickness(double) override {}
  OdUInt16 color() const override { return static_cast<OdUInt16>(current.colorIndex()); }
  OdCmEntityColor trueColor() const override { return current; }
  OdDbStub* layer() const override { return nullptr; }
  OdDbStub* lineType() const override { return nullptr; }
  OdGiFillType fillType() const override { return fill; }
  OdDb::LineWeight lineWeight() const override { return OdDb::kLnWtByLayer; }
  double lineTypeScale() const override { return 1; }
  double thickness() const override { return 0; }
};

TEST(DbText, DrawingTextsThroughAWorldDraw) {
  OdDbDatabasePtr db = readSample("ezdxf_mtext_complex_inline_codes.dxf");
  ASSERT_FALSE(db.isNull());
  std::vector<OdDbMTextPtr> mtexts = modelEntities<OdDbMText>(db);
  ASSERT_FALSE(mtexts.empty());
  RecordingDraw draw;
  odDrawDbMText(mtexts[0], &draw);
  int texts = 0, red = 0, bars = 0;
  for (const RecordingDraw::Call& c : draw.calls) {
    if (c.kind == 't') {
      ++texts;
      EXPECT_TRUE(c.raw);
      EXPECT_EQ(c.text.find(L'\\'), -1);
      if (c.text == L"HEADLINE") {
        EXPECT_EQ(c.color.colorIndex(), 1);  // \C1;
        EXPECT_NEAR(c.height, 2.5 * 1.4, 1e-9);  // \H1.4x;
        ++red;
      }
    }
    if (c.kind == 'l') ++bars;
  }
  EXPECT_GT(texts, 40);
  EXPECT_EQ(red, 1);
  EXPECT_EQ(bars, 2);  // the fractions with a bar or a slash
  EXPECT_EQ(draw.current.colorIndex(), 7);  // the entity's own colour again at the end

  std::vector<OdDbTextPtr> texts2;
  OdDbDatabasePtr mirror = readSample("ezdxf_text_mirror_shx_font.dxf");
  texts2 = modelEntities<OdDbText>(mirror);
  ASSERT_FALSE(texts2.empty());
  RecordingDraw one;
  odDrawDbText(texts2[0], &one);
  ASSERT_EQ(one.calls.size(), 1u);
  EXPECT_FALSE(one.calls[0].raw);
  EXPECT_EQ(one.calls[0].text, texts2[0]->textString());
  OdTextPlacement p = odLayoutDbText(texts2[0]);
  EXPECT_TRUE(one.calls[0].position.isEqualTo(p.position));
  EXPECT_NEAR(one.calls[0].height, p.height, 1e-12);
}

// Texts read with a height of 0 or below, and texts without characters, draw nothing;
// a width factor of 0 is drawn as 1.
TEST(DbText, DrawingOddTexts) {
  std::string body;
  auto text = [&](const char* handle, const char* height, const char* widthFactor, const char* string) {
    body += std::string("  0\nTEXT\n  5\n") + handle + "\n100\nAcDbEntity\n  8\n0\n100\nAcDbText\n 10\n1.0\n 20\n2.0\n 30\n0.0\n" +
            " 40\n" + height + "\n  1\n" + string + "\n 41\n" + widthFactor + "\n100\nAcDbText\n";
  };
  text("A1", "0.0", "1.0", "zero");
  text("A2", "-2.0", "1.0", "below");
  text("A3", "2.0", "1.0", "");
  text("A4", "2.0", "0.0", "wide");
  std::string file = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" +
                     body + "  0\nENDSEC\n  0\nEOF\n";
  std::string path = writeTempFile("odd_texts.dxf", std::vector<unsigned char>(file.begin(), file.end()));
  OdDbDatabasePtr db = hostServices().readFile(OdString(path.c_str()));
  std::vector<OdDbTextPtr> texts = modelEntities<OdDbText>(db);
  ASSERT_EQ(texts.size(), 4u);
  for (const OdDbTextPtr& t : texts) {
    SCOPED_TRACE(utf8(t->getDbHandle().ascii()));
    RecordingDraw draw;
    odDrawDbText(t, &draw);
    if (t->textString() != L"wide") {
      EXPECT_TRUE(draw.calls.empty());
      continue;
    }
    ASSERT_EQ(draw.calls.size(), 1u);
    EXPECT_NEAR(draw.calls[0].widthFactor, 1.0, 1e-12);
    EXPECT_NEAR(draw.calls[0].height, 2.0, 1e-12);
    EXPECT_TRUE(draw.calls[0].position.isEqualTo(OdGePoint3d(1, 2, 0)));
  }
}

TEST(DbText, MTextBackgroundMask) {
  OdDbDatabasePtr db = readSample("acadsharp_sample_AC1032_ascii.dxf");
  ASSERT_FALSE(db.isNull());
  // The masked texts are in blocks: look through every block.
  int masks = 0;
  OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
    OdDbBlockTableRecordPtr block = it->getRecord();
    for (OdDbObjectIteratorPtr e = block->newIterator(); !e->done(); e->step()) {
      OdDbObjectPtr object = e->entity();
      auto* mtext = dynamic_cast<OdDbMText*>(object.get());
      if (!mtext || !mtext->backgroundFillOn()) continue;
      RecordingDraw draw;
      odDrawDbMText(mtext, &draw);
      ASSERT_FALSE(draw.calls.empty());
      const RecordingDraw::Call& mask = draw.calls.front();
      ASSERT_EQ(mask.kind, 'p');
      EXPECT_TRUE(mask.filled);
      // The fill's true colour (3568962), not its index.
      EXPECT_EQ(mask.color.colorMethod(), OdCmEntityColor::kByColor);
      EXPECT_EQ(mask.color.red(), 0x36);
      EXPECT_EQ(mask.color.green(), 0x75);
      EXPECT_EQ(mask.color.blue(), 0x42);
      EXPECT_EQ(draw.fill, kOdGiFillNever);
      // The mask reaches a quarter of the text height beyond the text (scale 1.25).
      OdMTextLayoutResult r = odLayoutDbMText(mtext);
      EXPECT_NEAR(mask.points[0].distanceTo(r.boundingPoints[2]), 0.25 * mtext->textHeight() * std::sqrt(2.0), 1e-9);
      ++masks;
    }
  }
  EXPECT_EQ(masks, 2);
}

// ---- MTEXT layouts carried from one pass to the next -----------------------------------------

// The calls drawing an MTEXT makes, drawn on its own or through a memo of layouts.
std::vector<RecordingDraw::Call> drawnCalls(const OdDbMText* mtext, OdMTextLayoutMemo* memo = nullptr,
                                            bool remember = false) {
  RecordingDraw draw;
  if (memo) odDrawDbMText(mtext, &draw, memo, remember);
  else odDrawDbMText(mtext, &draw);
  return draw.calls;
}

// The style an MTEXT drawn without a drawing context is laid out in.
OdGiTextStyle ownStyleOf(const OdDbMText* mtext) {
  OdGiTextStyle style;
  if (!giFromDbTextStyle(mtext->textStyle(), style)) giFromDbTextStyle(mtext->database()->getTEXTSTYLE(), style);
  return style;
}

// Every MTEXT of the samples, in every block, draws from the memo what it draws on its own: once
// while its layout is remembered, and again in the same order (and then backwards) from the
// memo, where each is found.
TEST(DbText, MTextLayoutMemoDrawsTheOwnLayout) {
  OdMTextLayoutMemo memo;
  std::vector<OdDbDatabasePtr> drawings;
  std::vector<OdDbMTextPtr> mtexts;
  for (const char* name : {"ezdxf_mtext_complex_inline_codes.dxf", "ezdxf_mtext_columns_R2018.dxf",
                           "acadsharp_sample_AC1032_ascii.dxf"}) {
    OdDbDatabasePtr db = readSample(name);
    ASSERT_FALSE(db.isNull());
    drawings.push_back(db);
    OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject();
    for (OdDbSymbolTableIteratorPtr it = blocks->newIterator(); !it->done(); it->step()) {
      OdDbBlockTableRecordPtr block = it->getRecord();
      for (OdDbObjectIteratorPtr e = block->newIterator(); !e->done(); e->step()) {
        OdDbObjectPtr object = e->entity();
        if (auto* mtext = dynamic_cast<OdDbMText*>(object.get())) mtexts.push_back(OdDbMTextPtr(mtext));
      }
    }
  }
  ASSERT_GT(mtexts.size(), 10u);
  std::vector<std::vector<RecordingDraw::Call>> own;
  for (const OdDbMTextPtr& m : mtexts) {
    own.push_back(drawnCalls(m));
    EXPECT_EQ(drawnCalls(m, &memo, true), own.back());
  }
  EXPECT_GT(memo.size(), 10u);
  for (int pass = 0; pass < 2; ++pass)
    for (size_t k = 0; k < mtexts.size(); ++k) {
      const size_t i = pass == 0 ? k : mtexts.size() - 1 - k;
      SCOPED_TRACE(utf8(mtexts[i]->getDbHandle().ascii()));
      if (!mtexts[i]->contents().isEmpty() && mtexts[i]->textHeight() > 0) {
        OdMTextDrawnLayout found;
        EXPECT_TRUE(memo.find(odMTextDataFromDb(mtexts[i]), ownStyleOf(mtexts[i]), mtexts[i]->database(), found));
      }
      EXPECT_EQ(drawnCalls(mtexts[i], &memo), own[i]);
    }
  memo.clear();
  EXPECT_EQ(memo.size(), 0u);
}

// MTEXTs that differ from a remembered one in one field that changes the layout are not given its
// layout: each draws from the memo what it draws on its own, which is not what the remembered
// one draws. So do a style and a drawing other than the remembered one's.
TEST(DbText, MTextLayoutMemoKeepsEachTextsOwnLayout) {
  struct Variant {
    const char* what;
    const char* contents;
    const char* x;
    const char* height;
    const char* width;
    const char* attachment;
    const char* spacing;
    const char* rotation;
  };
  const Variant base{"the remembered one", "AA AA AA AA\\PBB", "1.0", "2.5", "10.0", "1", "1.0", "0.0"};
  const std::vector<Variant> variants = {
      {"one character", "AA AA AA AB\\PBB", "1.0", "2.5", "10.0", "1", "1.0", "0.0"},
      {"location", "AA AA AA AA\\PBB", "1.5", "2.5", "10.0", "1", "1.0", "0.0"},
      {"height", "AA AA AA AA\\PBB", "1.0", "2.0", "10.0", "1", "1.0", "0.0"},
      {"reference width", "AA AA AA AA\\PBB", "1.0", "2.5", "30.0", "1", "1.0", "0.0"},
      {"attachment", "AA AA AA AA\\PBB", "1.0", "2.5", "10.0", "5", "1.0", "0.0"},
      {"line spacing", "AA AA AA AA\\PBB", "1.0", "2.5", "10.0", "1", "2.0", "0.0"},
      {"rotation", "AA AA AA AA\\PBB", "1.0", "2.5", "10.0", "1", "1.0", "30.0"},
      {"a character beyond one byte", "AA AA AA A\\U+4E2D\\PBB", "1.0", "2.5", "10.0", "1", "1.0", "0.0"},
  };
  std::vector<const Variant*> all{&base};
  for (const Variant& v : variants) all.push_back(&v);
  std::string body;
  int handle = 0xA0;
  for (const Variant* v : all) {
    char h[16];
    std::snprintf(h, sizeof h, "%X", handle++);
    body += std::string("  0\nMTEXT\n  5\n") + h + "\n100\nAcDbEntity\n  8\n0\n100\nAcDbMText\n 10\n" + v->x +
            "\n 20\n2.0\n 30\n0.0\n 40\n" + v->height + "\n 41\n" + v->width + "\n 71\n" + v->attachment +
            "\n 72\n1\n  1\n" + v->contents + "\n 50\n" + v->rotation + "\n 73\n1\n 44\n" + v->spacing + "\n";
  }
  std::string file = "  0\nSECTION\n  2\nHEADER\n  9\n$ACADVER\n  1\nAC1015\n  0\nENDSEC\n  0\nSECTION\n  2\nENTITIES\n" +
                     body + "  0\nENDSEC\n  0\nEOF\n";
  std::string path = writeTempFile("memo_mtexts.dxf", std::vector<unsigned char>(file.begin(), file.end()));
  OdDbDatabasePtr db = hostServices().readFile(OdString(path.c_str()));
  ASSERT_FALSE(db.isNull());
  std::vector<OdDbMTextPtr> mtexts = modelEntities<OdDbMText>(db);
  ASSERT_EQ(mtexts.size(), variants.size() + 1);

  OdMTextLayoutMemo memo;
  const std::vector<RecordingDraw::Call> remembered = drawnCalls(mtexts[0], &memo, true);
  ASSERT_FALSE(remembered.empty());
  ASSERT_EQ(memo.size(), 1u);
  for (size_t i = 0; i < variants.size(); ++i) {
    SCOPED_TRACE(variants[i].what);
    const OdDbMText* m = mtexts[i + 1];
    const std::vector<RecordingDraw::Call> own = drawnCalls(m);
    EXPECT_NE(own, remembered);  // the field changes the layout
    OdMTextDrawnLayout found;
    EXPECT_FALSE(memo.find(odMTextDataFromDb(m), ownStyleOf(m), db, found));
    EXPECT_EQ(drawnCalls(m, &memo), own);
    // Remembered in turn, it is found and drawn as its own.
    EXPECT_EQ(drawnCalls(m, &memo, true), own);
    EXPECT_TRUE(memo.find(odMTextDataFromDb(m), ownStyleOf(m), db, found));
    EXPECT_EQ(drawnCalls(m, &memo), own);
  }
  EXPECT_EQ(memo.size(), variants.size() + 1);
  // The remembered one is found, under its own style and drawing only.
  const OdMTextData data = odMTextDataFromDb(mtexts[0]);
  const OdGiTextStyle style = ownStyleOf(mtexts[0]);
  OdMTextDrawnLayout found;
  ASSERT_TRUE(memo.find(data, style, db, found));
  EXPECT_TRUE(memo.find(data, style, db, found));  // asked again out of order
  const OdMTextLayoutResult layout = odLayoutMText(data, style, db);
  ASSERT_EQ(found.runCount, layout.fragments.size());
  std::wstring room;
  for (size_t i = 0; i < found.runCount; ++i) {
    EXPECT_EQ(OdString(found.textOf(found.runs[i], room), static_cast<int>(found.runs[i].length)),
              layout.fragments[i].text);
    EXPECT_TRUE(found.runs[i].position == layout.fragments[i].position);
  }
  EXPECT_EQ(drawnCalls(mtexts[0], &memo), remembered);
  OdGiTextStyle wider = style;
  wider.setXScale(style.xScale() * 2);
  EXPECT_FALSE(memo.find(data, wider, db, found));
  OdGiTextStyle renamed = style;
  renamed.setStyleName(L"other");
  EXPECT_FALSE(memo.find(data, renamed, db, found));
  EXPECT_FALSE(memo.find(data, style, nullptr, found));
}

// ---- Columns of MTEXT -------------------------------------------------------------------------

// The column data of every MTEXT with columns, one "handle: facts" line each, as the kit reads it
// and as ezdxf does: type, count, width, gutter, defined height, automatic height, reversed flow,
// the column heights and the number of entities holding further columns.
std::string columnFacts(OdDbDatabase* db) {
  std::string out;
  for (const OdDbMTextPtr& m : modelEntities<OdDbMText>(db)) {
    if (m->getColumnType() == OdDbMText::kNoColumns) continue;
    char buf[256];
    std::snprintf(buf, sizeof(buf), "%s: %d %d %.6f %.6f %.6f %d %d ", utf8(m->getDbHandle().ascii()).c_str(),
                  static_cast<int>(m->getColumnType()), static_cast<int>(m->getColumnCount()), m->getColumnWidth(),
                  m->getColumnGutterWidth(), m->definedHeight(), m->getColumnAutoHeight() ? 1 : 0,
                  m->getColumnFlowReversed() ? 1 : 0);
    out += buf;
    std::string heights;
    for (double h : m->columnHeights()) {
      std::snprintf(buf, sizeof(buf), "%s%.6f", heights.empty() ? "" : ",", h);
      heights += buf;
    }
    out += (heights.empty() ? "-" : heights) + " " + std::to_string(m->linkedColumnCount()) + "\n";
  }
  return out;
}

std::string ezdxfColumnFacts(const std::string& file) {
  const char* script = R"(import sys, ezdxf
doc = ezdxf.readfile(sys.argv[1])
for e in doc.modelspace():
    if e.dxftype() != 'MTEXT' or not e.has_columns: continue
    c = e.columns
    print('%s: %d %d %.6f %.6f %.6f %d %d %s %d' % (e.dxf.handle, int(c.column_type), c.count, c.width,
          c.gutter_width, c.defined_height, int(c.auto_height), int(c.reversed_column_flow),
          ','.join('%.6f' % h for h in c.heights) or '-', len(c.linked_columns)))
)";
  return runPython(script, {file});
}

std::string fixture(const char* name) { return std::string(KV_TEST_DATA_DIR) + "/text/" + name; }

// Both forms of stored columns: the embedded object of 2018 files and the extended data of 2013
// files. The kit reads what ezdxf reads, and still does from the file it writes back.
TEST(DbText, MTextColumnsReadAsEzdxfReadsThem) {
  struct Case {
    std::string file;
    OdDb::DwgVersion version;
    std::string expected;  // what ezdxf reads, when it is not there to ask
  };
  std::vector<Case> cases = {
      {fixture("mtext_columns_AC1027.dxf"), OdDb::vAC27,
       "A1: 1 3 10.000000 2.000000 5.000000 0 0 - 2\n"
       "B1: 2 2 8.000000 1.500000 0.000000 0 1 4.000000,0.000000 0\n"}};
  cases.push_back({samplesDir() + "/dxf/ezdxf_mtext_columns_R2018.dxf", OdDb::vAC32,
                   "2D: 1 3 20.000000 1.000000 100.000000 0 0 - 0\n"
                   "2E: 2 3 20.000000 1.000000 50.000000 1 0 - 0\n"
                   "2F: 2 3 20.000000 1.000000 0.000000 0 0 20.000000,30.000000,0.000000 0\n"});
  bool ezdxf = haveEzdxf();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    KV_REQUIRE_FILE(c.file);
    OdDbDatabasePtr db = hostServices().readFile(OdString(c.file.c_str()));
    std::string mine = columnFacts(db);
    EXPECT_EQ(mine, c.expected);
    if (ezdxf) EXPECT_EQ(mine, ezdxfColumnFacts(c.file));
    // Written back in its release: the same columns for the kit and for ezdxf.
    std::string copy = writeTempFile("columns_copy.dxf", {});
    db->writeFile(OdString(copy.c_str()), OdDb::kDxf, c.version);
    OdDbDatabasePtr again = hostServices().readFile(OdString(copy.c_str()));
    EXPECT_EQ(columnFacts(again), mine);
    if (ezdxf) EXPECT_EQ(ezdxfColumnFacts(copy), mine);
  }
  KV_REQUIRE_TOOL(ezdxf, "python3-ezdxf");  // the comparisons with ezdxf above need it
}

// The laid-out text falls into the boxes of its columns: column c starts c x (width + gutter)
// along the text's direction and reaches down the column's height (the last column of static
// columns, and a column of height 0, take the rest).
TEST(DbText, MTextFlowsIntoItsColumns) {
  struct Case {
    const char* file;
    const char* handle;
    int columns;  // the columns the text fills
  };
  std::vector<Case> cases = {{"fixture", "A1", 1}, {"fixture", "B1", 2}};
  for (const char* h : {"2D", "2E", "2F"}) cases.push_back({"ezdxf_mtext_columns_R2018.dxf", h, 3});
  std::map<std::string, OdDbDatabasePtr> dbs;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " " + c.handle);
    OdDbDatabasePtr& db = dbs[c.file];
    if (db.isNull())
      db = std::string(c.file) == "fixture" ? hostServices().readFile(OdString(fixture("mtext_columns_AC1027.dxf").c_str()))
                                            : readSample(c.file);
    OdDbObjectId id = db->getOdDbObjectId(OdDbHandle(OdString(c.handle)));
    OdDbMTextPtr m = OdDbMText::cast(id.openObject());
    ASSERT_FALSE(m.isNull());
    OdMTextLayoutResult r = odLayoutDbMText(m);
    ASSERT_FALSE(r.fragments.empty());
    EXPECT_EQ(r.columnCount, c.columns);
    double w = m->getColumnWidth(), g = m->getColumnGutterWidth(), tol = 1e-6;
    std::set<int> used;
    for (const OdMTextFragment& f : r.fragments) {
      used.insert(f.column);
      int k = m->getColumnFlowReversed() ? r.columnCount - 1 - f.column : f.column;
      double left = k * (w + g);
      OdGeVector3d d = f.position - m->location();
      double x = d.dotProduct(r.xAxis), y = d.dotProduct(r.yAxis);
      EXPECT_GE(x, left - tol) << utf8(f.text);
      EXPECT_LE(x + f.width, left + w + tol) << utf8(f.text);
      double limit = m->getColumnHeight(f.column) > 0 ? m->getColumnHeight(f.column) : m->definedHeight();
      bool rest = f.column + 1 == r.columnCount &&
                  (m->getColumnType() == OdDbMText::kStaticColumns || !m->columnHeights().empty());
      EXPECT_LE(y, tol);
      if (!rest && limit > 0) {
        EXPECT_GE(y, -limit - tol) << utf8(f.text);
      }
    }
    EXPECT_EQ(static_cast<int>(used.size()), c.columns);
  }
}

}  // namespace

namespace {

// The entities holding the further columns of a 2013 text keep the width of all columns (their
// group 41) and wrap at the column width of the text naming them; nothing of that is written.
TEST(DbText, LinkedMTextColumnsWrapAtTheColumnWidth) {
  OdDbDatabasePtr db = hostServices().readFile(OdString(fixture("mtext_columns_AC1027.dxf").c_str()));
  std::string copy = writeTempFile("linked_columns_copy.dxf", {});
  db->writeFile(OdString(copy.c_str()), OdDb::kDxf, OdDb::vAC27);
  OdDbDatabasePtr again = hostServices().readFile(OdString(copy.c_str()));
  struct Case {
    const char* handle;
    double linkedWidth;  // 0: not a further column
  };
  const Case cases[] = {{"A1", 0}, {"A2", 10}, {"A3", 10}, {"B1", 0}};
  for (OdDbDatabase* d : {db.get(), again.get()}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.handle);
      OdDbMTextPtr m = OdDbMText::cast(d->getOdDbObjectId(OdDbHandle(OdString(c.handle))).openObject());
      ASSERT_FALSE(m.isNull());
      EXPECT_EQ(m->linkedColumnWidth(), c.linkedWidth);
      if (c.linkedWidth == 0) continue;
      EXPECT_EQ(m->width(), 34.0);
      // Its words on more than one line, none beyond the column.
      OdMTextLayoutResult r = odLayoutDbMText(m);
      ASSERT_FALSE(r.fragments.empty());
      std::set<long> lines;
      for (const OdMTextFragment& f : r.fragments) {
        OdGeVector3d v = f.position - m->location();
        EXPECT_GE(v.dotProduct(r.xAxis), -1e-6) << utf8(f.text);
        EXPECT_LE(v.dotProduct(r.xAxis) + f.width, c.linkedWidth + 1e-6) << utf8(f.text);
        lines.insert(std::lround(v.dotProduct(r.yAxis) * 1000));
      }
      EXPECT_GT(lines.size(), 1u);
    }
  }
}

}  // namespace
