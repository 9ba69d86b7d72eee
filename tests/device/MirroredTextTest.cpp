// Mirrored texts from the drawing to the SVG text element: backward and upside-down texts, and
// texts turned over by a block inserted with a negative scale, are drawn mirrored where the
// drawing shows them, and the view's extents cover them.
#include <cmath>
#include <functional>
#include <regex>

#include "svg/DRAWSVG.h"
#include "tests/device/DrawingSupport.h"
#include "tests/svg/SvgTestSupport.h"

namespace {

// A 2D affine map: x' = a x + c y + e, y' = b x + d y + f (the SVG matrix order).
struct Affine {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
  Affine then(const Affine& inner) const {  // this * inner: inner is applied first
    return {a * inner.a + c * inner.b, b * inner.a + d * inner.b, a * inner.c + c * inner.d,
            b * inner.c + d * inner.d, a * inner.e + c * inner.f + e, b * inner.e + d * inner.f + f};
  }
  OdGePoint2d apply(double x, double y) const { return OdGePoint2d(a * x + c * y + e, b * x + d * y + f); }
};

// The map of an SVG transform list (translate, rotate, skewX and scale, as the writer writes them).
Affine ParseTransform(const std::string& text) {
  Affine m;
  static const std::regex item(R"((\w+)\(([^)]*)\))");
  for (std::sregex_iterator it(text.begin(), text.end(), item), end; it != end; ++it) {
    const std::string name = (*it)[1];
    std::istringstream args((*it)[2].str());
    double u = 0, v = 0;
    args >> u;
    if (!(args >> v)) v = name == "scale" ? u : 0;
    Affine step;
    const double r = u * OdaPI / 180;
    if (name == "translate") step = {1, 0, 0, 1, u, v};
    else if (name == "rotate") step = {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
    else if (name == "skewX") step = {1, 0, std::tan(r), 1, 0, 0};
    else if (name == "scale") step = {u, 0, 0, v, 0, 0};
    else ADD_FAILURE() << "unexpected transform " << name;
    m = m.then(step);
  }
  return m;
}

// The page the writer draws on: drawing point (x, y) is SVG point (x, 500 - y).
constexpr double kPageTop = 500;

struct GlyphArea {
  OdGeExtents2d box;       // the glyph area in drawing units
  OdGeVector2d advance;    // the reading direction in the drawing
  OdGeVector2d up;         // the direction from the baseline to the top of the glyphs
  std::string transform;   // the whole transform, group and element
};

// Where the SVG text element puts its glyphs: a box of the element's own frame, from the
// baseline to 0.7 of the font size above it and half the font size wide per character, carried
// through the element's transforms into drawing units.
GlyphArea AreaOf(const pugi::xml_node& text) {
  GlyphArea area;
  const double size = text.parent().attribute("font-size").as_double(0) > 0
                          ? text.parent().attribute("font-size").as_double()
                          : text.parent().parent().attribute("font-size").as_double();
  const std::string group = text.parent().attribute("transform").value();
  const std::string own = text.attribute("transform").value();
  area.transform = group + "| " + own;
  Affine m = ParseTransform(group).then(ParseTransform(own));
  if (group.empty() && own.empty())
    m = {1, 0, 0, 1, text.attribute("x").as_double(), text.attribute("y").as_double()};
  const double width = 0.5 * size * static_cast<double>(std::string(text.child_value()).size());
  for (const OdGePoint2d& corner : {OdGePoint2d(0, 0), OdGePoint2d(width, 0), OdGePoint2d(0, -0.7 * size),
                                    OdGePoint2d(width, -0.7 * size)}) {
    const OdGePoint2d p = m.apply(corner.x, corner.y);
    area.box.addPoint(OdGePoint2d(p.x, kPageTop - p.y));
  }
  area.advance = OdGeVector2d(m.a, -m.b).normal();
  area.up = OdGeVector2d(-m.c, m.d).normal();
  return area;
}

OdGePoint2d Centre(const OdGeExtents2d& box) {
  return OdGePoint2d((box.minPoint().x + box.maxPoint().x) / 2, (box.minPoint().y + box.maxPoint().y) / 2);
}

OdGeExtents2d Flat(const OdGeExtents3d& box) {
  return OdGeExtents2d(OdGePoint2d(box.minPoint().x, box.minPoint().y), OdGePoint2d(box.maxPoint().x, box.maxPoint().y));
}

class MirroredText : public DeviceTest {
 public:
  OdDbTextPtr Text(const wchar_t* content, const OdGePoint3d& at, double height = 2) {
    OdDbTextPtr t = OdDbText::createObject();
    t->setTextString(OdString(content));
    t->setPosition(at);
    t->setHeight(height);
    return t;
  }
  // A reference at `at` to a new block holding the entity at the block's origin, scaled by sx, sy.
  OdDbObjectId Reference(OdDbEntity* content, const OdGePoint3d& at, double sx, double sy) {
    OdDbObjectId block = D->addBlock(OdString(L"TURNED"));
    D->append(block, content);
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    ref->setScaleFactors(OdGeScale3d(sx, sy, 1));
    return D->append(D->model(), ref);
  }
  // The SVG the writer makes of the texts the device filed, well-formed and parsed.
  std::unique_ptr<pugi::xml_document> Svg(const FiledModel& m, std::string& out) {
    DRAWSVG svg;
    svg.SetOutputFile(OdString((Folder + "/mirror.svg").c_str()));
    svg.SMEMORYFILE::Open(std::string());
    svg.PrepareOutputFile();
    svg.DrawingExtents.set(OdGePoint2d(0, 0), OdGePoint2d(1000, kPageTop));
    std::vector<FontGroupRecord> fonts;
    for (const FiledText& t : m.texts) {
      FontGroupRecord font;
      font.FontName = t.font;
      font.Height = t.height;
      font.Texts = {t.record};
      fonts.push_back(font);
    }
    svg.OutputFonts(fonts, "", false);
    out = "<svg xmlns=\"http://www.w3.org/2000/svg\">" + svg.GetStream().str() + "</svg>";
    svg.GetStream().str(std::string());
    EXPECT_WELL_FORMED(out);
    return svgtest::Dom(out);
  }
  std::unique_ptr<TestDrawing> Drawing = std::make_unique<TestDrawing>();
  TestDrawing* D = Drawing.get();
};

}  // namespace

// Each drawing holds one text (at times in a block reference); the glyph area of its SVG element
// must lie where the kit draws the text, read in the direction the drawing reads it, with its
// glyphs standing the way the drawing shows them.
TEST_F(MirroredText, GlyphsLieWhereTheDrawingPutsThem) {
  struct Case {
    const char* name;
    std::function<OdDbObjectId(MirroredText&)> build;
    OdGeVector2d advance, up;
    bool mirrored;
  };
  const Case cases[] = {
      {"plain left text",
       [](MirroredText& t) { return t.D->append(t.D->model(), t.Text(L"PLAIN", P(100, 100))); },
       {1, 0}, {0, 1}, false},
      {"backward left text",
       [](MirroredText& t) {
         OdDbTextPtr text = t.Text(L"BACKWARD", P(100, 100));
         text->mirrorInX(true);
         return t.D->append(t.D->model(), text);
       },
       {-1, 0}, {0, 1}, true},
      {"upside-down text",
       [](MirroredText& t) {
         OdDbTextPtr text = t.Text(L"UPSIDE", P(100, 100));
         text->mirrorInY(true);
         return t.D->append(t.D->model(), text);
       },
       {1, 0}, {0, -1}, true},
      {"backward and upside down",
       [](MirroredText& t) {
         OdDbTextPtr text = t.Text(L"BOTHWAYS", P(100, 100));
         text->mirrorInX(true);
         text->mirrorInY(true);
         return t.D->append(t.D->model(), text);
       },
       {-1, 0}, {0, -1}, false},
      {"backward text turned a quarter",
       [](MirroredText& t) {
         OdDbTextPtr text = t.Text(L"QUARTER", P(100, 100));
         text->setRotation(OdaPI2);
         text->mirrorInX(true);
         return t.D->append(t.D->model(), text);
       },
       {0, -1}, {-1, 0}, true},
      {"backward fit text",
       [](MirroredText& t) {
         OdDbTextPtr text = t.Text(L"FITTED", P(100, 100));
         text->setHorizontalMode(OdDb::kTextFit);
         text->setAlignmentPoint(P(130, 100));
         text->mirrorInX(true);
         return t.D->append(t.D->model(), text);
       },
       {-1, 0}, {0, 1}, true},
      {"text in a reference scaled -1 in x",
       [](MirroredText& t) { return t.Reference(t.Text(L"INSIDE", P(0, 0)).get(), P(100, 100), -1, 1); },
       {-1, 0}, {0, 1}, true},
      {"text in a reference scaled -1 in y",
       [](MirroredText& t) { return t.Reference(t.Text(L"HANGING", P(0, 0)).get(), P(100, 100), 1, -1); },
       {1, 0}, {0, -1}, true},
      {"backward text in a reference scaled -1 in x",
       [](MirroredText& t) {
         OdDbTextPtr text = t.Text(L"TWICE", P(0, 0));
         text->mirrorInX(true);
         return t.Reference(text.get(), P(100, 100), -1, 1);
       },
       {1, 0}, {0, 1}, false},
      {"mtext in a reference scaled -1 in x",
       [](MirroredText& t) {
         OdDbMTextPtr mt = OdDbMText::createObject();
         mt->setContents(OdString(L"MTEXT"));
         mt->setLocation(P(0, 0));
         mt->setTextHeight(2);
         mt->setAttachment(OdDbMText::kBottomLeft);
         return t.Reference(mt.get(), P(100, 100), -1, 1);
       },
       {-1, 0}, {0, 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetDeviceStateForTests();
    Drawing = std::make_unique<TestDrawing>();
    D = Drawing.get();
    DeviceWriter writer;
    writer.Begin();
    const OdDbObjectId id = c.build(*this);
    OdGeExtents3d drawn;
    {
      OdDbObjectPtr entity = id.openObject();
      ASSERT_EQ(odgsGeomExtents(entity.get(), drawn), eOk);
    }
    const OdGeExtents2d expected = Flat(drawn);
    D->convert(writer);
    const FiledModel m = Filed(writer);
    ASSERT_EQ(m.texts.size(), 1u);
    EXPECT_EQ(m.texts[0].record.MirrorX || m.texts[0].record.MirrorY, c.mirrored);

    std::string out;
    auto doc = Svg(m, out);
    pugi::xml_node text = doc->find_node([](pugi::xml_node n) { return std::string(n.name()) == "text"; });
    ASSERT_TRUE(text) << out;
    const GlyphArea area = AreaOf(text);
    SCOPED_TRACE(area.transform);
    EXPECT_GT(area.advance.dotProduct(c.advance), 0.99);
    EXPECT_GT(area.up.dotProduct(c.up), 0.99);
    // The areas overlap around their centres: each centre lies inside the other box.
    EXPECT_TRUE(expected.contains(Centre(area.box)))
        << "svg centre " << Centre(area.box).x << "," << Centre(area.box).y << " drawn " << expected.minPoint().x
        << "," << expected.minPoint().y << " .. " << expected.maxPoint().x << "," << expected.maxPoint().y;
    EXPECT_TRUE(area.box.contains(Centre(expected)));
    // The view's extents reach the text's middle along its reading direction (their estimate
    // of the glyphs' height side is rough, so a text height of slack across it).
    OdGeExtents2d reach = writer.OutputExtents;
    reach.expandBy(OdGeVector2d(2, 2));
    reach.expandBy(OdGeVector2d(-2, -2));
    EXPECT_TRUE(reach.contains(Centre(expected)));
  }
}

// A slanted text leans toward its reading direction, mirrored or not; the element of a text
// mirrored neither way keeps its scale without a sign change.
TEST_F(MirroredText, SlantLeansTowardTheReadingDirection) {
  OdDbTextPtr plain = Text(L"AB", P(100, 100));
  plain->setOblique(OdaPI / 12);
  D->append(D->model(), plain);
  OdDbTextPtr backward = Text(L"AB", P(100, 200));
  backward->setOblique(OdaPI / 12);
  backward->mirrorInX(true);
  D->append(D->model(), backward);
  D->convert(Writer);
  std::string out;
  auto doc = Svg(Filed(Writer), out);
  std::vector<pugi::xml_node> texts;
  for (const pugi::xpath_node& n : doc->select_nodes("//*[local-name()='text']")) texts.push_back(n.node());
  ASSERT_EQ(texts.size(), 2u) << out;
  for (const pugi::xml_node& text : texts) {
    const std::string group = text.parent().attribute("transform").value();
    SCOPED_TRACE(group + "| " + text.attribute("transform").value());
    const Affine m = ParseTransform(group).then(ParseTransform(text.attribute("transform").value()));
    // In drawing units: the reading direction and the image of a glyph's upright stroke.
    const OdGeVector2d advance(m.a, -m.b), stroke(-m.c, m.d);
    EXPECT_GT(advance.normal().dotProduct(stroke.normal()), 0.2);
    EXPECT_LT(advance.normal().dotProduct(stroke.normal()), 0.3);
  }
  EXPECT_EQ(std::string(texts[0].attribute("transform").value()).find("scale(-"), std::string::npos);
  EXPECT_EQ(std::string(texts[1].attribute("transform").value()).find("scale(-"), 0u);
}
