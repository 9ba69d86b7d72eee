// SHX shape fonts: the file kinds, the stroking of every shape code, and damaged files.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "kit/text/OdShxFont.h"
#include "tests/kit_text/TextTestSupport.h"

namespace {

using Contours = std::vector<std::vector<OdGePoint2d>>;

Contours contoursOf(const OdTextGlyph& g) {
  Contours out;
  for (const OdGePoint2dArray& c : g.contours) out.emplace_back(c.begin(), c.end());
  return out;
}

void expectContours(const OdTextGlyph& g, const Contours& expected, double tol = 1e-9) {
  ASSERT_EQ(g.contours.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(g.contours[i].size(), expected[i].size()) << "contour " << i;
    for (size_t k = 0; k < expected[i].size(); ++k) {
      EXPECT_NEAR(g.contours[i][k].x, expected[i][k].x, tol) << "contour " << i << " point " << k;
      EXPECT_NEAR(g.contours[i][k].y, expected[i][k].y, tol) << "contour " << i << " point " << k;
    }
  }
}

// A sample font; null, and a failure of the test, when the file is missing.
OdShxFontPtr sampleFont(const char* name) {
  const std::string path = samplesDir() + "/fonts/" + name;
  if (!std::filesystem::exists(path)) {
    ADD_FAILURE() << "missing: " << path << " (the project ships it)";
    return OdShxFontPtr();
  }
  return OdShxFont::load(OdString(path.c_str()));
}

TEST(ShxFont, UnicodeFontHeaderAndStrokes) {
  OdShxFontPtr font = sampleFont("ezdxf_iso3098.shx");
  ASSERT_FALSE(font.isNull());
  EXPECT_EQ(font->kind(), OdShxFont::kUnifont);
  EXPECT_EQ(font->getAbove(), 32);
  EXPECT_EQ(font->getBelow(), 0);
  EXPECT_EQ(font->getCapHeight(), 32);
  EXPECT_EQ(font->mode(), 2);
  EXPECT_EQ(font->getFlags(), OdFont::kShx | OdFont::kUnicode | OdFont::kVertical);
  EXPECT_EQ(font->getFamilyName(), OdString(L"iso3098"));
  EXPECT_EQ(font->getFileName(), OdString(L"ezdxf_iso3098"));
  EXPECT_EQ(font->shapeNumbers().size(), 318u);

  // "!": a dot and a bar, then on to the next cell; the vertical-only moves are skipped.
  const OdTextGlyph& bang = font->glyph(L'!');
  expectContours(bang, {{{17, 4}, {17, 6}}, {{17, 14}, {17, 32}}});
  EXPECT_EQ(bang.advance, 24);
  EXPECT_FALSE(bang.missing);
  EXPECT_EQ(bang.bounds.minPoint(), OdGePoint2d(17, 4));
  EXPECT_EQ(bang.bounds.maxPoint(), OdGePoint2d(17, 32));
  // In vertical text the same shape starts half a cell to the left and a line lower.
  const OdTextGlyph& vbang = font->glyph(L'!', true);
  expectContours(vbang, {{{5, -28}, {5, -26}}, {{5, -18}, {5, 0}}});
  EXPECT_EQ(vbang.verticalAdvance, 32);
  // The font has no blank: a blank advances as wide as "A".
  EXPECT_FALSE(font->hasCharacter(L' '));
  EXPECT_EQ(font->getSpaceWidth(), font->glyph(L'A').advance);
  // A character the font lacks is drawn as "?".
  EXPECT_TRUE(font->glyph(0x4E2D).missing);
  EXPECT_EQ(contoursOf(font->glyph(0x4E2D)), contoursOf(font->glyph(L'?')));
}

TEST(ShxFont, ShapeFileWithArcs) {
  OdShxFontPtr font = sampleFont("ezdxf_ltypeshp.shx");
  ASSERT_FALSE(font.isNull());
  EXPECT_EQ(font->kind(), OdShxFont::kShapes);
  EXPECT_TRUE(font->isShapeFile());
  EXPECT_EQ(font->getAbove(), 1);  // no font header: shape units are drawing units
  EXPECT_EQ(font->shapeNumber(L"TRACK1"), 130u);
  EXPECT_EQ(font->shapeNumber(L"circ1"), 133u);
  EXPECT_EQ(font->shapeName(134), OdString(L"BAT"));
  EXPECT_EQ(font->shapeNumber(L"nothing"), 0u);

  // TRACK1: up one, back with the pen up, down one.
  expectContours(font->shape(130), {{{0, 0}, {0, 1}}, {{0, 0}, {0, -1}}});
  // ZIG: two vectors of direction 2 and E.
  expectContours(font->shape(131), {{{0, 0}, {1, 1}, {2, 0}}});
  EXPECT_EQ(font->shape(131).advance, 2);
  // BOX: vectors of length 1 and 2 in the four main directions.
  expectContours(font->shape(132), {{{0, 0}, {0, 1}, {2, 1}, {2, -1}, {0, -1}, {0, 0}}});

  // CIRC1: octant arc of radius 1, clockwise, from octant 4, all eight octants: a full circle
  // around (1, 0) through the start point.
  const OdTextGlyph& circle = font->shape(133);
  ASSERT_EQ(circle.contours.size(), 1u);
  for (const OdGePoint2d& p : circle.contours[0]) EXPECT_NEAR(p.distanceTo(OdGePoint2d(1, 0)), 1.0, 1e-9);
  EXPECT_NEAR(circle.contours[0].first().distanceTo(OdGePoint2d(0, 0)), 0, 1e-9);
  EXPECT_NEAR(circle.contours[0].last().distanceTo(OdGePoint2d(0, 0)), 0, 1e-9);
  // Clockwise from the west point: the second point lies above the centre line.
  EXPECT_GT(circle.contours[0][1].y, 0);
  EXPECT_NEAR(circle.bounds.minPoint().y, -1, 1e-9);
  EXPECT_NEAR(circle.bounds.maxPoint().x, 2, 1e-9);

  // BAT: a vector, a clockwise half circle of radius 2 over the top, a vector back down.
  const OdTextGlyph& bat = font->shape(134);
  ASSERT_EQ(bat.contours.size(), 1u);
  const OdGePoint2dArray& c = bat.contours[0];
  EXPECT_EQ(c[0], OdGePoint2d(0, 0));
  EXPECT_EQ(c[1], OdGePoint2d(-1, 2));
  EXPECT_NEAR(c[c.size() - 2].distanceTo(OdGePoint2d(3, 2)), 0, 1e-9);
  EXPECT_NEAR(c.last().distanceTo(OdGePoint2d(2, 0)), 0, 1e-9);
  for (size_t i = 1; i + 1 < c.size(); ++i) EXPECT_NEAR(c[i].distanceTo(OdGePoint2d(1, 2)), 2, 1e-9);
  EXPECT_NEAR(bat.bounds.maxPoint().y, 4, 1e-9);
  EXPECT_EQ(bat.advance, 2);
}

// Every shape of the sample files against ezdxf's reading of the same files: the same number of
// strokes, each with the same ends and the same box, and the same end point of the pen.
class ShxAgainstEzdxf : public ::testing::TestWithParam<const char*> {};

TEST_P(ShxAgainstEzdxf, SameStrokes) {
  OdShxFontPtr font = sampleFont(GetParam());
  ASSERT_FALSE(font.isNull());
  KV_REQUIRE_TOOL(haveEzdxf(), "python3-ezdxf");
  const char* script = R"(import sys
from ezdxf import shapefile
f = shapefile.readfile(sys.argv[1])
for number in sorted(f.shapes):
    if number == 0: continue
    p = f.render_shape(number)
    parts = []
    for sp in (p.sub_paths() if p.has_sub_paths else [p]):
        v = list(sp.flattening(0.0005))
        if len(sp.control_vertices()) >= 2:
            xs = [q.x for q in v]; ys = [q.y for q in v]
            parts.append("%r %r %r %r %r %r %r %r" % (v[0].x, v[0].y, v[-1].x, v[-1].y, min(xs), min(ys), max(xs), max(ys)))
    print("%d %r %r|%s" % (number, p.end.x, p.end.y, ";".join(parts)))
)";
  std::string out = runPython(script, {samplesDir() + "/fonts/" + GetParam()});
  ASSERT_FALSE(out.empty());
  std::istringstream lines(out);
  std::string line;
  int shapes = 0;
  while (std::getline(lines, line)) {
    size_t bar = line.find('|');
    std::istringstream head(line.substr(0, bar));
    unsigned number;
    double endX, endY;
    head >> number >> endX >> endY;
    SCOPED_TRACE("shape " + std::to_string(number));
    ASSERT_TRUE(font->hasShape(number));
    const OdTextGlyph& g = font->shape(number);
    EXPECT_NEAR(g.advance, endX, 1e-6);
    EXPECT_NEAR(g.verticalAdvance, -endY, 1e-6);
    std::vector<std::vector<double>> strokes;
    std::istringstream parts(line.substr(bar + 1));
    std::string part;
    while (std::getline(parts, part, ';')) {
      std::istringstream ps(part);
      std::vector<double> v(8);
      for (double& d : v) ps >> d;
      strokes.push_back(v);
    }
    ASSERT_EQ(g.contours.size(), strokes.size());
    for (size_t i = 0; i < strokes.size(); ++i) {
      const OdGePoint2dArray& c = g.contours[i];
      const std::vector<double>& s = strokes[i];
      EXPECT_NEAR(c.first().x, s[0], 1e-6);
      EXPECT_NEAR(c.first().y, s[1], 1e-6);
      EXPECT_NEAR(c.last().x, s[2], 1e-6);
      EXPECT_NEAR(c.last().y, s[3], 1e-6);
      OdGeExtents2d box;
      for (const OdGePoint2d& p : c) box.addPoint(p);
      double tol = 0.02 * std::max(1.0, std::max(s[6] - s[4], s[7] - s[5]));
      EXPECT_NEAR(box.minPoint().x, s[4], tol);
      EXPECT_NEAR(box.minPoint().y, s[5], tol);
      EXPECT_NEAR(box.maxPoint().x, s[6], tol);
      EXPECT_NEAR(box.maxPoint().y, s[7], tol);
    }
    ++shapes;
  }
  EXPECT_EQ(static_cast<size_t>(shapes), font->shapeNumbers().size());
}

INSTANTIATE_TEST_SUITE_P(Samples, ShxAgainstEzdxf,
                         ::testing::Values("ezdxf_iso3098.shx", "ezdxf_ltypeshp.shx", "acadsharp_test_shape.shx"));

// Shape codes the samples do not use, each in a shape of a synthetic font.
TEST(ShxFont, EveryShapeCode) {
  auto bytes = makeShapesFont(
      6, 2, 2,
      {
          // 65: scale by 2 then divide by 4 (net 0.5), a vector of length 4 east, pen up, north 2.
          {65, {4, 2, 3, 4, 0x40, 2, 0x24}},
          // 66: push, vector east 2, pop (a move), vector north 2.
          {66, {5, 0x20, 6, 0x24}},
          // 67: subshape 65 then a displacement of (1, 1).
          {67, {7, 65, 8, 1, 1}},
          // 68: bulge arc to (4, 0) with bulge 127 (a half circle counter-clockwise, below).
          {68, {12, 4, 0, 127}},
          // 69: multiple bulge arcs: to (2, 0) bulge -127, then to (2, 0) straight, then end.
          {69, {13, 2, 0, 0x81, 2, 0, 0, 0, 0}},
          // 70: fractional arc: radius 3, start offset 128 (22.5 deg) from octant 0, ending 128
          // into octant 1 (67.5 deg), counter-clockwise.
          {70, {11, 128, 128, 0, 3, 0x02}},
          // 71: vertical-only displacement, then a plain one.
          {71, {14, 8, 0, 5, 8, 3, 0}},
          // 72: pop from an empty stack is ignored; code 15 is not a command.
          {72, {6, 15, 0x10}},
          // 73: the pen goes up and down; moves split strokes.
          {73, {0x10, 2, 0x10, 1, 0x10}},
      });
  OdShxFontPtr font = OdShxFont::loadFromMemory(bytes.data(), bytes.size(), L"synthetic.shx");
  EXPECT_EQ(font->kind(), OdShxFont::kShapes);
  EXPECT_EQ(font->getAbove(), 6);
  EXPECT_EQ(font->getBelow(), 2);
  EXPECT_TRUE(font->getFlags() & OdFont::kShx);
  EXPECT_TRUE(font->getFlags() & OdFont::kVertical);
  EXPECT_EQ(font->getFamilyName(), OdString(L"TEST"));

  expectContours(font->glyph(L'A'), {{{0, 0}, {2, 0}}});
  EXPECT_EQ(font->glyph(L'A').advance, 2);
  EXPECT_EQ(font->glyph(L'A').verticalAdvance, -1);
  expectContours(font->glyph(L'B'), {{{0, 0}, {2, 0}}, {{0, 0}, {0, 2}}});
  // After the subshape the shape goes on with its pen (up) and its scale (0.5).
  expectContours(font->glyph(L'C'), {{{0, 0}, {2, 0}}});
  EXPECT_EQ(font->glyph(L'C').advance, 2.5);
  EXPECT_EQ(font->glyph(L'C').verticalAdvance, -1.5);

  const OdTextGlyph& half = font->glyph(L'D');
  ASSERT_EQ(half.contours.size(), 1u);
  for (const OdGePoint2d& p : half.contours[0]) EXPECT_NEAR(p.distanceTo(OdGePoint2d(2, 0)), 2, 1e-9);
  EXPECT_NEAR(half.bounds.minPoint().y, -2, 1e-9);  // counter-clockwise from (0,0) to (4,0): below
  EXPECT_NEAR(half.bounds.maxPoint().y, 0, 1e-9);
  EXPECT_NEAR(half.advance, 4, 1e-12);

  const OdTextGlyph& bulges = font->glyph(L'E');
  ASSERT_EQ(bulges.contours.size(), 1u);
  EXPECT_NEAR(bulges.bounds.maxPoint().y, 1, 1e-9);  // clockwise half circle: above
  EXPECT_NEAR(bulges.contours[0].last().x, 4, 1e-12);
  EXPECT_NEAR(bulges.advance, 4, 1e-12);

  const OdTextGlyph& frac = font->glyph(L'F');
  ASSERT_EQ(frac.contours.size(), 1u);
  const double kPi = 3.14159265358979323846;
  OdGePoint2d center(-3 * std::cos(kPi / 8), -3 * std::sin(kPi / 8));
  for (const OdGePoint2d& p : frac.contours[0]) EXPECT_NEAR(p.distanceTo(center), 3, 1e-9);
  OdGePoint2d end = frac.contours[0].last();
  EXPECT_NEAR(std::atan2(end.y - center.y, end.x - center.x), 3 * kPi / 8, 1e-9);

  EXPECT_EQ(font->glyph(L'G').advance, 3);
  EXPECT_EQ(font->glyph(L'G', true).advance, 3);
  EXPECT_EQ(font->glyph(L'G', true).verticalAdvance, -5);
  expectContours(font->glyph(L'H'), {{{0, 0}, {1, 0}}});
  expectContours(font->glyph(L'I'), {{{0, 0}, {1, 0}}, {{2, 0}, {3, 0}}});
}

TEST(ShxFont, ClassicSymbolsAndCodePage) {
  // Older fonts keep the symbols as shapes 127 to 129, newer ones as 256 to 258.
  auto newer = makeShapesFont(6, 2, 0, {{63, {0x10}}, {256, {0x60}}, {257, {0x70}}, {258, {0x80}}});
  OdShxFontPtr symbols = OdShxFont::loadFromMemory(newer.data(), newer.size(), L"newer.shx");
  EXPECT_EQ(symbols->glyph(0x00B0).advance, 6);
  EXPECT_EQ(symbols->glyph(0x00B1).advance, 7);
  EXPECT_EQ(symbols->glyph(0x2205).advance, 8);
  EXPECT_EQ(symbols->glyph(257).advance, 7);  // "%%257"
  auto bytes = makeShapesFont(6, 2, 0,
                              {{63, {0x10}}, {127, {0x20}}, {128, {0x30}}, {129, {0x40}}, {0x8C, {0x50}}});
  OdShxFontPtr font = OdShxFont::loadFromMemory(bytes.data(), bytes.size(), L"classic.shx");
  EXPECT_EQ(font->glyph(0x00B0).advance, 2);  // degree: shape 127
  EXPECT_EQ(font->glyph(0x00B1).advance, 3);  // plus/minus: shape 128
  EXPECT_EQ(font->glyph(0x00D8).advance, 4);  // diameter: shape 129
  EXPECT_EQ(font->glyph(0x2300).advance, 4);
  EXPECT_EQ(font->glyph(0x0152).advance, 5);  // OE: byte 0x8C of Windows Latin-1
  EXPECT_TRUE(font->glyph(L'Z').missing);
  EXPECT_EQ(font->glyph(L'Z').advance, 1);  // drawn as "?"
}

TEST(ShxFont, BigFontShapes) {
  auto bytes = makeBigFont(8, {{0x81, 0x9F}, {0xE0, 0xFC}}, {{0x82A0, {0x40}}, {0x1, {0x10}}});
  OdShxFontPtr font = OdShxFont::loadFromMemory(bytes.data(), bytes.size(), L"big.shx");
  EXPECT_EQ(font->kind(), OdShxFont::kBigfont);
  EXPECT_TRUE(font->isBigFont());
  EXPECT_EQ(font->getAbove(), 8);
  EXPECT_TRUE(font->isLeadByte(0x82));
  EXPECT_TRUE(font->isLeadByte(0xE0));
  EXPECT_FALSE(font->isLeadByte(0x41));
  EXPECT_TRUE(font->hasShape(0x82A0));
  EXPECT_EQ(font->shape(0x82A0).advance, 4);
}

// Damaged files: every truncation and a few thousand random changes of the samples either read
// or raise OdError, and every shape of what reads can be drawn.
TEST(ShxFont, DamagedFilesNeverCrash) {
  std::vector<std::vector<unsigned char>> files;
  std::string dir = samplesDir();
  for (const char* name : {"ezdxf_iso3098.shx", "ezdxf_ltypeshp.shx", "acadsharp_test_shape.shx"}) {
    KV_REQUIRE_FILE(dir + "/fonts/" + name);
    std::ifstream f(dir + "/fonts/" + name, std::ios::binary);
    files.emplace_back(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  files.push_back(makeBigFont(8, {{0x81, 0x9F}}, {{0x82A0, {7, 0, 0x82, 0xA0, 1, 1, 4, 4, 0x40}}}));
  files.push_back(makeShapesFont(6, 2, 0, {{65, {7, 65, 7, 66}}, {66, {7, 65, 9, 1, 1}}}));
  std::mt19937 rng(20251217);
  auto exercise = [](const std::vector<unsigned char>& data) {
    try {
      OdShxFontPtr font = OdShxFont::loadFromMemory(data.data(), data.size(), L"damaged.shx");
      for (OdUInt32 n : font->shapeNumbers()) {
        font->shape(n);
        font->shape(n, true);
      }
      font->glyph(L'A');
      font->getSpaceWidth();
    } catch (const OdError&) {
    }
  };
  for (const auto& file : files) {
    size_t step = std::max<size_t>(1, file.size() / 300);
    for (size_t len = 0; len < file.size(); len += step)
      exercise(std::vector<unsigned char>(file.begin(), file.begin() + len));
    for (int round = 0; round < 400; ++round) {
      std::vector<unsigned char> data = file;
      int changes = 1 + static_cast<int>(rng() % 8);
      for (int k = 0; k < changes && !data.empty(); ++k) data[rng() % data.size()] = static_cast<unsigned char>(rng());
      exercise(data);
    }
  }
  EXPECT_THROW(OdShxFont::loadFromMemory("", 0, L"empty.shx"), OdError);
  EXPECT_THROW(OdShxFont::load(L"/nonexistent/font.shx"), OdError);
  const char notShx[] = "AutoCAD-86 something else entirely, no marker here......";
  EXPECT_THROW(OdShxFont::loadFromMemory(notShx, sizeof(notShx), L"x.shx"), OdError);
}

}  // namespace
