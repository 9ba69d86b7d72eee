// The drawing's layer definitions and the layer lists and filters of the run.
#include "tests/translate/TestWriter.h"

// Checks how the writer keeps layer definitions and the layer and block lists of a run, and how
// its filters decide whether a layer is shown. No drawing is set in these tests, so the answers
// come from the lists alone, and a layer that no list names counts as not visible once the drawing
// would have to decide. Names are compared without regard to letter case.
TEST_F(ModelTest, LayerDefinitionsKeepTheFirstFlags) {
  TestWriter w;
  w.DefineLayer(OdString("WALLS"), true, false, false, true);
  w.DefineLayer(OdString("Walls"), false, true, true, false);
  EXPECT_EQ(w.LayerDefinitionList.size(), 1u);
  // Off, frozen and plottable start at the opposite of the expected values, so each check proves
  // that the call wrote them.
  bool off = false, frozen = true, hidden = true, plottable = false;
  EXPECT_TRUE(w.GetLayerInfo(OdString("walls"), &off, &frozen, &hidden, &plottable));
  EXPECT_TRUE(off);
  EXPECT_FALSE(frozen);
  EXPECT_TRUE(plottable);
  bool untouched = true;
  EXPECT_FALSE(w.GetLayerInfo(OdString("Doors"), &untouched, &untouched, &untouched, &untouched));
  EXPECT_TRUE(untouched);
}

TEST_F(ModelTest, HandleLayersAndDrawingLayerLists) {
  TestWriter w;
  EXPECT_FALSE(w.IsHandleLayer(OdString("Walls")));
  w.AddHandleLayer(OdString("walls;Doors"));
  ASSERT_EQ(w.HandleLayerList.size(), 2u);
  // Names are held in upper case, and Doors comes first although it was given second.
  EXPECT_EQ(w.HandleLayerList[0], OdString("DOORS"));
  EXPECT_TRUE(w.IsHandleLayer(OdString("Walls")));
  EXPECT_FALSE(w.IsHandleLayer(OdString("Wall")));
  w.SetAllHandleLayers();
  EXPECT_TRUE(w.IsHandleLayer(OdString("anything")));

  w.AddOffLayer(OdString(L"Caf\u00e9"));
  w.AddOffLayer(OdString(L"Caf\u00e9"));
  ASSERT_EQ(w.DrawingOffLayers.size(), 1u);
  // Characters outside ASCII are held as escapes, and the repeated name is added once.
  EXPECT_EQ(w.DrawingOffLayers[0], "Caf\\u00E9");

  w.SetOutputLayersOff({OdString("XREF|Walls"), OdString("XREF_Walls")});
  // The spellings with a bar and with an underscore end as one entry.
  ASSERT_EQ(w.OutputLayersOffList.size(), 1u);
  EXPECT_EQ(w.OutputLayersOffList[0], OdString("XREF_Walls"));

  w.SetOffLayers(OdString("A;;B"));
  w.SetOffLayers(OdString("C"));
  // A second call adds to the list, and the gap in "A;;B" stays as an empty name.
  EXPECT_EQ(w.OffLayerFilter, (std::vector<std::string>{"A", "", "B", "C"}));

  w.SetBlockName(OdString("door;Window"));
  EXPECT_EQ(w.GetBlockName(), OdString("DOOR;WINDOW"));
  EXPECT_EQ(w.BlockNameList, (std::vector<std::string>{"DOOR", "WINDOW"}));
}

TEST_F(ModelTest, LayerFilters) {
  struct Case {
    const char* on;
    const char* off;
    const char* layer;
    bool shown;
  };
  // The on list decides alone; otherwise the off list; names match whole, letter case ignored.
  const Case cases[] = {{"Walls", "WALLS", "WALLS", true}, {"Walls", "", "Doors", false},
                        {"Walls;Doors", "", "doors", true}, {"", "walls", "Walls", false},
                        {"", "walls", "Wall", true},        {"", "A;;B", "C", true}};
  // Each case needs a new writer because the filter setters add to what is there.
  for (const Case& c : cases) {
    TestWriter w;
    // An empty text means no list at all, so the setter is not called for it.
    if (*c.on) w.SetOnLayers(OdString(c.on));
    if (*c.off) w.SetOffLayers(OdString(c.off));
    EXPECT_EQ(w.IsLayerShown(c.layer, OdString(c.layer)), c.shown) << c.on << "|" << c.off << "|" << c.layer;
  }
  // Without on and off lists the drawing decides; the part-off list wins over the part-on list.
  TestWriter w;
  w.SetPartOnLayers(OdString("Walls;Doors"));
  w.SetPartOffLayers(OdString("DOORS"));
  EXPECT_TRUE(w.IsLayerShown("walls", OdString("walls")));
  EXPECT_FALSE(w.IsLayerShown("Doors", OdString("Doors")));
  EXPECT_FALSE(w.IsLayerShown("Windows", OdString("Windows")));  // not in the drawing: not visible
}
