// The facility routines on drawings built in memory and on small files: the map file, the
// facility XRecord entry, dictionary walks, the facility data detection, the room step, the
// landscape and space records, the DX3 lists and counts, and the names of side files.
#include <gtest/gtest.h>

#include <sstream>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "common/NameRoutines.h"
#include "datamining/MiningDrawing.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilityDX3.h"
#include "datamining/facility/FacilityDetection.h"
#include "datamining/facility/FacilityLandscape.h"
#include "datamining/facility/FacilityMapFile.h"
#include "datamining/facility/FacilityModes.h"
#include "datamining/facility/FacilityRooms.h"
#include "datamining/facility/FacilitySupport.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "services/HostServices.h"

namespace {

using kvtest::CaptureOut;

// ---- Map file ------------------------------------------------------------------------------------

TEST(FacilityMapFileTest, RowsBecomePairsAndBadRowsAreSkipped) {
  // The third field of a row becomes the key and the fourth the value, and further fields are
  // ignored. The first row also carries a UTF-8 byte order mark and a CRLF ending, so neither may
  // leak into the fields. The last row has no line end and must still be read.
  kvtest::ScratchDir dir;
  kvtest::WriteFile(dir / "map.cfg",
                    "\xEF\xBB\xBFID;Key;B\xC3\xBCro,Office;OFFICE;more;fields\r\n"
                    "1;2;Lager;STORE\n"
                    "1;2;Lager;SECOND\n"
                    "1;2;lager;lower\n"
                    "1;2;\"Quoted;Type\";\"Say \"\"hi\"\"\"\n"
                    "1;2;Empty;\n"
                    "1;2;;no key\n"
                    "1;2;Short\n"
                    "1;2;\"open;X\n"
                    "\n"
                    "1;2;\\u00DCbung;\\U+00C4RGER\n"
                    "1;2;,Comma first;COMMA");
  std::map<OdString, OdString> entries;
  bool read = false;
  const std::string out = CaptureOut([&] { read = ReadFacilityMapFile(dir / "map.cfg", entries); });
  ASSERT_TRUE(read);
  // The row number counts from 1 and includes the rows skipped without an entry: the unclosed
  // quote stands in the ninth row, after the empty value, the empty key and the row of three
  // fields.
  EXPECT_NE(out.find("Malformed row in QuorvadataAcadEx.map.CFG, line: 9"), std::string::npos) << out;
  // A key ends at its first comma, so "Büro,Office" is stored as "Büro". On a repeated key the
  // first row stays: "Lager" keeps STORE, not SECOND, while "lager" is a key of its own because
  // letter case counts. A third field of ",Comma first" gives the empty key, although a row whose
  // third field is itself empty gives no entry; otherwise "no key" would stand here instead of
  // COMMA.
  const std::map<OdString, OdString> expected = {
      {OdString(L"B\u00FCro"), OdString(L"OFFICE")},         {OdString(L"Lager"), OdString(L"STORE")},
      {OdString(L"lager"), OdString(L"lower")},              {OdString(L"Quoted;Type"), OdString(L"Say \"hi\"")},
      {OdString(L"\u00DCbung"), OdString(L"\u00C4RGER")},    {OdString(L""), OdString(L"COMMA")}};
  EXPECT_EQ(entries, expected);

  // A file that is missing or too large is not read.
  entries.clear();
  // The map was cleared just before, so the check at the end shows that the failed reads leave no
  // entries behind.
  EXPECT_FALSE(ReadFacilityMapFile(dir / "missing.cfg", entries));
  // One byte above the limit is the smallest size that has to be refused.
  kvtest::WriteFile(dir / "large.cfg", std::string(kLargestFacilityMapFile + 1, 'x'));
  EXPECT_FALSE(ReadFacilityMapFile(dir / "large.cfg", entries));
  // The path of a folder exists but is no readable file, so it has to fail like a missing one.
  EXPECT_FALSE(ReadFacilityMapFile(dir.path(), entries));
  EXPECT_TRUE(entries.empty());
}

TEST(FacilityMapFileTest, LookedForBesideTheParameterFiles) {
  // The folder of each argument gives one candidate, in the order of the arguments. The order
  // matters to a caller that takes the first file it finds.
  EXPECT_EQ(FacilityMapFileCandidates(OdString(L"params/run.json"), OdString(L"/abs/params/run.json"),
                                      "other/doc.json"),
            (std::vector<std::string>{"params/QuorvadataAcadEx.map.CFG", "/abs/params/QuorvadataAcadEx.map.CFG",
                                      "other/QuorvadataAcadEx.map.CFG"}));
  // A bare name stands for the working folder; an inline document has no folder.
  EXPECT_EQ(FacilityMapFileCandidates(OdString(L"run.json"), OdString(), "  {\"Parameters\": {}}"),
            (std::vector<std::string>{"QuorvadataAcadEx.map.CFG"}));
}

// ---- Drawings in memory ----------------------------------------------------------------------------

class FacilityTest : public kvtest::PrinterTest {
 protected:
  // The kit has to run before a database can be made, and the helpers below rely on the database
  // having its model space, layer table and block table, which is why it is created with its
  // default contents.
  void SetUp() override {
    kvtest::PrinterTest::SetUp();
    StartKit();
    db_ = AppServices.createDatabase(true);
  }
  // The order is the reverse of the set-up. The state can hold pointers to dictionaries of the
  // drawing, so these go first, then the database, and the kit stops when no object of it is held
  // here any more.
  void TearDown() override {
    state_.ReleaseKitObjects();
    db_.release();
    StopKit();
    kvtest::PrinterTest::TearDown();
  }
  OdDbBlockTableRecordPtr Model() { return db_->getModelSpaceId().safeOpenObject(OdDb::kForWrite); }
  // Returns the layer of that name and makes it on first use, so several entities of one test can
  // name the same layer without adding it twice.
  OdDbObjectId LayerId(const wchar_t* name) {
    OdDbSymbolTablePtr layers = db_->getLayerTableId().safeOpenObject(OdDb::kForWrite);
    if (layers->has(OdString(name))) return layers->getAt(OdString(name));
    OdDbLayerTableRecordPtr record = OdDbLayerTableRecord::createObject();
    record->setName(OdString(name));
    return layers->add(record.get());
  }
  // Draws a closed rectangle from two opposite corners and puts it into model space. The caller
  // gets it with its object id and handle assigned, which the tests need to link it or to look it
  // up.
  OdDbPolylinePtr Room(double x0, double y0, double x1, double y1, const wchar_t* layer = L"RAUM") {
    OdDbPolylinePtr p = OdDbPolyline::createObject();
    p->setDatabaseDefaults(db_.get());
    const OdGePoint2d corners[] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}};
    for (unsigned i = 0; i < 4; ++i) p->addVertexAt(i, corners[i]);
    // The closing edge comes from this flag: four vertices are enough and the first corner is not
    // repeated.
    p->setClosed(true);
    Model()->appendOdDbEntity(p.get());
    p->setLayer(LayerId(layer));
    return p;
  }
  // Finds a block definition or makes an empty one. A test that needs contents opens the returned
  // id for writing and appends to it.
  OdDbObjectId Block(const wchar_t* name) {
    OdDbBlockTablePtr table = db_->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    if (table->has(OdString(name))) return table->getAt(OdString(name));
    OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::createObject();
    record->setName(OdString(name));
    return table->add(record.get());
  }
  // Places a reference to a block, creating the definition if needed. Without an owner it goes
  // into model space; with one it is nested in that block, which the caller must have open for
  // writing.
  OdDbBlockReferencePtr Insert(const wchar_t* block, double x, double y,
                               std::vector<std::pair<const wchar_t*, const wchar_t*>> attributes,
                               OdDbBlockTableRecord* owner = nullptr) {
    OdDbBlockReferencePtr reference = OdDbBlockReference::createObject();
    reference->setDatabaseDefaults(db_.get());
    reference->setBlockTableRecord(Block(block));
    reference->setPosition(OdGePoint3d(x, y, 0));
    (owner ? owner : Model().get())->appendOdDbEntity(reference.get());
    // The attributes are appended in the order given, and a test may rely on it to reach one by
    // its position in attributeIds().
    for (const auto& [tag, value] : attributes) {
      OdDbAttributePtr attribute = OdDbAttribute::createObject();
      attribute->setTag(OdString(tag));
      attribute->setTextString(OdString(value));
      reference->appendAttribute(attribute.get());
    }
    return reference;
  }
  OdDbDictionaryPtr Named() { return db_->getNamedObjectsDictionaryId().safeOpenObject(OdDb::kForWrite); }
  // The record enters the dictionary before it is filled, so it already belongs to the drawing
  // when its data are set, and the returned pointer can be asked for its handle.
  OdDbXrecordPtr Record(OdDbDictionary* dictionary, const wchar_t* name, OdResBuf* chain) {
    OdDbXrecordPtr record = OdDbXrecord::createObject();
    dictionary->setAt(OdString(name), record.get());
    record->setFromRbChain(chain);
    return record;
  }
  // A room's data record: 1071 1, 1071 code, 1071 1, 1000 the room id.
  static OdResBufPtr RoomChain(int code, const wchar_t* roomId) {
    // The second item holds the code and the fourth the room id. For code 501 and "R-101" the
    // chain reads 1, 501, 1, "R-101".
    OdResBufPtr head = OdResBuf::newRb(1071, 1);
    OdResBufPtr node = AppendResBuf(head.get(), 1071);
    node->setInt32(code);
    // AppendResBuf returns the item it added, so `node` is still the second item here and the
    // third is reached through node->next() in the following line.
    AppendResBuf(node.get(), 1071)->setInt32(1);
    node->next()->setNext(OdResBuf::newRb(1000, OdString(roomId)).get());
    return head;
  }
  // The polyline's extension dictionary links to the object (a 1005 item).
  void Link(OdDbPolyline* room, const OdDbObject* data) {
    // The extension dictionary must exist before its id can be opened. The link is stored as a
    // handle, so the record it names has to be in the drawing already.
    room->createExtensionDictionary();
    OdDbDictionaryPtr xdict = room->extensionDictionary().safeOpenObject(OdDb::kForWrite);
    OdResBufPtr chain = OdResBuf::newRb(1000, OdString(L"Space"));
    AppendResBuf(chain.get(), 1005)->setHandle(data->getDbHandle());
    Record(xdict.get(), L"Quorva_Space", chain.get());
  }
  OdDbDatabasePtr db_;
  // Shared by the steps of a test: what one call stores here, such as the handle map or the record
  // dictionary, decides what the next call does.
  DataMiningState state_;
};

// Builds an item with an explicit index. The index gives the item's place in the record, counted
// from 1, and not its place in the vector.
XDataItem Item(int index, int code, const wchar_t* text) {
  XDataItem item(code, OdString(), OdString(text));
  item.Index = index;
  return item;
}

// ---- Facility XRecord entry ------------------------------------------------------------------------

TEST_F(FacilityTest, TheFacilityEntryIsKeptAndTheDataBeginWithTheApplication) {
  // The drawing has the entry already, holding something else too.
  OdDbDictionaryPtr objects = OdDbDictionary::createObject();
  // A dictionary of this name with foreign content must be reused. Replacing it would drop the
  // OTHER record.
  Named()->setAt(OdString(L"TEIGHA_OBJECTS"), objects.get());
  OdDbXrecordPtr other = Record(objects.get(), L"OTHER", OdResBuf::newRb(1000, OdString(L"kept")).get());
  OdDbPolylinePtr room = Room(0, 0, 10, 10);

  // Items out of index order, with a gap, without an application item, and one of a code that
  // extended data cannot hold.
  XDataUpdate update;
  // The indexes come as 3, 1, 5, 4. Sorted, and with index 4 dropped for its code, the data must
  // read "R 1", 7, 2.5, and the missing index 2 leaves no empty item.
  for (const XDataItem& item : {Item(3, 1071, L"7"), Item(1, 1000, L"R 1"), Item(5, 1040, L"2.5"),
                                Item(4, 1010, L"point")})
    update.Items.push_back(item);
  // Place 2 of the vector is the item with index 5. Its number is set by hand because the 1040
  // item is expected to be written from RealValue.
  update.Items[2].RealValue = 2.5;
  // One call does two things: it makes sure of the entry in the named objects dictionary and
  // writes the items to the room as extended data.
  const std::string out = CaptureOut([&] { CreateXRecordObject(db_.get(), room->objectId(), update); });
  EXPECT_NE(out.find("cannot be extended data, skipped: 1010"), std::string::npos) << out;

  OdDbDictionaryPtr kept = Named()->getAt(OdString(L"TEIGHA_OBJECTS"), OdDb::kForRead);
  // The same object id shows that the dictionary was extended in place and not made anew under the
  // old name.
  ASSERT_EQ(kept->objectId(), objects->objectId());
  EXPECT_EQ(kept->getAt(OdString(L"OTHER")), other->objectId());
  const OdDbObjectId entry = kept->getAt(OdString(L"QUORVA_RMT"));
  ASSERT_FALSE(entry.isNull());

  OdResBufPtr data = room->xData(OdString(L"QUORVA_RMT"));
  ASSERT_FALSE(data.isNull());
  // No item named the application, yet extended data have to begin with a 1001 item, so the
  // routine has to put it in front itself.
  EXPECT_EQ(data->restype(), 1001);
  EXPECT_EQ(data->next()->getString(), OdString(L"R 1"));
  EXPECT_EQ(data->next()->next()->getInt32(), 7);
  EXPECT_DOUBLE_EQ(data->next()->next()->next()->getDouble(), 2.5);
  EXPECT_TRUE(data->next()->next()->next()->next().isNull());

  // A second room: the entry stays the same object.
  OdDbPolylinePtr second = Room(20, 0, 30, 10);
  // An update without items leaves the room without extended data, but the call still passes
  // through the entry, which is what is being compared here.
  CreateXRecordObject(db_.get(), second->objectId(), XDataUpdate());
  OdDbDictionaryPtr again = Named()->getAt(OdString(L"TEIGHA_OBJECTS"), OdDb::kForRead);
  EXPECT_EQ(again->getAt(OdString(L"QUORVA_RMT")), entry);
  EXPECT_TRUE(second->xData(OdString(L"QUORVA_RMT")).isNull());
}

TEST_F(FacilityTest, DictionaryWalksEndInACycle) {
  // The walk goes from outer to inner and, through BACK, to outer again. A routine that does not
  // remember where it has been would never return or would meet the record R more than once.
  OdDbDictionaryPtr outer = OdDbDictionary::createObject();
  Named()->setAt(OdString(L"OUTER"), outer.get());
  OdDbDictionaryPtr inner = OdDbDictionary::createObject();
  outer->setAt(OdString(L"INNER"), inner.get());
  Record(inner.get(), L"R", OdResBuf::newRb(1000, OdString(L"once")).get());
  inner->setAt(OdString(L"BACK"), outer.get());  // a damaged drawing: the dictionary holds itself

  XDataRecord gathered;
  bool first = true;
  std::ostringstream json;
  DumpObject(&json, outer->objectId(), first, gathered);
  // Exactly one item means the record was reached through the nested dictionary and was not
  // gathered a second time on the way round.
  ASSERT_EQ(gathered.Items.size(), 1u);
  EXPECT_EQ(gathered.Items[0].StringValue, OdString(L"once"));

  XDataUpdate update;
  update.Items.push_back(Item(1, 1000, L"changed"));
  // Changing values walks the same cycle, and so does the lookup after it, which starts at the
  // outer dictionary and has to find the text in the record one level further down.
  ModifyObject(outer->objectId(), update);
  OdString text;
  EXPECT_TRUE(GetDictionaryItem(outer->objectId(), OdString(), 1000, text, 1));
  EXPECT_EQ(text, OdString(L"changed"));
}

// ---- Facility data detection -----------------------------------------------------------------------

TEST_F(FacilityTest, DetectionMapsRoomPolylinesToTheirRoomIds) {
  OdDbDictionaryPtr records = OdDbDictionary::createObject();
  Named()->setAt(OdString(L"QUORVADATA"), records.get());
  OdDbXrecordPtr office = Record(records.get(), L"501", RoomChain(501, L"R-101").get());
  // This record has two numbers and no string, so there is no room id to take from it.
  OdResBufPtr numbers = OdResBuf::newRb(1071, 1);
  numbers->setNext(OdResBuf::newRb(1040, 2.5).get());
  OdDbXrecordPtr noId = Record(records.get(), L"502", numbers.get());

  OdDbPolylinePtr first = Room(0, 0, 10, 10, L"raum");  // the layer in another letter case
  OdDbPolylinePtr twin = Room(10, 0, 20, 10);          // linked to the same record
  OdDbPolylinePtr numbersOnly = Room(20, 0, 30, 10);
  OdDbPolylinePtr wall = Room(30, 0, 40, 10, L"WALLS");
  OdDbPolylinePtr unlinked = Room(40, 0, 50, 10);
  // Five cases: two rooms sharing a record, one whose record has no room id, one with a valid link
  // on a layer that is not listed, and one whose extension dictionary is empty. The last two must
  // leave no trace in the results.
  Link(first.get(), office.get());
  Link(twin.get(), office.get());
  Link(numbersOnly.get(), noId.get());
  Link(wall.get(), office.get());
  unlinked->createExtensionDictionary();
  // An old-style polyline on the room layer is not examined.
  OdDb2dPolylinePtr old = OdDb2dPolyline::createObject();
  Model()->appendOdDbEntity(old.get());
  old->setLayer(LayerId(L"RAUM"));
  state_.RoomLayerList.push_back(OdString(L"RAUM"));

  // Without the registered application nothing is found.
  CheckQuorva(db_.get(), state_, false);
  EXPECT_TRUE(state_.FacilityHandleMap.empty());
  EXPECT_TRUE(state_.DrawingXDataRows.isEmpty());

  // The drawing and the state are unchanged apart from this name, so the difference between the
  // two calls comes from the registration alone.
  db_->newRegApp(OdString(L"QUORVA_RMT"));
  CheckQuorva(db_.get(), state_, false);
  // The map goes from the handle of the polyline to the room id. Two polylines may therefore carry
  // the same id.
  const std::map<std::string, std::string> expected = {{EntityHandle(first.get()), "R-101"},
                                                       {EntityHandle(twin.get()), "R-101"}};
  EXPECT_EQ(state_.FacilityHandleMap, expected);
  // There is one row for each linked room and not for each record: the shared record gives two
  // rows and the record without an id gives the third.
  ASSERT_EQ(state_.DrawingXDataRows.size(), 3u);
  const XDataUpdate& row = state_.DrawingXDataRows[0];
  // Handle names the data record and SecondHandle the polyline. Mixing them up would direct a
  // later change at the wrong object.
  EXPECT_EQ(row.Handle, office->getDbHandle());
  EXPECT_EQ(row.SecondHandle, first->getDbHandle());
  EXPECT_EQ(row.RoomNumber, OdString(L"R-101"));
  ASSERT_EQ(row.Items.size(), 4u);
  // The indexes in a row count from 1, so the fourth item, at place 3, has index 4.
  EXPECT_EQ(row.Items[3].Index, 4);
  EXPECT_EQ(row.Items[3].StringValue, OdString(L"R-101"));
  EXPECT_EQ(row.Items[1].Code, 1071);
  EXPECT_EQ(row.Items[1].IntValue, 501);
  // A record without a room id: no map entry, a row with its numbers and no room number.
  EXPECT_TRUE(state_.DrawingXDataRows[2].RoomNumber.isEmpty());
  EXPECT_EQ(state_.DrawingXDataRows[2].Items.size(), 2u);

  // Once rooms were found, a second call changes nothing.
  state_.DrawingXDataRows.clear();
  CheckQuorva(db_.get(), state_, false);
  EXPECT_TRUE(state_.DrawingXDataRows.isEmpty());

  // The map-only form builds no rows.
  DataMiningState mapOnly;
  mapOnly.RoomLayerList.push_back(OdString(L"RAUM"));
  CheckQuorva(db_.get(), mapOnly, true);
  EXPECT_EQ(mapOnly.FacilityHandleMap, expected);
  EXPECT_TRUE(mapOnly.DrawingXDataRows.isEmpty());
}

// ---- Room step -------------------------------------------------------------------------------------

class RoomStepTest : public FacilityTest {
 protected:
  // Gives the room step what it reads: the three target dictionaries, the layer and block names,
  // the default items and the code list. A test then takes away what it wants to see missing.
  void SetUp() override {
    FacilityTest::SetUp();
    OdDbDictionaryPtr spaces = OdDbDictionary::createObject();
    Named()->setAt(OdString(L"SPACES"), spaces.get());
    // The state holds the open dictionary itself and not its id, so the tests can read the records
    // through it after the step has run.
    state_.FacilityDataDictionary = spaces;
    for (const wchar_t* name : {L"DEPARTMENTS", L"TYPES"}) {
      OdDbDictionaryPtr dictionary = OdDbDictionary::createObject();
      Named()->setAt(OdString(name), dictionary.get());
      (name == OdString(L"TYPES") ? state_.SpaceTypeDictionary : state_.DepartmentDictionary) = dictionary;
    }
    state_.RoomLayerList.push_back(OdString(L"RAUM"));
    state_.BlockNameList.push_back(OdString(L"RNB-VBF"));
    state_.BlockNameList.push_back(OdString(L"RNB-BSP"));
    XDataUpdate defaults;
    // The defaults have 26 items with indexes 1 to 26. Items 4 and 10 are strings and the others
    // integers; the fourth is the one that receives the room number.
    for (int i = 1; i <= 26; ++i) defaults.Items.push_back(Item(i, i == 4 || i == 10 ? 1000 : 1071, L"0"));
    state_.XDataDefaults.push_back(defaults);
    // ZERO is listed with the code 0, and R-2 with 600. The tests use them for a number that is
    // known but has no usable code and for one that has.
    state_.RoomDataCodes.push_back(CodeEntry(1, 0, "ZERO"));
    state_.RoomDataCodes.push_back(CodeEntry(2, 600, "R-2"));
  }
  // The first item is the application name and the second the SysCode. A room without data gives a
  // marker text, so a failed comparison is reported instead of a null pointer being followed.
  OdString SysCode(OdDbPolyline* room) {
    OdResBufPtr data = room->xData(OdString(L"QUORVA_RMT"));
    return data.isNull() || data->next().isNull() ? OdString(L"<none>") : data->next()->getString();
  }
};

TEST_F(RoomStepTest, SysCodesPlaceholdersAndRecords) {
  OdDbPolylinePtr zero = Room(0, 0, 10, 10);
  OdDbPolylinePtr unknown = Room(10, 0, 20, 10);
  OdDbPolylinePtr twoStamps = Room(20, 0, 30, 10);
  OdDbPolylinePtr settled = Room(30, 0, 40, 10);
  // This room already has the code that its number R-2 leads to, so the step has no reason to give
  // it another.
  settled->setXData(FacilityRoomXData(OdString(L"600")).get());
  // A room number whose code is 0 counts as none: the room gets the first default SysCode.
  Insert(L"RNB-VBF", 5, 5, {{L"RAUM_NUMMER", L"ZERO"}});
  // This number is not in the code list, so the room takes the next default SysCode after the one
  // used by the first room.
  Insert(L"RNB-VBF", 15, 5, {{L"RAUM_NUMMER", L"unknown"}, {L"RAUM_NUMMER_OE", L"X"}});
  // Two stamps in one room: both are processed, the second one's values stay.
  Insert(L"RNB-VBF", 22, 5, {{L"RAUM_NUMMER", L"unknown-too"}});
  Insert(L"RNB-VBF", 28, 5, {{L"RAUM_NUMMER", L"R-2"}, {L"RAUM_BEZEICHNUNG", L"Lab"}});
  // The placeholder already equals the number in another letter case: nothing changes.
  OdDbBlockReferencePtr stamp =
      Insert(L"RNB-VBF", 35, 5, {{L"RAUM_NUMMER", L"R-2"}, {L"RAUM_NUMMER_PLATZHALTER", L"r-2"}});

  // The default SysCodes count down from 99999 in the order the rooms are met: 99999 for the
  // first, 99998 for the second and 99997 for the first stamp of the third.
  CalculateDX4Polylines(db_.get(), state_, true);
  EXPECT_EQ(SysCode(zero.get()), OdString(L"99999"));
  EXPECT_EQ(SysCode(unknown.get()), OdString(L"99998"));
  // The first stamp defaulted to 99997, the second one's code replaced it.
  EXPECT_EQ(SysCode(twoStamps.get()), OdString(L"600"));
  // Three defaults were used, one of them for a code that was later replaced. A used number is not
  // given back, so the next one is 99996.
  EXPECT_EQ(state_.DefaultSysCodeCounter, 99996);
  EXPECT_EQ(SysCode(settled.get()), OdString(L"600"));
  // The placeholder is the second attribute given to Insert, hence place 1.
  OdDbAttributePtr placeholder = OdDbObjectId(stamp->attributeIds()[1]).safeOpenObject();
  EXPECT_EQ(placeholder->textString(), OdString(L"r-2"));

  // Records under the SysCodes, with the room number at position 3.
  OdDbXrecordPtr record = state_.FacilityDataDictionary->getAt(OdString(L"99998"), OdDb::kForRead);
  ASSERT_FALSE(record.isNull());
  XDataRecord items;
  bool first = false;
  DumpObject(nullptr, record->objectId(), first, items);
  // The record has the length of the defaults, with single items replaced: the SysCode at place 1
  // and the room number at place 3.
  ASSERT_EQ(items.Items.size(), 26u);
  EXPECT_EQ(items.Items[1].IntValue, 99998);
  EXPECT_EQ(items.Items[3].StringValue, OdString(L"unknown"));
  // The department and space-type records of the codes 0.
  EXPECT_TRUE(state_.DepartmentDictionary->has(OdString(L"0")));
  EXPECT_TRUE(state_.SpaceTypeDictionary->has(OdString(L"0")));

  // A second call does nothing.
  const OdUInt32 before = state_.FacilityDataDictionary->numEntries();
  Room(50, 0, 60, 10);
  Insert(L"RNB-VBF", 55, 5, {{L"RAUM_NUMMER", L"new"}});
  CalculateDX4Polylines(db_.get(), state_, true);
  EXPECT_EQ(state_.FacilityDataDictionary->numEntries(), before);
}

TEST_F(RoomStepTest, MissingRecordsAndDictionariesAreReported) {
  OdDbPolylinePtr room = Room(0, 0, 10, 10);
  Insert(L"RNB-VBF", 5, 5, {{L"RAUM_NUMMER", L"A"}});
  OdDbPolylinePtr second = Room(10, 0, 20, 10);
  Insert(L"RNB-VBF", 15, 5, {{L"RAUM_NUMMER", L"B"}});
  // Defaults too short for a room record, and no department or space-type records.
  state_.XDataDefaults[0].Items.resize(5);
  state_.DepartmentDictionary.release();
  state_.SpaceTypeDictionary.release();
  std::string out = CaptureOut([&] { CalculateDX4Polylines(db_.get(), state_, true); });
  EXPECT_NE(out.find("Room record has fewer items than a room needs, not written for SysCode: 99999"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("No facility department records, department not added"), std::string::npos) << out;
  EXPECT_NE(out.find("No facility space-type records, space type not added"), std::string::npos) << out;
  // The SysCode is still written to the polylines.
  EXPECT_EQ(SysCode(room.get()), OdString(L"99999"));
  // A record that cannot be completed is left out altogether; no shortened one stays in the
  // dictionary.
  EXPECT_EQ(state_.FacilityDataDictionary->numEntries(), 0u);

  // Without the space records' dictionary (a room not settled yet).
  Room(20, 0, 30, 10);
  Insert(L"RNB-VBF", 25, 5, {{L"RAUM_NUMMER", L"C"}});
  // The step runs once for a state, so this case needs a new one. It gets the layers, block names
  // and defaults, but no dictionary and no code list.
  DataMiningState bare;
  bare.RoomLayerList = state_.RoomLayerList;
  bare.BlockNameList = state_.BlockNameList;
  bare.XDataDefaults = state_.XDataDefaults;
  out = CaptureOut([&] { CalculateDX4Polylines(db_.get(), bare, true); });
  EXPECT_NE(out.find("No facility space records, room record not written for SysCode"), std::string::npos) << out;
}

// ---- Landscape and space records ---------------------------------------------------------------------

TEST_F(FacilityTest, LandscapeAndSysCodeUpdates) {
  // The application is registered beforehand, so the count further down shows whether the
  // landscape step adds the name a second time.
  db_->newRegApp(OdString(L"QUORVA_RMT"));
  CaptureOut([&] { CreateQuorvaLandscape(db_.get(), state_); });
  OdDbDictionaryPtr quorva = Named()->getAt(OdString(L"QUORVADATA"), OdDb::kForRead);
  ASSERT_FALSE(quorva.isNull());
  std::vector<OdString> names;
  for (OdDbDictionaryIteratorPtr it = quorva->newIterator(); !it->done(); it->next()) names.push_back(it->name());
  EXPECT_EQ(names.size(), 7u);
  EXPECT_EQ(names[3], OdString(L"RenatableUnits"));
  // The state must point at the dictionary that is in the drawing, because the updates below store
  // their records through it.
  EXPECT_EQ(quorva->getAt(OdString(L"Spaces")), state_.FacilityDataDictionary->objectId());
  int registered = 0;
  OdDbSymbolTablePtr applications = db_->getRegAppTableId().safeOpenObject();
  // Each comparison adds 0 or 1, so the sum is the number of records with this name.
  for (OdDbSymbolTableIteratorPtr it = applications->newIterator(); !it->done(); it->step())
    registered += OdDbSymbolTableRecordPtr(it->getRecordId().safeOpenObject())->getName() == L"QUORVA_RMT";
  EXPECT_EQ(registered, 1);

  // A room with SysCode 120: the same, 0 or a negative SysCode change nothing.
  OdDbPolylinePtr room = Room(0, 0, 10, 10);
  // The extended data are built by hand as "code" followed by "120", so that the old SysCode
  // stands in the second string and not in the first.
  OdResBufPtr data = OdResBuf::newRb(1001, OdString(L"QUORVA_RMT"));
  data->setNext(OdResBuf::newRb(1000, OdString(L"code")).get());
  data->next()->setNext(OdResBuf::newRb(1000, OdString(L"120")).get());
  room->setXData(data.get());
  Record(state_.FacilityDataDictionary.get(), L"120", RoomChain(120, L"R").get());
  for (int code : {120, 0, -5}) UpdateQuorvaSpaces(db_.get(), EntityHandle(room.get()), code, state_);
  // Any write would have put a number in the first place, so the old text there shows that none of
  // the three calls touched the room.
  EXPECT_EQ(room->xData(OdString(L"QUORVA_RMT"))->next()->getString(), OdString(L"code"));
  // The first string is no number: the second is the old SysCode, and its record is renamed.
  UpdateQuorvaSpaces(db_.get(), EntityHandle(room.get()), 130, state_);
  OdResBufPtr now = room->xData(OdString(L"QUORVA_RMT"));
  // The new data consist of the SysCode alone; the two old strings are replaced and not added to.
  EXPECT_EQ(now->next()->getString(), OdString(L"130"));
  EXPECT_TRUE(now->next()->next().isNull());
  // The record moves from the key 120 to 130. If the old key stayed, the same room would appear
  // under two SysCodes.
  EXPECT_TRUE(state_.FacilityDataDictionary->has(OdString(L"130")));
  EXPECT_FALSE(state_.FacilityDataDictionary->has(OdString(L"120")));

  // A room without facility data gets its space record; a second update changes nothing.
  XDataUpdate defaults;
  defaults.Items.push_back(Item(1, 1071, L"1"));
  defaults.Items.push_back(Item(2, 1000, L"default"));
  state_.XDataDefaults.push_back(defaults);
  OdDbPolylinePtr bare = Room(20, 0, 30, 10);
  UpdateQuorvaSpaces(db_.get(), EntityHandle(bare.get()), 140, state_);
  OdString link;
  // The way from the room to its record is a 1005 item below the extension dictionary, and the
  // text read back is the record's handle in square brackets.
  ASSERT_TRUE(GetDictionaryItem(bare->extensionDictionary(), OdString(), 1005, link, 1));
  const OdDbObjectId record = state_.FacilityDataDictionary->getAt(OdString(L"140"));
  EXPECT_EQ(link, L"[" + record.getHandle().ascii() + L"]");
  OdDbDictionaryPtr xdict = bare->extensionDictionary().safeOpenObject();
  // The extension dictionary has an extension dictionary of its own, and the entry DataRecords
  // refers to that same object.
  EXPECT_EQ(xdict->getAt(OdString(L"DataRecords")), xdict->extensionDictionary());
  const OdDbObjectId spaceRecord = bare->extensionDictionary();
  // The room is linked now, so another SysCode neither builds a new extension dictionary nor adds
  // a record under 150.
  UpdateQuorvaSpaces(db_.get(), EntityHandle(bare.get()), 150, state_);
  EXPECT_EQ(bare->extensionDictionary(), spaceRecord);
  EXPECT_FALSE(state_.FacilityDataDictionary->has(OdString(L"150")));

  // A key the drawing's records list already: the link points at that record.
  state_.SpaceHandleMap[OdString(L"130")] = record.getHandle().ascii();
  OdDbPolylinePtr known = Room(40, 0, 50, 10);
  WriteQuorvaSpaces(known.get(), OdString(L"130"), state_);
  ASSERT_TRUE(GetDictionaryItem(known->extensionDictionary(), OdString(), 1005, link, 1));
  EXPECT_EQ(link, L"[" + record.getHandle().ascii() + L"]");

  // Without records nor defaults nothing is made.
  DataMiningState empty;
  OdDbPolylinePtr lonely = Room(60, 0, 70, 10);
  const std::string out = CaptureOut([&] { EXPECT_FALSE(WriteQuorvaSpaces(lonely.get(), OdString(L"9"), empty)); });
  EXPECT_NE(out.find("space record not written: 9"), std::string::npos) << out;
  // The refusal has to come before the room is changed, so not even an empty extension dictionary
  // is left on it.
  EXPECT_TRUE(lonely->extensionDictionary().isNull());
}

// ---- Modes on short records -----------------------------------------------------------------------

// A room record of the given room id and length (items 1071 1, 1071 code, 1071 1, 1000 the id,
// then integers), cut to `items` items.
OdResBufPtr ShortChain(const wchar_t* roomId, int items) {
  // The item at place i holds the number i, apart from place 0, which holds 1, and place 3, which
  // holds the room id. Six items with "R-1" read 1, 1, 2, "R-1", 4, 5; three items end before the
  // id.
  OdResBufPtr head = OdResBuf::newRb(1071, 1), last = head;
  for (int i = 1; i < items; ++i) {
    last = AppendResBuf(last.get(), i == 3 ? 1000 : 1071);
    if (i == 3) last->setString(OdString(roomId));
    else last->setInt32(i);
  }
  return head;
}

TEST_F(FacilityTest, RoomRowsShorterThanAStepReadsAreSkipped) {
  db_->newRegApp(OdString(L"QUORVA_RMT"));
  OdDbDictionaryPtr records = OdDbDictionary::createObject();
  Named()->setAt(OdString(L"QUORVADATA"), records.get());
  // Six items reach past the fifth, which the update below changes. The record of three items has
  // no room id that could be compared.
  OdDbXrecordPtr full = Record(records.get(), L"1", ShortChain(L"R-1", 6).get());
  OdDbXrecordPtr shorter = Record(records.get(), L"2", ShortChain(L"R-2", 3).get());
  OdDbPolylinePtr a = Room(0, 0, 10, 10), b = Room(10, 0, 20, 10), c = Room(20, 0, 30, 10);
  Link(a.get(), full.get());
  Link(b.get(), full.get());     // a second room with the same record
  Link(c.get(), shorter.get());  // no fourth item to compare
  kvtest::ScratchDir dir;
  // The step reads its drawing from a file. The records are found again afterwards by their
  // handles, which the file keeps.
  db_->writeFile(OdString((dir / "in.dxf").c_str()), OdDb::kDxf, OdDb::vAC24, false, 16);
  // The value triple is code, text and index. Index 5 counts from 1, so the integer 77 goes to
  // place 4 of the record, where 4 stood before.
  kvtest::WriteFile(dir / "update.json",
                    R"({"Parameters": {"RL": "RAUM"},
                        "XDATA_UPDATE": [{"RoomId": "r-1", "Values": [[1071, "77", 5]]}]})");

  FacilityRunInput run;
  run.Names.Input = OdString((dir / "in.dxf").c_str());
  run.Names.Output = OdString((dir / "out.dxf").c_str());
  run.Names.Value = OdString((dir / "update.json").c_str());
  DataMiningOptions options;
  // The start value is no success code, so the 0 checked below has to come from the call.
  int result = -1;
  const std::string out = CaptureOut([&] { result = RunFacilityDU4(run, state_, options); });
  EXPECT_EQ(result, 0) << out;
  EXPECT_NE(out.find("Facility room record has fewer than four items, not matched: " +
                     OdStringToUtf8(shorter->getDbHandle().ascii())),
            std::string::npos)
      << out;
  // The row matched (letter case ignored) and was applied to the record once per room; it was
  // not created as new data.
  ASSERT_EQ(state_.XDataUpdates.size(), 1u);
  EXPECT_TRUE(state_.XDataUpdates[0].IsProcessed());
  OdDbDatabasePtr written = ReadMiningDrawing(run.Names.Output);
  ASSERT_FALSE(written.isNull());
  XDataRecord items;
  bool first = false;
  DumpObject(nullptr, written->getOdDbObjectId(full->getDbHandle()), first, items);
  // Two rooms share the record, so the change is applied twice. The length stays at six because
  // the item is overwritten and not appended.
  ASSERT_EQ(items.Items.size(), 6u);
  EXPECT_EQ(items.Items[4].IntValue, 77);
  OdDbDictionaryPtr named = written->getNamedObjectsDictionaryId().safeOpenObject();
  // CreateXRecordObject would have made this dictionary, so its absence shows that the matched row
  // did not go down the path for new data.
  EXPECT_TRUE(named->getAt(OdString(L"TEIGHA_OBJECTS")).isNull());
  written.release();
}

TEST_F(FacilityTest, DX3ReadsNoListPastItsEnd) {
  OdDbDictionaryPtr records = OdDbDictionary::createObject();
  Named()->setAt(OdString(L"QUORVADATA"), records.get());
  // The eight items read 1, 1, 2, "R-1", 4, 5, 6, 7.
  OdDbXrecordPtr record = Record(records.get(), L"1", ShortChain(L"R-1", 8).get());
  OdDbPolylinePtr room = Room(0, 0, 10, 10);
  Link(room.get(), record.get());
  kvtest::ScratchDir dir;
  db_->writeFile(OdString((dir / "plan.dxf").c_str()), OdDb::kDxf, OdDb::vAC24, false, 16);
  // The earlier drawing: the record is shorter than the room's.
  record->setFromRbChain(ShortChain(L"R-0", 5).get());
  db_->writeFile(OdString((dir / "earlier.dxf").c_str()), OdDb::kDxf, OdDb::vAC24, false, 16);

  FacilityRunInput run;
  run.Names.Input = OdString((dir / "plan.dxf").c_str());
  // In this mode the output name is the drawing to compare with; the report goes to a text file
  // named after the input drawing.
  run.Names.Output = OdString((dir / "earlier.dxf").c_str());
  DataMiningOptions options;
  int result = -1;
  const std::string out = CaptureOut([&] { result = RunFacilityDX3(run, state_, options); });
  EXPECT_EQ(result, 0) << out;
  // Fields past the earlier record's end count as changed (a missing field reads as 0).
  EXPECT_NE(out.find("Undefined: R-1    Changed To: Undefined: R-0\n3\n"), std::string::npos) << out;
  // The line after each change is the place of the field, counted from 0. Place 6 holds 6 in the
  // plan and lies beyond the five items of the earlier record, so it is compared with 0.
  EXPECT_NE(out.find("Undefined: 6    Changed To: Undefined: 0\n6\n"), std::string::npos) << out;
  const std::string report = kvtest::ReadFile(dir / "plan.txt");
  EXPECT_NE(report.find("Anzahl der aktualisierten R\xC3\xA4ume : 0."), std::string::npos) << report;
  EXPECT_NE(report.find("Unver\xC3\xA4ndert"), std::string::npos) << report;
}

// ---- DX3 lists and counts ----------------------------------------------------------------------------

TEST(XDataChangeListTest, SetFindGetAndCompare) {
  XDataChangeList list;
  list.Set(OdDbHandle(0x20), OdString(L"a"), OdString(L"A"));
  list.Set(OdDbHandle(0x21), OdString(L"b"), OdString());
  // The handle is the key: the first entry takes the new pair and keeps its place, so the count
  // stays 2 and place 0 now holds "c" and "d".
  list.Set(OdDbHandle(0x20), OdString(L"c"), OdString(L"d"));  // replaces in place
  EXPECT_EQ(list.GetCount(), 2);
  EXPECT_TRUE(list.Find(OdDbHandle(0x21)));
  EXPECT_FALSE(list.Find(OdDbHandle(0x22)));
  XDataChange change;
  ASSERT_TRUE(list.Get(0, change));
  EXPECT_EQ(change.Value, OdString(L"c"));
  // With two entries the last valid place is 1, so 2 is the first one that has to be refused.
  EXPECT_FALSE(list.Get(2, change));
  EXPECT_FALSE(list.IsUnchanged(0));
  EXPECT_FALSE(list.IsUnchanged(1));
  // A place beyond the end answers false, as a changed entry does; a caller cannot tell the two
  // apart from this result.
  EXPECT_FALSE(list.IsUnchanged(5));
  list.Set(OdDbHandle(0x21), OdString(L"Same"), OdString(L"sAME"));
  // The two values are compared without regard to letter case.
  EXPECT_TRUE(list.IsUnchanged(1));

  EXPECT_EQ(RoomFieldLabel(1), "Raum Syscode");
  EXPECT_EQ(RoomFieldLabel(15), "Zugeh\xC3\xB6rigkeit");
  // A field without a label is named by its number counted from 1, although the argument counts
  // from 0: 4 gives 5.
  EXPECT_EQ(RoomFieldLabel(4), "Undefined (5)");
}

TEST_F(FacilityTest, EntitiesAreCountedUnderTheLayersTheyShowOn) {
  // The block has one polyline on layer "0" and one on LEGS. Contents on "0" show on the layer of
  // the reference, here FURNITURE, while those on a layer of their own stay there.
  OdDbBlockTableRecordPtr chair = OdDbObjectId(Block(L"CHAIR")).safeOpenObject(OdDb::kForWrite);
  OdDbPolylinePtr onZero = OdDbPolyline::createObject();
  onZero->setDatabaseDefaults(db_.get());
  chair->appendOdDbEntity(onZero.get());
  onZero->setLayer(LayerId(L"0"));
  OdDbPolylinePtr onOwn = OdDbPolyline::createObject();
  onOwn->setDatabaseDefaults(db_.get());
  chair->appendOdDbEntity(onOwn.get());
  onOwn->setLayer(LayerId(L"LEGS"));
  // A block that holds a reference to itself is not followed round.
  Insert(L"CHAIR", 0, 0, {}, chair.get());
  Block(L"EMPTY");
  Insert(L"CHAIR", 0, 0, {})->setLayer(LayerId(L"FURNITURE"));
  Insert(L"EMPTY", 0, 0, {})->setLayer(LayerId(L"FURNITURE"));
  Room(0, 0, 1, 1, L"RAU-PL");

  OdStringArray names;
  OdArray<int> counts;
  EXPECT_TRUE(CountEntities(Model().get(), OdString(), names, counts));
  // The two arrays run in parallel, one count for each name. Layer "0" is not among the names,
  // since its contents were counted under the reference's layer.
  ASSERT_EQ(names.size(), 3u);
  EXPECT_EQ(names[0], OdString(L"FURNITURE"));
  EXPECT_EQ(names[1], OdString(L"LEGS"));
  EXPECT_EQ(names[2], OdString(L"RAU-PL"));
  // The polyline on "0" and the reference inside the block and the reference itself; not the
  // reference to the empty block.
  EXPECT_EQ(counts[0], 2);
  // The reference was inserted on FURNITURE, yet this polyline counts under its own layer, and
  // just once despite the block referring to itself.
  EXPECT_EQ(counts[1], 1);
  EXPECT_EQ(counts[2], 1);
}

// ---- Names and handles ---------------------------------------------------------------------------------

TEST_F(FacilityTest, SideFileNamesAndHandleTexts) {
  OdString name;
  // The extension at the end is replaced whatever its letter case, and the ".dwg" inside the
  // folder name must stay untouched.
  EXPECT_TRUE(DeriveSideFileName(OdString(L"a.dwg.old/PLAN.DWG"), OdString(L"_xdata.json"), name));
  EXPECT_EQ(name, OdString(L"a.dwg.old/PLAN_xdata.json"));
  EXPECT_TRUE(DeriveSideFileName(OdString(L"plan.Dxf"), OdString(L".txt"), name));
  EXPECT_EQ(name, OdString(L"plan.txt"));
  // Here the derived name would equal the input name, so the routine refuses and reports it
  // instead of letting the report overwrite its source.
  const std::string out =
      CaptureOut([&] { EXPECT_FALSE(DeriveSideFileName(OdString(L"r.txt"), OdString(L".txt"), name)); });
  EXPECT_NE(out.find("Report would replace the input drawing: r.txt"), std::string::npos) << out;

  OdDbPolylinePtr room = Room(0, 0, 1, 1);
  const OdString handle = room->getDbHandle().ascii();
  // Handles are accepted with the square brackets of the stored links and also without them, as
  // the next line shows.
  EXPECT_EQ(ObjectOfHandleText(db_.get(), L"[" + handle + L"]"), room->objectId());
  EXPECT_EQ(ObjectOfHandleText(db_.get(), OdStringToUtf8(handle)), room->objectId());
  EXPECT_TRUE(ObjectOfHandleText(db_.get(), OdString(L"[zz]")).isNull());
  // This is a well-formed handle that no object of the drawing has, whereas "zz" is no hexadecimal
  // number at all. Both give a null id.
  EXPECT_TRUE(ObjectOfHandleText(db_.get(), OdString(L"FFFFFF")).isNull());
  // Leading blanks are passed over and reading stops at the first character that is no digit. Text
  // without a leading number gives 0, so callers cannot tell it from a real 0.
  EXPECT_EQ(LeadingInteger(OdString(L"  42abc")), 42);
  EXPECT_EQ(LeadingInteger(OdString(L"abc")), 0);
  // A number too large for 32 bits is held at the largest value and does not wrap round to a wrong
  // or negative one.
  EXPECT_EQ(LeadingInteger(OdString(L"99999999999")), 2147483647);
}

}  // namespace
