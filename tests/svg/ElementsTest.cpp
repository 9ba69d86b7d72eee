// The element writers on their own: paths, lines, fills, arcs, points, circles and ellipses,
// texts, block groups and room nodes. Every piece they write is checked by a strict parser.
#include "tests/svg/SvgTestSupport.h"

#include <functional>
#include <regex>

#include "kit/db/DbRasterImage.h"
#include "common/NameRoutines.h"

namespace {

using svgtest::CountOf;

// Calls the writer's element functions one at a time with hand-made records and compares the text
// they leave in a memory stream with exact fragments. A step hands its records over and takes the
// text with Out, which empties the stream, so the next step sees nothing but its own output. Doc
// wraps such a fragment in a root element so that it can be parsed. Flags, counters and compare
// results stay in the writer between the steps of a test, so the order of the steps matters.
class Elements : public svgtest::SvgFixture {
 protected:
  void SetUp() override {
    SvgFixture::SetUp();
    writer->SMEMORYFILE::Open(std::string());
    writer->PrepareOutputFile();
    // With this height the expected numbers can be worked out by hand: x stays and y becomes 500 -
    // y, so the point (12.5, 100.25) is written as 12.5 and 399.75. Angles turn round with y, so a
    // rotation of 30 is written as 330.
    writer->DrawingExtents.set(OdGePoint2d(0, 0), OdGePoint2d(1000, 500));
  }
  void TearDown() override {
    writer->GetStream().str(std::string());
    SvgFixture::TearDown();
  }
  // What the writers wrote since the last call.
  std::string Out() {
    std::string text = writer->GetStream().str();
    writer->GetStream().str(std::string());
    // Replacing the string does not reset the stream's state bits; without this an error or
    // end-of-file bit would outlast the step and hold back later output.
    writer->GetStream().clear();
    return text;
  }
  // The fragments may hold several sibling elements and use the xlink and pwjs prefixes, so they
  // need one root that declares both namespaces before a strict parser accepts them.
  static std::string Doc(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" xmlns:pwjs=\"" +
           std::string(PlanwrightNamespaceUri) + "\">" + body + "</svg>";
  }
};

TEST_F(Elements, PolylinesShareOnePathUntilAnAttributeChanges) {
  PolylineList paths = {Polyline({{10, 10}, {20, 10}}), Polyline({{10, 20}, {20, 20}}),
                   Polyline({{10, 30}, {20, 30}})};
  writer->OutputPath(paths, true, false);
  std::string out = Out();
  EXPECT_EQ(CountOf(out, "<path "), 1);
  EXPECT_EQ(CountOf(out, "M"), 3);
  // Each polyline adds its own move and step to the shared path: the one from (10, 10) to (20, 10)
  // gives M10,490h10, and the next two start at 480 and 470.
  EXPECT_NE(out.find("class=\" ZW\" d=\"M10,490h10M10,480h10M10,470h10\" />\n"), std::string::npos) << out;

  // The widths 0.5 and 1.0 cannot share one element, so the first path has to be closed before the
  // second opens; the two counts below check the opening and the closing.
  paths = {Polyline({{10, 10}, {20, 10}}, 0.5), Polyline({{10, 20}, {20, 20}}, 1.0)};
  writer->OutputPath(paths, true, false);
  out = Out();
  EXPECT_EQ(CountOf(out, "<path "), 2);
  EXPECT_EQ(CountOf(out, "\" />\n"), 2);
  EXPECT_WELL_FORMED(Doc(out));

  // The farthest point is 0.004 away from the first. With no segment left, not even an empty path
  // element may appear.
  writer->OutputPath({Polyline({{10, 10}, {10.002, 10.001}, {10.004, 10}})}, true, false);
  EXPECT_EQ(Out(), "");  // everything within the SVG tolerance of the first point
}

TEST_F(Elements, PathCommands) {
  // The cases cover the choice between relative and absolute commands: steps of 10 to 50 are
  // written relative (h10, v-40), steps of 150 and 300 absolute (H150, V200). In a slanted step
  // one long side is enough: (150, 50) becomes L150,450 although its y step is 50. Points on one
  // straight line are not merged, hence h10h10.
  struct Case {
    PointList points;
    const char* d;
  } cases[] = {
      {{{0, 0}, {10, 0}, {20, 0}}, "M0,500h10h10"},
      {{{0, 0}, {150, 0}}, "M0,500H150"},
      {{{0, 0}, {50, 50}}, "M0,500l50,-50"},
      {{{0, 0}, {150, 50}}, "M0,500L150,450"},
      {{{0, 0}, {0, 40}}, "M0,500v-40"},
      {{{0, 0}, {0, 300}}, "M0,500V200"},
  };
  for (const auto& c : cases) {
    writer->OutputPath({Polyline(c.points)}, false, false);
    const std::string out = Out();
    EXPECT_NE(out.find(std::string("d=\"") + c.d + "\""), std::string::npos) << out;
    EXPECT_EQ(out.find("ZW"), std::string::npos);  // unstyled: no width classes
  }
  PointList points = {{0, 0}, {10, 0}, {20, 0}, {30, 0}};
  EXPECT_EQ(writer->GetPolylineDirection(points), 3);
  // The call changes the list it is given: the third point had x 20 and now has 10, its distance
  // from the second. A caller that still needs the coordinates has to keep a copy.
  EXPECT_EQ(points[2].x, 10);
}

TEST_F(Elements, RoomOutlinesCarryTheirNodeAndEscapedNames) {
  PolylineRecord room = Polyline({{0, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 0}});
  room.LinkId = "R 1&\"2'<";
  PolylineRecord next = Polyline({{200, 0}, {300, 0}});
  writer->OutputPath({room, next}, true, false);
  const std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_EQ(CountOf(out, "<path "), 2);  // the polyline after a room starts its own element
  auto doc = svgtest::Dom(Doc(out));
  pugi::xml_node path = doc->first_child().child("path");
  EXPECT_EQ(std::string(path.attribute("fill").value()), "transparent");
  // Compared with the counter as it stands after the call, so the polyline that follows the room
  // must not have advanced it.
  EXPECT_EQ(std::string(path.attribute("pwjs:node").value()), "NODE_" + std::to_string(writer->NodeCounter));
  EXPECT_EQ(std::string(path.attribute("pwjs:roomName").value()), "R 1&\"2'<");
  // The id differs from the name in one character here: the space becomes an underscore. The other
  // reserved characters come back unchanged because the parser has undone their escaping.
  EXPECT_EQ(std::string(path.attribute("pwjs:roomId").value()), "R_1&\"2'<");
}

TEST_F(Elements, LinkedPolylines) {
  PolylineRecord image = Polyline({{0, 0}, {50, 0}});
  // The three links are treated differently. One ending in an image extension, here in capitals,
  // opens in the same window and gets an image element; a web address opens in a new window; a
  // javascript link gets no wrapper and leaves no trace in the output.
  image.Hyperlink = "plans/photo.PNG";
  PolylineRecord page = Polyline({{0, 10}, {50, 10}});
  page.Hyperlink = "http://x/?a=1&b=2";
  PolylineRecord script = Polyline({{0, 20}, {50, 20}});
  script.Hyperlink = "javascript:alert('x')";
  writer->OutputPath({image, page, script}, true, false);
  const std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_NE(out.find("<a href=\"plans/photo.PNG\" target=\"_self\" class=\"hyperimage\">\n<image xlink:href="),
            std::string::npos);
  EXPECT_NE(out.find("<a href=\"http://x/?a=1&amp;b=2\" target=\"_blank\">"), std::string::npos);
  EXPECT_EQ(out.find("javascript"), std::string::npos);
  EXPECT_EQ(CountOf(out, "<a "), 2);
  EXPECT_EQ(CountOf(out, "</a>"), 2);
}

TEST_F(Elements, LinesShareALinkWrapper) {
  LineRecord a = Line(0, 0, 10, 0), b = Line(10, 0, 20, 0), c = Line(0, 50, 10, 50);
  // Neighbours with the same link go into one wrapper and one path. The third line has no link, so
  // it needs a path of its own, which makes two paths for three lines.
  a.Hyperlink = b.Hyperlink = "rooms/101.html?x=1&y=\"2\"";
  writer->OutputLines({a, b, c}, true);
  const std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_EQ(CountOf(out, "<a "), 1);
  EXPECT_EQ(CountOf(out, "<path "), 2);
  auto doc = svgtest::Dom(Doc(out));
  // Read back through the parser, the address equals the one given, which shows that its ampersand
  // and quotes were escaped once and not twice.
  EXPECT_EQ(std::string(doc->first_child().child("a").attribute("href").value()), "rooms/101.html?x=1&y=\"2\"");
}

TEST_F(Elements, FillsWithTheirStoredOpacity) {
  writer->EditFacts().ModelSpacePass = true;
  PolylineRecord solid = Polyline({{0, 0}, {50, 0}, {50, 50}, {0, 50}});
  solid.FillOpacity = 1.0;
  PolylineRecord shaded = Polyline({{200, 0}, {300, 0}, {300, 100}});
  shaded.FillOpacity = 0.5;
  writer->OutputFill({solid, shaded});
  std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  // The shared element takes the opacity of its first outline, 1, although the second one has 0.5;
  // written alone below, the second gets its own 0.5. The four corners give three steps,
  // h50v-50h-50, and the edge back to the start is left to the fill.
  EXPECT_NE(out.find("opacity=\"1\" d=\"M0,500h50v-50h-50M"), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "<path "), 1);  // outlines of one colour group share an element

  writer->OutputFill({shaded});
  out = Out();
  EXPECT_NE(out.find("opacity=\"0.5\""), std::string::npos) << out;

  // Paper space: a space class; a wipeout is opaque; degenerate triangles are left out.
  writer->EditFacts().ModelSpacePass = false;
  PolylineRecord wipeout = Polyline({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  wipeout.EntityClass = OdStringToUtf8(OdDbWipeout::desc()->name());  // the class name the device records
  wipeout.SpaceIndex = 2;
  // A sliver with sides of 1 and 0.01, an area of 0.005. The single M counted below belongs to the
  // wipeout.
  PolylineRecord thin = Polyline({{0, 0}, {1, 0}, {0, 0.01}});
  writer->OutputFill({wipeout, thin});
  out = Out();
  EXPECT_NE(out.find("class=\"ZW sLO_2\" opacity=\"1.\" "), std::string::npos) << out;
  EXPECT_EQ(CountOf(out, "M"), 1);

  // A linked outline and a handle layer.
  writer->EditFacts().ModelSpacePass = true;
  writer->HandleLayer = true;
  PolylineRecord linked = Polyline({{0, 0}, {10, 0}, {10, 10}});
  linked.Hyperlink = "a&b";
  linked.Handle = "1F";
  // The entry is found by the outline's handle, so the key must equal linked.Handle; it is what
  // adds the cmpColor class and the pwjs:compare attribute.
  writer->EditFacts().CompareResults["1F"].Color = true;
  writer->OutputFill({linked, shaded});
  out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_NE(out.find("<a href = \"a&amp;b\" class=\"ZW noStroke fRGB_7\" > <path id="), std::string::npos) << out;
  EXPECT_NE(out.find("pwjs_handles  cmpColor\" pwjs:handle='1F' pwjs:compare='Color' "), std::string::npos) << out;
  // The linked outline closes its own path inside the link, so the shaded one cannot join it as it
  // joined the solid one above.
  EXPECT_EQ(CountOf(out, "<path "), 2);
}

TEST_F(Elements, ArcsPointsCirclesAndEllipses) {
  ArcRecord small, large;
  small.Center.set(100, 100);
  small.Radius = 10;
  small.StartAngle = 0;
  small.EndAngle = 90;
  small.IsContinuous = true;
  large = small;
  large.EndAngle = 270;
  writer->OutputArcs({small, large});
  std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_EQ(CountOf(out, "<path "), 1);
  // The two flags after the rotation are large-arc and sweep. An arc of 90 degrees is below half a
  // turn and gets 0, one of 270 gets 1. The sweep flag is 0 for both, since the arcs run
  // counterclockwise on the page.
  EXPECT_EQ(CountOf(out, "A 10 10 0 0 0 "), 1);
  EXPECT_EQ(CountOf(out, "A 10 10 0 1 0 "), 1);

  PointList points;
  // Enough points to be split over several elements: 600 give three paths, and each point is a
  // horizontal stroke of 0.3.
  for (int i = 0; i < 600; ++i) points.emplace_back(i, 10);
  writer->OutputPoints(points);
  out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_EQ(CountOf(out, "<path "), 3);
  EXPECT_EQ(CountOf(out, "h0.3"), 600);

  EllipseRecord tiny, circle, round, ellipse;
  // Type 4 is written as a circle from RadiusX alone, type 5 as an ellipse unless its two radii
  // are equal.
  tiny.Type = circle.Type = 4;
  tiny.RadiusX = 0.25;
  circle.RadiusX = 5;
  circle.Center.set(10, 10);
  round.Type = ellipse.Type = 5;
  round.RadiusX = round.RadiusY = 3;
  ellipse.RadiusX = 8;
  ellipse.RadiusY = 4;
  ellipse.Rotation = 30;
  ellipse.LineWidth = 0.5;
  EllipseList shapes = {tiny, circle, round, ellipse};
  writer->OutputEllipses(shapes, 0);
  out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_EQ(CountOf(out, "<circle "), 2);   // the tiny one is left out; equal radii make a circle
  EXPECT_EQ(CountOf(out, "<ellipse "), 1);  // a second width is written too
  // The rotation of 30 is written as 360 - 30, because y points down in the document.
  EXPECT_NE(out.find("transform=\"rotate(330 "), std::string::npos);
  EXPECT_EQ(CountOf(out, "<g id=\"pwclr_"), 2);
  writer->OutputEllipses(shapes, 0);
  EXPECT_EQ(CountOf(Out(), "<circle "), 0);  // written already
  // A second argument other than 0 writes the same list again in spite of the earlier call, now as
  // fills without a stroke, with that number as the opacity.
  writer->OutputEllipses(shapes, 0.01);
  out = Out();
  EXPECT_EQ(CountOf(out, "<circle "), 2);
  EXPECT_NE(out.find("opacity=\"0.01\" class=\"noStroke fRGB_"), std::string::npos) << out;
}

TEST_F(Elements, Texts) {
  FontGroupRecord small, large;
  small.FontName = large.FontName = "/usr/share/fonts/arial.ttf";
  small.Height = 2.5;
  large.Height = 5;
  writer->SetDefaultFont(OdAnsiString("arial.ttf"));
  TextRecord plain = Text(OdString(L"a<b & \"c\""), 10, 10);
  // The emoji is appended as one wide character, which needs a 32-bit wchar_t as on Linux; it
  // comes out as the single reference &#x1F600; and not as a surrogate pair.
  TextRecord wide = Text(OdString(L"\u00E9\u0416") + wchar_t(0x1F600), 20, 10);
  wide.WidthFactor = 1.0;
  TextRecord rotated = Text(OdString(L"C:\u00E9"), 30, 10);
  rotated.Rotation = 90;
  TextRecord linked = Text(OdString(L"link"), 40, 10);
  linked.HyperlinkText = "http://x/?a=1&b='2'";
  TextRecord script = Text(OdString(L"no link"), 40, 20);
  script.HyperlinkText = "javascript:alert(1)";
  TextRecord attribute = Text(OdString(L"101"), 50, 10);
  attribute.AttributeTag = OdString(L"A>B");
  attribute.Invisible = true;
  small.Texts = {plain, wide, rotated};
  large.Texts = {linked, script, attribute};
  writer->OutputFonts({small, large}, "2F1", false);
  const std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_NE(out.find("style=\"font-family: arial, helvetica, sans-serif\" >"), std::string::npos) << out;
  // Both groups use the same font file, so one font-family element encloses them and they differ
  // in the size element inside it.
  EXPECT_EQ(CountOf(out, "style=\"font-family"), 1);
  // Heights are written times 0.9: 2.5 becomes 2.25 and 5 becomes 4.5.
  EXPECT_NE(out.find("font-size=\"2.25\""), std::string::npos);
  EXPECT_NE(out.find("font-size=\"4.5\""), std::string::npos);
  // In element content the angle brackets and the ampersand are escaped, while quotes may stay as
  // they are.
  EXPECT_NE(out.find(">a&lt;b &amp; \"c\"</text>"), std::string::npos) << out;
  EXPECT_NE(out.find(">&#x00E9;&#x0416;&#x1F600;</text>"), std::string::npos) << out;
  EXPECT_NE(out.find("transform=\"scale(0.9 1)\""), std::string::npos);
  EXPECT_NE(out.find("rotate(270) "), std::string::npos);
  EXPECT_NE(out.find(">C:\xC3\xA9</text>"), std::string::npos);
  // The block handle is the second argument of OutputFonts, not a field of the text.
  EXPECT_NE(out.find("pwjs:tag='A&gt;B' pwjs:blockhandle='2F1' style=\"visibility: hidden;\" "), std::string::npos);
  EXPECT_EQ(out.find("javascript"), std::string::npos);
  auto doc = svgtest::Dom(Doc(out));
  pugi::xml_node a = doc->first_child().find_node([](pugi::xml_node n) { return std::string(n.name()) == "a"; });
  ASSERT_TRUE(a);
  EXPECT_EQ(std::string(a.attribute("xlink:href").value()), "http://x/?a=1&b='2'");
  pugi::xml_node first = doc->first_child().find_node([](pugi::xml_node n) { return std::string(n.name()) == "text"; });
  EXPECT_EQ(std::string(first.child_value()), "a<b & \"c\"");

  // A rotated text in a font group below 0.05 is not written.
  FontGroupRecord tiny;
  tiny.FontName = "simplex";
  tiny.Height = 0.01;
  tiny.Texts = {rotated};
  writer->OutputFonts({tiny}, "", false);
  EXPECT_EQ(CountOf(Out(), "<text"), 0);
}

TEST_F(Elements, BlockGroupsAttributesAndRoomNodes) {
  // A TEXTNODE group writes nothing and its end writes nothing.
  writer->BeginGroup(OdString(L"TEXTNODE_12"), OdString(), OdString(), "", false, 0, 0);
  writer->EndGroup(OdString(L"TEXTNODE_12"), 0);
  EXPECT_EQ(Out(), "");

  // The second block group of a file on a handle layer.
  writer->HandleLayer = true;
  writer->BeginGroup(OdString(L"Door_20_1"), OdString(), OdString(), "2E0", false, 0, 0);
  writer->EndGroup(OdString(L"Door_20_1"), 0);
  // The first reference is written just to be counted and its text is dropped; the second one with
  // the same name then gets the suffix _2, which keeps the ids in the document unique.
  Out();
  writer->BeginGroup(OdString(L"Door_20_1"), OdString(), OdString(), "2F1", false, 0, 0);
  writer->EndGroup(OdString(L"Door_20_1"), 0);
  EXPECT_EQ(Out(), "<g class=\"Door_20_1 pwjs_block AcDbBlockReference\" pwjs:handle='2F1' id=\"pw_Block_Door_20_1_2\">\n</g>\n");

  // A hyperlinked reference is a link element.
  writer->HandleLayer = false;
  writer->BeginGroup(OdString(L"Sign"), OdString(L"http://x/?a=1&b=2"), OdString(), "30", false, 0, 0);
  // The second argument has to match how the group was opened: 1 closes a link element, 0 a plain
  // group as above.
  writer->EndGroup(OdString(L"Sign"), 1);
  EXPECT_EQ(Out(), "<a href=\"http://x/?a=1&amp;b=2\" target=\"_blank\">\n</a>\n");

  // A block with an attribute set whose ROOM value names the room node.
  writer->EditFacts().AttributeKeyList = {OdString(L"ROOM")};
  // The attributes are filed under the handle "4A" before BeginGroup is called with that handle,
  // because the opening tag already carries their set id and their count of 3.
  writer->Findings.FoundBlockAttributes.AddAttribute("4A", "as1", OdString(L"ROOM"), OdString(L"A<B>C"), "at1", 1);
  writer->Findings.FoundBlockAttributes.AddAttribute("4A", "as1", OdString(L"AREA"), OdString(L"1+1"), "at2", 1);
  writer->Findings.FoundBlockAttributes.AddAttribute("4A", "as1", OdString(L"NOTE"), OdString(L"say \"hi\" & 'bye'"), "at3", 1);
  // The last two arguments are the origin in drawing coordinates: y 400 comes out as origin_y 100.
  writer->BeginGroup(OdString(L"Room"), OdString(), OdString(), "4A", true, 100, 400);
  EXPECT_TRUE(writer->RoomNodePending);
  TextRecord label = Text(OdString(L"101"), 10, 10);
  label.AttributeTag = OdString(L"ROOM");
  FontGroupRecord font;
  font.FontName = "arial";
  font.Height = 2.5;
  font.Texts = {label};
  writer->OutputFonts({font}, "4A", false);
  // The node belongs inside the block's group, so it has to be written before EndGroup closes it.
  writer->OutputRoomNode("4A", writer->RoomNodeBox);
  writer->EndGroup(OdString(L"Room"), 0);
  const std::string out = Out();
  EXPECT_WELL_FORMED(Doc(out));
  EXPECT_NE(out.find("pwjs:origin_x='100' pwjs:origin_y='100' pwjs:block='Room_"), std::string::npos) << out;
  EXPECT_NE(out.find("pwjs:attribId='as1' pwjs:attribCount=\"3\" >"), std::string::npos);
  EXPECT_NE(out.find("<pwjs:attributes  id=\"as1\" >"), std::string::npos);
  EXPECT_NE(out.find("pwjs:value=\"A&lt;B&gt;C\""), std::string::npos);
  EXPECT_NE(out.find("pwjs:value=\"1&#43;1\""), std::string::npos);
  EXPECT_NE(out.find("pwjs:AttributeId='at1' "), std::string::npos);
  auto doc = svgtest::Dom(Doc(out));
  pugi::xml_node node = doc->first_child().find_node(
      [](pugi::xml_node n) { return std::string(n.attribute("class").value()) == "ZW pwjs_nodes"; });
  ASSERT_TRUE(node);
  // The name comes from the value stored for the ROOM attribute, not from the label "101" drawn
  // for it, and the id is the handle of the block.
  EXPECT_EQ(std::string(node.attribute("pwjs:roomName").value()), "A<B>C");
  EXPECT_EQ(std::string(node.attribute("pwjs:roomId").value()), "4A");
  EXPECT_EQ(std::string(node.attribute("pwjs:attribCount").value()), "3");
  pugi::xml_node note = doc->first_child().find_node(
      [](pugi::xml_node n) { return std::string(n.attribute("id").value()) == "at3"; });
  // The value holds both kinds of quotes, so it survives only if the one that delimits the
  // attribute is escaped.
  EXPECT_EQ(std::string(note.attribute("pwjs:value").value()), "say \"hi\" & 'bye'");
}

}  // namespace

// Each shape of text element, written whole: the placement (at a point, turned, scaled, slanted,
// mirrored), the decorations and faces, the handle classes, links, attribute tags, hidden texts
// and tooltips; the font groups around them.
TEST_F(Elements, TextElementsWrittenWhole) {
  struct Case {
    const char* name;
    std::function<void(TextRecord&)> shape;
    const char* expected;
  };
  // Placement decides the form. An unturned text has x and y, a turned one a transform, and a
  // scaled or mirrored one a group around it. The scale is the width factor times 0.9: 1.2 gives
  // 1.08 and 0.75 gives 0.675. A slant of 15 is written as skewX(345), but mirroring in x reverses
  // it, so 10 stays 10. A turn of 200.5 leaves 159.5, written as 159, and one of 0.005 is dropped.
  const Case cases[] = {
      {"plain", [](TextRecord&) {}, R"~(<text id="pw_" x="12.5" y="399.75" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"turned", [](TextRecord& t) { t.Rotation = 30; }, R"~(<text id="pw_" transform="translate(12.5 399.75) rotate(330) " >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"turned a little", [](TextRecord& t) { t.Rotation = 0.005; }, R"~(<text id="pw_" transform="translate(12.5 399.75) " >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"wide", [](TextRecord& t) { t.WidthFactor = 1.2; }, R"~(<g transform="translate(12.5 399.75) " ><text id="pw_" transform="scale(1.08 1)" >R1 &lt;&amp;&gt;</text></g>)~" "\n"},
      {"wide, turned and slanted", [](TextRecord& t) { t.WidthFactor = 0.75; t.Rotation = 45; t.ObliqueAngle = 15; }, R"~(<g transform="translate(12.5 399.75) rotate(315) skewX(345) " ><text id="pw_" transform="scale(0.675 1)" >R1 &lt;&amp;&gt;</text></g>)~" "\n"},
      {"mirrored in x", [](TextRecord& t) { t.MirrorX = true; t.ObliqueAngle = 10; }, R"~(<g transform="translate(12.5 399.75) skewX(10) " ><text id="pw_" transform="scale(-0.81 1)" >R1 &lt;&amp;&gt;</text></g>)~" "\n"},
      {"mirrored in y", [](TextRecord& t) { t.MirrorY = true; t.Rotation = 200.5; }, R"~(<g transform="translate(12.5 399.75) rotate(159) " ><text id="pw_" transform="scale(0.81 -1)" >R1 &lt;&amp;&gt;</text></g>)~" "\n"},
      {"underlined", [](TextRecord& t) { t.Decoration = 1; }, R"~(<text id="pw_" x="12.5" y="399.75" text-decoration="underline" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"struck", [](TextRecord& t) { t.Decoration = 2; t.Italic = true; }, R"~(<text id="pw_" x="12.5" y="399.75" text-decoration="line-through" font-style="italic" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"overlined", [](TextRecord& t) { t.Decoration = 3; t.Bold = true; }, R"~(<text id="pw_" x="12.5" y="399.75" text-decoration="overline" font-weight="bold" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"hidden", [](TextRecord& t) { t.IsHidden = true; }, R"~(<text id="pw_" x="12.5" y="399.75" style="visibility: hidden;" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"attribute", [](TextRecord& t) { t.AttributeTag = OdString(L"ROOM+1"); }, R"~(<text id="pw_" x="12.5" y="399.75"  pwjs:tag='ROOM&#43;1' pwjs:AttributeId='pw_att_7' pwjs:blockhandle='4F' >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"hidden attribute", [](TextRecord& t) { t.AttributeTag = OdString(L"NO"); t.Invisible = true; }, R"~(<text id="pw_" x="12.5" y="399.75"  pwjs:tag='NO' pwjs:blockhandle='4F' style="visibility: hidden;" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"linked", [](TextRecord& t) { t.HyperlinkText = "http://x/?a=1&b=2"; t.Rotation = 90; }, R"~(<a xlink:href="http://x/?a=1&amp;b=2" ><text id="pw_" class="hyperlink" transform="translate(12.5 399.75) rotate(270) " >R1 &lt;&amp;&gt;</text>)~" "\n</a>"},
      {"handle", [](TextRecord& t) { t.Handle = "2A"; t.EntityClass = "AcDbText"; }, R"~(<text id="pw_" class="pwjs_handles AcDbText" pwjs:handle='2A' x="12.5" y="399.75" >R1 &lt;&amp;&gt;</text>)~" "\n"},
      {"attribute handle", [](TextRecord& t) {
         // The fullest case: link, group, scale and handle together. The block handle adds the
         // pwjs_attribute class and pwjs:bhandle, and "hyperlink" joins the same class list
         // instead of starting a second class attribute.
         t.Handle = "2B";
         t.BlockHandle = "2C";
         t.EntityClass = "AcDbAttribute";
         t.HyperlinkText = "http://y/";
         t.WidthFactor = 1;
       }, R"~(<a xlink:href="http://y/" ><g transform="translate(12.5 399.75) " ><text id="pw_" transform="scale(0.9 1)" class="pwjs_handles AcDbAttribute pwjs_attribute hyperlink" pwjs:handle='2B' pwjs:bhandle='2C' >R1 &lt;&amp;&gt;</text></g>)~" "\n</a>"},
  };
  writer->SetDefaultFont(OdAnsiString("arial.ttf"));
  // The key is the tag after escaping, so a raw "ROOM+1" would not be found. The tag "NO" has no
  // entry, and its case expects no pwjs:AttributeId.
  writer->AttributeIdMap["ROOM&#43;1"] = "pw_att_7";
  for (const bool tooltips : {false, true}) {
    writer->SetDoTooltips(tooltips);
    for (const Case& c : cases) {
      // The handle layer is switched by the case's name: a case gets it when the name contains
      // "handle", so renaming one can change what it tests.
      writer->HandleLayer = std::string(c.name).find("handle") != std::string::npos;
      FontGroupRecord font;
      font.FontName = "arial";
      font.Height = 2.5;
      TextRecord t = Text(OdString(L"R1 <&>"), 12.5, 100.25);
      c.shape(t);
      font.Texts = {t};
      writer->OutputFonts({font}, "4F", false);
      const std::string out = Out();
      EXPECT_WELL_FORMED(Doc(out)) << c.name;
      // The font groups around the element, then the element with its numbered id.
      const size_t groups = out.find("\n", out.find("font-size")) + 1;
      // The numbers in the ids go on counting from case to case, so they are cut out before the
      // comparison.
      const std::string head = std::regex_replace(out.substr(0, groups), std::regex("pwfont_[0-9]+"), "pwfont_");
      EXPECT_EQ(head, "<g id=\"pwfont_\" style=\"font-family: arial, helvetica, sans-serif\" >\n"
                      "<g id=\"pwfont_\" font-size=\"2.25\" >\n")
          << c.name;
      std::string element = std::regex_replace(out.substr(groups), std::regex("id=\"pw_[0-9]+\""), "id=\"pw_\"");
      // The subtraction below is unsigned; on a shorter string it would wrap round and substr
      // would throw. Ten is the length of the two closing group tags with their line ends.
      ASSERT_GE(element.size(), 10u) << c.name;
      EXPECT_EQ(element.substr(element.size() - 10), "</g>\n</g>\n") << c.name;
      element.resize(element.size() - 10);
      std::string expected = c.expected;
      // The tooltip is a title element inside the text, just before its end tag, and holds the
      // same escaped content. The 7 is the length of that end tag.
      if (tooltips) expected.replace(expected.find("</text>"), 7, "<title>R1 &lt;&amp;&gt;</title></text>");
      EXPECT_EQ(element, expected) << c.name << (tooltips ? " with tooltips" : "");
    }
  }
  writer->SetDoTooltips(false);
  writer->HandleLayer = false;
}

// The content of a text element: reserved characters escaped, escapes of the drawing resolved,
// characters outside ASCII as references (as UTF-8 after a drive letter), control and non-XML
// characters as '_'.
TEST_F(Elements, TextContents) {
  const std::pair<std::wstring, std::string> cases[] = {
      {L"R000000", "R000000"},
      {L"a<b>&c \"d\" 'e'", "a&lt;b&gt;&amp;c \"d\" 'e'"},
      {std::wstring(L"del") + wchar_t(127), "del\x7F"},
      {L"tab\there\x01", "tab_here_"},
      {L"back\\\\slash", "back\\slash"},
      {L"\\(bracket)", "(bracket)"},
      {L"\\u00E9t\\U+00E9", "&#x00E9;t&#x00E9;"},
      {L"\u00E9<", "&#x00E9;&lt;"},
      {L"\xFFFE", "_"},
      {L"C:\\dir <\u00E9>", "C:\\dir &lt;\xC3\xA9&gt;"},
      {L"", ""},
  };
  writer->SetDefaultFont(OdAnsiString("arial.ttf"));
  for (const auto& [given, expected] : cases) {
    FontGroupRecord font;
    font.FontName = "arial";
    font.Height = 2.5;
    font.Texts = {Text(OdString(given.c_str()), 1, 1)};
    writer->OutputFonts({font}, "", false);
    const std::string out = Out();
    // The first '>' after the element's name ends its start tag, as none occurs unescaped in the
    // attributes; the content runs from there to the end tag.
    const size_t open = out.find('>', out.find("<text ")) + 1;
    EXPECT_EQ(out.substr(open, out.find("</text>") - open), expected) << out;
  }
}

// The texts of one group, each with its own tag (or none) and the group's handle; in a comment a
// text's dashes are written as references.
TEST_F(Elements, TextsOfAGroupKeepTheirOwnTags) {
  writer->SetDefaultFont(OdAnsiString("arial.ttf"));
  FontGroupRecord font;
  font.FontName = "arial";
  font.Height = 2.5;
  // The order matters: a repeated tag, a change, a text without a tag and then the first tag again
  // would reveal a tag carried over from the text before. The last one needs escaping.
  const wchar_t* tags[] = {L"ROOM", L"ROOM", L"AREA", L"", L"ROOM", L"A<B"};
  for (const wchar_t* tag : tags) {
    TextRecord t = Text(OdString(L"1-2"), 1, 1);
    t.AttributeTag = OdString(tag);
    font.Texts.push_back(t);
  }
  for (const bool inComment : {false, true}) {
    writer->OutputFonts({font}, "4&F", inComment);
    const std::string out = Out();
    std::vector<std::string> elements;
    for (size_t at = out.find("<text "); at != std::string::npos; at = out.find("<text ", at + 1))
      elements.push_back(out.substr(at, out.find("</text>", at) - at));
    // Fatal, because the loop below uses the same index for the expected tags and would run past
    // their end if more elements had been written.
    ASSERT_EQ(elements.size(), std::size(tags));
    const char* written[] = {"ROOM", "ROOM", "AREA", "", "ROOM", "A&lt;B"};
    for (size_t i = 0; i < elements.size(); ++i) {
      const std::string& e = elements[i];
      if (*written[i]) {
        EXPECT_NE(e.find(std::string(" pwjs:tag='") + written[i] + "' pwjs:blockhandle='4&amp;F' >"), std::string::npos)
            << e;
      } else {
        // Without a tag the block handle is left out too, although the group was given one.
        EXPECT_EQ(e.find("pwjs:"), std::string::npos) << e;
      }
      // Two dashes in a row are not allowed inside an XML comment, so there "1-2" becomes
      // "1&#x002D;2"; elsewhere the dash stays.
      EXPECT_EQ(e.substr(e.find('>') + 1), inComment ? "1&#x002D;2" : "1-2") << e;
    }
  }
}
