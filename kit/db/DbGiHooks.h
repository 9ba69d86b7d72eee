// The seam between the database and the graphics system. The database does not draw: the
// graphics layer registers an OdDbGiDrawPE protocol extension on the database classes it draws
// (OdDbEntity::desc()->addX(OdDbGiDrawPE::desc(), pe), or on a subclass for a class of its
// own), and the objects' drawable operations and geometric extents go through it.
#pragma once

#include "kit/db/DbObject.h"
#include "kit/ge/GeExtents.h"

class OdDbGiDrawPE : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbGiDrawPE)
  // Sets the traits of the object (colour, layer, line type ...) and returns the drawable's
  // attribute flags.
  virtual OdUInt32 setAttributes(const OdDbObject* object, OdGiDrawableTraits* traits) { return 0; }
  // Draws the object's view-independent geometry; false asks for viewportDraw as well.
  virtual bool worldDraw(const OdDbObject* object, OdGiWorldDraw* wd) { return true; }
  virtual void viewportDraw(const OdDbObject* object, OdGiViewportDraw* vd) {}
  // The geometric extents of an entity (eInvalidExtents when it has none).
  virtual OdResult getGeomExtents(const OdDbObject* object, OdGeExtents3d& extents) { return eNotImplemented; }
};
using OdDbGiDrawPEPtr = OdSmartPtr<OdDbGiDrawPE>;

// The drawing extension registered for an object's class (or a parent class), or null.
inline OdDbGiDrawPE* odDbGiDrawPE(const OdRxObject* object) {
  return static_cast<OdDbGiDrawPE*>(object->isA()->queryX(OdDbGiDrawPE::desc()));
}
