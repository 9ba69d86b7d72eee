// The model's records, the views and the list of output views.
#include "tests/translate/TestWriter.h"

TEST(Records, BoxesColoursAndViewports) {
  BoundingBox box;
  // The corners come as (5, 1) and (2, 7), so x arrives reversed and y in order. Each axis is
  // sorted on its own, giving (2, 1)-(5, 7), and both corners count as points.
  box.Set(5, 1, 2, 7);
  EXPECT_EQ(box.MinX, 2);
  EXPECT_EQ(box.MinY, 1);
  EXPECT_EQ(box.MaxX, 5);
  EXPECT_EQ(box.MaxY, 7);
  EXPECT_EQ(box.PointCount, 2);

  // The last four arguments are two opposite corners, (10, 0) and (0, 10), again with x reversed;
  // Min and Max must come out sorted per axis.
  ViewportRecord vp(1, 0.5, 10, 0, 0, 10);
  EXPECT_EQ(vp.Min.x, 0);
  EXPECT_EQ(vp.Min.y, 0);
  EXPECT_EQ(vp.Max.x, 10);
  EXPECT_EQ(vp.Max.y, 10);

  ColorRecord c;
  c.SetRgb(1, 2, 3);
  // A refused index leaves the record as it was: after 256 and -1 the RGB colour set above still
  // holds. Index 0 is accepted and ends the RGB state.
  EXPECT_FALSE(c.SetColorIndex(256));
  EXPECT_FALSE(c.SetColorIndex(-1));
  EXPECT_TRUE(c.IsRgb);
  EXPECT_TRUE(c.SetColorIndex(0));
  EXPECT_FALSE(c.IsRgb);
  EXPECT_EQ(c.ColorIndex, 0);

  Extents2d e;
  EXPECT_FALSE(e.isValidExtents());
  e.addPoint(OdGePoint2d(3, 4));
  EXPECT_TRUE(e.isValidExtents());
  EXPECT_EQ(e.minPoint().x, 3);
  EXPECT_EQ(e.maxPoint().y, 4);
}

TEST(Records, PolylineBoxAndCentre) {
  PolylineRecord p;
  // x spans 0 to 10 and y spans 0 to 20, so the centre is the middle of the box, (5, 10), and not
  // the mean of the three points, which would be about (4.67, 8.33).
  p.Points = {{10, 0}, {0, 5}, {4, 20}};
  Extents2d e;
  ASSERT_TRUE(p.UpdateBox(e));
  EXPECT_EQ(e.minPoint().x, 0);
  EXPECT_EQ(e.maxPoint().x, 10);
  EXPECT_EQ(e.maxPoint().y, 20);
  EXPECT_DOUBLE_EQ(p.DistanceToCenter(5, 10), 0);

  PolylineRecord one;
  one.Points = {{3, 4}};
  // One point makes no box, so no centre is computed either. The distance is then sqrt(3*3 + 4*4)
  // = 5.
  EXPECT_FALSE(one.UpdateBox(e));
  EXPECT_FALSE(one.ComputeCenter());
  EXPECT_DOUBLE_EQ(one.DistanceToCenter(3, 4), 5);  // measured from (0,0)
}

TEST(Records, ImageClipPointsCountFromOne) {
  ImageRecord image("a.png", 10, 10, 0);
  // The -1 marks let the test see that a refused GetPoint leaves x untouched.
  double x = -1, y = -1;
  EXPECT_FALSE(image.GetPoint(1, x, y));
  image.SetClipBoundary({{1, 2}, {3, 4}});
  EXPECT_EQ(image.GetPointCount(), 2);
  // With two points the valid numbers are 1 and 2. Number n reads element n - 1, so number 2 gives
  // the point (3, 4), and SetPoint(1, ...) changes ClipBoundary[0].
  for (int n : {0, -1, 3}) EXPECT_FALSE(image.GetPoint(n, x, y)) << n;
  EXPECT_EQ(x, -1);
  ASSERT_TRUE(image.GetPoint(2, x, y));
  EXPECT_EQ(x, 3);
  EXPECT_TRUE(image.SetPoint(1, 9, 9));
  EXPECT_EQ(image.ClipBoundary[0].x, 9);
}

TEST_F(ModelTest, DefineViewMatchesCurrentViewWithoutCaseAndOthersExactly) {
  TestWriter w;
  // The result tells whether the current view changed: true for a new view or a switch to an
  // existing one, false when the name is that of the current view, whatever its case.
  EXPECT_TRUE(w.DefineView(OdString("Layout1"), 3));
  EXPECT_FALSE(w.DefineView(OdString("Layout1"), 3));
  EXPECT_FALSE(w.DefineView(OdString("LAYOUT1"), 3));
  EXPECT_TRUE(w.DefineView(OdString("ModelSpace"), 1));
  EXPECT_TRUE(w.DefineView(OdString("LAYOUT1"), 3));  // another view's name matches exactly only
  EXPECT_EQ(w.Model().Views().size(), 3u);
  EXPECT_TRUE(w.DefineView(OdString("ModelSpace"), 1));
  // The current view is an element of the model's own list and not a copy, so its address can be
  // compared.
  EXPECT_EQ(w.Model().CurrentView(), &w.Model().Views()[1]);
  EXPECT_TRUE(w.DefineView(OdString("Layout1"), 3));  // switches back
  EXPECT_EQ(w.Model().CurrentView(), &w.Model().Views()[0]);
  EXPECT_EQ(w.Model().Views().size(), 3u);
}

TEST_F(ModelTest, SwitchingBackToAViewFilesIntoThatView) {
  TestWriter w;
  // The layer and colour are named once, here. After each switch below the line still finds a
  // layer and a colour group in the view that is then current, and the third line joins the group
  // that the first one started.
  w.Begin("A", "L", 1);
  w.Line(0, 0, 10, 0);
  w.DefineView(OdString("B"), 1);
  w.Line(0, 5, 10, 5);
  w.DefineView(OdString("A"), 1);
  w.Line(0, 9, 10, 9);
  ASSERT_EQ(w.Model().Views().size(), 2u);
  EXPECT_EQ(w.Model().Views()[0].Layers.front().ColorGroups.front().Lines.size(), 2u);
  EXPECT_EQ(w.Model().Views()[1].Layers.front().ColorGroups.front().Lines.size(), 1u);
}

TEST_F(ModelTest, ExtentsBoxesGrowPointByPoint) {
  TestWriter w;
  w.Begin();
  w.AddExtentsPoint(true, 1, 2);
  w.AddExtentsPoint(true, 3, 4);
  EXPECT_EQ(w.DrawingExtents.minPoint().x, 1);
  EXPECT_EQ(w.DrawingExtents.maxPoint().y, 4);
  w.SaveViewSettings();
  // A first point that does not feed the output box ends its fresh state without touching it.
  w.AddExtentsPoint(false, 10, 10);
  EXPECT_EQ(w.OutputExtents.maxPoint().x, 3);
  w.AddExtentsPoint(true, 20, 0);
  // The minimum is still 1, so the point (20, 0) extended the earlier box instead of starting a
  // new one at 20.
  EXPECT_EQ(w.OutputExtents.maxPoint().x, 20);
  EXPECT_EQ(w.OutputExtents.minPoint().x, 1);
}

TEST_F(ModelTest, SaveViewSettingsStoresTheReportedExtents) {
  TestWriter w;
  EXPECT_EQ(w.SaveViewSettings(), 1);  // no view: only forgets the reported extents
  w.Begin();
  // Two sets of extents are in play: the reported ones, 50 x 40, and the box grown from drawn
  // points, here just (5, 5). Saving puts both into the view separately, which is why c is 50
  // while DrawingBox.MaxX is 5.
  w.SetDrawingExtents(0, 0, 50, 40);
  double a, b, c, d;
  EXPECT_TRUE(w.GetDrawingExtents(a, b, c, d));
  w.AddExtentsPoint(true, 5, 5);
  w.SaveViewSettings();
  // Saving uses up the reported extents, so they do not linger as valid after the view has taken
  // them.
  EXPECT_FALSE(w.ReportedExtentsValid);
  ASSERT_TRUE(w.GetCurrentViewExtents(a, b, c, d));
  EXPECT_EQ(c, 50);
  EXPECT_EQ(d, 40);
  EXPECT_EQ(w.Model().CurrentView()->DrawingBox.MaxX, 5);
}

TEST_F(ModelTest, ViewList) {
  TestWriter w;
  // A successful add returns the new length of the list, hence 1, 2 and 3 in this test. A name
  // already listed, compared without case, gives -1 and adds nothing.
  EXPECT_EQ(w.AddViewToList(OdString("ModelSpace"), OdString("/out/plan__ModelSpace.svg")), 1);
  EXPECT_EQ(w.AddViewToList(OdString("modelspace"), OdString("x.svg")), -1);
  EXPECT_EQ(w.GetViewFileNameAt(0), OdString("plan__ModelSpace.svg"));
  // The lookup drops the folder, with backslashes too, and ignores case; what it returns is an
  // index from 0.
  EXPECT_EQ(w.GetViewFileNameEntry(OdString("C:\\out\\PLAN__MODELSPACE.SVG")), 0);
  EXPECT_EQ(w.AddViewToList(OdString("L1"), OdString("ab/")), 2);
  EXPECT_EQ(w.GetViewFileNameAt(1), OdString(""));
  // When the last slash is the very first character the text is kept whole. In
  // "/out/plan__ModelSpace.svg" a later slash is the last one, and everything up to it goes.
  EXPECT_EQ(w.AddViewToList(OdString("L2"), OdString("/b")), 3);
  EXPECT_EQ(w.GetViewFileNameAt(2), OdString("/b"));
  EXPECT_TRUE(w.GetViewNameAt(-1).isEmpty());
  EXPECT_TRUE(w.GetViewNameAt(3).isEmpty());
  EXPECT_EQ(w.GetViewNameEntry(OdString("l2")), 2);
  // The return value is 0 whether or not a view was removed, so the count has to be checked: it
  // drops from 3 to 2 here and stays at 2 for an unknown name.
  EXPECT_EQ(w.RemoveViewFromList(OdString("MODELSPACE")), 0);
  EXPECT_EQ(w.GetViewCount(), 2);
  EXPECT_EQ(w.RemoveViewFromList(OdString("nothing")), 0);
  EXPECT_EQ(w.GetViewCount(), 2);
}

TEST_F(ModelTest, NamesOfTheRun) {
  TestWriter w;
  w.SetOutputFile(OdString("plan.rev.svg"));
  // The base loses just the last extension. The first output file fixes it: a second SetOutputFile
  // changes the output name but not the base.
  EXPECT_EQ(w.OutputFileBase, OdString("plan.rev"));
  w.SetOutputFile(OdString("other.svg"));
  EXPECT_EQ(w.OutputFileBase, OdString("plan.rev"));
  EXPECT_EQ(w.GetOutputFileName(), OdString("other.svg"));
  OdString name("out.extents");
  // The argument is edited in place. The base of the run is replaced as well, even though one was
  // already set: it goes from "plan.rev" to "out".
  EXPECT_EQ(w.FixOutputBaseName(name), 0);
  EXPECT_EQ(name, OdString("out"));
  OdString plain("out");
  w.FixOutputBaseName(plain);
  EXPECT_EQ(plain, OdString("out"));
  EXPECT_EQ(w.OutputFileBase, OdString("out"));
  // Only the file's own name has an extension: dots of folders and a leading dot do not count.
  for (const char* kept : {"v1.2/plan", "v1.2\\plan", "dir/.hidden", ".hidden"}) {
    OdString inFolder(kept);
    w.FixOutputBaseName(inFolder);
    EXPECT_EQ(inFolder, OdString(kept));
  }
  OdString dotted("v1.2/plan.svg");
  w.FixOutputBaseName(dotted);
  EXPECT_EQ(dotted, OdString("v1.2/plan"));
}

TEST_F(ModelTest, DeletingThroughTheBaseRunsTheWriterDestructor) {
  // The flag is static because a local class cannot use an automatic variable of the function
  // around it.
  static bool destroyed = false;
  struct Writer : TestWriter {
    ~Writer() override { destroyed = true; }
  };
  TRANS_BASE2* w = new Writer;
  EXPECT_EQ(w->OutputDrawing(false), 0);
  // The static type is the base, so the destructor of Writer runs because the base destructor is
  // virtual.
  delete w;
  EXPECT_TRUE(destroyed);
  // The base can be created by itself, so it has no pure virtual methods. Its default
  // OutputDrawing returns 1, where the test writer above returned 0.
  TRANS_BASE2 base;
  EXPECT_EQ(base.OutputDrawing(false), 1);
  EXPECT_EQ(base.BeginOutput(), 0);
  EXPECT_EQ(base.EndOutput(), 1);
}

// Handles kept as numbers give back the very text they were given, whatever its form.
TEST(RecordHandleTest, GivesBackTheTextItWasGiven) {
  // "2A", "2a" and "02A" all have the value 42, so a number alone could not restore the text. The
  // 16-digit entries reach the top of 64 bits, and the 17-digit one no longer fits.
  const char* texts[] = {"",    "0",   "2A",  "FFFF", "1F2E3D4C5B6A7988", "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF",
                         "2a",  "02A", "00",  "h1",   "12345678901234567", "-1",              " 2A"};
  for (const char* text : texts) {
    SCOPED_TRACE(text);
    const RecordHandle handle(text);
    EXPECT_EQ(handle.str(), text);
    EXPECT_EQ(handle.empty(), std::string(text).empty());
    const RecordHandle copy = handle;
    EXPECT_TRUE(copy == handle);
    EXPECT_TRUE(copy == std::string(text));
  }
  // Equality follows the text and not the value: both of these are 42 as hexadecimal numbers.
  EXPECT_FALSE(RecordHandle("2A") == RecordHandle("2a"));
  EXPECT_FALSE(RecordHandle("0") == RecordHandle(""));
}

// The records of one entity share its names; a record given a new value keeps it to itself.
TEST_F(ModelTest, RecordsOfOneEntityShareTheirNames) {
  TestWriter w;
  w.Begin();
  w.SetCurrentEntityHandle("2A");
  w.SetCurrentEntityClass("AcDbPolyline");
  w.Line(0, 0, 1, 0);
  w.Line(1, 0, 1, 1);
  w.SetCurrentEntityHandle("2B");
  w.SetCurrentEntityClass("AcDbLine");
  w.Line(5, 5, 6, 6);
  const LineList& lines = w.Model().CurrentColorGroup()->Lines;
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].Handle.str(), "2A");
  EXPECT_EQ(lines[2].Handle.str(), "2B");
  // SharesWith is a stronger check than equal text: both records must refer to one stored name.
  // The linetype is shared even across the two entities, as nothing changed it between them.
  EXPECT_TRUE(lines[0].EntityClass.SharesWith(lines[1].EntityClass));
  EXPECT_TRUE(lines[0].LinetypeName.SharesWith(lines[2].LinetypeName));
  EXPECT_EQ(lines[2].EntityClass.get(), "AcDbLine");
  EXPECT_EQ(lines[1].LinetypeName.get(), OdString("CONTINUOUS"));

  LineRecord changed = lines[0];
  // The assignment must give the copy a value of its own. Written into the shared name, it would
  // turn the linetype of lines[0] into DASHED too.
  changed.LinetypeName = OdString("DASHED");
  EXPECT_EQ(lines[0].LinetypeName.get(), OdString("CONTINUOUS"));
  EXPECT_EQ(changed.LinetypeName.get(), OdString("DASHED"));
}

// The record head keeps the type and the four flags in one packed word: every combination of
// flags, with the types and space indices the model uses, comes back unchanged through a record
// list (append, copy, move) and does not touch the fields beside it.
TEST(Records, PackedHeadKeepsTypeFlagsAndSpaceThroughRecordLists) {
  struct Case {
    int type;
    int spaceIndex;
  };
  // The space indices include both ends of int and a value beyond 16 bits, so a field packed too
  // narrowly would show. The smallest int is written as a subtraction because 2147483648 does not
  // fit an int literal.
  const Case cases[] = {{1, 0}, {2, -1}, {3, 7}, {4, 65536}, {5, -2147483647 - 1}, {0, 2147483647}};
  for (const Case& c : cases) {
    // Each of the four low bits stands for one flag: 5, for example, sets IsContinuous and
    // IsNormalWidth and clears the other two.
    for (int flags = 0; flags < 16; ++flags) {
      SCOPED_TRACE("type " + std::to_string(c.type) + " flags " + std::to_string(flags));
      auto stamp = [&](PathRecord& r) {
        r.Type = c.type;
        r.IsContinuous = flags & 1;
        // The expression gives 2 and not 1, so the field has to turn a nonzero value into true; a
        // plain cut to one bit would lose it.
        r.IsTextGeometry = flags & 2;
        r.IsNormalWidth = flags & 4;
        r.Written = flags & 8;
        r.SpaceIndex = c.spaceIndex;
        r.LinetypeScale = 2.5;
      };
      auto check = [&](const PathRecord& r) {
        EXPECT_EQ(r.Type, c.type);
        EXPECT_EQ(r.IsContinuous, (flags & 1) != 0);
        EXPECT_EQ(r.IsTextGeometry, (flags & 2) != 0);
        EXPECT_EQ(r.IsNormalWidth, (flags & 4) != 0);
        EXPECT_EQ(r.Written, (flags & 8) != 0);
        EXPECT_EQ(r.SpaceIndex, c.spaceIndex);
        EXPECT_EQ(r.LinetypeScale, 2.5);
      };
      LineList lines;
      EllipseList ellipses;
      PolylineList paths;
      for (int i = 0; i < 3; ++i) {
        LineRecord line;
        stamp(line);
        line.Start.set(i, -i);
        lines.push_back(std::move(line));
        EllipseRecord ellipse;
        stamp(ellipse);
        // The values outside the head differ from record to record, so a list that mixed up its
        // records would fail as well.
        ellipse.IsFilled = i % 2 == 1;
        ellipses.push_back(ellipse);
        PolylineRecord path;
        stamp(path);
        path.PointCount = i + 2;
        path.OutlineMode = -i;
        path.IsMask = true;
        paths.push_back(std::move(path));
      }
      // Three ways of passing on a list are covered: copy construction, move construction and
      // assignment to an existing list.
      const LineList lineCopy = lines;
      const EllipseList ellipseCopy(std::move(ellipses));
      PolylineList pathCopy;
      pathCopy = paths;
      for (int i = 0; i < 3; ++i) {
        check(lineCopy[i]);
        EXPECT_EQ(lineCopy[i].Start.x, i);
        check(ellipseCopy[i]);
        EXPECT_EQ(ellipseCopy[i].IsFilled, i % 2 == 1);
        check(pathCopy[i]);
        EXPECT_EQ(pathCopy[i].PointCount, i + 2);
        EXPECT_EQ(pathCopy[i].OutlineMode, -i);
        EXPECT_TRUE(pathCopy[i].IsMask);
      }
      // A new type resets the flags and the space.
      LineRecord reset = lineCopy[0];
      // The type given is the one the record already has, and the reset must happen all the same.
      reset.SetType(c.type);
      EXPECT_EQ(reset.Type, c.type);
      EXPECT_FALSE(reset.IsContinuous || reset.IsTextGeometry || reset.IsNormalWidth);
      EXPECT_EQ(reset.SpaceIndex, 0);
    }
  }
}
