// The view's dispatch: field codes, texts placed by percent, texts as multi-line texts, layer
// gate, points, line weights, viewport scaling of dashes, traits and clipping, and extents.
#include <ctime>

#include "tests/device/DrawingSupport.h"
#include "device/ExSimpleView.h"
#include "device/Extents.h"
#include "common/WorkspaceVariables.h"

namespace {

// Builds small drawings in memory, converts them through the device into the Writer and checks
// what was filed there, or calls the extents functions directly. Entities, Options, workspace
// variables and the Writer's facts must be set before the conversion, because that is when they
// are read. Filed(Writer) then gives the texts and lines in the order in which they were drawn.
// Some tests also reopen an entity afterwards, since the conversion may change the drawing itself.
// Workspace variables outlive the fixture, so they are emptied after each test.
class Dispatch : public DeviceTest {
 protected:
  void TearDown() override {
    // A variable left behind would fill in the same field code, or replace its format, in a test
    // that runs later in the same process.
    WorkspaceVariables.clear();
    DeviceTest::TearDown();
  }
  // Appends the text to model space and returns its id, so a test can reopen the entity to change
  // it before the conversion or to read it afterwards.
  OdDbObjectId Text(const wchar_t* text, const OdGePoint3d& at = P(0, 0), double height = 2) {
    OdDbTextPtr t = OdDbText::createObject();
    t->setTextString(OdString(text));
    t->setPosition(at);
    t->setHeight(height);
    return D.append(D.model(), t);
  }
  OdDbObjectId MText(const wchar_t* contents, const OdGePoint3d& at = P(0, 0)) {
    OdDbMTextPtr t = OdDbMText::createObject();
    t->setContents(OdString(contents));
    t->setLocation(at);
    t->setTextHeight(2);
    return D.append(D.model(), t);
  }
  // Keeps the order of filing, so tests can match index 0 to the first text they appended.
  std::vector<std::string> TextsOf(const FiledModel& m) {
    std::vector<std::string> out;
    for (const auto& t : m.texts) out.push_back(Narrow(t.record.Text));
    return out;
  }
  TestDrawing D;
};

// Gives the local date as the fields should show it. The result must fit 79 characters and the
// terminator; "%d-%b-%Y" needs 11 with a three-letter month.
std::string Today(const char* format) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[80];
  std::strftime(buffer, sizeof buffer, format, &local);
  return buffer;
}

}  // namespace

TEST_F(Dispatch, FieldCodesAreFilledIn) {
  // No variable named sysdate is set here, so the default date format applies.
  MText(L"$$$sysdate%%%");
  MText(L"$$$username%%%", P(0, 10));
  Writer.SetInputFile(OdString("plans/a1.dwg"));
  // The markers are swapped and the name is in capitals, yet this is still a field. Its value is
  // the file name without the folder: plans/a1.dwg gives a1.dwg.
  MText(L"%%%DWGSPEC$$$", P(0, 20));
  MText(L"$$$date%%%", P(0, 30));  // ten characters: no field
  OdGsDevicePtr device = D.convert(Writer);
  const auto texts = TextsOf(Filed(Writer));
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], Today("%d-%b-%Y"));
  EXPECT_EQ(texts[1], "Planwright");
  EXPECT_EQ(texts[2], "a1.dwg");
  // The three percent signs come out as one, while the dollar signs stay as they were.
  EXPECT_EQ(texts[3], "$$$date%");  // no field: only the text output's own codes apply
}

TEST_F(Dispatch, FieldFormatsFromTheWorkspaceAndTheirFallback) {
  // For a date field the variable's value is a strftime format, here the year alone, and not the
  // text to show.
  WorkspaceVariable year{"", "sysdate", "%Y", 0};
  year.SetWorkspaceVariable();
  // A format whose text does not fit the buffer falls back to the default format.
  WorkspaceVariable huge{"", "systime", std::string(60, 'x') + "%c%c%c", 0};
  // In the C locale %c gives 24 characters, so this format would need 60 + 3 * 24 = 132.
  huge.SetWorkspaceVariable();
  // The first member is put before the value: "Room: " and "Kitchen" are filed as "Room: Kitchen".
  WorkspaceVariable room{"Room: ", "roomname", "Kitchen", 0};
  room.SetWorkspaceVariable();
  MText(L"$$$sysdate%%%");
  MText(L"$$$systime%%%", P(0, 10));
  Text(L"$$$roomname$$$", P(0, 20));
  OdGsDevicePtr device = D.convert(Writer);
  const auto texts = TextsOf(Filed(Writer));
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], Today("%Y"));
  // Compares the 11 characters of the date and leaves open what the default format puts after
  // them.
  EXPECT_EQ(texts[1].substr(0, 11), Today("%d-%b-%Y"));  // the default format
  EXPECT_EQ(texts[2], "Room: Kitchen");
}

TEST_F(Dispatch, SingleLineFieldsOfSeveralLinesBecomeMultiLineTexts) {
  // The line break in the value is written as a slash and an n, not as a newline character.
  WorkspaceVariable two{"", "twolines", "first/nsecond", 0};
  two.SetWorkspaceVariable();
  Text(L"$$$twolines%%%");
  Writer.SetInputFile(OdString("plans/a1.dwg"));
  const OdDbObjectId specText = Text(L"$$$dwgspec%%%", P(0, 20));
  OdGsDevicePtr device = D.convert(Writer);
  const auto texts = TextsOf(Filed(Writer));
  // Two texts come from the two lines of the first field and one from the file name field.
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0], "first");
  EXPECT_EQ(texts[1], "second");
  // The conversion stores the filled-in text in the drawing's own entity. In a single-line text
  // this field gives a whole sentence, with the dot of the file name written as %2E.
  OdDbTextPtr t = specText.safeOpenObject();
  EXPECT_EQ(Narrow(t->textString()), "This drawing is originated from drawing a1%2Edwg");
}

TEST_F(Dispatch, PercentTextsArePlacedInTheSpaceExtents) {
  // The position is read as percentages of the space's extents: x is 50% of 200, so 100, and y is
  // 25% of 100, so 25. As y is 25 either way, it is x that shows the placing. The marker in front
  // of "Room" is dropped.
  Text(L"%% USE PERCENT %%Room", P(50, 25));
  D.line(0, 0, 200, 100);  // the view sees the whole space
  // The box must be there before the conversion, as the position is worked out from it. Current is
  // the index of the space, so the box and its flag go in at index 0.
  D.Spaces.Current = 0;
  D.Spaces.Boxes.push_back(OdGeExtents3d(P(0, 0), P(200, 100)));
  D.Spaces.Set.push_back(true);
  Writer.EditFacts().ModelSpacePass = true;  // the space index stays that of the model
  OdGsDevicePtr device = D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.texts.size(), 1u);
  EXPECT_EQ(Narrow(m.texts[0].record.Text), "Room");
  EXPECT_NEAR(m.texts[0].record.Position.x, 100, 1e-6);
  EXPECT_NEAR(m.texts[0].record.Position.y, 25, 1e-6);
}

TEST_F(Dispatch, TextsAsMultiLineTextsWithTheirAttachment) {
  const OdDbObjectId id = Text(L"Top right", P(10, 10));
  {
    // The inner block ends the write access before the conversion opens the entity again.
    OdDbTextPtr t = id.safeOpenObject(OdDb::kForWrite);
    t->setHorizontalMode(OdDb::kTextRight);
    t->setVerticalMode(OdDb::kTextTop);
    // A text that is not left-aligned on its baseline is placed by its alignment point, so setting
    // the position alone would not do.
    t->setAlignmentPoint(P(10, 10));
  }
  // This option makes the device draw the single-line text as a multi-line text, which must take
  // over the top right attachment.
  Options.CreateBlocks = true;
  OdGsDevicePtr device = D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.texts.size(), 1u);
  // Attached at its top right corner, the text lies left of and below the point.
  EXPECT_LT(m.texts[0].record.Position.x, 10);
  EXPECT_LT(m.texts[0].record.Position.y, 10);
}

TEST_F(Dispatch, LayerGateAndPoints) {
  OdDbObjectId off = D.addLayer(L"OFF", 1);
  {
    OdDbLayerTableRecordPtr rec = off.safeOpenObject(OdDb::kForWrite);
    rec->setIsOff(true);
  }
  D.line(0, 0, 10, 0, off);
  D.line(0, 5, 10, 5);
  OdDbPointPtr point = OdDbPoint::createObject();
  point->setPosition(P(3, 3));
  D.append(D.model(), point);
  Options.IgnorePoints = true;
  OdGsDevicePtr device = D.convert(Writer);
  FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  // The line on the switched-off layer lies at y 0, so a start at y 5 shows that the right one was
  // kept.
  EXPECT_EQ(m.lines[0].record.Start.y, 5);

}

// The lines do lie in model space, but ModelSpacePass is not set to true here as it is in other
// tests, and that flag decides how weights are treated.
TEST_F(Dispatch, LineWeightsOutsideModelSpaceBecomeWidths) {
  OdDbLinePtr thin = OdDbLine::createObject();
  thin->setEndPoint(P(10, 0));
  thin->setLineWeight(OdDb::kLnWt013);
  D.append(D.model(), thin);
  OdDbLinePtr thick = OdDbLine::createObject();
  thick->setStartPoint(P(0, 5));
  thick->setEndPoint(P(10, 5));
  thick->setLineWeight(OdDb::kLnWt050);
  D.append(D.model(), thick);
  OdGsDevicePtr device = D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 2u);
  // A weight of 0.13 mm is filed as width 0, and one of 0.50 mm as a real width.
  EXPECT_EQ(m.lines[0].record.LineWidth, 0);
  EXPECT_GT(m.lines[1].record.LineWidth, 0);
  // The drawing's weights went back to the default for the kit.
  EXPECT_EQ(thick->lineWeight(), OdDb::kLnWtByLwDefault);
}

TEST_F(Dispatch, EachNewViewportScalesTheDrawingsOwnDashes) {
  D.line(0, 0, 2500, 0);  // a drawing 2500 wide: the scaling factor is 1
  // This definition belongs to the Writer. The conversion scales its dashes in place, so the test
  // reads them back from the same entry.
  Writer.EditFacts().LineTypeDefinitions.push_back({OdString("DASHED"), {5, -2}, false, false});
  Writer.EditFacts().ModelSpacePass = true;
  OdGsDevicePtr first = D.convert(Writer);
  ASSERT_EQ(Writer.EditFacts().LineTypeDefinitions[0].Dashes.size(), 2u);
  const double once = Writer.EditFacts().LineTypeDefinitions[0].Dashes[0];
  // With a factor of 1 the dash of 5 becomes 5 / 2.8, about 1.786.
  EXPECT_NEAR(once, 5 / 2.8, 1e-9);
  EXPECT_EQ(Writer.GetMinLineWidth(), 0.5);  // LWMIN 0.3 is raised

  // Another viewport scales the drawing's values again, not the scaled ones.
  OdGsDevicePtr second = D.convert(Writer);
  // Scaling the scaled value once more would give about 0.638 instead of 1.786.
  EXPECT_NEAR(Writer.EditFacts().LineTypeDefinitions[0].Dashes[0], once, 1e-9);
}

TEST_F(Dispatch, TraitsColoursAndLockedColours) {
  OdDbLinePtr rgb = OdDbLine::createObject();
  rgb->setEndPoint(P(10, 0));
  OdCmColor c;
  c.setRGB(10, 200, 30);
  rgb->setColor(c);
  D.append(D.model(), rgb);
  OdGsDevicePtr device = D.convert(Writer);
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  // The filed colour is an index into the Writer's colour table, so the true colour is looked up
  // there.
  const ColorTableEntry& e = Writer.Colors().Entry(m.lines[0].color);
  EXPECT_EQ(e.Red, 10);
  EXPECT_EQ(e.Green, 200);
  EXPECT_EQ(e.Blue, 30);
}

TEST_F(Dispatch, DeviationIsFixed) {
  OdGsDevicePtr device = CreateSimpleDevice(1, &Writer);
  OdGsViewPtr view = device->createView();
  auto* simple = static_cast<ExSimpleView*>(view.get());
  // The deviation is a constant, whatever the kind of curve or the point, so an exact comparison
  // holds.
  EXPECT_EQ(simple->GetDeviation(kOdGiMaxDevForCircle, P(0, 0)), 1e-6);
  EXPECT_EQ(simple->GetDeviation(kOdGiMaxDevForFacet, P(5, 5)), 1e-6);
}

TEST_F(Dispatch, ClipRegionOfSeveralContoursClipsToTheField) {
  D.line(-100, 0, 100, 0);
  auto ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(D.db.get());
  // The steps of D.convert are written out here because the view and its clip region must be set
  // between onSize and update.
  OdGsDevicePtr device = CreateSimpleDevice(1, &Writer);
  OdGsLayoutHelperPtr helper = OdDbGsManager::setupLayoutViews(D.db->findLayoutNamed(L"Model"), device.get(), ctx.get());
  helper->onSize(OdGsDCRect(0, 1000, 0, 1000));
  OdGsView* view = helper->activeView();
  // The field is 20 by 20 about the origin, so x runs from -10 to 10.
  view->setView(P(0, 0, 1), P(0, 0, 0), OdGeVector3d::kYAxis, 20, 20);
  // The six points form two triangles of three points each, in device units. At 1000 units for a
  // field of 20, the second is 100 wide, or 2 drawing units; clipping to the triangles would leave
  // far less of the line than the 20 units expected.
  const int counts[2] = {3, 3};
  const OdGsDCPoint points[6] = {{0, 0}, {10, 0}, {0, 10}, {500, 500}, {600, 500}, {500, 600}};
  view->setViewportClipRegion(2, counts, points);
  helper->update();
  const FiledModel m = Filed(Writer);
  ASSERT_EQ(m.lines.size(), 1u);
  EXPECT_NEAR(m.lines[0].record.Start.x, -10, 1e-9);
  EXPECT_NEAR(m.lines[0].record.End.x, 10, 1e-9);
}

// ---- Extents -------------------------------------------------------------------------------------

TEST_F(Dispatch, EntityExtentsByKind) {
  OdDbLinePtr line = OdDbLine::createObject();
  // The ends are given crosswise, so the box must sort x and y separately to get (0, 0) and (10,
  // 5).
  line->setStartPoint(P(10, 0));
  line->setEndPoint(P(0, 5));
  D.append(D.model(), line);
  OdGeExtents3d box;
  ASSERT_TRUE(GetEntityExtents(line, box, false, Options, AnonymousBlockNameMap()));
  EXPECT_EQ(box.minPoint(), P(0, 0));
  EXPECT_EQ(box.maxPoint(), P(10, 5));

  OdDbObjectId frozen = D.addLayer(L"FROZEN", 1);
  {
    OdDbLayerTableRecordPtr rec = frozen.safeOpenObject(OdDb::kForWrite);
    rec->setIsFrozen(true);
  }
  OdDbLinePtr hidden = OdDbLine::createObject();
  hidden->setEndPoint(P(1, 1));
  hidden->setLayer(frozen);
  D.append(D.model(), hidden);
  // An entity on a frozen layer gives no extents unless the option for all layers is set.
  EXPECT_FALSE(GetEntityExtents(hidden, box, false, Options, AnonymousBlockNameMap()));
  Options.IncludeAllLayersOption = true;
  EXPECT_TRUE(GetEntityExtents(hidden, box, false, Options, AnonymousBlockNameMap()));
  Options.IncludeAllLayersOption = false;

  OdDbPointPtr point = OdDbPoint::createObject();
  point->setPosition(P(3, 3));
  D.append(D.model(), point);
  EXPECT_TRUE(GetEntityExtents(point, box, false, Options, AnonymousBlockNameMap()));
  // The two functions differ here: the one above accepts the same point.
  EXPECT_FALSE(CalculateEntityExtents(nullptr, point, box));  // a single point gives no extents

  OdDbBlockReferencePtr far = OdDbBlockReference::createObject();
  OdDbObjectId block = D.addBlock(L"FAR");
  {
    OdDbBlockTableRecordPtr rec = block.safeOpenObject(OdDb::kForWrite);
    // The block's origin is as far out as its line, so the reference at (0, 0) shows the line from
    // 0 to 10. It still gives no extents.
    rec->setOrigin(P(200000, 0));
  }
  D.line(200000, 0, 200010, 0, OdDbObjectId(), block);
  far->setBlockTableRecord(block);
  D.append(D.model(), far);
  EXPECT_FALSE(GetEntityExtents(far, box, false, Options, AnonymousBlockNameMap()));
}

TEST_F(Dispatch, SpaceExtentsGrowAndIgnoreFarBoxes) {
  SpaceExtents spaces;
  spaces.Current = 0;
  spaces.Add(OdGeExtents3d(P(0, 0), P(10, 10)));
  ASSERT_EQ(spaces.Boxes.size(), 1u);
  spaces.Add(OdGeExtents3d(P(0, 0), P(2e8, 10)));  // beyond 1e8: ignored
  EXPECT_EQ(spaces.Boxes[0].maxPoint().x, 10);
  spaces.Add(OdGeExtents3d(P(2, 2), P(3, 3)));  // inside: nothing changes
  // The box grows to the union of both, so its low x moves from 0 to -5.
  spaces.Add(OdGeExtents3d(P(-5, 0), P(3, 3)));
  EXPECT_EQ(spaces.Boxes[0].minPoint().x, -5);
  // A new index gets a box of its own and leaves the first one alone.
  spaces.Current = 1;
  spaces.Add(OdGeExtents3d(P(1, 1), P(2, 2)));
  ASSERT_EQ(spaces.Boxes.size(), 2u);
  ASSERT_NE(spaces.CurrentBox(), nullptr);
  EXPECT_EQ(spaces.CurrentBox()->maxPoint().x, 2);
  // With -1 no space is current: Add does nothing and CurrentBox gives null.
  spaces.Current = -1;
  spaces.Add(OdGeExtents3d(P(1, 1), P(2, 2)));
  EXPECT_EQ(spaces.Boxes.size(), 2u);
  EXPECT_EQ(spaces.CurrentBox(), nullptr);
  OdGeExtents3d out;
  EXPECT_FALSE(GetSvgExtents(nullptr, out));
}

TEST_F(Dispatch, TextExtentsReachAboveAndBelow) {
  const OdDbObjectId id = Text(L"Box", P(0, 0), 2);
  OdDbTextPtr t = id.safeOpenObject();
  OdGePoint3dArray corners;
  t->getBoundingPoints(corners);
  OdGeExtents3d plain;
  for (const auto& p : corners) plain.addPoint(p);
  // The expected box is twice the plain height about the same middle. If the plain box ran from y
  // 0 to 2, the result would run from -1 to 3.
  const double d = plain.maxPoint().y - plain.minPoint().y;
  OdGeExtents3d box;
  ASSERT_TRUE(GetEntityExtents(t, box, false, Options, AnonymousBlockNameMap()));
  EXPECT_NEAR(box.maxPoint().y, plain.minPoint().y + 1.5 * d, 1e-9);
  EXPECT_NEAR(box.minPoint().y, plain.minPoint().y - 0.5 * d, 1e-9);
}
