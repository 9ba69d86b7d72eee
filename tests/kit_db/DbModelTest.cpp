// The database model built in code: defaults, ids and handles, tables, dictionaries,
// extended data, property checks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDxfFiler.h"
#include "kit/db/DbGeomUtil.h"
#include "kit/db/DbHyperlink.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

OdDbDatabasePtr newDatabase() {
  static OdStaticRxObject<OdDbHostAppServices> services;
  return services.createDatabase(true, OdDb::kEnglish);
}

OdDbObjectId addLine(OdDbDatabase* db, const OdGePoint3d& a, const OdGePoint3d& b) {
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbLinePtr line = OdDbLine::createObject();
  line->setStartPoint(a);
  line->setEndPoint(b);
  return ms->appendOdDbEntity(line);
}

}  // namespace

TEST(DbDatabase, NewDatabaseHasWhatEveryDrawingHas) {
  OdDbDatabasePtr db = newDatabase();
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject();
  EXPECT_TRUE(layers->has(L"0"));
  EXPECT_EQ(db->getLayerZeroId(), layers->getAt(L"0"));
  EXPECT_FALSE(db->getModelSpaceId().isNull());
  EXPECT_FALSE(db->getPaperSpaceId().isNull());
  EXPECT_EQ(db->countLayouts(), 2u);
  EXPECT_TRUE(db->getTILEMODE());
  EXPECT_EQ(db->getINSUNITS(), OdDb::kUnitsInches);
  EXPECT_EQ(db->getMEASUREMENT(), OdDb::kEnglish);
  EXPECT_EQ(db->getTEXTSTYLE(), db->getTextStyleStandardId());
  EXPECT_EQ(db->getCLAYER(), db->getLayerZeroId());
  EXPECT_FALSE(db->getEXTMIN().x < db->getEXTMAX().x);  // empty extents
  OdDbRegAppTablePtr apps = db->getRegAppTableId().safeOpenObject();
  EXPECT_TRUE(apps->has(L"ACAD"));
  OdDbViewportTablePtr vports = db->getViewportTableId().safeOpenObject();
  EXPECT_FALSE(vports->getActiveViewportId().isNull());
  OdDbBlockTableRecordPtr ps = db->getPaperSpaceId().safeOpenObject();
  OdDbLayoutPtr layout = ps->getLayoutId().safeOpenObject();
  EXPECT_EQ(layout->getLayoutName(), OdString(L"Layout1"));
}

TEST(DbDatabase, HandlesAndIds) {
  OdDbDatabasePtr db = newDatabase();
  OdDbObjectId id = addLine(db, OdGePoint3d(0, 0, 0), OdGePoint3d(1, 0, 0));
  ASSERT_TRUE(id.isValid());
  OdDbHandle h = id.getHandle();
  EXPECT_FALSE(h.isNull());
  EXPECT_EQ(db->getOdDbObjectId(h), id);
  EXPECT_EQ(OdDbHandle(h.ascii()), h);
  // Handle text: upper-case hexadecimal without leading zeros.
  EXPECT_EQ(OdDbHandle(0x2fULL).ascii(), OdString(L"2F"));
  EXPECT_EQ(OdDbHandle(0ULL).ascii(), OdString(L"0"));
  EXPECT_TRUE(OdDbHandle("xyz").isNull());
  // A handle nobody has: null without creating, a record when asked to create.
  OdDbHandle unused(0xFFFF00ULL);
  EXPECT_TRUE(db->getOdDbObjectId(unused).isNull());
  OdDbObjectId forward = db->getOdDbObjectId(unused, true);
  EXPECT_FALSE(forward.isNull());
  EXPECT_FALSE(forward.isValid());
  EXPECT_TRUE(forward.openObject().isNull());
  EXPECT_THROW(forward.safeOpenObject(), OdError);
  // Erased objects open only when asked for.
  OdDbObjectPtr obj = id.safeOpenObject(OdDb::kForWrite);
  EXPECT_EQ(obj->erase(), eOk);
  EXPECT_TRUE(id.isErased());
  EXPECT_TRUE(id.openObject().isNull());
  EXPECT_FALSE(id.openObject(OdDb::kForRead, true).isNull());
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  EXPECT_TRUE(ms->newIterator()->done());
  EXPECT_FALSE(ms->newIterator(true, false)->done());
}

TEST(DbDatabase, HandlesFarApartOrAlignedAreFoundQuickly) {
  // Runs of consecutive handles, handles that are multiples of a large power of two and handles
  // spread over the whole range all find their records (a map that piled them up would take
  // minutes here).
  OdDbDatabasePtr db = newDatabase();
  std::vector<OdUInt64> handles;
  for (OdUInt64 i = 0; i < 30000; ++i) handles.push_back(0x100000 + i);
  for (OdUInt64 i = 1; i <= 30000; ++i) handles.push_back(i << 24);
  OdUInt64 x = 88172645463325252ULL;
  for (int i = 0; i < 30000; ++i) {
    x ^= x << 13;
    x ^= x >> 7;
    x ^= x << 17;
    handles.push_back(x | 1);
  }
  std::vector<OdDbObjectId> ids;
  for (OdUInt64 h : handles) ids.push_back(db->getOdDbObjectId(OdDbHandle(h), true));
  for (size_t i = 0; i < handles.size(); ++i) {
    ASSERT_EQ(db->getOdDbObjectId(OdDbHandle(handles[i])), ids[i]) << std::hex << handles[i];
    ASSERT_EQ(ids[i].getHandle(), OdDbHandle(handles[i]));
    ASSERT_EQ(ids[i].database(), db.get());
  }
  // Every record is listed once, in the order made (the new ones last).
  std::vector<const OdDbStub*> listed;
  for (const OdDbStub& s : db->records()) listed.push_back(&s);
  ASSERT_GE(listed.size(), ids.size());
  for (size_t i = 0; i < ids.size(); ++i) ASSERT_EQ(listed[listed.size() - ids.size() + i], ids[i].stub()) << i;
  // Records of two databases tell their own database.
  OdDbDatabasePtr other = newDatabase();
  OdDbObjectId there = other->getOdDbObjectId(OdDbHandle(handles[0]), true);
  EXPECT_EQ(there.database(), other.get());
  EXPECT_NE(there, ids[0]);
}

// Records made ahead (a reader making objects on several threads) stay out of the database until
// they are listed: then they come in the order they were listed, as records made at that moment
// would, the handle seed passes them then, and references to them hold from the start.
TEST(DbDatabase, RecordsMadeAheadJoinWhenListed) {
  OdDbDatabasePtr db = newDatabase();
  const size_t before = db->records().size();
  const OdUInt64 seed = db->handseed();
  const OdUInt64 base = seed + 100;
  OdDbStub* a = db->reserveRecord(base + 1);
  OdDbStub* b = db->reserveRecord(base + 2);
  OdDbStub* c = db->reserveRecord(base + 3);
  OdDbStub* far = db->reserveRecord(OdUInt64(1) << 40);  // found through the hashed map
  ASSERT_TRUE(a && b && c && far);
  EXPECT_EQ(db->reserveRecord(base + 2), b);  // one record per handle
  EXPECT_EQ(db->reserveRecord(0), nullptr);
  // Not there yet: not found, not listed, the seed as it was.
  EXPECT_TRUE(db->getOdDbObjectId(OdDbHandle(base + 1)).isNull());
  EXPECT_TRUE(db->getOdDbObjectId(OdDbHandle(OdUInt64(1) << 40)).isNull());
  EXPECT_EQ(db->records().size(), before);
  EXPECT_EQ(OdUInt64(db->handseed()), seed);
  // An object made before its record is listed refers to it (a line's owner).
  OdDbLinePtr line = OdDbLine::createObject();
  line->setOwnerId(OdDbObjectId(c));
  // Listed in another order than made, by each way a record joins.
  db->listRecord(c);
  db->listRecord(c);  // (once)
  EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(base + 2), true).stub(), b);
  bool taken = true;
  EXPECT_EQ(db->adoptObject(line.get(), base + 1, taken), a);
  EXPECT_FALSE(taken);
  EXPECT_EQ(db->getOdDbObjectId(OdDbHandle(OdUInt64(1) << 40), true).stub(), far);
  std::vector<const OdDbStub*> listed;
  for (const OdDbStub& s : db->records()) listed.push_back(&s);
  ASSERT_EQ(listed.size(), before + 4);
  EXPECT_EQ(std::vector<const OdDbStub*>(listed.begin() + before, listed.end()),
            (std::vector<const OdDbStub*>{c, b, a, far}));
  for (const OdDbStub* s : listed) EXPECT_FALSE(s->flags & OdDbStub::kUnlisted);
  EXPECT_EQ(OdUInt64(db->handseed()), (OdUInt64(1) << 40) + 1);
  EXPECT_EQ(line->ownerId().stub(), c);
  EXPECT_EQ(line->objectId().stub(), a);
  // Records made afterwards come after them.
  OdDbObjectId later = db->getOdDbObjectId(OdDbHandle(base + 50), true);
  size_t count = 0;
  const OdDbStub* last = nullptr;
  for (const OdDbStub& s : db->records()) {
    last = &s;
    ++count;
  }
  EXPECT_EQ(count, before + 5);
  EXPECT_EQ(last, later.stub());
}

// A filer working without the database finds records through its finder and tells which it
// found, in turn; what needs the database (a handle with no record made ahead, a record named by
// text) raises OdDbDxfNeedsDatabase, and nothing of the database changes.
TEST(DbDxfFiler, WorkingWithoutTheDatabase) {
  OdDbDatabasePtr db = newDatabase();
  OdDbStub* layer = db->reserveRecord(0x5000);
  OdDbStub* owner = db->reserveRecord(0x5001);
  struct Finder : OdDbDxfRecordFinder {
    std::map<OdUInt64, OdDbStub*> records;
    OdDbStub* find(OdUInt64 h) const override {
      auto it = records.find(h);
      return it == records.end() ? nullptr : it->second;
    }
  } finder;
  finder.records = {{0x5000, layer}, {0x5001, owner}};
  auto handleItem = [](OdInt16 code, OdUInt64 h) {
    OdDbDxfItem item;
    item.code = code;
    item.storage = OdDxfCode::kHandle;
    item.h = h;
    return item;
  };
  std::vector<OdDbStub*> named;
  OdDbDxfFiler filer(db.get());
  filer.setFinder(&finder, &named);
  const size_t before = db->records().size();
  EXPECT_EQ(filer.layer(handleItem(8, 0x5000)).stub(), layer);
  EXPECT_EQ(filer.id(handleItem(330, 0x5001)).stub(), owner);
  EXPECT_TRUE(filer.id(handleItem(330, 0)).isNull());
  EXPECT_EQ(filer.id(handleItem(340, 0x5000)).stub(), layer);
  EXPECT_EQ(named, (std::vector<OdDbStub*>{layer, owner, layer}));
  EXPECT_THROW(filer.id(handleItem(340, 0x5002)), OdDbDxfNeedsDatabase);
  OdDbDxfItem text;
  text.code = 8;
  text.text = "WALLS";
  text.length = 5;
  EXPECT_THROW(filer.layer(text), OdDbDxfNeedsDatabase);
  EXPECT_THROW(filer.textStyle(OdString(L"Standard")), OdDbDxfNeedsDatabase);
  EXPECT_EQ(db->records().size(), before);
  EXPECT_TRUE(db->getOdDbObjectId(OdDbHandle(0x5002)).isNull());
  // With the database again, a handle's record is made (or a record made ahead listed).
  filer.setFinder(nullptr, nullptr);
  EXPECT_EQ(filer.id(handleItem(330, 0x5001)).stub(), owner);
  EXPECT_FALSE(filer.id(handleItem(330, 0x5002)).isNull());
  EXPECT_EQ(db->records().size(), before + 2);
}

TEST(DbDatabase, ClassTestsAreExact) {
  OdDbDatabasePtr db = newDatabase();
  OdDbObjectPtr obj = addLine(db, OdGePoint3d(), OdGePoint3d(1, 1, 0)).safeOpenObject();
  EXPECT_TRUE(obj->isA() == OdDbLine::desc());
  EXPECT_TRUE(obj->isKindOf(OdDbCurve::desc()));
  EXPECT_FALSE(obj->isA() == OdDbCurve::desc());
  EXPECT_EQ(obj->isA()->dxfName(), OdString(L"LINE"));
  EXPECT_TRUE(OdDbCircle::cast(obj).isNull());
  // A checked conversion to the wrong class raises.
  EXPECT_THROW({ OdDbCirclePtr c = obj; }, OdError);
  OdDbArcPtr arc = OdDbArc::createObject();
  EXPECT_TRUE(arc->isKindOf(OdDbCircle::desc()));
  EXPECT_FALSE(arc->isA() == OdDbCircle::desc());
}

TEST(DbSymbolTable, NamesIgnoreCaseAndStayUnique) {
  OdDbDatabasePtr db = newDatabase();
  OdDbLayerTablePtr layers = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr rec = OdDbLayerTableRecord::createObject();
  rec->setName(L"Walls");
  OdDbObjectId id = layers->add(rec);
  EXPECT_EQ(layers->getAt(L"WALLS"), id);
  EXPECT_TRUE(layers->has(L"walls"));
  OdDbLayerTableRecordPtr dup = OdDbLayerTableRecord::createObject();
  dup->setName(L"wALLS");
  EXPECT_THROW(layers->add(dup), OdError);
  OdDbLayerTableRecordPtr empty = OdDbLayerTableRecord::createObject();
  EXPECT_THROW(layers->add(empty), OdError);
  // Renaming moves the record in the index; hiding prefixes "*".
  rec->setName(L"Doors");
  EXPECT_TRUE(layers->getAt(L"walls").isNull());
  EXPECT_EQ(layers->getAt(L"DOORS"), id);
  rec->setIsHidden(true);
  EXPECT_EQ(rec->getName(), OdString(L"*Doors"));
  EXPECT_TRUE(rec->isHidden());
  rec->setIsHidden(false);
  EXPECT_EQ(rec->getName(), OdString(L"Doors"));
  // Flags and colour.
  rec->setIsFrozen(true);
  rec->setIsOff(true);
  rec->setColorIndex(3);
  EXPECT_TRUE(rec->isFrozen());
  EXPECT_TRUE(rec->isOff());
  EXPECT_EQ(rec->colorIndex(), 3);
  EXPECT_EQ(rec->linetypeObjectId(), db->getLinetypeContinuousId());
  // Erased records are skipped.
  rec->erase();
  EXPECT_TRUE(layers->getAt(L"Doors").isNull());
  EXPECT_FALSE(layers->getAt(L"Doors", true).isNull());
  int n = 0;
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) ++n;
  EXPECT_EQ(n, 1);
}

TEST(DbTextStyle, WidthFactorAndPriorSize) {
  OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
  style->setXScale(0.8);
  EXPECT_DOUBLE_EQ(style->xScale(), 0.8);
  style->setXScale(0);  // a width factor not above 0 is kept as 1
  EXPECT_DOUBLE_EQ(style->xScale(), 1.0);
  EXPECT_THROW(style->setPriorSize(0), OdError);
  EXPECT_THROW(style->setPriorSize(-1), OdError);
  style->setPriorSize(2.5);
  EXPECT_DOUBLE_EQ(style->priorSize(), 2.5);
  style->setFont(L"Arial", true, false, 0, 34);
  OdString face;
  bool bold, italic;
  int charset, pitch;
  style->font(face, bold, italic, charset, pitch);
  EXPECT_EQ(face, OdString(L"Arial"));
  EXPECT_TRUE(bold);
  EXPECT_FALSE(italic);
  EXPECT_EQ(pitch, 34);
}

TEST(DbText, SettersRejectWhatTheKitRejects) {
  OdDbTextPtr text = OdDbText::createObject();
  EXPECT_THROW(text->setHeight(0), OdError);
  EXPECT_THROW(text->setOblique(OdaToRadian(86)), OdError);
  text->setOblique(OdaToRadian(-85));
  text->setHorizontalMode(OdDb::kTextCenter);
  text->setVerticalMode(OdDb::kTextVertMid);
  EXPECT_EQ(text->horizontalMode(), OdDb::kTextCenter);
  OdDbMTextPtr mtext = OdDbMText::createObject();
  EXPECT_THROW(mtext->setTextHeight(0), OdError);
  EXPECT_THROW(mtext->setAttachment(static_cast<OdDbMText::AttachmentPoint>(10)), OdError);
  EXPECT_THROW(mtext->setHorizontalMode(OdDb::kTextAlign), OdError);
  mtext->setAttachment(OdDbMText::kMiddleCenter);
  EXPECT_EQ(mtext->horizontalMode(), OdDb::kTextCenter);
  EXPECT_EQ(mtext->verticalMode(), OdDb::kTextVertMid);
  mtext->setHorizontalMode(OdDb::kTextLeft);
  mtext->setVerticalMode(OdDb::kTextTop);
  EXPECT_EQ(mtext->attachment(), OdDbMText::kTopLeft);
  mtext->setLineSpacingFactor(0.8);
  EXPECT_DOUBLE_EQ(mtext->lineSpacingFactor(), 0.8);
  mtext->setContents(L"{\\fArial|b1;Room}\\P\\C1;101 %%d\\~a\\\\b");
  EXPECT_EQ(mtext->text(), OdString(L"Room\n101 \u00B0 a\\b"));
  // The plain text reads every code as the layout does: characters by code point, caret control
  // codes, stacks with their separator, codes it does not know kept as text.
  struct Case {
    const wchar_t* in;
    const wchar_t* out;
  } cases[] = {
      {L"\\U+00D8 10", L"\u00D8 10"},
      {L"a^Ib^Jc^ d", L"a\tb\nc^d"},
      {L"x\\S1#2;y\\S+0.1^ -0.2;z\\S3/4;", L"x1#2y+0.1^-0.2z3/4"},
      {L"%%c50 %%C%%%", L"\u00D850 \u00D8%"},
      {L"\\Zcode", L"\\Zcode"},
      {L"{\\H2x;\\LA}\\NB\\P", L"A\nB"},
  };
  for (const Case& c : cases) EXPECT_EQ(OdDbMText::plainText(c.in), OdString(c.out)) << c.out;
}

TEST(DbObject, ExtendedDataPerApplication) {
  OdDbDatabasePtr db = newDatabase();
  OdDbObjectPtr line = addLine(db, OdGePoint3d(), OdGePoint3d(1, 0, 0)).safeOpenObject(OdDb::kForWrite);
  OdResBufPtr a = OdResBuf::newRb(1001, L"APP_A");
  a->setNext(OdResBuf::newRb(1000, L"first"));
  a->next()->setNext(OdResBuf::newRb(1071, 42));
  line->setXData(a);
  OdResBufPtr b = OdResBuf::newRb(1001, L"APP_B");
  b->setNext(OdResBuf::newRb(1010, OdGePoint3d(1, 2, 3)));
  line->setXData(b);
  OdResBufPtr gotA = line->xData(L"app_a");
  ASSERT_FALSE(gotA.isNull());
  EXPECT_EQ(gotA->next()->getString(), OdString(L"first"));
  EXPECT_EQ(gotA->next()->next()->getInt32(), 42);
  EXPECT_TRUE(gotA->next()->next()->next().isNull());  // only APP_A's data
  OdResBufPtr gotB = line->xData(L"APP_B");
  EXPECT_TRUE(gotB->next()->getPoint3d().isEqualTo(OdGePoint3d(1, 2, 3)));
  // Replacing one application leaves the other.
  OdResBufPtr a2 = OdResBuf::newRb(1001, L"APP_A");
  a2->setNext(OdResBuf::newRb(1000, L"second"));
  line->setXData(a2);
  EXPECT_EQ(line->xData(L"APP_A")->next()->getString(), OdString(L"second"));
  EXPECT_FALSE(line->xData(L"APP_B").isNull());
  int apps = 0;
  for (OdResBufPtr p = line->xData(); !p.isNull(); p = p->next())
    if (p->restype() == 1001) ++apps;
  EXPECT_EQ(apps, 2);
  // A chain not starting with an application name is refused.
  EXPECT_THROW(line->setXData(OdResBuf::newRb(1000, L"x")), OdError);
}

// An entity's hyperlink lives in its extended data: none without any, none with only another
// application's, one once set.
TEST(DbObject, HyperlinksComeFromTheirOwnExtendedData) {
  OdDbDatabasePtr db = newDatabase();
  OdDbObjectPtr line = addLine(db, OdGePoint3d(), OdGePoint3d(1, 0, 0)).safeOpenObject(OdDb::kForWrite);
  auto* links = static_cast<OdDbEntityHyperlinkPE*>(line->queryX(OdDbEntityHyperlinkPE::desc()));
  ASSERT_NE(links, nullptr);
  EXPECT_FALSE(links->hasHyperlink(line.get(), true));
  OdResBufPtr other = OdResBuf::newRb(1001, L"APP_A");
  other->setNext(OdResBuf::newRb(1000, L"https://example.com/not-a-link"));
  line->setXData(other);
  EXPECT_FALSE(links->hasHyperlink(line.get(), true));
  EXPECT_EQ(links->getHyperlinkCount(line.get(), true), 0u);
  OdDbHyperlinkCollectionPtr set(new OdDbHyperlinkCollection);
  set->addTail(L"https://example.com/a", L"A", L"");
  links->setHyperlinkCollection(line.get(), set.get());
  EXPECT_TRUE(links->hasHyperlink(line.get(), true));
  OdDbHyperlinkCollectionPtr got;
  links->getHyperlinkCollection(line.get(), got, false, true);
  ASSERT_EQ(got->count(), 1);
  EXPECT_EQ(got->item(0)->name(), OdString(L"https://example.com/a"));
}

TEST(DbDictionary, EntriesIgnoreCaseAndRename) {
  OdDbDatabasePtr db = newDatabase();
  OdDbDictionaryPtr nod = db->getNamedObjectsDictionaryId().safeOpenObject(OdDb::kForWrite);
  OdDbDictionaryPtr data = OdDbDictionary::createObject();
  OdDbObjectId dataId = nod->setAt(L"DataRecords", data);
  EXPECT_EQ(nod->getAt(L"DATARECORDS"), dataId);
  OdDbXrecordPtr xrec = OdDbXrecord::createObject();
  OdResBufPtr rb = OdResBuf::newRb(1, L"QUORVA");
  rb->setNext(OdResBuf::newRb(40, 2.5));
  ASSERT_EQ(xrec->setFromRbChain(rb), eOk);
  data->setAt(L"R1", xrec);
  EXPECT_TRUE(data->setName(L"r1", L"R2"));
  EXPECT_TRUE(data->getAt(L"R1").isNull());
  OdDbXrecordPtr back = data->getAt(L"r2", OdDb::kForRead);
  ASSERT_FALSE(back.isNull());
  EXPECT_EQ(back->rbChain()->getString(), OdString(L"QUORVA"));
  EXPECT_DOUBLE_EQ(back->rbChain()->next()->getDouble(), 2.5);
  EXPECT_EQ(back->ownerId(), data->objectId());
  // setAt replaces an entry of the same name.
  OdDbXrecordPtr other = OdDbXrecord::createObject();
  OdDbObjectId otherId = data->setAt(L"R2", other);
  EXPECT_EQ(data->getAt(L"R2"), otherId);
  EXPECT_EQ(data->numEntries(), 1u);
  // The extension dictionary of an object.
  OdDbObjectPtr line = addLine(db, OdGePoint3d(), OdGePoint3d(1, 0, 0)).safeOpenObject(OdDb::kForWrite);
  EXPECT_TRUE(line->extensionDictionary().isNull());
  EXPECT_TRUE(line->createExtensionDictionary());
  EXPECT_FALSE(line->createExtensionDictionary());
  OdDbDictionaryPtr xdict = line->extensionDictionary().safeOpenObject();
  EXPECT_EQ(xdict->ownerId(), line->objectId());
}

TEST(DbSortents, MoveToBottomKeepsTheirOrder) {
  OdDbDatabasePtr db = newDatabase();
  OdDbObjectId a = addLine(db, OdGePoint3d(), OdGePoint3d(1, 0, 0));
  OdDbObjectId b = addLine(db, OdGePoint3d(), OdGePoint3d(2, 0, 0));
  OdDbObjectId c = addLine(db, OdGePoint3d(), OdGePoint3d(3, 0, 0));
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  EXPECT_TRUE(ms->getSortentsTable(false).isNull());
  OdDbSortentsTablePtr sortents = ms->getSortentsTable(true);
  ASSERT_FALSE(sortents.isNull());
  sortents->moveToBottom(OdDbObjectIdArray{c});
  OdDbObjectIdArray order;
  sortents->getFullDrawOrder(order);
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0], c);
  EXPECT_EQ(order[1], a);
  EXPECT_EQ(order[2], b);
  std::vector<OdDbObjectId> iterated;
  for (OdDbObjectIteratorPtr it = ms->newIterator(true, true, true); !it->done(); it->step())
    iterated.push_back(it->objectId());
  EXPECT_EQ(iterated, (std::vector<OdDbObjectId>{c, a, b}));
}

TEST(DbColor, TrueColourGivesTheNearestIndex) {
  OdCmColor c;
  c.setRGB(0, 255, 0);
  EXPECT_TRUE(c.isByColor());
  EXPECT_EQ(c.colorIndex(), 3);
  c.setRGB(10, 250, 5);
  EXPECT_EQ(c.colorIndex(), 3);
  c.setColorIndex(256);
  EXPECT_TRUE(c.isByLayer());
  c.setColorIndex(0);
  EXPECT_TRUE(c.isByBlock());
  c.setColorIndex(5);
  EXPECT_TRUE(c.isByACI());
  EXPECT_EQ(c.red(), 0);
  EXPECT_EQ(c.blue(), 255);
  EXPECT_EQ(static_cast<int>(OdCmEntityColor::kByLayer), 192);
  EXPECT_EQ(static_cast<int>(OdCmEntityColor::kByColor), 194);
  EXPECT_EQ(static_cast<int>(OdCmEntityColor::kByACI), 195);
}

TEST(DbEntity, RarelySetPropertiesKeepTheirValuesThroughCopies) {
  // Properties most entities leave at their defaults: the defaults when unset, the values set
  // otherwise, and copies (clone, setPropertiesFrom) carry them with the extended data.
  OdDbDatabasePtr db = newDatabase();
  OdDbLinePtr line = OdDbLine::createObject();
  EXPECT_EQ(line->linetypeScale(), 1.0);
  EXPECT_TRUE(line->transparency().isByLayer());
  EXPECT_EQ(line->thickness(), 0.0);
  EXPECT_TRUE(line->normal() == OdGeVector3d(0, 0, 1));
  OdDbObjectId id = addLine(db, OdGePoint3d(0, 0, 0), OdGePoint3d(1, 1, 0));
  line = id.safeOpenObject(OdDb::kForWrite);
  OdCmTransparency half;
  half.setAlpha(128);
  line->setLinetypeScale(2.5);
  line->setTransparency(half);
  line->setThickness(3);
  line->setNormal(OdGeVector3d(0, 0, -1));
  OdResBufPtr x = OdResBuf::newRb(1001, L"ACAD");
  x->setNext(OdResBuf::newRb(1000, L"kept"));
  line->setXData(x);

  OdDbLinePtr copy = OdDbLine::cast(line->clone());
  ASSERT_FALSE(copy.isNull());
  for (const OdDbLine* l : {line.get(), copy.get()}) {
    EXPECT_EQ(l->linetypeScale(), 2.5);
    EXPECT_EQ(l->transparency(), half);
    EXPECT_EQ(l->thickness(), 3.0);
    EXPECT_TRUE(l->normal() == OdGeVector3d(0, 0, -1));
    EXPECT_FALSE(l->xData(L"ACAD").isNull());
  }
  // Changing the copy leaves the original.
  copy->setThickness(0);
  copy->setNormal(OdGeVector3d(0, 0, 1));
  EXPECT_EQ(line->thickness(), 3.0);
  EXPECT_TRUE(line->normal() == OdGeVector3d(0, 0, -1));

  OdDbCirclePtr circle = OdDbCircle::createObject();
  circle->setPropertiesFrom(line);
  EXPECT_EQ(circle->linetypeScale(), 2.5);
  EXPECT_EQ(circle->transparency(), half);
  EXPECT_EQ(circle->thickness(), 0.0);  // not an entity property
  line->setLinetypeScale(1.0);
  line->setTransparency(OdCmTransparency());
  EXPECT_EQ(line->linetypeScale(), 1.0);
  EXPECT_TRUE(line->transparency().isByLayer());
}

TEST(DbBlockTableRecord, IteratorSeesTheEntitiesItWasMadeWith) {
  // The iterator walks the block's own list: entities appended meanwhile are not visited,
  // erased ones are skipped (unless asked for), it runs both ways and seeks, and it keeps the
  // block alive.
  OdDbDatabasePtr db = newDatabase();
  std::vector<OdDbObjectId> ids;
  for (int i = 0; i < 5; ++i) ids.push_back(addLine(db, OdGePoint3d(i, 0, 0), OdGePoint3d(i, 1, 0)));
  OdDbObjectIteratorPtr it;
  {
    OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
    it = ms->newIterator();
  }
  ids[2].safeOpenObject(OdDb::kForWrite)->erase();
  addLine(db, OdGePoint3d(9, 0, 0), OdGePoint3d(9, 1, 0));
  std::vector<OdDbObjectId> seen;
  for (; !it->done(); it->step()) seen.push_back(it->objectId());
  EXPECT_EQ(seen, (std::vector<OdDbObjectId>{ids[0], ids[1], ids[3], ids[4]}));
  it->start(false);
  seen.clear();
  for (; !it->done(); it->step(false)) seen.push_back(it->objectId());
  EXPECT_EQ(seen, (std::vector<OdDbObjectId>{ids[4], ids[3], ids[1], ids[0]}));
  it->start(true, false);
  int all = 0;
  for (; !it->done(); it->step(true, false)) ++all;
  EXPECT_EQ(all, 5);
  EXPECT_TRUE(it->seek(ids[3]));
  EXPECT_EQ(it->objectId(), ids[3]);
  // A new iterator sees the appended line.
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  int now = 0;
  for (OdDbObjectIteratorPtr i2 = ms->newIterator(); !i2->done(); i2->step()) ++now;
  EXPECT_EQ(now, 5);
}

// A reference's block transform is made without general matrix products; it must be the product
// plane * rotation * scaling * translation by -base bit for bit, for rotations, mirrored, zero
// and huge scales, tilted planes and block origins alike.
TEST(DbBlockReference, BlockTransformIsTheProductOfItsPartsBitForBit) {
  OdDbDatabasePtr db = newDatabase();
  OdDbBlockTablePtr table = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::createObject();
  block->setName(L"B");
  const OdDbObjectId blockId = table->add(block);
  const double rotations[] = {0, 0.3, -2.5, 1.5707963267948966, 3.141592653589793, 1e-300, 7.0};
  const OdGeScale3d scales[] = {OdGeScale3d(1, 1, 1), OdGeScale3d(2, -3, 0.5), OdGeScale3d(-1, 1, 1),
                                OdGeScale3d(0, 1, 1), OdGeScale3d(1e-7, 3e5, -1),
                                OdGeScale3d(1.7e308, -1.7e308, 1)};
  const OdGeVector3d normals[] = {OdGeVector3d(0, 0, 1), OdGeVector3d(0, 0, -1), OdGeVector3d(0.3, 0.4, 0.866),
                                  OdGeVector3d(1, 0, 0)};
  const OdGePoint3d places[] = {OdGePoint3d(0, 0, 0), OdGePoint3d(12.5, -3.25, 7), OdGePoint3d(-1e6, 2e-3, 0)};
  int checked = 0;
  for (const double rotation : rotations)
    for (const OdGeScale3d& scale : scales)
      for (const OdGeVector3d& normal : normals)
        for (const OdGePoint3d& place : places) {
          block->setOrigin(OdGePoint3d(place.y, place.z, place.x));
          OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
          ref->setBlockTableRecord(blockId);
          ref->setPosition(place);
          ref->setScaleFactors(scale);
          ref->setRotation(rotation);
          ref->setNormal(normal);
          OdGeVector3d x, y;
          OdDbGeomUtil::planeAxes(normal, x, y);
          OdGeMatrix3d plane;
          plane.setCoordSystem(place, x, y, normal.normal());
          const OdGeMatrix3d expected = plane * OdGeMatrix3d::rotation(rotation, OdGeVector3d::kZAxis) *
                                        OdGeMatrix3d::scaling(scale) *
                                        OdGeMatrix3d::translation(-block->origin().asVector());
          const OdGeMatrix3d made = ref->blockTransform();
          EXPECT_EQ(std::memcmp(made.entry, expected.entry, sizeof made.entry), 0)
              << "rotation " << rotation << " scale " << scale.sx << "," << scale.sy << "," << scale.sz << " normal "
              << normal.x << "," << normal.y << "," << normal.z << " at " << place.x;
          ++checked;
        }
  EXPECT_EQ(checked, 7 * 6 * 4 * 3);
}
