// OdGiDrawable: anything the graphics system can draw. Drawing-database objects derive from it;
// the graphics system (kit/gs) supplies the draw contexts.
#pragma once

#include "kit/kernel/RxObject.h"

class OdDbStub;  // the record behind an object id (kit/db)
class OdGiDrawableTraits;
class OdGiWorldDraw;
class OdGiViewportDraw;

class OdGiDrawable : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGiDrawable)

  enum SetAttributesFlags {
    kDrawableNone = 0,
    kDrawableIsAnEntity = 1,
    kDrawableUsesNesting = 2,
    kDrawableIsCompoundObject = 4,
    kDrawableViewIndependentViewportDraw = 8,
    kDrawableIsInvisible = 16,
    kDrawableHasAttributes = 32,
    kDrawableRegenTypeDependantGeometry = 64,
    kDrawableIsDimension = 128 + 4 + 2,
    kDrawableRegenDraw = 256,
    kDrawableIsExternalReference = 0x1000,
    kDrawableNotPlottable = 0x2000,
  };
  enum DrawableType { kGeometry = 0, kDistantLight, kPointLight, kSpotLight, kAmbientLight, kSolidBackground, kViewport };

  // Sets the drawable's traits (colour, layer, ...) and returns SetAttributesFlags.
  OdUInt32 setAttributes(OdGiDrawableTraits* traits) const { return subSetAttributes(traits); }
  // Draws view-independent geometry; false asks for viewportDraw as well.
  bool worldDraw(OdGiWorldDraw* wd) const { return subWorldDraw(wd); }
  void viewportDraw(OdGiViewportDraw* vd) const { subViewportDraw(vd); }

  virtual bool isPersistent() const = 0;
  virtual OdDbStub* id() const = 0;
  virtual DrawableType drawableType() const { return kGeometry; }

 protected:
  virtual OdUInt32 subSetAttributes(OdGiDrawableTraits* traits) const = 0;
  virtual bool subWorldDraw(OdGiWorldDraw* wd) const = 0;
  virtual void subViewportDraw(OdGiViewportDraw* vd) const {}
};
using OdGiDrawablePtr = OdSmartPtr<OdGiDrawable>;
