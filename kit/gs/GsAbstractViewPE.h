// The abstract view protocol: one way to read and set the camera of anything that is a view of a
// drawing: a graphics-system view (OdGsView), a paper-space viewport entity (OdDbViewport) or a
// viewport table record (the model-space view stored in the drawing). Reached as a protocol
// extension of the object's class: OdAbstractViewPEPtr pe(viewObject).
#pragma once

#include "kit/ge/GeExtents.h"
#include "kit/ge/GeMatrix.h"
#include "kit/kernel/RxObject.h"

class OdAbstractViewPE : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdAbstractViewPE)

  // The point looked at, the direction from it to the camera, the camera's up vector, and the
  // field around the target (world units).
  virtual OdGePoint3d target(const OdRxObject* view) const = 0;
  virtual OdGeVector3d direction(const OdRxObject* view) const = 0;
  virtual OdGeVector3d upVector(const OdRxObject* view) const = 0;
  virtual double fieldWidth(const OdRxObject* view) const = 0;
  virtual double fieldHeight(const OdRxObject* view) const = 0;
  virtual bool isPerspective(const OdRxObject* view) const = 0;
  virtual double lensLength(const OdRxObject* view) const = 0;
  virtual double viewTwist(const OdRxObject* view) const;
  virtual bool isFrontClipOn(const OdRxObject* view) const = 0;
  virtual bool isBackClipOn(const OdRxObject* view) const = 0;
  virtual double frontClipDistance(const OdRxObject* view) const = 0;
  virtual double backClipDistance(const OdRxObject* view) const = 0;

  // Sets the camera. A viewport entity keeps its size on the sheet: the field grows to the
  // viewport's proportions.
  virtual void setView(OdRxObject* view, const OdGePoint3d& target, const OdGeVector3d& direction,
                       const OdGeVector3d& upVector, double fieldWidth, double fieldHeight, bool isPerspective,
                       const OdGeVector2d& viewOffset = OdGeVector2d()) const = 0;

  // Eye coordinates: origin at the target, z towards the camera, y the up vector.
  OdGeMatrix3d eyeToWorld(const OdRxObject* view) const;
  OdGeMatrix3d worldToEye(const OdRxObject* view) const;
  // The box of what the view shows, in its eye coordinates; false when it shows nothing.
  virtual bool viewExtents(const OdRxObject* view, OdGeExtents3d& extents) const = 0;
  // Fits the view to what it shows (or to the given box in eye coordinates), the field grown
  // by marginFactor. False when there is nothing to fit to.
  bool zoomExtents(OdRxObject* view, const OdGeExtents3d* overrideExtents = nullptr, double marginFactor = 1.0) const;
};
using OdAbstractViewPEPtr = OdSmartPtr<OdAbstractViewPE>;

// Registers the protocol on the view classes (done by odgsInitialize).
void odgsRegisterAbstractViews();
