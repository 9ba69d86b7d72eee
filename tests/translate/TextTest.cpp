// The text intake: filters, escape codes, font groups and the estimated text box.
#include "tests/translate/TestWriter.h"

namespace {
std::vector<const TextRecord*> Texts(TestWriter& w) {
  std::vector<const TextRecord*> out;
  for (auto& l : w.Model().CurrentView()->Layers)
    for (auto& g : l.ColorGroups)
      for (auto& f : g.FontGroups)
        for (auto& t : f.Texts) out.push_back(&t);
  return out;
}
}  // namespace

TEST_F(ModelTest, TextFilters) {
  TestWriter w;
  w.SetMinTextHeight(2.5);
  w.Begin();
  w.Text("kept", 0, 0, 2.5);
  w.Text("dropped", 0, 0, 2.49);
  w.Text("XREF plan.dwg", 0, 0);
  w.Text("plan xref.dwg", 0, 0);
  w.Text("", 0, 0);
  auto texts = Texts(w);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0]->Text, OdString("kept"));
  EXPECT_EQ(texts[1]->Text, OdString("plan xref.dwg"));

  // The names of external drawings: "xref" first and ".dwg" after it, in either case.
  const std::pair<const char*, bool> names[] = {
      {"xref plan.DWG", false}, {"Xref.dwg", false},      {"xrefa.dwgx", false}, {"xref \xC3\xA9.dwg", false},
      {"xref", true},           {"xre.dwg", true},        {"xref.dw", true},     {"\xC3\xA9xref.dwg", true},
      {" xref.dwg", true},      {"x\xC3\xA9ref.dwg", true}, {"xref.d\xC3\xA9wg", true}};
  for (const auto& [name, kept] : names) {
    TestWriter v;
    v.Begin();
    v.Text(name, 0, 0);
    EXPECT_EQ(Texts(v).size(), kept ? 1u : 0u) << name;
  }
}

TEST_F(ModelTest, TextEscapeCodes) {
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  };
  const Case cases[] = {{L"50\\U+00B0", L"50\\u00B0"}, {L"C:\\temp", L"C:\\\\temp"}, {L"\\(A\\)", L"(A)"},
                        {L"it''s", L"it\"s"},          {L"AB\\PCD", L"AB\\\\PCD"},  {L"x\\M+19900", L"x\\u2122"},
                        {L"plan%2Edwg", L"plan.dwg"},  {L"a\\'b", L"a'b"}};
  TestWriter w;
  w.Begin();
  for (const Case& c : cases) {
    TextDescription t;
    t.Text = OdString(c.in);
    t.Height = 1;
    t.FontName = "arial";
    w.fdsDrawText(t);
  }
  auto texts = Texts(w);
  ASSERT_EQ(texts.size(), std::size(cases));
  for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(texts[i]->Text, OdString(cases[i].out)) << i;
}

TEST_F(ModelTest, FontGroupsAndStyleSuffixes) {
  TestWriter w;
  w.SetDefaultFont(OdAnsiString("ARIAL"));
  w.Begin();
  w.Text("a", 0, 0, 2.5, "romans");
  w.Text("b", 0, 0, 3.0, "romans");
  w.Text("c", 0, 0, 2.5, "romans");
  w.Text("d", 0, 0, 2.5, "txt");
  w.Text("e", 0, 0, 2.5, "");
  w.Text("f", 0, 0, 2.5, "arialbd");
  w.Text("g", 0, 0, 2.5, "timesbi");
  w.Text("h", 0, 0, 2.5, "ariblkIT");
  auto& groups = w.Model().CurrentColorGroup()->FontGroups;
  ASSERT_EQ(groups.size(), 6u);
  EXPECT_EQ(groups[0].Texts.size(), 2u);
  EXPECT_EQ(groups[1].Height, 3.0);
  EXPECT_EQ(groups[2].FontName, "ARIAL");
  EXPECT_EQ(groups[2].Texts.size(), 2u);
  EXPECT_EQ(groups[3].FontName, "arial");
  EXPECT_TRUE(groups[3].Texts[0].Bold);
  EXPECT_EQ(groups[4].FontName, "timesbi");
  EXPECT_FALSE(groups[4].Texts[0].Bold);
  EXPECT_EQ(groups[5].FontName, "ariblk");
  EXPECT_TRUE(groups[5].Texts[0].Italic);
}

TEST_F(ModelTest, TextBoxEstimate) {
  TestWriter w;
  w.Begin();
  // Ten characters, three of them dots: 10 - trunc(0.5 + 1.5) = 8 characters of 0.67 x height.
  w.Text("a.b.c.defg", 0, 0, 10);
  EXPECT_NEAR(w.DrawingExtents.maxPoint().x, 8 * 0.67 * 10, 1e-9);
  EXPECT_NEAR(w.DrawingExtents.maxPoint().y, 8, 1e-9);
  // Up to the first line break only.
  TestWriter v;
  v.Begin();
  v.Text("AB\\PCDEFGH", 0, 0, 10);
  EXPECT_NEAR(v.DrawingExtents.maxPoint().x, 3 * 0.67 * 10, 1e-9);
  // The dots are counted in the text as written in ASCII, over as many of its characters as the
  // text has: a character outside ASCII is written as an escape without a dot.
  const std::pair<const char*, int> widths[] = {{"x.y.ab", 5}, {"\xC3\xA9.\xC3\xA9.ab", 6}, {"a.b.\xC3\xA9", 4},
                                                {"a.b\\P\xC3\xA9.", 3}, {"....", 2}};
  for (const auto& [text, characters] : widths) {
    TestWriter u;
    u.Begin();
    u.Text(text, 0, 0, 10);
    EXPECT_NEAR(u.DrawingExtents.maxPoint().x, characters * 0.67 * 10, 1e-9) << text;
  }
}

TEST_F(ModelTest, TextNodes) {
  TestWriter w;
  w.Begin();
  TextNode node(OdString("101"), 5, 6);
  w.fdsDefineTextNode(node);
  ASSERT_EQ(w.TextNodeList.size(), 1u);
  EXPECT_EQ(w.TextNodeList.back().ViewSerial, w.Model().CurrentView()->Serial);
  EXPECT_EQ(w.TextNodeList.back().Corner2.y, 6);
}
