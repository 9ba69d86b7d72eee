// Drawing the database's objects. Each class's drawing is a protocol extension (OdDbGiDrawPE)
// registered on the class: the database calls it for setAttributes, worldDraw and the geometric
// extents, so the database itself knows nothing of the graphics system.
#pragma once

#include "kit/db/DbGiHooks.h"
#include "kit/ge/GeMatrix.h"
#include "kit/gi/GiDraw.h"

class OdDbEntity;
class OdDbDatabase;

// Registers the drawing of every database class (once; later calls do nothing). The graphics
// system's devices, views and contexts call it; a program calls it when it starts the graphics
// system.
void odgsInitialize();
void odgsUninitialize();

// The geometric extents of an object (entity, block, space) from drawing it: what a device would
// receive, construction lines and rays left out. eInvalidExtents when it draws nothing.
OdResult odgsGeomExtents(const OdDbObject* object, OdGeExtents3d& extents);

// The base of the drawing extensions: the common traits of an entity and its extents.
class OdGsDbEntityDrawPE : public OdDbGiDrawPE {
 public:
  OdUInt32 setAttributes(const OdDbObject* object, OdGiDrawableTraits* traits) override;
  OdResult getGeomExtents(const OdDbObject* object, OdGeExtents3d& extents) override;

 protected:
  // The entity's own thickness (extrusion), 0 for classes without one.
  virtual double thickness(const OdDbEntity* entity) const { return 0; }
  virtual bool filled(const OdDbEntity* entity) const { return false; }
};

// The base of entities that draw other entities (block references, dimensions, multileaders):
// what they draw inherits their traits by block.
class OdGsDbCompoundDrawPE : public OdGsDbEntityDrawPE {
 public:
  OdUInt32 setAttributes(const OdDbObject* object, OdGiDrawableTraits* traits) override;
};

namespace OdGsDbDraw {
// The registrations of each family of classes.
void registerCurves();
void registerBlocks();
void registerTexts();
void registerOthers();
void registerProxies();
// Draws the entities of a block through a transform, as a reference to it does (constant
// attribute definitions only); nothing when the block is being drawn already (a reference to
// itself) or the transform collapses it.
void drawBlockContents(OdDbStub* blockId, const OdGeMatrix3d& xfm, OdGiWorldDraw* wd);
// Attaches a drawing extension to a class; the extension lives for the process.
void attach(OdRxClass* cls, OdDbGiDrawPE* pe);
void detachAll();
// The database context of what is drawn (for text styles and header settings), or null.
OdDbDatabase* databaseOf(const OdGiCommonDraw* wd, const OdDbObject* object);
}  // namespace OdGsDbDraw
