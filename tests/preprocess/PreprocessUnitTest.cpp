// The engine's pre-processing routines on drawings in memory: the database edits, marker blocks
// and block substitution, block checks, rooms and texts, external references, layer states, DGN
// level names, pen tables and sheet templates, fonts by code page, and the shared records.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "engine/DatabaseEdits.h"
#include "engine/Kv2017.h"
#include "engine/PreprocessSteps.h"
#include "engine/RoomRecords.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/gs/GsDbDraw.h"
#include "services/HostServices.h"
#include "svg/SvgShared.h"
#include "translate/TransDatabase.h"

// Drives the engine's pre-processing routines directly and checks what they leave in the database,
// in the run's records and on the printers. All tests but one share a fixture that starts the kit,
// works in a scratch folder and holds one current drawing. A test typically reads a drawing into
// it, adds the layers, blocks or entities the case needs, runs one routine and reads the drawing
// back through the fixture's lookups. An engine receives the drawing that is current when it is
// made, so the drawing has to be opened before the engine is built. Table-driven tests list their
// inputs with the expected result, and those rows are the closest thing to a specification of each
// routine.
int WatermarkColorIndex(const std::string& rgbText, const ODCOLORREF* palette, int count);

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return std::string(KV_TEST_DATA_DIR) + "/engine/" + name; }

// The flag is global and outlives a drawing: the font test expects it true after code page 39 and
// false after code page 30. It is therefore cleared around each test and also between runs inside
// one test, so that no result depends on the drawing handled before.
void ResetRunState() {
  DrawingCodePageIsWide = false;
}

// Fixture for the tests that need a running kit. It owns the current drawing and the options of
// the engines made, and offers short lookups that open blocks, layers and model space of that
// drawing by name.
class Preprocess : public kvtest::PrinterTest {
 protected:
  // The working folder is remembered before it is changed, so that TearDown can go back. Files
  // named by a relative path, such as the code page map of the font test, then land in the scratch
  // folder and not in the folder the tests were started from.
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    ResetRunState();
    previousFolder_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  // The order matters: the working folder is left while the scratch folder still exists, and the
  // drawing is released while the kit is still running. Only then do the kit and the base fixture
  // stop.
  void TearDown() override {
    fs::current_path(previousFolder_);
    drawing_.release();
    ResetRunState();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  // Reads a fixture into the test's drawing (engines made afterwards work on it).
  OdDbDatabase* Open(const std::string& fixture) {
    // The pointer handed back is borrowed. The smart pointer in the fixture holds the drawing, and
    // the next Open replaces it, so a raw pointer from an earlier call must not be used after that
    // unless something else keeps that drawing.
    drawing_ = AppServices.readFile(OdString(Fixture(fixture).c_str()));
    return drawing_.get();
  }
  // An engine whose run's drawing is the test's drawing, with the run options the caller's
  // function fills.
  std::unique_ptr<CKv2017> MakeEngine(const std::function<void(RunOptions&)>& fill = nullptr) {
    // Growing a deque at its end leaves references to its elements valid, so engines made earlier
    // keep reading their own options after another one is made. A vector could move the elements
    // and leave those engines with dangling references. The options are filled before the
    // constructor runs, so the engine sees them from the start.
    options_.emplace_back();
    if (fill) fill(options_.back());
    auto engine = std::make_unique<CKv2017>(options_.back());
    // The engine shares the drawing that is current now. A later Open changes the fixture's
    // pointer only, and a test that switches drawings has to make a new engine for the new one.
    engine->Kit().Database = drawing_;
    return engine;
  }
  // Model space's entities.
  std::vector<OdDbEntityPtr> ModelSpace() {
    std::vector<OdDbEntityPtr> entities;
    OdDbBlockTableRecordPtr ms = OpenModelSpace(drawing_.get(), OdDb::kForRead);
    // Each entity is wrapped in a smart pointer of its own, so it stays open after the walk has
    // moved on. The order of the walk is kept: several tests take the last element as the entity a
    // routine has just appended.
    ForEveryEntity(ms.get(), OdDb::kForRead, [&](OdDbEntity* e) { entities.push_back(OdDbEntityPtr(e)); });
    return entities;
  }
  // An unknown name gives a null id, and safeOpenObject raises an error on that. A block that is
  // not there therefore fails the test at the lookup, and callers need no null check.
  OdDbBlockTableRecordPtr Block(const wchar_t* name, OdDb::OpenMode mode = OdDb::kForRead) {
    OdDbBlockTablePtr table = drawing_->getBlockTableId().safeOpenObject();
    return table->getAt(OdString(name)).safeOpenObject(mode);
  }
  // Opened for write even where a test only reads a flag, so that the same lookup serves to freeze
  // a layer or switch it off. The name has to exist, as this lookup makes no layer.
  OdDbLayerTableRecordPtr Layer(const wchar_t* name) {
    OdDbSymbolTablePtr table = drawing_->getLayerTableId().safeOpenObject();
    return table->getAt(OdString(name)).safeOpenObject(OdDb::kForWrite);
  }
  // A block of that name holding the entities.
  OdDbObjectId AddBlock(const wchar_t* name, std::vector<OdDbEntityPtr> entities) {
    const OdDbObjectId id = GetOrCreateBlockRecord(drawing_.get(), OdString(name));
    OdDbBlockTableRecordPtr block = id.safeOpenObject(OdDb::kForWrite);
    for (OdDbEntityPtr& e : entities) block->appendOdDbEntity(e.get());
    return id;
  }
  // Adds a reference to model space and returns its id, so the test can reopen it after a routine
  // has changed it. The reference is appended first and gets its block, position and layer as a
  // resident of the drawing. A layer that does not exist yet is made by getLayer.
  OdDbObjectId Insert(OdDbObjectId block, const OdGePoint3d& at, const wchar_t* layer = L"0") {
    OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
    OdDbBlockTableRecordPtr ms = OpenModelSpace(drawing_.get(), OdDb::kForWrite);
    const OdDbObjectId id = ms->appendOdDbEntity(ref.get());
    ref->setBlockTableRecord(block);
    ref->setPosition(at);
    ref->setLayer(getLayer(drawing_.get(), OdString(layer)));
    return id;
  }
  // The line belongs to no drawing yet: the caller may give it a layer and then appends it to a
  // block. The returned smart pointer takes its own reference before the local one lets go.
  static OdDbEntityPtr Line(double x0, double y0, double x1, double y1) {
    OdDbLinePtr line = OdDbLine::createObject();
    line->setStartPoint(OdGePoint3d(x0, y0, 0));
    line->setEndPoint(OdGePoint3d(x1, y1, 0));
    return OdDbEntityPtr(line.get());
  }

  kvtest::ScratchDir dir_;
  fs::path previousFolder_;
  std::deque<RunOptions> options_;  // the options of the engines made (they outlive them)
  OdDbDatabasePtr drawing_;          // released in TearDown, before the kit stops
};

// ---- Database edits ------------------------------------------------------------------------------------

TEST_F(Preprocess, LayersAreFoundOrMadeOnce) {
  OdDbDatabase* db = Open("blocks.dxf");
  OdDbSymbolTablePtr layers = db->getLayerTableId().safeOpenObject();
  // The count is taken before any call, so the later comparison covers three calls together: the
  // first makes the layer, the second finds it, and the one without a database adds nothing.
  // Exactly one record more is expected.
  const OdUInt32 before = layers->numRecords();
  const OdDbObjectId first = getLayer(db, OdString(L"Made"));
  EXPECT_EQ(getLayer(db, OdString(L"Made")), first);
  EXPECT_TRUE(getLayer(nullptr, OdString(L"Made")).isNull()) << "no database, no layer";
  EXPECT_EQ(layers->numRecords(), before + 1);
  EXPECT_TRUE(addLayer(db, "").isNull());
  // getLayerByName and the helpers that take a block act on the drawing they are given, not on
  // the current one (the compare works on two drawings).
  OdDbDatabasePtr other = AppServices.createDatabase(true);
  const OdDbObjectId there = getLayerByName(other.get(), "ElseWhere");
  EXPECT_EQ(there.database(), other.get());
  OdDbSymbolTablePtr otherLayers = other->getLayerTableId().safeOpenObject();
  EXPECT_TRUE(otherLayers->has(OdString(L"ElseWhere")));
  EXPECT_FALSE(layers->has(OdString(L"ElseWhere")));
  EXPECT_TRUE(getLayerByName(nullptr, "Made").isNull()) << "no database, no layer";
  EXPECT_TRUE(getStyle(nullptr, "Standard").isNull());
  EXPECT_FALSE(getStyle(db, "Standard").isNull());
  OdDbBlockTableRecordPtr otherSpace = other->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  // This form takes the layer by name. The layer must be looked up in the database that owns the
  // block, here the second drawing, because a layer id from another database would be no use to
  // the new text.
  const OdDbObjectId text = addTextEnt(otherSpace.get(), OdGePoint3d(), OdGePoint3d(), OdString(L"t"), "TextHere", 1, 2.0);
  EXPECT_EQ(OdDbEntity::cast(text.safeOpenObject().get())->layerId().database(), other.get());
  EXPECT_FALSE(layers->has(OdString(L"TextHere")));
  createCircleAt(otherSpace.get(), nullptr, 1, OdString(L"CircleHere"), 2.54, OdGePoint3d());
  EXPECT_TRUE(otherLayers->has(OdString(L"CircleHere")));
  EXPECT_FALSE(layers->has(OdString(L"CircleHere")));
  EXPECT_TRUE(getStyle(db, "NoSuchStyle").isNull());
  EXPECT_FALSE(getStyle(db, "Standard").isNull());
}

// For a name that exists, createBlock only hands back the block's record, and the count of model
// space entities stays as it was. For a new name it makes an empty block and also places a
// reference to it in model space.
TEST_F(Preprocess, CreateBlockAddsAReferenceOnlyForANewBlock) {
  OdDbDatabase* db = Open("blocks.dxf");
  const size_t before = ModelSpace().size();
  OdDbBlockTableRecordPtr block;
  createBlock(db, OdString(L"DOOR"), block, OdString(L"X"), 1, 2, 0);
  ASSERT_FALSE(block.isNull());
  EXPECT_EQ(block->getName(), OdString(L"DOOR"));
  EXPECT_EQ(ModelSpace().size(), before);

  struct Row {
    const wchar_t* name;
    const wchar_t* layer;
    double rotation;
    const wchar_t* expectedLayer;
  };
  // The first row names its layer and the reference goes there. The second leaves the wide layer
  // name empty, and the reference falls back to a layer called like the block, NEW2. The rotation
  // is passed on unchanged, 0.5 in the second row.
  for (const Row& row : {Row{L"NEW1", L"Marks", 0.0, L"Marks"}, Row{L"NEW2", L"", 0.5, L"NEW2"}}) {
    createBlock(db, OdString(row.name), block, OdString(row.layer), 5, 6, row.rotation);
    const std::vector<OdDbEntityPtr> entities = ModelSpace();
    auto* ref = dynamic_cast<OdDbBlockReference*>(entities.back().get());
    ASSERT_NE(ref, nullptr);
    EXPECT_EQ(ref->blockTableRecord(), block->objectId());
    EXPECT_EQ(ref->position(), OdGePoint3d(5, 6, 0));
    EXPECT_EQ(ref->scaleFactors().sx, 1.0);
    EXPECT_EQ(ref->rotation(), row.rotation);
    EXPECT_EQ(ref->layer(), OdString(row.expectedLayer));
    EXPECT_TRUE(block->isEmpty());
  }
  // The narrow form with an empty layer name has no layer to give the reference.
  EXPECT_THROW(createBlock(db, "NEW3", block, "", 0, 0, 0), OdError);
}

TEST_F(Preprocess, TextsCirclesAndNames) {
  OdDbDatabase* db = Open("blocks.dxf");
  OdDbBlockTableRecordPtr ms = OpenModelSpace(db, OdDb::kForWrite);
  const OdDbObjectId layer = getLayer(db, OdString(L"T"));
  struct Row {
    int horizontal, vertical, attachment;
  };
  // The attachment numbers run along rows of three: 1 to 3 at the top, 4 to 6 in the middle, 7 to
  // 9 at the bottom, with the horizontal mode as the column. Horizontal 1 and vertical 2 give 3 +
  // 1 + 1 = 5, and horizontal 2 with vertical 3 gives 0 + 2 + 1 = 3. Vertical 0 and 1 both use the
  // bottom row, so 2 with 0 gives 9 and 0 with 1 gives 7.
  for (const Row& row : {Row{1, 2, 5}, Row{2, 3, 3}, Row{0, 1, 7}, Row{2, 0, 9}}) {
    const OdDbObjectId id =
        addMTextEnt(ms.get(), OdGePoint3d(1, 1, 0), OdString(L"A\\PB"), 2.0, layer, 3, OdDbObjectId(), 0.0,
                    row.horizontal, row.vertical);
    OdDbMTextPtr mtext = id.safeOpenObject();
    EXPECT_EQ(static_cast<int>(mtext->attachment()), row.attachment) << row.horizontal << "/" << row.vertical;
    EXPECT_DOUBLE_EQ(mtext->lineSpacingFactor(), 0.8);
    EXPECT_FALSE(mtext->textStyle().isNull()) << "the drawing's first style";
  }
  // A horizontal mode of 5 has no column in that grid. The helper is expected to raise an error
  // and not to pick some attachment.
  EXPECT_THROW(addMTextEnt(ms.get(), OdGePoint3d(), OdString(L"x"), 2.0, layer, 3, OdDbObjectId(), 0.0, 5, 1), OdError);

  const OdDbObjectId textId = addTextEnt(ms.get(), OdGePoint3d(1, 2, 0), OdGePoint3d(1, 2, 0), OdString(L"T"), 2.5,
                                         layer, 5, 0.25, 0.0, 1.0, OdDbObjectId(), 0, 1);
  OdDbTextPtr text = textId.safeOpenObject();
  OdDbTextPtr fresh = OdDbText::createObject();
  EXPECT_EQ(text->textStyle(), db->getTextStyleStandardId()) << "a null style keeps the default one";
  EXPECT_DOUBLE_EQ(text->height(), 2.5);
  EXPECT_DOUBLE_EQ(text->rotation(), 0.25);
  EXPECT_EQ(text->layer(), OdString(L"T"));
  EXPECT_EQ(text->colorIndex(), 5);

  OdDbCirclePtr source = OdDbCircle::createObject();
  source->setDatabaseDefaults(db);
  createCircleAt(db, ms.get(), source.get(), 2.54, 2, OdString(L"Dots"), OdGePoint3d(3, 4, 0));
  auto* circle = dynamic_cast<OdDbCircle*>(ModelSpace().back().get());
  ASSERT_NE(circle, nullptr);
  EXPECT_NEAR(circle->radius(), 1.0, 1e-12);
  EXPECT_EQ(circle->layer(), OdString(L"Dots"));

  // Anonymous names are replaced by the name recorded for them; other names are their own.
  AnonymousBlockNameMap names;
  // The entry for DOOR is a decoy: the map must be consulted only for anonymous names, so DOOR
  // keeps its own name although Gate is recorded for it. *U8 is anonymous but has no entry and
  // keeps its name too.
  names[OdString(L"*U7")] = OdString(L"Chair");
  names[OdString(L"DOOR")] = OdString(L"Gate");
  const OdDbObjectId anonymous = GetOrCreateBlockRecord(db, OdString(L"*U7"));
  const OdDbObjectId unmapped = GetOrCreateBlockRecord(db, OdString(L"*U8"));
  OdDbBlockTableRecordPtr a = anonymous.safeOpenObject(), u = unmapped.safeOpenObject();
  EXPECT_EQ(getBlockName(a.get(), names), OdString(L"Chair"));
  EXPECT_EQ(getBlockName(u.get(), names), OdString(L"*U8"));
  EXPECT_EQ(getBlockName(Block(L"DOOR").get(), names), OdString(L"DOOR"));
  EXPECT_EQ(getBlockName(a.get(), AnonymousBlockNameMap()), OdString(L"*U7"));
  auto engine = MakeEngine();
  // The engine's own lookup takes its map from the facts of the run, so the same names are put
  // there before it is asked.
  engine->Facts().AnonymousBlockNames = names;
  EXPECT_EQ(engine->getAnonymousBlockName(Block(L"DOOR").get()), OdString(L"DOOR"));

  // Positive weights are hundredths of a millimetre: 25 becomes 0.25 and 211 becomes 2.11. 212
  // lies just past the range and gives 0. Of the negative values, -3 gives the default width 0.15
  // and -1 gives 0, as does a weight of 0.
  const std::map<int, double> weights = {{25, 0.25}, {211, 2.11}, {212, 0.0}, {-3, 0.15}, {-1, 0.0}, {0, 0.0}};
  for (const auto& [weight, mm] : weights) EXPECT_DOUBLE_EQ(LineWeightToMillimetres(weight), mm) << weight;
}

// ---- Marker blocks and block substitution ----------------------------------------------------------

TEST_F(Preprocess, MarkerBlocksAreBuiltOnce) {
  OdDbDatabase* db = Open("blocks.dxf");
  const OdDbObjectId cross = CreateMarkerBlock(db, 0);
  // The marker is found again by its name, so a second request returns the same id. Routines may
  // ask for a marker whenever they need one without filling the drawing with copies.
  EXPECT_EQ(CreateMarkerBlock(db, 0), cross);
  OdDbBlockTableRecordPtr block = cross.safeOpenObject();
  EXPECT_EQ(block->getName(), OdString(L"fds_Cross"));
  EXPECT_EQ(block->entityIds().size(), 2u);
  EXPECT_FALSE(block->explodable());
  EXPECT_EQ(block->comments(), OdString(L"Block comments"));
  // A drawing's own "fds_Square" is used as it is.
  AddBlock(L"fds_Square", {Line(0, 0, 1, 1)});
  OdDbBlockTableRecordPtr square = CreateMarkerBlock(db, 1).safeOpenObject();
  // One entity, and that one a line, shows that the routine neither replaced the drawing's own
  // block nor added its shapes to it.
  ASSERT_EQ(square->entityIds().size(), 1u);
  EXPECT_TRUE(dynamic_cast<OdDbLine*>(OdDbObjectId(square->entityIds()[0]).safeOpenObject().get()));
  // An unknown marker type is reported on the output and answered with a null id, so a caller has
  // to check the id before using it.
  const std::string out = kvtest::CaptureOut([&] { EXPECT_TRUE(CreateMarkerBlock(db, 5).isNull()); });
  EXPECT_NE(out.find("Invalid blok type: 5"), std::string::npos) << out;
}

// A key matches when it works as an expression on the name or when it equals the name ignoring
// case. The second way covers block names that hold expression characters, and keys that do not
// compile as an expression fall back to it without an error.
TEST_F(Preprocess, BlockKeysMatchAsExpressionsOrByName) {
  struct Row {
    std::string key, name;
    bool match;
  };
  // The key has 302 characters and the name in its row 303. As an expression it would match, so
  // the expected false shows that the length limit, not the pattern, decides. The row with the
  // name of 2000 characters does the same for the other side.
  const std::string longKey = std::string(300, 'A') + ".*";
  const Row rows[] = {
      {"Door", "DOOR", true},     // equal ignoring case, though the expression does not match
      {"Door", "DOORS", false},   {".*", "ANY_BLOCK", true}, {"D[OA]OR", "DAOR", true},
      {"[", "[", true},           // not an expression: equality
      {"[", "X", false},          {"(A", "(a", true},
      {longKey, std::string(300, 'A') + "BBB", false},  // too long for an expression
      {".*", std::string(2000, 'A'), false},             // a name too long for an expression
  };
  for (const Row& row : rows)
    EXPECT_EQ(BlockKeyMatcher(OdString(row.key.c_str())).Matches(OdString(row.name.c_str())), row.match)
        << row.key.substr(0, 20) << " / " << row.name.substr(0, 20);
}

// The map is ordered by key, and "DO.*" sorts before "DOOR" because the dot comes before the
// letter O. The expression therefore erases both DOOR references first, and the entry that would
// turn them into BOX finds nothing left to change. Only the delete marker is recorded as used.
TEST_F(Preprocess, ErasedReferenceTakesNoFurtherEntries) {
  OdDbDatabase* db = Open("blocks.dxf");
  std::map<OdString, OdString> blockNames;
  blockNames[OdString(L"DO.*")] = OdString(L"*DELETE*");
  blockNames[OdString(L"DOOR")] = OdString(L"BOX");
  UsedBlocks used;
  SubstituteBlocks(db, used, blockNames, AnonymousBlockNameMap());
  EXPECT_EQ(used.Names, OdStringArray({OdString(L"*DELETE*")}));
  EXPECT_EQ(used.Layers[OdString(L"*DELETE*")], OdString(L"Furniture"));
  int erased = 0;
  OdDbBlockTableRecordPtr ms = OpenModelSpace(db, OdDb::kForRead);
  // The second argument false, here and in step, keeps erased entities in the walk; by default
  // they would be skipped. Opening them needs the flag true as well, otherwise an erased object
  // cannot be opened.
  for (OdDbObjectIteratorPtr it = ms->newIterator(true, false); !it->done(); it->step(true, false)) {
    OdDbEntityPtr entity = it->objectId().openObject(OdDb::kForRead, true);
    if (!entity->isErased()) continue;
    ++erased;
    // An erased reference that still points to DOOR proves that the later entry did not redirect
    // it before or after the erasure.
    EXPECT_EQ(static_cast<OdDbBlockReference*>(entity.get())->blockTableRecord(), Block(L"DOOR")->objectId());
  }
  EXPECT_EQ(erased, 2);
}

TEST_F(Preprocess, ExtentsMarkerScalesAndCentres) {
  OdDbDatabase* db = Open("blocks.dxf");
  // The line spans 10 by 0.5 units. Half the width gives the expected x scale of 5; half the
  // height would be 0.25, but the expected y scale is 1. With the reference at (100, 100, 7) the
  // box is centred at x = 100 and y = 100 + 0.25 = 100.25, and z keeps the 7 of the insertion.
  const OdDbObjectId bar = AddBlock(L"BAR", {Line(-5, 0, 5, 0.5)});
  const OdDbObjectId ref = Insert(bar, OdGePoint3d(100, 100, 7));
  std::map<OdString, OdString> blockNames;
  blockNames[OdString(L"BAR")] = OdString(L"*EXTENTS*");
  UsedBlocks used;
  odgsInitialize();
  SubstituteBlocks(db, used, blockNames, AnonymousBlockNameMap());
  OdDbBlockReferencePtr reference = ref.safeOpenObject();
  // The marker block exists by now, so this call only returns its id. It is the same block that
  // the substitution has put into the reference.
  EXPECT_EQ(reference->blockTableRecord(), CreateMarkerBlock(db, 1));
  EXPECT_DOUBLE_EQ(reference->scaleFactors().sx, 5.0);
  EXPECT_DOUBLE_EQ(reference->scaleFactors().sy, 1.0);
  EXPECT_DOUBLE_EQ(reference->scaleFactors().sz, 1.0);
  EXPECT_NEAR(reference->position().x, 100.0, 1e-9);
  EXPECT_NEAR(reference->position().y, 100.25, 1e-9);
  EXPECT_DOUBLE_EQ(reference->position().z, 7.0);
  EXPECT_TRUE(used.Names.contains(OdString(L"fds_Square")));
}

TEST_F(Preprocess, InsertionPointsMarkEveryBlock) {
  OdDbDatabase* db = Open("blocks.dxf");
  // A block without entities is added on purpose: it has an origin like the others and must get
  // its point too.
  AddBlock(L"EMPTY", {});
  AddInsertionPointMarkers(db);
  int blocks = 0;
  ForEveryBlock(db, OdDb::kForRead, [&](OdDbBlockTableRecord* block) {
    ++blocks;
    int points = 0;
    ForEveryEntity(block, OdDb::kForRead, [&](OdDbEntity* e) {
      if (auto* point = dynamic_cast<OdDbPoint*>(e)) {
        ++points;
        EXPECT_EQ(point->position(), block->origin());
        EXPECT_EQ(point->layer(), OdString(L"fdsInsertionPoint"));
      }
    });
    EXPECT_EQ(points, 1) << OdStringToUtf8(block->getName());
  });
  // The checks above run inside the walk, so they would all pass if no block were visited. This
  // lower bound makes sure that the walk has covered the drawing's blocks.
  EXPECT_GE(blocks, 6);
}

// ---- Block checks ----------------------------------------------------------------------------------------

TEST_F(Preprocess, TextOnlyBlocksAndBlockNameFilters) {
  OdDbDatabase* db = Open("attributes.dxf");
  OdDbTextPtr label = OdDbText::createObject();
  label->setTextString(OdString(L"x"));
  AddBlock(L"LABEL", {OdDbEntityPtr(label.get())});
  // A block with nothing in it holds nothing other than text and is expected to count as
  // text-only. A single line beside the text, as in MIXED, is enough to take a block out of the
  // list.
  AddBlock(L"EMPTY", {});
  OdDbTextPtr mixedText = OdDbText::createObject();
  AddBlock(L"MIXED", {OdDbEntityPtr(mixedText.get()), Line(0, 0, 1, 1)});
  OdStringArray textOnly;
  const std::string out = kvtest::CaptureOut([&] { FindTextOnlyBlocks(db, textOnly, AnonymousBlockNameMap()); });
  EXPECT_TRUE(textOnly.contains(OdString(L"LABEL")));
  EXPECT_TRUE(textOnly.contains(OdString(L"EMPTY")));
  EXPECT_FALSE(textOnly.contains(OdString(L"MIXED")));
  EXPECT_FALSE(textOnly.contains(OdString(L"*Model_Space")));
  EXPECT_NE(out.find(">>> Text Only Block: LABEL <<<"), std::string::npos) << out;

  // Attribute keys: a tag written with the degree sign matches a key written with the ordinal.
  OdDbAttributeDefinitionPtr degree = OdDbAttributeDefinition::createObject();
  degree->setTag(OdString(L"TEMP\u00B0"));
  AddBlock(L"THERMO", {OdDbEntityPtr(degree.get())});
  // COLD carries a tag that is one of the keys, but the tag's layer is frozen. The block must stay
  // out of the filter, which is why the expected list grows by THERMO alone.
  OdDbAttributeDefinitionPtr frozenTag = OdDbAttributeDefinition::createObject();
  frozenTag->setTag(OdString(L"ROOM"));
  AddBlock(L"COLD", {OdDbEntityPtr(frozenTag.get())});
  frozenTag->setLayer(getLayer(db, OdString(L"Ice")));
  Layer(L"Ice")->setIsFrozen(true);
  auto engine = MakeEngine([](RunOptions& o) {
    o.BlockName = OdString(L"B1;roomtag");
    o.AttributeKey = OdString(L"ROOM;TEMP\u00BA");
  });
  AddBlocksByAttributeKeys(*engine, db);
  EXPECT_EQ(engine->GetBlockNameText(), OdString(L"B1;roomtag;THERMO"));
  EXPECT_EQ(engine->GetBlockNameList(), OdStringArray({OdString(L"B1"), OdString(L"roomtag"), OdString(L"THERMO")}));
  // The key is rewritten to the spelling of the drawing: it was given with the ordinal sign U+00BA
  // and ends up with the degree sign U+00B0. A later exact comparison with the tag then succeeds.
  EXPECT_EQ(engine->Facts().AttributeKeyList[1], OdString(L"TEMP\u00B0"));
}

TEST_F(Preprocess, BlocksOnBlockNameLayersJoinTheFilter) {
  OdDbDatabase* db = Open("blocks.dxf");
  // The layer is given in lower case and still finds Furniture. The filter already holds "door",
  // so the block DOOR found on that layer is taken as present and not added a second time; only
  // DESK is appended, and the caller's spelling stays.
  auto engine = MakeEngine([](RunOptions& o) {
    o.BlockNameLayer = OdString(L"furniture");
    SplitList(o.BlockNameLayerList, o.BlockNameLayer, OdString(L";"), true);
    o.BlockName = OdString(L"door");
  });
  AddBlocksOnBlockNameLayers(*engine, db);
  EXPECT_EQ(engine->GetBlockNameText(), OdString(L"door;DESK"));
  EXPECT_EQ(engine->GetBlockNameList(), OdStringArray({OdString(L"door"), OdString(L"DESK")}));
  // With an empty filter both blocks are added, in the spelling of the drawing and without a
  // leading separator.
  auto fresh = MakeEngine([](RunOptions& o) {
    o.BlockNameLayer = OdString(L"Furniture");
    SplitList(o.BlockNameLayerList, o.BlockNameLayer, OdString(L";"), true);
  });
  AddBlocksOnBlockNameLayers(*fresh, db);
  EXPECT_EQ(fresh->GetBlockNameText(), OdString(L"DOOR;DESK"));
}

TEST_F(Preprocess, AnonymousBlocksTakeTheNameTheirDataPointsTo) {
  OdDbDatabase* db = Open("blocks.dxf");
  const OdDbObjectId anonymous = GetOrCreateBlockRecord(db, OdString(L"*U3"));
  getLayer(db, OdString(L"0"));
  {
    // Extended data can only be attached under an application name that is registered in the
    // drawing, so the name is registered first if it is not there. The inner scope closes the
    // table before the data is set.
    OdDbSymbolTablePtr apps = db->getRegAppTableId().safeOpenObject(OdDb::kForWrite);
    if (!apps->has(OdString(L"AcDbBlockRepBtag"))) {
      OdDbSymbolTableRecordPtr app = OdDbRegAppTableRecord::createObject();
      app->setName(OdString(L"AcDbBlockRepBtag"));
      apps->add(app.get());
    }
  }
  // The data is a chain of three: the application name (1001), a number (1070) and the handle
  // (1005) of the block the anonymous one stands for. CollectAnonymousBlockNames follows that
  // handle to CHAIR and records its name for *U3.
  OdResBufPtr data = OdResBuf::newRb(1001, OdString(L"AcDbBlockRepBtag"));
  OdResBufPtr version = OdResBuf::newRb(1070, 1);
  OdResBufPtr handle = OdResBuf::newRb(1005);
  handle->setHandle(Block(L"CHAIR")->getDbHandle());
  data->setNext(version.get());
  version->setNext(handle.get());
  {
    OdDbBlockTableRecordPtr block = anonymous.safeOpenObject(OdDb::kForWrite);
    block->setXData(data.get());
  }
  AnonymousBlockNameMap names;
  CollectAnonymousBlockNames(db, names);
  OdDbBlockTableRecordPtr block = anonymous.safeOpenObject();
  EXPECT_EQ(getBlockName(block.get(), names), OdString(L"CHAIR"));
  EXPECT_EQ(getBlockName(anonymous, names), OdString(L"CHAIR")) << "the drawing device sees the same name";
}

TEST_F(Preprocess, ClosedPolylineReport) {
  struct Row {
    const char* fixture;
    const char* message;
  };
  for (const Row& row : {Row{"layers.dxf", "All Polygons Are Closed"}, Row{"listing.dxf", "All Polygons Are Closed"}}) {
    OdDbDatabase* db = Open(row.fixture);
    const std::string out = kvtest::CaptureOut([&] { CheckClosedPolylines(db); });
    EXPECT_NE(out.find(row.message), std::string::npos) << row.fixture << out;
    kvtest::ResetPrinters();
  }
  OdDbDatabase* db = Open("layers.dxf");
  // The polyline has two vertices and its closed flag is never set. It sits in a block that
  // nothing refers to, so the changed message also shows that the check covers block definitions
  // and not just what is placed in model space.
  OdDbPolylinePtr open = OdDbPolyline::createObject();
  open->addVertexAt(0, OdGePoint2d(0, 0));
  open->addVertexAt(1, OdGePoint2d(1, 0));
  AddBlock(L"OPEN", {OdDbEntityPtr(open.get())});
  const std::string out = kvtest::CaptureOut([&] { CheckClosedPolylines(db); });
  EXPECT_NE(out.find("Some Polygons Are Not Closed"), std::string::npos) << out;
}

// ---- The layer steps of the pre-processing ---------------------------------------------------------------

TEST_F(Preprocess, LayerVisibilityPassAndRasterFreezing) {
  Open("layers.dxf");
  {
    // The engine lives in a scope of its own, because its destruction releases the current
    // drawing. It has to be gone before the drawing is opened again for the raster run.
    auto engine = MakeEngine();  // SVG output
    kvtest::CaptureOut([&] { engine->PreprocessFile(drawing_); });
    EXPECT_EQ(engine->GetVisibleLayerNames(), OdStringArray({OdString(L"0"), OdString(L"Defpoints"), OdString(L"Shown"),
                                                              OdString(L"Lumisift_Corridor")}));
    EXPECT_TRUE(Layer(L"Switched_Off")->isOff());
    EXPECT_EQ(engine->Facts().LayerGroupColors.at("Frozen"), "5") << "hidden layers get their colour too";
    EXPECT_TRUE(engine->Facts().HasCorridorLayer);
  }
  // A raster output freezes and thaws by the lists; the first list that names a layer decides.
  ResetRunState();
  Open("layers.dxf");
  // Shown is in both lists: the off list is asked first, so it ends up frozen. Frozen is only in
  // the on list and is thawed. The off list says "shown" in lower case and still finds the layer.
  // Both the raw list and its escaped form are filled, as the options keep them side by side.
  auto raster = MakeEngine([](RunOptions& o) {
    o.OutputFormat = FileFormat::Png;
    o.OffLayers = OdString(L"shown;Lumisift_Corridor");
    o.OffLayerNames = EscapedLayerNames(o.OffLayers);
    o.OnLayers = OdString(L"Shown;Frozen");
    o.OnLayerNames = EscapedLayerNames(o.OnLayers);
  });
  kvtest::CaptureOut([&] { raster->PreprocessFile(drawing_); });
  EXPECT_TRUE(Layer(L"Shown")->isFrozen());
  EXPECT_FALSE(Layer(L"Frozen")->isFrozen());
  EXPECT_TRUE(Layer(L"Lumisift_Corridor")->isFrozen());
  EXPECT_TRUE(Layer(L"Switched_Off")->isOff()) << "layers are frozen or thawed, not switched";
}

// ---- Rooms and texts -----------------------------------------------------------------------------------

TEST_F(Preprocess, RoomsAndTextsAreCollected) {
  Open("rooms.dxf");
  // RoomText is given as text layer and as attribute layer to show that the two collections do not
  // exclude each other. The midpoint option is left off, so a text's position is its insertion
  // point (5, 5).
  auto engine = MakeEngine([](RunOptions& o) {
    o.RoomLayers = OdString(L"RoomLines");
    o.TextLayers = OdString(L"RoomText");
    o.AttributeLayers = OdString(L"RoomText");
  });
  kvtest::CaptureOut([&] { engine->PreprocessFile(drawing_); });
  const RoomRecords& rooms = engine->Rooms();
  ASSERT_EQ(rooms.RoomOutlines.size(), 1u);
  EXPECT_EQ(rooms.RoomOutlines[0].Points.size(), 4u);
  EXPECT_EQ(rooms.RoomOutlines[0].Layer, OdString(L"RoomLines"));
  EXPECT_DOUBLE_EQ(rooms.RoomOutlines[0].Extents.maxPoint().y, 50.0);
  ASSERT_EQ(rooms.TextItems.size(), 3u);
  EXPECT_EQ(rooms.TextItems[0].Text, OdString(L"R1"));
  EXPECT_EQ(rooms.TextItems[0].Position, OdGePoint3d(5, 5, 0));
  EXPECT_TRUE(rooms.TextItems[0].Extents.isValidExtents());
  EXPECT_EQ(rooms.AttributeTextItems.size(), 3u) << "a layer that is a text and an attribute layer fills both lists";
  EXPECT_EQ(rooms.TextHandles.size(), 3u);
  EXPECT_EQ(rooms.RoomLayerNames, OdStringArray({OdString(L"RoomLines")}));
}

TEST_F(Preprocess, RoomsFromBlocksClaimedByTexts) {
  Open("rooms.dxf");
  // No room layer is given here, only a block layer, and that layer then takes the place of the
  // room layers. Three blocks yield three outlines. The two that contain a text are marked as
  // used, and only those are drawn as closed polylines on the outline layer.
  auto engine = MakeEngine([](RunOptions& o) {
    o.TextLayers = OdString(L"RoomText");
    o.BlockLayers = OdString(L"RoomBlocks");
    o.MidpointFlag = true;
  });
  kvtest::CaptureOut([&] { engine->PreprocessFile(drawing_); });
  const RoomRecords& rooms = engine->Rooms();
  EXPECT_EQ(rooms.RoomOutlines.size(), 3u);
  EXPECT_TRUE(rooms.RoomOutlines[0].Used);
  EXPECT_TRUE(rooms.RoomOutlines[1].Used);
  EXPECT_FALSE(rooms.RoomOutlines[2].Used);
  EXPECT_EQ(engine->GetRoomLayers(), OdString(L"RoomBlocks"));
  EXPECT_EQ(rooms.RoomLayerNames, OdStringArray({OdString(L"RoomBlocks")}));
  int outlines = 0;
  for (const OdDbEntityPtr& e : ModelSpace())
    if (e->layer() == OdString(L"fdsRoomOutlineLayer")) {
      ++outlines;
      auto* polyline = dynamic_cast<OdDbPolyline*>(e.get());
      ASSERT_NE(polyline, nullptr);
      EXPECT_TRUE(polyline->isClosed());
      EXPECT_EQ(polyline->numVerts(), 4u);
    }
  EXPECT_EQ(outlines, 2);
  // The midpoint of a text's extents lies above its insertion point.
  EXPECT_GT(rooms.TextItems[0].Position.y, 5.0);

  OdStringArray list;
  // A name with a dollar sign is entered twice, as written and with an underscore in its place, so
  // "A$B;C" gives three entries. C has no dollar sign and is entered once.
  FillLayerList(list, OdString(L"A$B;C"));
  EXPECT_EQ(list, OdStringArray({OdString(L"A$B"), OdString(L"A_B"), OdString(L"C")}));
}

// The parameter document's room and text layers join the lists once each; a room collection then
// starts its text layers afresh and keeps the room layers.
TEST(RoomRecordsTest, DocumentLayersJoinOnceAndTextLayersYieldToACollection) {
  RoomRecords rooms;
  const OdStringArray textLayers({OdString(L"T1")});
  rooms.AddLayerNames(OdStringArray({OdString(L"R1"), OdString(L"R2")}), textLayers);
  rooms.AddLayerNames(OdStringArray({OdString(L"R2"), OdString(L"R3")}), textLayers);
  EXPECT_EQ(rooms.RoomLayerNames, OdStringArray({OdString(L"R1"), OdString(L"R2"), OdString(L"R3")}));
  EXPECT_EQ(rooms.TextLayerNames, textLayers);
  // One handle and one block count are put in to tell the two kinds of data apart. Clearing drops
  // the handles with the text layers, while the block counts survive like the room layers.
  rooms.TextHandles.append(OdString(L"1A"));
  rooms.BlockCountMap[OdString(L"B")] = 2;
  rooms.ClearCollections();
  EXPECT_TRUE(rooms.TextLayerNames.isEmpty());
  EXPECT_TRUE(rooms.TextHandles.isEmpty());
  EXPECT_EQ(rooms.RoomLayerNames.size(), 3u);
  EXPECT_EQ(rooms.BlockCountMap.size(), 1u);
}

// ---- External references ---------------------------------------------------------------------------------

TEST_F(Preprocess, ExternalReferencesResolvedThroughTheHostServices) {
  fs::create_directories(dir_ / "refs");
  fs::copy_file(Fixture("xref_target.dxf"), dir_ / "refs/xref_target.dxf");
  // The drawing alone in its folder: the referenced one is found only through the search list.
  fs::create_directories(dir_ / "plans");
  fs::copy_file(Fixture("xref_host.dxf"), dir_ / "plans/xref_host.dxf");
  drawing_ = AppServices.readFile(OdString((dir_ / "plans/xref_host.dxf").c_str()));
  // The search state belongs to the shared host services, not to the drawing or the test. It is
  // cleared before the paths are set and again at the end, so that no folder of one test helps or
  // misleads another.
  AppServices.ClearSearchState();
  AppServices.SetXrefPaths(OdString((dir_ / "refs").c_str()));
  {
    // The reference without a file is marked unloaded beforehand, and the scope closes the record
    // before the resolver opens it. Afterwards it must still be unloaded and keep its path as it
    // was written in the drawing.
    OdDbBlockTableRecordPtr missing = Block(L"MISSING", OdDb::kForWrite);
    missing->setIsUnloaded(true);
  }
  ResolveExternalReferences(drawing_.get(), AnonymousBlockNameMap());
  OdDbBlockTableRecordPtr target = Block(L"TARGET"), missing = Block(L"MISSING");
  // Both sides are made canonical, because the same file may be spelled differently, for example
  // when the temporary folder is reached through a symbolic link.
  EXPECT_EQ(fs::canonical(OdStringToUtf8(target->pathName())), fs::canonical(dir_ / "refs/xref_target.dxf"));
  EXPECT_FALSE(target->isUnloaded());
  EXPECT_TRUE(missing->isUnloaded());
  EXPECT_EQ(missing->pathName(), OdString(L"no_such_drawing.dxf"));
  // A drawing that is found again is marked loaded, even when it was unloaded before.
  {
    OdDbBlockTableRecordPtr again = Block(L"TARGET", OdDb::kForWrite);
    again->setIsUnloaded(true);
  }
  ResolveExternalReferences(drawing_.get(), AnonymousBlockNameMap());
  EXPECT_FALSE(Block(L"TARGET")->isUnloaded());
  // Blocks that are no external references keep their paths.
  EXPECT_TRUE(Block(L"*Model_Space")->pathName().isEmpty());
  AppServices.ClearSearchState();
}

// ---- Layer states and DGN level names -------------------------------------------------------------------

TEST_F(Preprocess, LayerStates) {
  Open("layers.dxf");
  auto engine = MakeEngine();
  // A layer counts as on only if it exists and is not frozen; an unknown name gives false and no
  // error. SetLayerStatus touches only the on/off switch, which is why a frozen layer stays
  // invisible after being switched on.
  EXPECT_TRUE(engine->GetLayerStatus(OdString(L"Shown")));
  EXPECT_FALSE(engine->GetLayerStatus(OdString(L"Frozen")));
  EXPECT_FALSE(engine->GetLayerStatus(OdString(L"NoSuchLayer")));
  engine->SetLayerStatus(OdString(L"Frozen"), true);
  EXPECT_FALSE(engine->GetLayerStatus(OdString(L"Frozen"))) << "switching on does not thaw";
  engine->SetLayerStatus(OdString(L"Shown"), false);
  EXPECT_TRUE(Layer(L"Shown")->isOff());
  // An unknown layer is passed over without an error, so the calls that follow still run.
  // SetLayersOn then finds its layers ignoring case.
  engine->SetLayerStatus(OdString(L"NoSuchLayer"), true);
  engine->SetLayersOn(OdStringArray({OdString(L"shown"), OdString(L"switched_off")}));
  EXPECT_FALSE(Layer(L"Shown")->isOff());
  EXPECT_FALSE(Layer(L"Switched_Off")->isOff());
  engine->SetAllLayersOff();
  EXPECT_TRUE(Layer(L"0")->isOff());
}

TEST_F(Preprocess, BorderExtentsBySize) {
  Open("layers.dxf");
  odgsInitialize();
  // One engine for the test: destroying an engine releases the current drawing.
  auto engine = MakeEngine();
  struct Row {
    const wchar_t* layer;
    int size;  // 0..3 for A..D, -1 none
  };
  // The size names count with or without an external reference's prefix, and case does not matter,
  // but nothing may follow and the prefix must not be empty: "|A size Border" and "A size
  // Border|x" give none. For "Plot shape" the bare name stands for D and a trailing B for B, while
  // an explicit D is not recognised.
  const Row rows[] = {{L"oldref|A size Border", 0}, {L"A size Border|x", -1}, {L"|A size Border", -1},
                      {L"D SIZE BORDER", 3},        {L"Plot shape D", -1},    {L"xr|Plot shape", 3},
                      {L"Plot shape B", 1}};
  for (const Row& row : rows) {
    OdDbEntityPtr line = Line(0, 0, 10, 10);
    const OdDbObjectId layer = getLayer(drawing_.get(), OdString(row.layer));
    ASSERT_FALSE(layer.isNull()) << OdStringToUtf8(OdString(row.layer));
    line->setLayer(layer);
    // The row's index, taken from its address, gives each row a block of its own (B_0, B_1 and so
    // on). Lines of earlier rows therefore never count in the block that is being measured.
    const OdDbObjectId id = AddBlock((std::wstring(L"B_") + std::to_wstring(&row - rows)).c_str(), {line});
    OdDbBlockTableRecordPtr block = id.safeOpenObject();
    bool found[4] = {false, false, false, false};
    OdGeExtents3d boxes[4];
    const int count = engine->CalculateBorderExtents(block.get(), found[0], boxes[0], found[1], boxes[1], found[2],
                                                    boxes[2], found[3], boxes[3]);
    EXPECT_EQ(count, row.size < 0 ? 0 : 1) << OdStringToUtf8(OdString(row.layer));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(found[i], i == row.size) << OdStringToUtf8(OdString(row.layer));
  }
  // Two boxes of one size are joined.
  OdDbEntityPtr a = Line(0, 0, 10, 10), b = Line(20, 5, 30, 40);
  a->setLayer(getLayer(drawing_.get(), OdString(L"Plot shape B")));
  b->setLayer(getLayer(drawing_.get(), OdString(L"Plot shape B")));
  OdDbBlockTableRecordPtr block = AddBlock(L"TWO", {a, b}).safeOpenObject();
  // The D flag goes in as true without a D border in the block. The result is still 2, so the
  // count comes from the border entities met in the block and not from the flags. It also counts
  // entities and not sizes, as both lines are of size B.
  bool found[4] = {false, false, false, true};
  OdGeExtents3d boxes[4];
  EXPECT_EQ(engine->CalculateBorderExtents(block.get(), found[0], boxes[0], found[1], boxes[1], found[2], boxes[2],
                                          found[3], boxes[3]),
            2);
  // The boxes (0, 0)-(10, 10) and (20, 5)-(30, 40) join to (0, 0)-(30, 40).
  EXPECT_EQ(boxes[1].minPoint(), OdGePoint3d(0, 0, 0));
  EXPECT_EQ(boxes[1].maxPoint(), OdGePoint3d(30, 40, 0));
}

TEST_F(Preprocess, LevelNamesBecomeLayerNames) {
  Open("layers.dxf");
  for (const wchar_t* name : {L"Level 5", L"Design_Level 5", L"Walls", L"Level 15", L"Level 10", L"Plan 30x"}) {
    OdDbEntityPtr line = Line(0, 0, 1, 1);
    line->setLayer(getLayer(drawing_.get(), OdString(name)));
    OdDbBlockTableRecordPtr ms = OpenModelSpace(drawing_.get(), OdDb::kForWrite);
    ms->appendOdDbEntity(line.get());
  }
  // Nothing is drawn on this layer. Its name ends in level 5 like two others, yet it is absent
  // from the expected list, because only layers that hold entities are taken.
  getLayer(drawing_.get(), OdString(L"Unused Level 5"));
  auto engine = MakeEngine();
  struct Row {
    const wchar_t* levels;
    const wchar_t* layers;
  };
  // Level 5 picks "Level 5" and "Design_Level 5" but not "Level 15". Walls is dropped although a
  // layer of that name exists, as it is no number. Level 99 matches nothing and leaves an empty
  // list, still with a result of true; false is reserved for a list that was empty on entry.
  for (const Row& row : {Row{L"5;Walls", L"Level 5;Design_Level 5"}, Row{L"0", L"0;Level 10"}, Row{L"99", L""}}) {
    OdString list(row.levels);
    EXPECT_TRUE(engine->ProcessLevelNames(list));
    EXPECT_EQ(list, OdString(row.layers)) << OdStringToUtf8(OdString(row.levels));
  }
  OdString empty;
  EXPECT_FALSE(engine->ProcessLevelNames(empty));
}

// ---- Fonts ---------------------------------------------------------------------------------------------

TEST_F(Preprocess, DefaultFontByCodePage) {
  struct Row {
    int codePage;
    const char* font;       // the engine's default font before
    const char* mapFile;    // content of kv_codepage_map.csv, or none
    const char* expected;   // default font after
    const wchar_t* bigFont;
    bool wide;
    const char* message;
  };
  // Arial in any case counts as no choice and is replaced by the code page's font, while Tahoma is
  // a choice and stays. A map file beats the built-in font: its columns are found by their header,
  // in any order, and quotes are removed. A file without an entry for the code page falls back
  // silently; one with a bad header or a short row falls back with a message naming the file.
  const Row rows[] = {
      {39, "ARIAL", nullptr, "simsun", L"hztxt.shx", true, nullptr},
      {39, "Tahoma", nullptr, "Tahoma", L"hztxt.shx", true, nullptr},
      {39, "Arial", "codepage,font\nCP_ANSI_1252,verdana\nCP_ANSI_936,\"SimHei\"\n", "SimHei", L"hztxt.shx", true, nullptr},
      {39, "Arial", "font,codepage,comment\nSimHei,cp_ansi_936,x\n", "SimHei", L"hztxt.shx", true, nullptr},
      {39, "Arial", "codepage,font\nCP_ANSI_1252,verdana\n", "simsun", L"hztxt.shx", true, nullptr},
      {39, "Arial", "codepage;font\nCP_ANSI_936;SimHei\n", "simsun", L"hztxt.shx", true, "kv_codepage_map.csv"},
      {39, "Arial", "codepage,font\nCP_ANSI_936\n", "simsun", L"hztxt.shx", true, "kv_codepage_map.csv"},
      {30, "Arial", nullptr, "arial", L"", false, nullptr},
      {41, "", nullptr, "batang", L"china.shx", true, nullptr},
      {14, "Arial", nullptr, "arial unicode", L"", true, nullptr},
      {27, "Arial", nullptr, "arial unicode", L"", false, nullptr},
  };
  for (const Row& row : rows) {
    // The rows expect both values of the wide flag, so each starts from the cleared state.
    ResetRunState();
    kvtest::ResetPrinters();
    Open("codepage936.dxf");
    drawing_->setDWGCODEPAGE(static_cast<OdCodePageId>(row.codePage));
    // The map is read from the working folder. The file of the row before has to go, or a row
    // without a map would use it. Removing a file that does not exist is no error here.
    fs::remove("kv_codepage_map.csv");
    if (row.mapFile) kvtest::WriteFile("kv_codepage_map.csv", row.mapFile);
    auto engine = MakeEngine();
    engine->SetDefaultFont(OdString(row.font));
    const std::string out = kvtest::CaptureOut([&] { engine->DefineDefaultFont(); });
    EXPECT_STREQ(engine->GetDefaultFont().c_str(), row.expected) << row.codePage << " " << (row.mapFile ? row.mapFile : "");
    EXPECT_EQ(engine->GetDefaultBigFont(), OdString(row.bigFont)) << row.codePage;
    EXPECT_EQ(DrawingCodePageIsWide, row.wide) << row.codePage;
    if (row.message) {
      EXPECT_NE(out.find(row.message), std::string::npos) << out;
    }
  }
  // A big font already given stays.
  ResetRunState();
  Open("codepage936.dxf");
  // The drawing has the code page that would bring in hztxt.shx, so a big font that is still
  // own.shx shows that the caller's choice comes first.
  auto engine = MakeEngine([](RunOptions& o) { o.DefaultBigFont = L"own.shx"; });
  engine->DefineDefaultFont();
  EXPECT_EQ(engine->GetDefaultBigFont(), OdString(L"own.shx"));
  // The drawing as read carries its code page.
  EXPECT_EQ(static_cast<int>(drawing_->getDWGCODEPAGE()), 39);
}

TEST_F(Preprocess, FontChecksReplaceMissingShxFonts) {
  Open("layers.dxf");
  // The content is no real font. The check only needs a file that can be found, so a few
  // characters are enough to stand as the default.
  kvtest::WriteFile(dir_ / "default.shx", "shx");
  {
    OdDbSymbolTablePtr styles = drawing_->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
    for (const auto& [name, font] : std::map<std::wstring, std::wstring>{{L"SHX", L"nofont.shx"}, {L"TTF", L"nofont.ttf"}}) {
      OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
      style->setName(OdString(name.c_str()));
      style->setFileName(OdString(font.c_str()));
      styles->add(style.get());
    }
  }
  // On OdString, empty() clears the string; it is not a question as it is for standard containers.
  // The first check thus runs without a default SHX font and has to leave the style alone.
  auto engine = MakeEngine([](RunOptions& o) { o.DefaultShxFont.empty(); });
  RunOptions& options = options_.back();  // the engine reads the options as they are now
  std::string out = kvtest::CaptureOut([&] { engine->VerifyFonts(); });
  // The style is looked up and opened again at each call, so the name returned is the one
  // VerifyFonts has left in the drawing and not an earlier copy.
  auto fileOf = [&](const wchar_t* name) {
    OdDbSymbolTablePtr styles = drawing_->getTextStyleTableId().safeOpenObject();
    OdDbTextStyleTableRecordPtr style = styles->getAt(OdString(name)).safeOpenObject();
    return OdStringToUtf8(style->fileName());
  };
  EXPECT_EQ(fileOf(L"SHX"), "nofont.shx") << "no default SHX font given";
  options.DefaultShxFont = OdString((dir_ / "default.shx").c_str());
  out = kvtest::CaptureOut([&] { engine->VerifyFonts(); });
  EXPECT_EQ(fs::canonical(fileOf(L"SHX")), fs::canonical(dir_ / "default.shx"));
  // Only SHX fonts are replaced by the default SHX font. A TrueType file that cannot be found
  // stays in the style and is merely marked in the font list.
  EXPECT_EQ(fileOf(L"TTF"), "nofont.ttf");
  options.DefaultShxFont = L"surely_missing.shx";
  out = kvtest::CaptureOut([&] { engine->VerifyFonts(); });
  EXPECT_NE(out.find("Default SHX File Not Found: surely_missing.shx"), std::string::npos) << out;
  out = kvtest::CaptureOut([&] { engine->ListFonts(); });
  EXPECT_NE(out.find("Used Font Files\n===============\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Font Name:        TTF\nFilename :        nofont.ttf\n   *** MISSING ***   \n"), std::string::npos)
      << out;
}

// ---- DGN pen table and sheet template ---------------------------------------------------------------------

TEST_F(Preprocess, PenTableBlackAndWhite) {
  struct Row {
    const char* text;
    bool blackWhite;
  };
  // Black and white is recognised only when a BEGIN NEW section sends the whole range 0-255 to
  // colour 0. Case and the blanks around the equals sign do not matter. BEGIN_NEW with an
  // underscore opens no section, assignments outside a section are ignored, and a repeated
  // IN_COLOR spoils the section. A pen map placed before it is passed over.
  const Row rows[] = {
      {"BEGIN NEW\n  IN_COLOR = 0-255\nOUT_COLOR=0\nEND\n", true},
      {"begin new\nin_color = 0-255\nout_color = 0\nend\n", true},
      {"BEGIN_NEW\nIN_COLOR = 0-255\nOUT_COLOR = 0\nEND\n", false},
      {"IN_COLOR = 0-255\nOUT_COLOR = 0\n", false},
      {"BEGIN NEW\nIN_COLOR = 0-255\nIN_COLOR = 0-255\nOUT_COLOR = 0\nEND\n", false},
      {"BEGIN_PENMAP\n1   red   green\n2 =  a   b  c d e f g h i j\nEND_PENMAP\nBEGIN NEW\nIN_COLOR=0-255\nOUT_COLOR=0\nEND\n",
       true},
  };
  for (const Row& row : rows) {
    kvtest::WriteFile(dir_ / "pens.tbl", row.text);
    // Each row gets a new engine, because the flag stays set once a table has turned it on. No
    // drawing is opened in this test: the import works on the text file alone.
    auto engine = MakeEngine();
    kvtest::CaptureOut([&] { engine->ImportDGNPenTable(dir_ / "pens.tbl"); });
    EXPECT_EQ(engine->GetBlackWhite(), row.blackWhite) << row.text;
  }
  auto engine = MakeEngine();
  const std::string out = kvtest::CaptureOut([&] { engine->ImportDGNPenTable(dir_ / "missing.tbl"); });
  EXPECT_FALSE(engine->GetBlackWhite());
  EXPECT_NE(out.find("ImportDGNPenTable: "), std::string::npos) << out;
}

TEST_F(Preprocess, SheetTemplates) {
  Open("layers.dxf");
  auto engine = MakeEngine();
  // Without a template option the call succeeds and leaves the standard pen widths, where the
  // width equals the pen's number. Pen 0 is the exception and gets 0.5, since a width of 0 would
  // not follow the rule usefully.
  kvtest::CaptureOut([&] { EXPECT_EQ(engine->ProcessSheetTemplate(), 0); });
  EXPECT_EQ(engine->GetDgnPenWidths()[0], 0.5);
  EXPECT_EQ(engine->GetDgnPenWidths()[1], 1.0);
  EXPECT_EQ(engine->GetDgnPenWidths()[31], 31.0);

  // Another family: a layer "border_0" sets the D size.
  getLayer(drawing_.get(), OdString(L"border_0"));
  auto dSize = MakeEngine([](RunOptions& o) { o.SheetTemplate = 3; });
  kvtest::CaptureOut([&] { EXPECT_EQ(dSize->ProcessSheetTemplate(), 0); });
  EXPECT_EQ(dSize->GetDrawingWidth(), 2592);
  EXPECT_EQ(dSize->GetDrawingHeight(), 1728);
  EXPECT_EQ(dSize->GetDgnPenWidths()[17], 2.5);
  EXPECT_EQ(dSize->GetDgnPenWidths()[18], 2.5);
  EXPECT_FALSE(dSize->GetBlackWhite());

  // A template drawing whose block "Default" is referenced twice->
  getLayer(drawing_.get(), OdString(L"oldref|0"));
  auto twice = MakeEngine([](RunOptions& o) { o.SheetTemplate = 1; });
  // The drawing has no block "Default" yet, so the call ends with -665 and a message. The same
  // engine is used again below, once the block has been added.
  std::string out = kvtest::CaptureOut([&] { EXPECT_EQ(twice->ProcessSheetTemplate(), -665); });
  EXPECT_NE(out.find("Unable to Find Block: 'Default'"), std::string::npos);
  OdDbEntityPtr border = Line(0, 0, 100, 60);
  border->setLayer(getLayer(drawing_.get(), OdString(L"oldref|B size Border")));
  const OdDbObjectId block = AddBlock(L"Default", {border});
  // The layer is switched off to show the order of the steps: the border layers are switched on
  // before the references are counted, so the change remains even though the call then fails with
  // -668.
  Layer(L"oldref|B size Border")->setIsOff(true);
  Insert(block, OdGePoint3d(0, 0, 0));
  const OdDbObjectId second = Insert(block, OdGePoint3d(5, 5, 0));
  odgsInitialize();
  out = kvtest::CaptureOut([&] { EXPECT_EQ(twice->ProcessSheetTemplate(), -668); });
  EXPECT_NE(out.find("Improper Border Reference"), std::string::npos);
  EXPECT_FALSE(Layer(L"oldref|B size Border")->isOff()) << "the border layers were switched on first";
  EXPECT_TRUE(twice->GetBlackWhite());

  // One reference, one border size: its size from the first column.
  {
    // One of the two references is erased and closed here, before the next engine runs. That
    // leaves exactly one, which is the condition for the border to be measured.
    OdDbEntityPtr ref = second.safeOpenObject(OdDb::kForWrite);
    ref->erase(true);
  }
  auto once = MakeEngine([](RunOptions& o) { o.SheetTemplate = 2; });
  out = kvtest::CaptureOut([&] { EXPECT_EQ(once->ProcessSheetTemplate(), 0); });
  EXPECT_NE(out.find("B Size Border"), std::string::npos) << out;
  EXPECT_EQ(once->GetDrawingWidth(), 1295);
  EXPECT_EQ(once->GetDrawingHeight(), 865);
}

// ---- Watermark ------------------------------------------------------------------------------------------

TEST_F(Preprocess, WatermarkEntities) {
  Open("watermark.dxf");
  struct Row {
    std::vector<const char*> settings;  // x, y, anchor, layout
    const char* view;
    bool added;
    OdGePoint3d position;
    bool percent;
  };
  // With both offsets in percent the text carries a percent prefix; one percent sign, as in "1%"
  // with "2", is not enough and the number is used as it is. An anchor is the handle of a point or
  // line whose position, or start point, is added: (50, 20) + (1, 2) = (51, 22). Without a layout
  // the mark goes to model space or the last saved view, otherwise only to the layout named,
  // ignoring case.
  const Row rows[] = {
      {{"50%", "10%", "", ""}, "ModelSpace", true, {50, 10, 0}, true},
      {{"3", "4", "", ""}, "modelspace", true, {3, 4, 0}, false},
      {{"3", "4", "", ""}, "Last Saved View", true, {3, 4, 0}, false},
      {{"3", "4", "", ""}, "Layout1", false, {}, false},
      {{"3", "4", "", "layout1"}, "Layout1", true, {3, 4, 0}, false},
      {{"3", "4", "", "Layout1"}, "ModelSpace", false, {}, false},
      {{"1%", "2", "30", ""}, "ModelSpace", true, {1, 2, 0}, false},  // 30: the line (0,0)-(200,100)
      {{"1", "2", "31", ""}, "ModelSpace", true, {51, 22, 0}, false},  // 31: the point (50, 20)
      {{"1", "2", "2", ""}, "ModelSpace", false, {}, false},            // 2: no point or line
      {{"1", "2", "FFFFF", ""}, "ModelSpace", false, {}, false},
  };
  // An engine per row; each keeps the drawing until the end (an engine releases it when it goes).
  std::vector<std::unique_ptr<CKv2017>> engines;
  for (const Row& row : rows) {
    engines.push_back(MakeEngine([&](RunOptions& o) {
      o.WatermarkContents = OdString(L"W");
      // A size of 0 asks for the default height, which the check on the text below expects to be
      // 10.
      o.WatermarkSize = 0;
      o.WatermarkX = row.settings[0];
      o.WatermarkY = row.settings[1];
      o.WatermarkAnchor = row.settings[2];
      o.WatermarkLayout = row.settings[3];
    }));
    CKv2017* engine = engines.back().get();
    const size_t before = ModelSpace().size();
    engine->ProcessCustomerWatermark(drawing_, OdString(row.view));
    const std::vector<OdDbEntityPtr> after = ModelSpace();
    const std::string label = std::string(row.view) + " " + row.settings[2] + " " + row.settings[3];
    // Marks of earlier rows are still in model space, left by their engines, and the count must
    // grow by one all the same. An engine therefore takes away only the watermark it has added
    // itself.
    ASSERT_EQ(after.size(), before + (row.added ? 1 : 0)) << label;
    if (!row.added) continue;
    auto* text = dynamic_cast<OdDbText*>(after.back().get());
    ASSERT_NE(text, nullptr) << label;
    EXPECT_EQ(text->position(), row.position) << label;
    EXPECT_EQ(text->textString(), OdString(row.percent ? L"%% USE PERCENT %%W" : L"W")) << label;
    EXPECT_DOUBLE_EQ(text->height(), 10.0);
    EXPECT_EQ(text->layer(), OdString(L"fdsWatermarks"));
    // The next view's call takes this watermark away: a view shows its own only.
    engine->ProcessCustomerWatermark(drawing_, OdString(row.view));
    EXPECT_EQ(ModelSpace().size(), after.size()) << label;
  }
  OdDbSymbolTablePtr layers = drawing_->getLayerTableId().safeOpenObject();
  int watermarkLayers = 0;
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step())
    if (it->getRecord()->getName() == OdString(L"fdsWatermarks")) ++watermarkLayers;
  EXPECT_EQ(watermarkLayers, 1);
}

// ---- Records -------------------------------------------------------------------------------------------

TEST_F(Preprocess, RoomOutlineAndHotspotRecords) {
  RoomOutline room;
  // A single point encloses nothing: the computation reports false and leaves the extents invalid,
  // and callers can tell from either one.
  room.SetPoints(OdGePoint3dArray({OdGePoint3d(0, 0, 0)}));
  EXPECT_FALSE(room.ComputeExtents());
  EXPECT_FALSE(room.Extents.isValidExtents());
  room.SetPoints(OdGePoint3dArray({OdGePoint3d(0, 0, 0), OdGePoint3d(10, 0, 0), OdGePoint3d(10, 10, 0), OdGePoint3d(0, 10, 0)}));
  EXPECT_TRUE(room.ComputeExtents());
  EXPECT_TRUE(room.ContainsPoint(OdGePoint3d(10, 10, 0)));
  EXPECT_TRUE(room.ContainsPoint(OdGePoint3d(5, 5, 0)));
  EXPECT_FALSE(room.ContainsPoint(OdGePoint3d(10.005, 10, 0))) << "near a vertex but outside the box";
  room.SetHandle(OdString(L"2A"));
  EXPECT_EQ(CopyHandleText(room), "2A");
  // The outline measures 10 by 10, yet the area still has its starting value of 1. Setting the
  // points and computing the extents do not measure it.
  EXPECT_DOUBLE_EQ(room.Area, 1.0);

  HotspotRecord spot;
  EXPECT_TRUE(spot.ExtentsValid);
  spot.SetExtents(OdGeExtents3d(OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0)));
  // New points make the stored extents out of date, so the record marks them invalid even though
  // they were set just before.
  spot.SetPoints(room.Points);
  EXPECT_FALSE(spot.ExtentsValid);
  OdArray<AttributeValue> two;
  two.append(AttributeValue{OdString(L"A"), OdString(L"1"), true});
  two.append(AttributeValue{OdString(L"B"), OdString(L"2"), false});
  spot.SetAttributes(two);
  // The second call appends and does not replace, which makes four attributes from two lists of
  // two. Index 3 is then the second B, and index 4 is past the end: it returns false and leaves
  // the caller's variables as they were.
  spot.SetAttributes(two);
  EXPECT_EQ(spot.GetAttributeCount(), 4);
  OdString tag(L"keep"), value(L"keep");
  bool visible = true;
  EXPECT_FALSE(spot.GetAttribute(4, tag, value, visible));
  EXPECT_EQ(tag, OdString(L"keep"));
  EXPECT_TRUE(spot.GetAttribute(3, tag, value, visible));
  EXPECT_EQ(tag, OdString(L"B"));
  EXPECT_FALSE(visible);

  BlockAttributeOverrideList overrides;
  overrides.AddAttribute("Door", "", "NO", "1");
  overrides.AddAttribute("Door", "2F", "NO", "2");
  // The map starts with a foreign entry to show that a match replaces the content and does not
  // merge into it. The block name is compared ignoring case.
  std::map<std::string, std::string> values = {{"old", "x"}};
  EXPECT_TRUE(overrides.FindAttributes("DOOR", "2F", values));
  EXPECT_EQ(values, (std::map<std::string, std::string>{{"NO", "2"}})) << "the first matching record in list order";
  // This list has only a record bound to handle 2F. Another handle or another block name finds
  // nothing, and the caller's map stays empty.
  BlockAttributeOverrideList byHandle;
  byHandle.AddAttribute("Door", "2F", "NO", "2");
  values.clear();
  EXPECT_FALSE(byHandle.FindAttributes("Door", "30", values));
  EXPECT_FALSE(byHandle.FindAttributes("Window", "2F", values));
  EXPECT_TRUE(values.empty());
}

TEST_F(Preprocess, WatermarkColourIsTheNearestPaletteEntry) {
  const ODCOLORREF palette[] = {ODRGB(0, 0, 0), ODRGB(250, 0, 0), ODRGB(255, 5, 0), ODRGB(250, 0, 0)};
  // Red is 5 away from entries 1, 2 and 3, in one channel each, so the first of them wins.
  // Parentheses and blanks in the text are accepted. Text with two numbers, or with a number above
  // 255, gives the fixed index 7, which does not depend on the palette: the one used here has only
  // four entries.
  EXPECT_EQ(WatermarkColorIndex("(255, 0, 0)", palette, 4), 1) << "a tie goes to the lower index";
  EXPECT_EQ(WatermarkColorIndex("0,0,1", palette, 4), 0);
  EXPECT_EQ(WatermarkColorIndex("255,0", palette, 4), 7);
  std::string out = kvtest::CaptureOut([&] { EXPECT_EQ(WatermarkColorIndex("300,0,0", palette, 4), 7); });
  EXPECT_NE(out.find("Error in wm_rgb: 300,0,0"), std::string::npos) << out;
}

}  // namespace
