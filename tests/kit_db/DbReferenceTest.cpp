// The references every object holds (owner; layer and line type of entities) through the ways
// an object meets databases: given before it joins one, taken from another database, copied,
// left behind by an erased or vanished record.
#include <gtest/gtest.h>

#include <functional>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbTables.h"

namespace {

// The services object is a function-local static, built on the first call and kept until the
// program ends, so both databases of a World share it and neither outlives it.
OdDbDatabasePtr newDatabase() {
  static OdStaticRxObject<OdDbHostAppServices> services;
  return services.createDatabase(true, OdDb::kEnglish);
}

// The record gets its name before it is added, since the table finds its records by name. The
// returned id belongs to the database passed in, which is what tells the two "L" layers apart.
OdDbObjectId addLayer(OdDbDatabase* db, const OdString& name) {
  OdDbLayerTablePtr table = db->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  OdDbLayerTableRecordPtr layer = OdDbLayerTableRecord::createObject();
  layer->setName(name);
  return table->add(layer.get());
}

// Joining goes through model space, so an appended entity is expected to have its database's model
// space as owner.
OdDbObjectId append(OdDbDatabase* db, OdDbEntity* entity) {
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  return ms->appendOdDbEntity(entity);
}

// Two databases, each with a layer "L" of its own.
struct World {
  // Members are initialised in declaration order, so the databases must stay above the layer ids
  // built from them. Since both layers have the same name, a reference looked up by name in the
  // wrong database would give a different id and fail the comparison.
  OdDbDatabasePtr a = newDatabase();
  OdDbDatabasePtr b = newDatabase();
  OdDbObjectId layerA = addLayer(a, L"L");
  OdDbObjectId layerB = addLayer(b, L"L");
};

// What a case leaves: the entity and the references it must give.
struct Outcome {
  // The smart pointer keeps the entity alive after the case's local pointers are gone. An id left
  // null is an expectation too: the entity must give a null id there.
  OdDbEntityPtr entity;
  OdDbObjectId layer, linetype, owner;
};

struct Case {
  const char* name;
  // The World is passed by reference and the returned ids point into its databases, so the caller
  // has to keep it alive while it checks the Outcome.
  std::function<Outcome(World&)> run;
};

const Case kCases[] = {
    {"layer and line type given before joining, then appended",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       line->setLayer(w.layerA);
       line->setLinetype(w.a->getLinetypeContinuousId());
       append(w.a, line);
       return Outcome{line, w.layerA, w.a->getLinetypeContinuousId(), w.a->getModelSpaceId()};
     }},
    {"nothing given: layer 0 and ByLayer of the database joined",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       // Neither reference was set, so both must come from the database joined here.
       append(w.a, line);
       return Outcome{line, w.a->getLayerZeroId(), w.a->getLinetypeByLayerId(), w.a->getModelSpaceId()};
     }},
    {"not in a database: what it was given, no owner",
     [](World& w) {
       OdDbCirclePtr circle = OdDbCircle::createObject();
       circle->setLayer(w.layerB);
       // The line type was not set and there is no database to supply ByLayer, so null is
       // expected. Giving a layer from the second database does not attach the circle to that
       // database.
       return Outcome{circle, w.layerB, OdDbObjectId(), OdDbObjectId()};
     }},
    {"another database's layer given to an entity in a database",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       append(w.a, line);
       // The foreign id must be kept as it is, not swapped for the first database's own "L". The
       // line type still comes from the first database, because a layer doesn't change which one
       // the line is in.
       line->setLayer(w.layerB);
       return Outcome{line, w.layerB, w.a->getLinetypeByLayerId(), w.a->getModelSpaceId()};
     }},
    {"another database's layer given before joining, line type of the joined one after",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       line->setLayer(w.layerB);
       append(w.a, line);
       line->setLinetype(w.a->getLinetypeContinuousId());
       return Outcome{line, w.layerB, w.a->getLinetypeContinuousId(), w.a->getModelSpaceId()};
     }},
    {"references of two databases given before joining one of them",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       line->setLinetype(w.b->getLinetypeContinuousId());
       line->setLayer(w.layerA);
       // One reference belongs to the database being joined and the other does not. Joining must
       // leave both alone, whichever was set first.
       append(w.b, line);
       return Outcome{line, w.layerA, w.b->getLinetypeContinuousId(), w.b->getModelSpaceId()};
     }},
    {"owner of another database set by hand",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       append(w.a, line);
       line->setOwnerId(w.b->getPaperSpaceId());
       // The owner now lies in the second database while the line was appended to the first. The
       // expected ByLayer id is the first one's, so an unset line type follows the database joined
       // and not the owner.
       line->setLayer(w.layerA);
       return Outcome{line, w.layerA, w.a->getLinetypeByLayerId(), w.b->getPaperSpaceId()};
     }},
    {"erased layer and owner are still named",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       line->setLayer(w.layerA);
       append(w.a, line);
       OdDbObjectPtr layer = w.layerA.safeOpenObject(OdDb::kForWrite);
       // Erasing marks the record but leaves its id usable, so the line can go on naming it.
       layer->erase();
       line->setOwnerId(w.layerA);  // an erased owner
       EXPECT_TRUE(line->ownerId().isErased());
       return Outcome{line, w.layerA, w.a->getLinetypeByLayerId(), w.layerA};
     }},
    {"a clone keeps layer and line type, not the owner",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       line->setLayer(w.layerA);
       line->setLinetype(w.a->getLinetypeContinuousId());
       append(w.a, line);
       // The line type is set explicitly above, so a clone that lost it could not pass by falling
       // back to ByLayer. The clone is in no block yet, hence the null owner.
       OdDbEntityPtr copy = OdDbEntity::cast(line->clone());
       return Outcome{copy, w.layerA, w.a->getLinetypeContinuousId(), OdDbObjectId()};
     }},
    {"a clone appended to another database keeps the first one's layer",
     [](World& w) {
       OdDbLinePtr line = OdDbLine::createObject();
       line->setLayer(w.layerA);
       append(w.a, line);
       OdDbEntityPtr copy = OdDbEntity::cast(line->clone());
       // The layer was set and travels with the clone. The line type was not, so it must read as
       // ByLayer of the second database, not of the one the source is in.
       append(w.b, copy);
       return Outcome{copy, w.layerA, w.b->getLinetypeByLayerId(), w.b->getModelSpaceId()};
     }},
    {"copying another database's entity over one keeps the owner, takes the layer",
     [](World& w) {
       OdDbLinePtr source = OdDbLine::createObject();
       source->setLayer(w.layerB);
       source->setLinetype(w.b->getLinetypeByBlockId());
       append(w.b, source);
       OdDbLinePtr target = OdDbLine::createObject();
       target->setLayer(w.layerA);
       append(w.a, target);
       // The target starts with a layer of its own to show that it is overwritten. ByBlock differs
       // from the ByLayer default, so a line type that was not copied would show up.
       target->copyFrom(source);
       return Outcome{target, w.layerB, w.b->getLinetypeByBlockId(), w.a->getModelSpaceId()};
     }},
    {"properties taken from another database's entity",
     [](World& w) {
       OdDbLinePtr source = OdDbLine::createObject();
       source->setLayer(w.layerB);
       source->setLinetype(w.b->getLinetypeContinuousId());
       OdDbCirclePtr target = OdDbCircle::createObject();
       append(w.a, target);
       // The source is a line that was never appended and the target is a circle, so the
       // properties must pass between classes and from an entity without a database.
       target->setPropertiesFrom(source);
       return Outcome{target, w.layerB, w.b->getLinetypeContinuousId(), w.a->getModelSpaceId()};
     }},
};

}  // namespace

TEST(DbReferences, EachWayOfMeetingADatabaseGivesBackWhatWasSet) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    // Each case gets fresh databases, because some erase records or move owners. It is declared
    // before the Outcome so that the entity is let go before the databases are.
    World w;
    Outcome o = c.run(w);
    // An assertion rather than an expectation, because the lines below dereference the entity.
    ASSERT_FALSE(o.entity.isNull());
    EXPECT_EQ(o.entity->layerId(), o.layer);
    EXPECT_EQ(o.entity->linetypeId(), o.linetype);
    EXPECT_EQ(o.entity->ownerId(), o.owner);
    // The block id must match the owner in all cases, even when the owner is null or is the erased
    // layer, which is not a block.
    EXPECT_EQ(o.entity->blockId(), o.owner);
    // Flags share a byte with the object's own; setting one leaves the rest.
    o.entity->setVisibility(OdDb::kInvisible);
    o.entity->setInPaperSpace(true);
    EXPECT_EQ(o.entity->visibility(), OdDb::kInvisible);
    EXPECT_TRUE(o.entity->isInPaperSpace());
    EXPECT_TRUE(o.entity->isModified());
    o.entity->setModified(false);
    EXPECT_EQ(o.entity->visibility(), OdDb::kInvisible);
    EXPECT_FALSE(o.entity->isModified());
    EXPECT_EQ(o.entity->layerId(), o.layer);
  }
}

TEST(DbReferences, AnEntityOutlivingItsDatabaseStillNamesItsRecords) {
  // The records' addresses stay what they were (nothing may open them any more).
  OdDbLinePtr line = OdDbLine::createObject();
  // Plain addresses are kept for comparison only. They must not be dereferenced once the first
  // database is gone.
  const OdDbStub* layer = nullptr;
  const OdDbStub* owner = nullptr;
  {
    World w;
    line->setLayer(w.layerA);
    append(w.a, line);
    layer = w.layerA.stub();
    owner = w.a->getModelSpaceId().stub();
    // The first database is let go while the World still holds ids into it; the second goes at the
    // closing brace.
    w.a.release();
  }
  EXPECT_FALSE(line->isDBRO());
  EXPECT_EQ(line->database(), nullptr);
  EXPECT_EQ(line->layerId().stub(), layer);
  EXPECT_EQ(line->ownerId().stub(), owner);
  // The line type was never set, so it depended on the database for its value and is null without
  // one, unlike the layer, which was stored.
  EXPECT_TRUE(line->linetypeId().isNull());
  // It may join another database, keeping those names.
  World w2;
  // Joining replaces the stale owner but keeps the stale layer. The line is declared before this
  // World, so it outlives its database a second time when the test ends.
  append(w2.b, line);
  EXPECT_EQ(line->layerId().stub(), layer);
  EXPECT_EQ(line->ownerId(), w2.b->getModelSpaceId());
}
