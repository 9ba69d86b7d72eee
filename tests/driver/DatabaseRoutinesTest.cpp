// Routines on drawing databases: units, text styles, multi-line texts, block queries, the
// purge, layer visibility, layer-state files and the self test.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/foundation/TestSupport.h"
#include "app/LayerVisibility.h"
#include "app/SelfTest.h"
#include "common/DrawingDatabase.h"
#include "common/DrawingQueries.h"
#include "common/NameRoutines.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/RxSystemServices.h"
#include "services/HostServices.h"

namespace {

// Builds a new drawing for each fixture test, fills it with the layers, blocks and entities a
// routine needs, calls the routine and reads the outcome back from the same database. The fixture
// brackets the kit: it is initialised before the database is created, and the database is released
// before the kit shuts down. The layer tests extend the fixture with more layers and a caller's
// list of on/off flags, and check table and list together. The tests of file-type codes,
// layer-state files and the self test do without a fixture and work on plain values or a scratch
// folder.
class Database : public kvtest::PrinterTest {
 protected:
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    odInitialize(&AppServices);
    db_ = AppServices.createDatabase(true, OdDb::kEnglish);
  }
  void TearDown() override {
    // The smart pointer has to let go here: as a member it would otherwise live until after
    // odUninitialize and release the database into a kit that is already shut down.
    db_.release();
    odUninitialize();
    kvtest::PrinterTest::TearDown();
  }
  // The name is set before the record joins the table, which files its records by name. The flags
  // can follow because the record is still open for writing. The returned id stays usable after
  // both pointers have closed.
  OdDbObjectId AddLayer(const OdString& name, bool off = false, bool frozen = false) {
    OdDbLayerTablePtr table = db_->getLayerTableId().safeOpenObject(OdDb::kForWrite);
    OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
    layer->setName(name);
    OdDbObjectId id = table->add(layer.get());
    layer->setIsOff(off);
    layer->setIsFrozen(frozen);
    return id;
  }
  OdDbLayerTableRecordPtr Layer(const OdString& name) {
    OdDbLayerTablePtr table = db_->getLayerTableId().safeOpenObject();
    return table->getAt(name).safeOpenObject();
  }
  // "on"/"off" and "F" for frozen, per layer, in table order.
  std::string States() {
    std::string out;
    OdDbLayerTablePtr table = db_->getLayerTableId().safeOpenObject();
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
      OdDbLayerTableRecordPtr layer = it->getRecord();
      // Each entry ends in a space, so the expected strings do too; a layer that is on but frozen
      // reads "Furniture:onF ".
      out += OdStringToUtf8(layer->getName()) + (layer->isOff() ? ":off" : ":on") + (layer->isFrozen() ? "F " : " ");
    }
    return out;
  }
  OdDbObjectId AddBlock(const OdString& name) {
    OdDbBlockTablePtr table = db_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
    block->setName(name);
    return table->add(block.get());
  }
  // The target may be model space, paper space or an ordinary block; inserting into an ordinary
  // block is how the purge test builds its nested chains.
  OdDbObjectId Insert(const OdDbObjectId& into, const OdDbObjectId& block) {
    OdDbBlockTableRecordPtr owner = into.safeOpenObject(OdDb::kForWrite);
    OdDbBlockReferencePtr reference = OdDbBlockReference::createObject();
    reference->setDatabaseDefaults(db_.get());
    reference->setBlockTableRecord(block);
    return owner->appendOdDbEntity(reference.get());
  }
  OdDbDatabasePtr db_;
};

TEST_F(Database, DrawingUnits) {
  EXPECT_EQ(GetDrawingUnits(OdDbDatabasePtr()), 0);
  // An unset unit comes back as 1, which keeps 0 for the missing database; 4 passes through
  // unchanged.
  db_->setINSUNITS(0);
  EXPECT_EQ(GetDrawingUnits(db_), 1);
  db_->setINSUNITS(4);
  EXPECT_EQ(GetDrawingUnits(db_), 4);
}

TEST_F(Database, AddStyleAndMText) {
  OdDbObjectId bold = addStyle(db_, L"Bold", L"Arial Bold", 10, 1, 10, 0);
  OdDbTextStyleTableRecordPtr style = bold.safeOpenObject();
  EXPECT_EQ(OdStringToUtf8(style->getName()), "Bold");
  EXPECT_EQ(OdStringToUtf8(style->fileName()), "Arial Bold");
  EXPECT_DOUBLE_EQ(style->textSize(), 10);
  EXPECT_DOUBLE_EQ(style->priorSize(), 10);
  EXPECT_FALSE(style->isShapeFile());
  // Of the numbers only the third differs from the "Bold" call, and a zero there makes addStyle
  // throw. A zero as the first number is accepted, as the call in TextStyleNames shows.
  EXPECT_THROW(addStyle(db_, L"Zero", L"Arial", 10, 1, 0, 0), OdError);

  OdDbBlockTableRecordPtr model = db_->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbObjectId layer = AddLayer(L"Notes");
  struct Case {
    // The attachment counts 1 to 9 row by row from top left. Vertical 3 starts at 0, 2 at 3, and
    // both 1 and 0 at 6; horizontal + 1 is added. So (1,2) gives 3 + 2 = 5 and (2,0) gives 6 + 3 =
    // 9. The unknown vertical 7 gives 7 whatever the formula would add for horizontal 1.
    int horizontal, vertical, attachment;
  } cases[] = {{2, 3, 3}, {1, 1, 8}, {0, 0, 7}, {2, 0, 9}, {1, 2, 5}, {0, 3, 1}, {1, 7, 7}};
  for (const Case& c : cases) {
    OdDbObjectId id = addMTextEnt(db_, model.get(), OdGePoint3d(1, 2, 0), L"Room", 2.5, layer, 3, 0.5,
                                  OdDbObjectId(), c.horizontal, c.vertical);
    OdDbMTextPtr text = id.safeOpenObject();
    EXPECT_EQ(static_cast<int>(text->attachment()), c.attachment) << c.horizontal << "," << c.vertical;
    // The null style id passed above falls back to the database's Standard style.
    EXPECT_EQ(text->textStyle(), db_->getTextStyleStandardId());
    EXPECT_EQ(text->layerId(), layer);
    EXPECT_EQ(text->colorIndex(), 3);
    // No argument of the call is 0.8, so addMTextEnt sets this factor itself; a change there has
    // to be repeated here.
    EXPECT_DOUBLE_EQ(text->lineSpacingFactor(), 0.8);
    EXPECT_DOUBLE_EQ(text->textHeight(), 2.5);
    EXPECT_EQ(OdStringToUtf8(text->contents()), "Room");
  }
  OdDbObjectId styled = addMTextEnt(db_, model.get(), OdGePoint3d(), L"B", 1, layer, 1, 0, bold, 0, 1);
  EXPECT_EQ(OdDbMTextPtr(styled.safeOpenObject())->textStyle(), bold);
  EXPECT_THROW(addMTextEnt(db_, model.get(), OdGePoint3d(), L"x", 0, layer, 1, 0, bold, 0, 1), OdError);
}

TEST_F(Database, BlockOfOneKind) {
  // A missing block and an empty one both count as one kind; only a second kind of entity, the
  // line added below, turns the answer to false.
  EXPECT_TRUE(IsBlockOfOneKind(db_, L"NOSUCH"));
  OdDbObjectId labels = AddBlock(L"LABELS");
  EXPECT_TRUE(IsBlockOfOneKind(db_, L"LABELS"));
  OdDbBlockTableRecordPtr block = labels.safeOpenObject(OdDb::kForWrite);
  OdDbTextPtr text = OdDbText::createObject();
  block->appendOdDbEntity(text.get());
  EXPECT_TRUE(IsBlockOfOneKind(db_, L"labels"));
  OdDbLinePtr line = OdDbLine::createObject();
  block->appendOdDbEntity(line.get());
  EXPECT_FALSE(IsBlockOfOneKind(db_, L"LABELS"));
}

TEST_F(Database, TextStyleNames) {
  EXPECT_EQ(OdStringToUtf8(GetTextStyleName(db_, OdDbObjectId())), "Standard");
  OdDbObjectId style = addStyle(db_, L"Caf\u00E9", L"arial.ttf", 0, 1, 1, 0);
  EXPECT_EQ(OdStringToUtf8(GetTextStyleName(db_, style)), "Caf\xC3\xA9");
  std::string escaped;
  GetTextStyleName(db_, style, escaped);
  EXPECT_EQ(escaped, "Caf\\u00E9");
  // An id that is no text style names the first style.
  EXPECT_EQ(OdStringToUtf8(GetTextStyleName(db_, db_->getLayerZeroId())), "Standard");
}

TEST_F(Database, BlockRefNameFollowsTheRepresentationEntry) {
  OdDbObjectId dynamic = AddBlock(L"DOOR_DYN");
  OdDbHandle handle = dynamic.getHandle();
  // The chain is laid out like extended data: a 1001 entry names an application and what follows,
  // up to the next 1001, belongs to it. The first 1005 holds the handle of layer 0 under another
  // application, so a routine taking the first handle it meets would not arrive at the block.
  OdResBufPtr chain = OdResBuf::newRb(1001, L"OTHERAPP");
  OdResBufPtr other = OdResBuf::newRb(1005);
  other->setHandle(db_->getLayerZeroId().getHandle());
  chain->last()->setNext(other.get());
  chain->last()->setNext(OdResBuf::newRb(1001, L"AcDbBlockRepBtag").get());
  // An entry of another type stands between the application name and its handle, so the search has
  // to go on past it.
  chain->last()->setNext(OdResBuf::newRb(1070, 1).get());
  OdResBufPtr item = OdResBuf::newRb(1005);
  item->setHandle(handle);
  chain->last()->setNext(item.get());
  OdString name = L"untouched";
  FlowTrace = true;
  std::string out = kvtest::CaptureOut([&] { EXPECT_TRUE(GetBlockRefName(db_, chain.get(), name)); });
  EXPECT_EQ(OdStringToUtf8(name), "DOOR_DYN");
  EXPECT_EQ(out, "--> GetBlockRefName\n<-- GetBlockRefName()\n");
  // Handles of other applications only.
  OdResBufPtr foreign = OdResBuf::newRb(1001, L"OTHERAPP");
  OdResBufPtr foreignHandle = OdResBuf::newRb(1005);
  foreignHandle->setHandle(handle);
  foreign->setNext(foreignHandle.get());
  name = L"untouched";
  EXPECT_FALSE(GetBlockRefName(db_, foreign.get(), name));
  EXPECT_EQ(OdStringToUtf8(name), "untouched");
  // FlowTrace is still on, so the empty output shows that a null chain is turned away before the
  // entry line is printed.
  out = kvtest::CaptureOut([&] { EXPECT_FALSE(GetBlockRefName(db_, nullptr, name)); });
  EXPECT_EQ(out, "");
}

TEST(FileTypeCode, ByExtension) {
  EXPECT_EQ(GetFileTypeCode("PLAN.DWG"), 1);
  EXPECT_EQ(GetFileTypeCode("a/b.dxf"), 2);
  EXPECT_EQ(GetFileTypeCode("x.Dwf"), 3);
  EXPECT_EQ(GetFileTypeCode("x.pdf"), 4);
  EXPECT_EQ(GetFileTypeCode("x.dgn"), 5);
  // The whole extension has to match, so a longer one that merely begins with a known one gives
  // -1, as does a name without any.
  EXPECT_EQ(GetFileTypeCode("plan.dwgx"), -1);
  EXPECT_EQ(GetFileTypeCode("plan"), -1);
}

TEST_F(Database, PurgeKeepsWhatTheSpacesUse) {
  OdDbObjectId used = AddBlock(L"USED");
  OdDbObjectId nested = AddBlock(L"NESTED");
  OdDbObjectId orphan = AddBlock(L"ORPHAN");
  OdDbObjectId orphanChild = AddBlock(L"ORPHAN_CHILD");
  OdDbObjectId paper = AddBlock(L"PAPER");
  Insert(db_->getModelSpaceId(), used);
  Insert(used, nested);
  // ORPHAN_CHILD does have a reference, but from a block that no space reaches. Counting
  // references would keep it; following them from model and paper space does not.
  Insert(orphan, orphanChild);
  Insert(db_->getPaperSpaceId(), paper);
  OdDbObjectId emptyLayer = AddLayer(L"EMPTY");
  OdDbObjectId busyLayer = AddLayer(L"BUSY");
  {
    // The inner scope closes model space and the line before the purge runs. The layer is set
    // after setDatabaseDefaults, which would otherwise put the line back on the current layer.
    OdDbBlockTableRecordPtr model = db_->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    OdDbLinePtr line = OdDbLine::createObject();
    line->setDatabaseDefaults(db_.get());
    model->appendOdDbEntity(line.get());
    line->setLayer(busyLayer);
  }
  // Whatever its name suggests, this call erases: unreached blocks and unused layers are gone
  // afterwards. Their ids remain valid and can still be asked for isErased.
  DumpBlockInfo(db_);
  EXPECT_FALSE(used.isErased());
  EXPECT_FALSE(nested.isErased());
  EXPECT_FALSE(paper.isErased());
  EXPECT_TRUE(orphan.isErased());
  EXPECT_TRUE(orphanChild.isErased());
  EXPECT_TRUE(emptyLayer.isErased());
  EXPECT_FALSE(busyLayer.isErased());
  EXPECT_FALSE(db_->getLayerZeroId().isErased());
}

class Layers : public Database {
 protected:
  void SetUp() override {
    Database::SetUp();
    AddLayer(L"Walls");
    AddLayer(L"Doors", true, true);
    AddLayer(L"Furniture", true, true);
    AddLayer(L"W\u00E4nde");
    // The fifth layer is left out of the list on purpose, so the exclusive calls show that they
    // reach table layers the list does not know. All flags start as on, even for the two layers
    // that are off in the table.
    for (const wchar_t* n : {L"0", L"Walls", L"Doors", L"Furniture"}) list_.push_back({OdString(n), true});
  }
  LayerList list_;
};

TEST_F(Layers, ExclusiveOffAndOn) {
  // Exclusive means the layers not named get the opposite state: Furniture goes on, yet stays
  // frozen. Names match without regard to case.
  EXPECT_EQ(SetLayersOff(db_, L"WALLS;DOORS", list_, true), 0);
  EXPECT_EQ(States(), "0:on Walls:off Doors:offF Furniture:onF W\xC3\xA4nde:on ");
  EXPECT_FALSE(list_[1].on);
  EXPECT_TRUE(list_[3].on);
  EXPECT_EQ(SetLayersOn(db_, L"Walls", list_, true), 0);
  EXPECT_EQ(States(), "0:off Walls:on Doors:offF Furniture:offF W\xC3\xA4nde:off ");
  EXPECT_TRUE(list_[1].on);
  EXPECT_FALSE(list_[0].on);
}

TEST_F(Layers, PartialListsAndNames) {
  SetLayersOff(db_, L"  Walls ", list_, false);
  // Switching a layer on by name also thaws it, so Doors loses its "F"; Furniture, not named,
  // keeps both flags.
  SetLayersOn(db_, L"Doors", list_, false);
  EXPECT_EQ(States(), "0:on Walls:off Doors:on Furniture:offF W\xC3\xA4nde:on ");
  // Non-ASCII names match in their own form and in their escaped form.
  SetLayersOff(db_, L"W\u00E4nde", list_, false);
  EXPECT_TRUE(Layer(L"W\u00E4nde")->isOff());
  SetLayersOn(db_, L"W\\u00E4nde", list_, false);
  EXPECT_FALSE(Layer(L"W\u00E4nde")->isOff());
}

TEST_F(Layers, UnknownNamesAreLogged) {
  VerboseFlag = true;
  std::string out = kvtest::CaptureOut([&] { SetLayersOff(db_, L"Walls;;Nowhere;", list_, false); });
  // Empty pieces count as names: the one between the separators and the one after the last.
  EXPECT_EQ(out, "Set Layers Off\nUnable to find Layer: \nUnable to find Layer: Nowhere\nUnable to find Layer: \n");
  out = kvtest::CaptureOut([&] { SetLayersOn(db_, L"Walls", list_, false); });
  EXPECT_EQ(out, "Set Layers On\n");
}

TEST_F(Layers, ApplyChoosesTheLists) {
  CParseCommandLine params;
  params.Reset();
  params.OffLayers = L"Walls";
  // The exclusive list wins over this partial one. Had the partial list run, Doors would have been
  // thawed and read "Doors:on" instead of "Doors:onF".
  params.PartOnLayers = L"Doors";
  ApplyLayerVisibility(params, db_, list_);
  // Frozen layers stay frozen when the exclusive list switches them on.
  EXPECT_EQ(States(), "0:on Walls:off Doors:onF Furniture:onF W\xC3\xA4nde:on ");
  EXPECT_TRUE(list_[1].on);  // the caller's list is not changed
  // On an OdString, empty() clears the text; it is not the query that std::string has under this
  // name.
  params.OffLayers.empty();
  params.OnLayers = L"Furniture";
  ApplyLayerVisibility(params, db_, list_);
  EXPECT_EQ(States(), "0:off Walls:off Doors:offF Furniture:on W\xC3\xA4nde:off ");
  params.OnLayers.empty();
  params.PartOffLayers = L"Furniture";
  params.PartOnLayers = L"Walls";
  ApplyLayerVisibility(params, db_, list_);
  EXPECT_EQ(States(), "0:off Walls:on Doors:offF Furniture:off W\xC3\xA4nde:off ");
  SetAllLayersOn(db_, list_);
  EXPECT_EQ(States(), "0:on Walls:on Doors:onF Furniture:on W\xC3\xA4nde:on ");
  SetAllLayersOff(db_, list_);
  EXPECT_EQ(States(), "0:off Walls:off Doors:offF Furniture:off W\xC3\xA4nde:off ");
  EXPECT_FALSE(list_[2].on);
}

TEST(LayerState, HeadersAndPatterns) {
  kvtest::ScratchDir dir;
  std::vector<std::string> names = {"area", "door", "Door", "wall"};
  std::vector<bool> on = {false, false, false, false};
  kvtest::WriteFile(dir / "off.lst", "notes first\n  [Off]  \na*\n door \nwall");
  // Text before the header is skipped, and the header matches without regard to case or blanks.
  // Names do respect case: "area" and "door" go off, while "Door" goes on with the rest.
  EXPECT_EQ(ParseLayerState(0, dir / "off.lst", names, on), 0);
  EXPECT_EQ(on, (std::vector<bool>{false, false, true, true}));  // the last line has no line end
  kvtest::WriteFile(dir / "on.lst", "[ON]\nw*\n[off]\n");
  ParseLayerState(0, dir / "on.lst", names, on);
  EXPECT_EQ(on, (std::vector<bool>{false, false, false, true}));
  kvtest::WriteFile(dir / "part.lst", "[Partial Off]\nd?or\n");
  on = {true, true, true, true};
  // A partial header touches matching names only: "d?or" switches "door" off and the others keep
  // their state. A file without a header, below, changes nothing.
  ParseLayerState(0, dir / "part.lst", names, on);
  EXPECT_EQ(on, (std::vector<bool>{true, false, true, true}));
  kvtest::WriteFile(dir / "none.lst", "a*\n");
  ParseLayerState(0, dir / "none.lst", names, on);
  EXPECT_EQ(on, (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(ParseLayerState(0, dir / "missing.lst", names, on), 0);
}

TEST(SelfTest, WritesTheDrawingOrSaysWhyNot) {
  kvtest::ResetPrinters();
  kvtest::ScratchDir dir;
  char previous[4096];
  ASSERT_NE(::getcwd(previous, sizeof(previous)), nullptr);
  // The self test writes into the current folder, so the process moves to the scratch folder and
  // returns before that folder is removed.
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  int result = 0;
  std::string out = kvtest::CaptureOut([&] { result = RunSelfTest(); });
  const bool written = std::filesystem::exists(dir / "testfile.dwg");
  ASSERT_EQ(::chdir(previous), 0);
  EXPECT_EQ(result, 0) << out;
  EXPECT_TRUE(written);
  // The self test starts the kit itself; a count of 0 shows that it also shut it down.
  EXPECT_EQ(odInitializeCount(), 0);
  kvtest::ResetPrinters();
}

}  // namespace
