// The model's reads of the drawing's layer and text-style tables: layer states and filters,
// colours and line types by layer.
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbTables.h"
#include "tests/translate/TestWriter.h"
#include "translate/TransDatabase.h"
#include "common/StringUtils.h"

namespace {

// Checks what the writer reads from a drawing's symbol tables, using a real database built in
// memory. The fixture makes a new default drawing for each test and adds layers that differ in
// name, colour, off, frozen and plottable state; a test then gives the drawing to a TestWriter
// with SetDrawing and asks for visibility, colours, line types or fonts. SetDrawing has to come
// before drawing or asking, since the layer answers depend on it. The host services object is
// static, so it outlives the databases created from it.
OdDbDatabasePtr NewDatabase() {
  static OdStaticRxObject<OdDbHostAppServices> services;
  return services.createDatabase(true, OdDb::kEnglish);
}

// Returns the id of the new record. A null line type id leaves the record's own default in place,
// so just Walls gets a line type here.
OdDbObjectId AddLayer(OdDbDatabase* db, const wchar_t* name, int color, bool off, bool frozen, bool plottable,
                      OdDbObjectId linetype = OdDbObjectId()) {
  OdDbLayerTablePtr table = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
  layer->setName(name);
  layer->setColorIndex(static_cast<OdInt16>(color));
  layer->setIsOff(off);
  layer->setIsFrozen(frozen);
  layer->setIsPlottable(plottable);
  if (!linetype.isNull()) layer->setLinetypeObjectId(linetype);
  return table->add(layer);
}

// Rebuilds the drawing for each test, so a test may change its tables without affecting the
// others.
class DatabaseTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    drawing_ = NewDatabase();
    OdDbLinetypeTablePtr types = drawing_->getLinetypeTableId().safeOpenObject(OdDb::kForWrite);
    OdDbLinetypeTableRecordPtr dashed = OdDbLinetypeTableRecord::createObject();
    dashed->setName(L"DASHED");
    // The line type goes into its table first, because the layer refers to it by the id that add
    // returns.
    OdDbObjectId dashedId = types->add(dashed);
    AddLayer(drawing_, L"Walls", 3, false, false, true, dashedId);
    AddLayer(drawing_, L"Off", 1, true, false, true);
    AddLayer(drawing_, L"Frozen", 1, false, true, false);
    AddLayer(drawing_, L"*Hidden", 1, false, false, true);
    // Neither off nor frozen: this layer is visible but not plottable, which keeps the two answers
    // apart.
    AddLayer(drawing_, L"NoPlot", 1, false, false, false);
  }
  // The writers are locals of the test bodies and gone by now, so none still holds the raw pointer
  // when the drawing is released.
  void TearDown() override {
    drawing_.release();
    ModelTest::TearDown();
  }
  OdDbDatabasePtr drawing_;  // the drawing the writer reads
};

}  // namespace

TEST_F(DatabaseTest, LayerStates) {
  TestWriter w;
  w.SetDrawing(drawing_.get());
  struct Case {
    const wchar_t* name;
    bool visible;
  };
  // Lower-case "walls" finds Walls. *Hidden is neither off nor frozen, yet counts as not visible
  // because of its name.
  for (const Case& c : {Case{L"walls", true}, Case{L"Off", false}, Case{L"Frozen", false}, Case{L"*Hidden", false},
                        Case{L"NoPlot", true}, Case{L"Missing", false}})
    EXPECT_EQ(w.CheckLayerStatus(OdString(c.name)), c.visible) << OdAnsiString(OdString(c.name)).c_str();
  // The call is made for its side effect: it stores the plottable state that GetLastLayerPlottable
  // returns.
  w.CheckLayerStatus(OdString("NoPlot"));
  EXPECT_FALSE(w.GetLastLayerPlottable());
  w.CheckLayerStatus(OdString("Missing"));  // a layer that is not there leaves the last state
  EXPECT_FALSE(w.GetLastLayerPlottable());
  w.CheckLayerStatus(OdString("Walls"));
  EXPECT_TRUE(w.GetLastLayerPlottable());
}

TEST_F(DatabaseTest, FiltersOverTheDrawingsOwnState) {
  TestWriter w;
  w.SetDrawing(drawing_.get());
  // Without on and off lists the drawing decides, corrected by the part lists.
  EXPECT_TRUE(w.IsLayerShown("Walls", OdString("Walls")));
  EXPECT_FALSE(w.IsLayerShown("*Hidden", OdString("*Hidden")));
  EXPECT_FALSE(w.IsLayerShown("Off", OdString("Off")));
  w.SetPartOnLayers(OdString("off;*hidden"));
  EXPECT_TRUE(w.IsLayerShown("Off", OdString("Off")));
  EXPECT_TRUE(w.IsLayerShown("*Hidden", OdString("*Hidden")));
  // The part-on list from above still holds, so *Hidden is now in both lists and the part-off list
  // wins.
  w.SetPartOffLayers(OdString("WALLS;*HIDDEN"));
  EXPECT_FALSE(w.IsLayerShown("Walls", OdString("Walls")));
  EXPECT_FALSE(w.IsLayerShown("*Hidden", OdString("*Hidden")));
  // An on list shows a layer that is off in the drawing.
  w.SetOnLayers(OdString("OFF"));
  EXPECT_TRUE(w.IsLayerShown("Off", OdString("Off")));
  EXPECT_FALSE(w.IsLayerShown("Walls", OdString("Walls")));
}

TEST_F(DatabaseTest, LayerColourAndLineTypeByLayer) {
  TestWriter w;
  w.SetDrawing(drawing_.get());
  w.Begin("V", "Walls", 5);  // the entity's own colour does not change the layer's
  w.Line(0, 0, 10, 0);
  w.Layer("Elsewhere", 5);
  w.Line(0, 1, 10, 1);
  LayerRecord* walls = w.FindLayer("Walls");
  ASSERT_NE(walls, nullptr);
  // The layer's colour is 3 from the table, while the colour group below is filed under the
  // entity's 5.
  EXPECT_EQ(walls->Color.ColorIndex, 3);
  EXPECT_FALSE(walls->Color.IsRgb);
  EXPECT_EQ(walls->LinetypeName, "DASHED");
  EXPECT_EQ(w.GetHexColorOfRecord(walls->Color), "#FF0");  // entry 3 of the default table
  EXPECT_EQ(walls->ColorGroups.front().ColorIndex, 5);
  LayerRecord* elsewhere = w.FindLayer("Elsewhere");
  // Elsewhere is not in the drawing, so it gets the defaults: colour 7 and a continuous line.
  EXPECT_EQ(elsewhere->Color.ColorIndex, 7);
  EXPECT_EQ(elsewhere->LinetypeName, "CONTINUOUS");
  LayerRecord* zero = nullptr;
  w.Layer("0", 1);
  w.Line(0, 2, 10, 2);
  zero = w.FindLayer("0");
  EXPECT_TRUE(EqualsNoCase(zero->LinetypeName, std::string("CONTINUOUS")));
  EXPECT_EQ(GetObjectName(drawing_->getLayerZeroId()), OdString("0"));
}

// The layer table is read once per drawing handed over: a layer's colour and line type changed,
// or a layer added, before the drawing is handed over again are seen.
TEST_F(DatabaseTest, LayerTableChangesSeenWhenTheDrawingIsHandedOverAgain) {
  TestWriter w;
  // SetDrawing is part of each round because it is the hand-over that makes the writer read the
  // layer table again.
  auto drawBothLayers = [&w, this](const char* view) {
    w.SetDrawing(drawing_.get());
    w.Begin(view, "Walls", 5);
    w.Line(0, 0, 10, 0);
    w.Layer("Later", 5);
    w.Line(0, 1, 10, 1);
  };
  drawBothLayers("V1");
  ASSERT_NE(w.FindLayer("Walls"), nullptr);
  EXPECT_EQ(w.FindLayer("Walls")->Color.ColorIndex, 3);
  EXPECT_EQ(w.FindLayer("Walls")->LinetypeName, "DASHED");
  EXPECT_EQ(w.FindLayer("Later")->Color.ColorIndex, 7);  // not in the table yet
  {
    // The block closes the table and the record before AddLayer opens the same table for writing.
    OdDbLayerTablePtr table = drawing_->getLayerTableId().safeOpenObject();
    OdDbLayerTableRecordPtr walls = table->getAt(L"Walls").safeOpenObject(OdDb::kForWrite);
    walls->setColorIndex(4);
    walls->setLinetypeObjectId(drawing_->getLinetypeContinuousId());
  }
  AddLayer(drawing_, L"Later", 2, false, false, true);
  drawBothLayers("V2");
  ASSERT_NE(w.FindLayer("Walls"), nullptr);
  EXPECT_EQ(w.FindLayer("Walls")->Color.ColorIndex, 4);
  EXPECT_TRUE(EqualsNoCase(w.FindLayer("Walls")->LinetypeName, std::string("CONTINUOUS")));
  ASSERT_NE(w.FindLayer("Later"), nullptr);
  EXPECT_EQ(w.FindLayer("Later")->Color.ColorIndex, 2);
}

TEST_F(DatabaseTest, TextStyleFonts) {
  {
    OdDbTextStyleTablePtr styles = drawing_->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
    OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
    style->setName(L"Notes");
    style->setFileName(L"romans.shx");
    styles->add(style);
  }
  TestWriter w;
  w.SetDrawing(drawing_.get());
  w.ReadTextStyleTable(drawing_.get());
  OdString font("unchanged");
  EXPECT_EQ(w.GetTextStyleFont(OdString("NOTES"), font), 1);
  EXPECT_EQ(font, OdString("romans.shx"));
  // A style that is not found returns 0 and leaves the font from the call before.
  EXPECT_EQ(w.GetTextStyleFont(OdString("none"), font), 0);
  EXPECT_EQ(font, OdString("romans.shx"));
  // This style comes with the default drawing; the test did not add it.
  EXPECT_TRUE(w.TextStyleFonts.count(OdString("standard")));
}
