// The W2D reader on streams written opcode by opcode: what each opcode draws in its binary and
// ASCII forms, the attributes that reach the drawables, compressed parts, and malformed streams.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/kit_dwf/DwfWriterSupport.h"
#include "kit/kernel/OdError.h"
#include "kit/dwf/W2dReader.h"

using dwftest::Bytes;
using dwftest::W2dWriter;

namespace {

// One sink call. Fields that do not apply to the kind keep their defaults; a centre or text
// position is kept as a one-point contour, and a text box as a second contour.
struct Drawn {
  std::string kind;
  W2dRendition r;
  std::vector<W2dContour> contours;
  std::wstring text;
  double start = 0, end = 0, tilt = 0;
  OdInt32 major = 0, minor = 0;
  bool filled = false, hasBox = false;
  W2dImage image;
};

// Stands in for the drawing side: each callback copies its arguments into drawn, in call order, so
// tests can check them after the reader returns.
class Recorder : public W2dSink {
 public:
  std::vector<Drawn> drawn;
  void polyline(const W2dRendition& r, const W2dContour& p) override { drawn.push_back({"polyline", r, {p}}); }
  void polygon(const W2dRendition& r, const std::vector<W2dContour>& c) override { drawn.push_back({"polygon", r, c}); }
  void triangles(const W2dRendition& r, const W2dContour& p) override { drawn.push_back({"triangles", r, {p}}); }
  void ellipse(const W2dRendition& r, W2dPoint c, OdInt32 major, OdInt32 minor, double s, double e, double t,
               bool filled) override {
    Drawn d{"ellipse", r, {{c}}};
    d.major = major, d.minor = minor, d.start = s, d.end = e, d.tilt = t, d.filled = filled;
    drawn.push_back(d);
  }
  void text(const W2dRendition& r, W2dPoint p, const std::wstring& s, const W2dPoint* box) override {
    Drawn d{"text", r, {{p}}};
    d.text = s;
    d.hasBox = box != nullptr;
    // The box pointer stands for four corners, copied here into contours[1]; null means the text
    // has none.
    if (box) d.contours.push_back(W2dContour(box, box + 4));
    drawn.push_back(d);
  }
  void image(const W2dRendition& r, const W2dImage& im) override {
    Drawn d{"image", r};
    d.image = im;
    drawn.push_back(d);
  }
  void markers(const W2dRendition& r, const W2dContour& p) override { drawn.push_back({"markers", r, {p}}); }
};

// Runs the reader with its default limits. Errors pass through to the caller as exceptions.
Recorder read(const Bytes& bytes, W2dStreamInfo* infoOut = nullptr) {
  Recorder rec;
  W2dStreamInfo info;
  W2dReader::read(bytes.data(), bytes.size(), rec, info);
  if (infoOut) *infoOut = info;
  return rec;
}

W2dContour pts(std::initializer_list<std::pair<int, int>> list) {
  W2dContour c;
  for (auto& p : list) c.push_back(W2dPoint{p.first, p.second});
  return c;
}

// Exact comparison, which is enough because the coordinates are integers.
bool same(const W2dContour& a, const W2dContour& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// A quarter turn in radians, which is 16384 in the stream's 65536ths.
constexpr double kQuarter = 3.14159265358979323846 / 2;

}  // namespace

// One line and one polyline, each written in 32-bit, 16-bit and ASCII form, must reach the sink as
// the same points.
TEST(W2dReader, LinesAndPolylinesInEveryFormLandOnTheSamePoints) {
  struct Case {
    const char* name;
    Bytes stream;
    W2dContour expected;
  };
  std::vector<Case> cases;
  cases.push_back({"line 32-bit", W2dWriter().line32(100, 200, 300, -400).out, pts({{100, 200}, {300, -400}})});
  cases.push_back({"line 16-bit", W2dWriter().line16(100, 200, 300, -400).out, pts({{100, 200}, {300, -400}})});
  cases.push_back({"line ASCII", W2dWriter().raw(" L 100,200 300,-400").out, pts({{100, 200}, {300, -400}})});
  cases.push_back({"polyline 32-bit", W2dWriter().poly32({{1, 1}, {5, 1}, {5, 9}}).out, pts({{1, 1}, {5, 1}, {5, 9}})});
  cases.push_back({"polyline 16-bit", W2dWriter().poly16({{1, 1}, {5, 1}, {5, 9}}).out, pts({{1, 1}, {5, 1}, {5, 9}})});
  cases.push_back({"polyline ASCII", W2dWriter().raw("P 3 1,1 5,1\r\n 5,9").out, pts({{1, 1}, {5, 1}, {5, 9}})});
  for (const Case& c : cases) {
    Recorder rec = read(c.stream);
    // An ASSERT, because the lines below index drawn[0].
    ASSERT_EQ(rec.drawn.size(), 1u) << c.name;
    EXPECT_EQ(rec.drawn[0].kind, "polyline") << c.name;
    EXPECT_TRUE(same(rec.drawn[0].contours[0], c.expected)) << c.name;
  }
}

TEST(W2dReader, RelativePointsCarryOverFromOneOpcodeToTheNext) {
  // The first line ends at (2000,1000), so the next opcode starts with the difference 0,500. The
  // circle after it is written as -950,-1550 from (1000,1500).
  Bytes s = W2dWriter().line32(1000, 1000, 2000, 1000).line16(2000, 1500, 1000, 1500).circle32(50, -50, 7).out;
  Recorder rec = read(s);
  ASSERT_EQ(rec.drawn.size(), 3u);
  EXPECT_TRUE(same(rec.drawn[1].contours[0], pts({{2000, 1500}, {1000, 1500}})));
  EXPECT_EQ(rec.drawn[2].contours[0][0].x, 50);
  EXPECT_EQ(rec.drawn[2].contours[0][0].y, -50);
}

TEST(W2dReader, CountsAbove255UseTheExtendedForm) {
  std::vector<std::pair<int32_t, int32_t>> many;
  // 300 points are written as a zero byte and then 44, so this fails if the reader does not add
  // 256 back.
  for (int i = 0; i < 300; ++i) many.push_back({i, i % 7});
  Recorder rec = read(W2dWriter().poly32(many).out);
  ASSERT_EQ(rec.drawn.size(), 1u);
  ASSERT_EQ(rec.drawn[0].contours[0].size(), 300u);
  EXPECT_EQ(rec.drawn[0].contours[0][299].x, 299);
}

TEST(W2dReader, FillTurnsPolylinesIntoPolygonsAndContoursIntoAreas) {
  // F turns filling on and f turns it off. In the contour opcode, 2 is the number of contours, 3
  // and 4 are their point counts, and seven points follow.
  Bytes s = W2dWriter()
                .raw("F")
                .poly32({{0, 0}, {10, 0}, {10, 10}})
                .raw(" (Contour 2 3 4 0,0 9,0 9,9 1,1 2,1 2,2 1,2)")
                .raw("f")
                .poly32({{0, 0}, {10, 0}})
                .out;
  Recorder rec = read(s);
  ASSERT_EQ(rec.drawn.size(), 3u);
  EXPECT_EQ(rec.drawn[0].kind, "polygon");
  EXPECT_EQ(rec.drawn[1].kind, "polygon");
  ASSERT_EQ(rec.drawn[1].contours.size(), 2u);
  EXPECT_EQ(rec.drawn[1].contours[1].size(), 4u);
  EXPECT_EQ(rec.drawn[2].kind, "polyline");
}

TEST(W2dReader, CirclesArcsAndEllipses) {
  // Six shapes in the order checked below: circles in binary and ASCII, an arc, ellipses in both
  // forms, and a circle drawn with fill on.
  Bytes s = W2dWriter()
                .circle16(10, 20, 5)
                .raw(" R 100,100 30")
                .arc32(0, 0, 50, 0, 16384)
                .ellipse32(0, 0, 80, 40, 0, 0, 16384)
                .raw(" (Ellipse 5,5 30,20 0,32768 0)")
                .raw(" F(Circle 1,1 4 0,0)")
                .out;
  Recorder rec = read(s);
  ASSERT_EQ(rec.drawn.size(), 6u);
  EXPECT_EQ(rec.drawn[0].major, 5);
  // A circle without angles spans a full turn, four quarters.
  EXPECT_NEAR(rec.drawn[0].end - rec.drawn[0].start, 4 * kQuarter, 1e-9);
  EXPECT_EQ(rec.drawn[1].contours[0][0].x, 100);
  EXPECT_EQ(rec.drawn[1].major, 30);
  EXPECT_NEAR(rec.drawn[2].end, kQuarter, 1e-9);
  // An end angle not above the start goes once round.
  EXPECT_NEAR(rec.drawn[3].end - rec.drawn[3].start, 4 * kQuarter, 1e-9);
  EXPECT_NEAR(rec.drawn[3].tilt, kQuarter, 1e-9);
  EXPECT_EQ(rec.drawn[3].minor, 40);
  // 32768 of 65536 is half a turn, or two quarters.
  EXPECT_NEAR(rec.drawn[4].end, 2 * kQuarter, 1e-9);
  EXPECT_TRUE(rec.drawn[5].filled);
}

TEST(W2dReader, AttributesReachTheDrawables) {
  // Attributes stay in force until changed, so each line picks up what came before it. The v hides
  // what follows and V shows it again.
  Bytes s = W2dWriter()
                .raw("(Layer 3 'Walls')(Color 10,20,30,255)(LineWeight 40)")
                .line32(0, 0, 1, 1)
                .rgba(200, 100, 50, 128)
                .lineWeight(7)
                .raw("(Layer 4 Doors)")
                .layerBinary(3)
                .line32(0, 0, 1, 1)
                .raw("(ColorMap 3 1,2,3,255 4,5,6,255 7,8,9,255)")
                .colorIndex(2)
                .line32(0, 0, 1, 1)
                .raw("C 1 v")
                .line32(0, 0, 1, 1)
                .raw("V")
                .line32(0, 0, 1, 1)
                .out;
  Recorder rec = read(s);
  ASSERT_EQ(rec.drawn.size(), 4u);  // the line drawn while invisible is not drawn
  EXPECT_EQ(rec.drawn[0].r.layerName, L"Walls");
  EXPECT_EQ(rec.drawn[0].r.color.r, 10);
  EXPECT_EQ(rec.drawn[0].r.lineWeight, 40);
  EXPECT_EQ(rec.drawn[1].r.layerName, L"Walls");  // layer 3 chosen by number
  EXPECT_EQ(rec.drawn[1].r.color.a, 128);
  EXPECT_EQ(rec.drawn[1].r.lineWeight, 7);
  // Index 2 counts from zero, so it picks the third map entry, 7,8,9; C 1 then picks 4,5,6.
  EXPECT_EQ(rec.drawn[2].r.color.r, 7);
  EXPECT_EQ(rec.drawn[2].r.color.index, 2);
  EXPECT_EQ(rec.drawn[3].r.color.r, 4);
}

TEST(W2dReader, TextsWithFontsBoxesAndAlignment) {
  // Four corners as x, y pairs, in order round the box.
  const int32_t box[8] = {100, 100, 500, 100, 500, 180, 100, 180};
  Bytes s = W2dWriter()
                .font(u"Arial", 80, 16384)
                .textBasic(100, 100, u"Room 1")
                .textComplex(100, 100, u"K\u00fcche", box)
                .raw("(TextHAlign Center)(Font (Name 'Times New Roman') (Height 50) (Widthscale 512))")
                .raw("(Text 7,8 'It\\'s' (Bounds 7,8 9,8 9,9 7,9))")
                .out;
  Recorder rec = read(s);
  ASSERT_EQ(rec.drawn.size(), 3u);
  EXPECT_EQ(rec.drawn[0].text, L"Room 1");
  EXPECT_EQ(rec.drawn[0].r.font.name, L"Arial");
  EXPECT_EQ(rec.drawn[0].r.font.height, 80);
  EXPECT_NEAR(rec.drawn[0].r.font.rotation, kQuarter, 1e-9);
  EXPECT_FALSE(rec.drawn[0].hasBox);
  EXPECT_EQ(rec.drawn[1].text, L"K\u00fcche");
  ASSERT_TRUE(rec.drawn[1].hasBox);
  EXPECT_TRUE(same(rec.drawn[1].contours[1], pts({{100, 100}, {500, 100}, {500, 180}, {100, 180}})));
  // The stream holds a backslash before the quote, which the reader must drop.
  EXPECT_EQ(rec.drawn[2].text, L"It's");
  EXPECT_EQ(rec.drawn[2].r.font.name, L"Times New Roman");
  // Widthscale counts in 1024ths: 512 gives 0.5.
  EXPECT_DOUBLE_EQ(rec.drawn[2].r.font.widthScale, 0.5);
  EXPECT_EQ(rec.drawn[2].r.hAlign, W2dHAlign::kCenter);
  EXPECT_TRUE(rec.drawn[2].hasBox);
}

TEST(W2dReader, ImagesTrianglesMarkersAndViewports) {
  // Four pixels of three bytes, for a 2 by 2 image: red, green, blue and white.
  Bytes rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
  Bytes s = W2dWriter()
                .raw("(Viewport 'vp' (Contour 1 4 0,0 100,0 100,100 0,100))")
                .image(0x0006, 2, 2, 10, 10, 30, 30, rgb)
                .raw("T 4 0,0 1,0 0,1 1,1")
                .raw("M 2 5,5 6,6")
                .raw("(Viewport '')")
                .line32(0, 0, 1, 1)
                .out;
  Recorder rec = read(s);
  ASSERT_EQ(rec.drawn.size(), 4u);
  EXPECT_EQ(rec.drawn[0].kind, "image");
  EXPECT_EQ(rec.drawn[0].image.columns, 2);
  EXPECT_EQ(rec.drawn[0].image.maxCorner.x, 30);
  EXPECT_EQ(rec.drawn[0].image.data, rgb);
  EXPECT_EQ(rec.drawn[0].r.viewportName, L"vp");
  ASSERT_EQ(rec.drawn[0].r.viewport.size(), 1u);
  EXPECT_EQ(rec.drawn[1].kind, "triangles");
  EXPECT_EQ(rec.drawn[2].kind, "markers");
  // The second Viewport opcode has no contour, and it must clear the one set before.
  EXPECT_TRUE(rec.drawn[3].r.viewport.empty());
}

TEST(W2dReader, UnknownExtendedOpcodesAreSkipped) {
  // Each skipped opcode holds bytes that look like its end: parentheses in quotes or nested, two
  // in a block of length 3, and closing marks in the binary data. A reader that stops too early
  // would take the rest for opcodes.
  Bytes s = W2dWriter()
                .raw("(Author 'A (quoted) name' (nested (deep)))")
                .raw("(Embed {")
                .byte(3).byte(0).byte(0).byte(0).raw("x))")
                .raw(")")
                .extended(0x0199, Bytes{1, 2, 3, '}', ')', '('})
                .line32(0, 0, 5, 5)
                .raw("(EndOfDWF)")
                .line32(0, 0, 6, 6)
                .out;
  W2dStreamInfo info;
  Recorder rec = read(s, &info);
  ASSERT_EQ(rec.drawn.size(), 1u);  // nothing after (EndOfDWF)
  EXPECT_GE(info.skippedOpcodes, 3u);
}

TEST(W2dReader, CompressedPartsAreInflatedInPlace) {
  // No header, since the part continues a stream already begun.
  W2dWriter inner("");
  inner.cx = 20, inner.cy = 20;  // where the line before the compressed part ends
  // Measured from (20,20), so the first point goes out as -19,-18.
  inner.line32(1, 2, 3, 4).raw("(Layer 2 Inner)").line32(5, 6, 7, 8);
  W2dWriter w;
  w.line32(10, 10, 20, 20);
  w.compressed(inner.out);
  // Binary points go on from the last point of the compressed part.
  w.cx = 7, w.cy = 8;
  // Written as 23,22 from (7,8). If the reader went back to the point before the compressed part,
  // the line would land elsewhere.
  w.line32(30, 30, 40, 40);
  Recorder rec = read(w.out);
  ASSERT_EQ(rec.drawn.size(), 4u);
  EXPECT_TRUE(same(rec.drawn[1].contours[0], pts({{1, 2}, {3, 4}})));
  EXPECT_EQ(rec.drawn[2].r.layerName, L"Inner");
  EXPECT_TRUE(same(rec.drawn[3].contours[0], pts({{30, 30}, {40, 40}})));
}

TEST(W2dReader, HeaderAndVersion) {
  W2dStreamInfo info;
  read(W2dWriter("(DWF V00.55)").raw("(Units 'mm' ((2 0 0 0)(0 2 0 0)(0 0 1 0)(5 6 0 1)))").out, &info);
  EXPECT_TRUE(info.classic);
  EXPECT_EQ(info.revision, 55);
  ASSERT_TRUE(info.hasUnits);
  EXPECT_EQ(info.unitsName, L"mm");
  // Entry 12 is the first number of the matrix's fourth row, 5 6 0 1.
  EXPECT_DOUBLE_EQ(info.unitsMatrix[12], 5);
  // Reusing info works because the helper overwrites it with a fresh one, so no flags remain from
  // the first stream.
  read(W2dWriter().raw("(PlotInfo show 90 mm 297 210 10 10 287 200 ((1 0 0)(0 1 0)(0 0 1)))").out, &info);
  EXPECT_FALSE(info.classic);
  // 06.00 becomes 600, as 00.55 became 55.
  EXPECT_EQ(info.revision, 600);
  EXPECT_TRUE(info.hasPlotInfo);
  EXPECT_TRUE(info.paperInMillimetres);
  EXPECT_DOUBLE_EQ(info.paperWidth, 297);
  EXPECT_EQ(info.plotRotation, 90);
}

TEST(W2dReader, MalformedStreamsRaiseErrorsNamingTheOffset) {
  struct Case {
    const char* name;
    Bytes stream;
  };
  // Strings with zero bytes are given an explicit length, since a plain literal would end at the
  // first zero. The bad binary size is 1, less than the opcode itself takes. The image is built
  // whole; cutting six bytes off afterwards takes the brace and five of its 12 data bytes.
  std::vector<Case> cases = {
      {"not a W2D stream", Bytes{'h', 'e', 'l', 'l', 'o', '!', '!'}},
      {"truncated line", [] { Bytes b = W2dWriter().line32(1, 2, 3, 4).out; b.resize(b.size() - 3); return b; }()},
      {"unsupported opcode", W2dWriter().byte(0x01).out},
      {"count beyond the data", W2dWriter().byte('p').count(60000).out},
      {"string length beyond the data", W2dWriter().byte('x').rel32(0, 0).byte('{').raw("\xff\xff\xff\x7f").out},
      {"unclosed opcode", W2dWriter().raw("(Author 'never closed").out},
      {"bad binary size", W2dWriter().byte('{').raw(std::string("\x01\x00\x00\x00\x99\x01", 6)).out},
      {"LZ compression", W2dWriter().byte('{').raw(std::string("\x00\x00\x00\x00\x10\x00", 6)).out},
      {"damaged zlib data", W2dWriter().byte('{').raw(std::string("\x00\x00\x00\x00\x11\x00", 6)).raw("garbage}").out},
      {"image larger than its block", W2dWriter().image(0x0006, 2, 2, 0, 0, 1, 1, Bytes(12, 0)).out},
  };
  // The last case: cut the image's data short.
  cases.back().stream.resize(cases.back().stream.size() - 6);
  for (const Case& c : cases) {
    Recorder rec;
    W2dStreamInfo info;
    // A try block rather than EXPECT_THROW, because the message is checked as well.
    try {
      W2dReader::read(c.stream.data(), c.stream.size(), rec, info);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const OdError& e) {
      std::string what = e.what();
      // The message must mention the W2D stream; the case name tells which row failed.
      EXPECT_NE(what.find("W2D stream"), std::string::npos) << c.name << ": " << what;
    }
  }
}

TEST(W2dReader, CompressedDataIsBoundedByTheLimit) {
  // Sixteen times the limit set below: 1,048,576 bytes against 65,536.
  Bytes plain(1 << 20, ' ');  // a megabyte of blanks compresses to almost nothing
  Bytes s = W2dWriter().compressed(plain).out;
  W2dReaderLimits limits;
  limits.maxDecompressedBytes = 1 << 16;
  Recorder rec;
  W2dStreamInfo info;
  EXPECT_THROW(W2dReader::read(s.data(), s.size(), rec, info, limits), OdError);
  // The same stream passes with the default limits, so the error above comes from the limit and
  // not from the data.
  EXPECT_NO_THROW(W2dReader::read(s.data(), s.size(), rec, info));
}
