// Write-block cloning: entities of one drawing copied into a block of another keep their
// geometry, and their layers, text styles and blocks are the destination's.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "kit/db/DbIdMapping.h"
#include "kit/db/DbTables.h"
#include "tests/kit_dxf/DxfFacts.h"
#include "kit/dxf/ExHostAppServices.h"

namespace fs = std::filesystem;

namespace {

std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

std::string recordName(OdDbObjectId id) {
  // An id that opens to anything but a symbol table record gives an empty name instead of a
  // failure. Two such ids therefore compare equal where names are compared below.
  OdDbSymbolTableRecordPtr rec = OdDbSymbolTableRecord::cast(id.openObject().get());
  return rec.isNull() ? std::string() : utf8(rec->getName());
}

// The count of a block's entities, by DXF name.
std::map<std::string, int> blockContents(OdDbObjectId blockId) {
  // Counts start at zero through the map's operator[], so a kind the block lacks has no entry, and
  // asking the returned map for it gives 0.
  std::map<std::string, int> out;
  OdDbBlockTableRecordPtr btr = blockId.safeOpenObject();
  for (OdDbObjectIteratorPtr it = btr->newIterator(); !it->done(); it->step())
    ++out[utf8(it->objectId().objectClass()->dxfName())];
  return out;
}

}  // namespace

// Clones a selection of model space entities, then uses the id mapping to find each source's clone
// and compares the two side by side. The last part saves the destination and reads it back.
// Sources are opened for reading only, so the comparison is always with the drawing as it was
// read.
TEST(DxfClone, EntitiesClonedIntoAnotherDrawingKeepGeometryAndUseItsRecords) {
  fs::path src = fs::path(KV_SAMPLES_DIR) / "dxf" / "acadsharp_sample_AC1032_ascii.dxf";
  KV_REQUIRE_FILE(src.string());
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr from = services.readFile(OdString(src.string().c_str()));
  OdDbDatabasePtr to = services.createDatabase();
  // The destination has a layer of a name the entities use, in another colour: it stays.
  OdDbLayerTablePtr toLayers = to->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr own = OdDbLayerTableRecord::createObject();
  own->setName(L"Layer1");
  own->setColorIndex(5);
  toLayers->add(own);

  // Entities of several kinds from model space.
  const std::set<std::string> kinds = {"LINE", "CIRCLE", "ARC", "TEXT", "MTEXT", "INSERT", "DIMENSION", "HATCH",
                                       "LWPOLYLINE", "POLYLINE", "SPLINE", "SOLID", "ELLIPSE", "POINT"};
  OdDbObjectIdArray ids;
  OdDbBlockTableRecordPtr ms = from->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = ms->newIterator(); !it->done(); it->step())
    if (kinds.count(utf8(it->objectId().objectClass()->dxfName()))) ids.append(it->objectId());
  // Without enough entities the loop below would check little or nothing and still pass.
  ASSERT_GT(ids.size(), 60u);

  OdDbIdMappingPtr map = OdDbIdMapping::createObject();
  // The destination is named before the clone call. The origin is not set here, so the check of
  // origDb shows that cloning filled it in.
  map->setDestDb(to);
  // With kDrcIgnore a record whose name is in both drawings is left as the destination has it, and
  // the clones refer to that one. That is why Layer1 must still have colour 5 at the end.
  from->wblockCloneObjects(ids, to->getModelSpaceId(), *map, OdDb::kDrcIgnore, false);
  EXPECT_EQ(map->destDb(), to.get());
  EXPECT_EQ(map->origDb(), from.get());

  std::set<std::string> textStyles, blockNames;
  for (const OdDbObjectId& id : ids) {
    OdDbEntityPtr a = id.safeOpenObject();
    // The pair goes in with the source id as its key; compute looks it up and fills in the clone's
    // id and the flags.
    OdDbIdPair pair(id);
    // This has to stop the test, since the next steps open the id that the lookup supplies.
    ASSERT_TRUE(map->compute(pair)) << utf8(id.getHandle().ascii());
    EXPECT_TRUE(pair.isCloned());
    EXPECT_TRUE(pair.isPrimary());
    // Opened for writing because the end of the loop changes the clone's colour, after all the
    // comparisons.
    OdDbEntityPtr b = pair.value().safeOpenObject(OdDb::kForWrite);
    SCOPED_TRACE(utf8(a->isA()->dxfName()) + " " + utf8(a->handle().ascii()));
    EXPECT_EQ(b->database(), to.get());
    EXPECT_EQ(b->ownerId(), to->getModelSpaceId());
    EXPECT_EQ(a->isA(), b->isA());
    // Geometry and texts as they were (anonymous blocks take new names).
    std::string fa = dxffacts::facts(a), fb = dxffacts::facts(b);
    if (a->isKindOf(OdDbDimension::desc())) {
      // Dimension facts end with a space and the block's name, as in "1
      // (2.000000,3.000000,0.000000) *D4". Cutting at the last space leaves the type and point,
      // which must match.
      fa = fa.substr(0, fa.rfind(' '));
      fb = fb.substr(0, fb.rfind(' '));
    } else if (a->isKindOf(OdDbBlockReference::desc()) && fa[0] == '*') {
      // Insert facts begin with the block's name, so "*U1 (0.000000,..." is cut to start at its
      // first space. Ordinary block names stay in and have to be equal.
      fa = fa.substr(fa.find(' '));
      fb = fb.substr(fb.find(' '));
    }
    EXPECT_EQ(fa, fb);
    // Layers by name, from the destination.
    EXPECT_EQ(utf8(a->layer()), utf8(b->layer()));
    EXPECT_EQ(b->layerId().database(), to.get());
    EXPECT_EQ(a->colorIndex(), b->colorIndex());
    // The smart pointer from cast is gone once ta is set; a keeps the object alive for it. The
    // same holds for ra and da below.
    if (auto* ta = OdDbText::cast(a).get()) {
      OdDbObjectId sb = OdDbText::cast(b)->textStyle();
      EXPECT_EQ(sb.database(), to.get());
      EXPECT_EQ(recordName(ta->textStyle()), recordName(sb));
      textStyles.insert(recordName(sb));
    }
    if (auto* ra = OdDbBlockReference::cast(a).get()) {
      OdDbBlockReferencePtr rb = OdDbBlockReference::cast(b);
      EXPECT_EQ(rb->blockTableRecord().database(), to.get());
      // Contents are compared by number of each kind, because the name of an anonymous block may
      // differ between the drawings.
      EXPECT_EQ(blockContents(ra->blockTableRecord()), blockContents(rb->blockTableRecord()));
      EXPECT_EQ(ra->attributeIds().size(), rb->attributeIds().size());
      blockNames.insert(recordName(rb->blockTableRecord()));
      // The attributes came along, owned by the clone.
      for (OdDbStub* s : rb->attributeIds()) EXPECT_EQ(OdDbObjectId(s).safeOpenObject()->ownerId(), rb->objectId());
    }
    if (auto* da = OdDbDimension::cast(a).get()) {
      OdDbDimensionPtr db = OdDbDimension::cast(b);
      EXPECT_EQ(db->dimBlockId().database(), to.get());
      EXPECT_EQ(blockContents(da->dimBlockId()), blockContents(db->dimBlockId()));
      EXPECT_EQ(recordName(da->dimensionStyle()), recordName(db->dimensionStyle()));
    }
    // The clone can be changed like any entity of its drawing.
    b->setColorIndex(256);
  }
  // Records came over by name; the one the destination had kept its colour.
  OdDbLayerTableRecordPtr layer1 = OdDbLayerTableRecord::cast(toLayers->getAt(L"Layer1", OdDb::kForRead).get());
  EXPECT_EQ(layer1->colorIndex(), 5);
  // Shows that the text and insert branches ran at least once, so their checks were not skipped.
  EXPECT_FALSE(textStyles.empty());
  EXPECT_FALSE(blockNames.empty());

  // The destination drawing writes and reads back whole.
  fs::path dir = fs::path(KV_BINARY_DIR) / "kit_dxf_clone";
  fs::create_directories(dir);
  fs::path out = dir / "cloned.dxf";
  to->writeFile(OdString(out.string().c_str()), OdDb::kDxf, OdDb::vAC32);
  OdDbDatabasePtr again = services.readFile(OdString(out.string().c_str()));
  // Only the number of entities of each kind is compared after the round trip, not their geometry.
  EXPECT_EQ(blockContents(again->getModelSpaceId()), blockContents(to->getModelSpaceId()));
}

TEST(DxfClone, AnonymousBlocksAreClonedUnderNewNamesAndCloningIntoTheSameDrawingIsRefused) {
  OdStaticRxObject<ExHostAppServices> services;
  OdDbDatabasePtr from = services.createDatabase();
  OdDbDatabasePtr to = services.createDatabase();
  // Each drawing has an anonymous block "*U1" with different contents.
  auto anonymous = [&](OdDbDatabase* db, int lines) {
    OdDbBlockTablePtr blocks = db->getBlockTableId().safeOpenObject(OdDb::kForWrite);
    OdDbBlockTableRecordPtr btr = OdDbBlockTableRecord::createObject();
    btr->setName(L"*U1");
    btr->setBlockFlags(1);
    // The record joins the table before lines are appended and its id is returned, since it gets
    // an id only by becoming part of a database.
    blocks->add(btr);
    for (int i = 0; i < lines; ++i) {
      OdDbLinePtr l = OdDbLine::createObject();
      // The lines start at the origin and end at x = 1, 2, 3, so none has zero length.
      l->setEndPoint(OdGePoint3d(i + 1, 0, 0));
      btr->appendOdDbEntity(l);
    }
    return btr->objectId();
  };
  // Three lines against one: the count alone tells which block a reference leads to.
  OdDbObjectId fromBlock = anonymous(from, 3);
  OdDbObjectId toBlock = anonymous(to, 1);
  OdDbBlockReferencePtr ref = OdDbBlockReference::createObject();
  ref->setBlockTableRecord(fromBlock);
  OdDbBlockTableRecordPtr ms = from->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  OdDbObjectIdArray ids;
  // Only the reference is listed for cloning. Its block has to come along because the reference
  // points to it.
  ids.append(ms->appendOdDbEntity(ref));
  OdDbIdMappingPtr map = OdDbIdMapping::createObject();
  from->wblockCloneObjects(ids, to->getModelSpaceId(), *map, OdDb::kDrcIgnore);
  OdDbIdPair pair(ids[0]);
  ASSERT_TRUE(map->compute(pair));
  OdDbBlockReferencePtr clone = pair.value().safeOpenObject();
  EXPECT_NE(clone->blockTableRecord(), toBlock);
  EXPECT_EQ(blockContents(clone->blockTableRecord())["LINE"], 3);
  // The destination's own block must be neither replaced nor added to.
  EXPECT_EQ(blockContents(toBlock)["LINE"], 1);
  EXPECT_NE(recordName(clone->blockTableRecord()), "*U1");
  // Into the drawing the objects are in: refused.
  OdDbIdMappingPtr same = OdDbIdMapping::createObject();
  EXPECT_THROW(from->wblockCloneObjects(ids, from->getModelSpaceId(), *same, OdDb::kDrcIgnore), OdError);
}
