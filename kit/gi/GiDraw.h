// The draw contexts a drawable draws into, the viewport it is seen through, and the context of
// the drawing (its database, layers, line types and fonts).
#pragma once

#include "kit/gi/GiDrawable.h"
#include "kit/gi/GiGeometry.h"
#include "kit/gi/GiLinetype.h"
#include "kit/gi/GiTraits.h"

// The drawing being drawn, as the vectorizer needs it. The drawing-database context implements
// it for a database; tests implement it with plain tables.
class OdGiContext : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGiContext)

  // The database being drawn (an OdDbDatabase), or null.
  virtual OdRxObject* database() const = 0;
  // The drawable behind an object id, or null.
  virtual OdGiDrawablePtr openDrawable(OdDbStub* drawableId) = 0;
  virtual OdUInt32 numberOfIsolines() const { return 4; }
  virtual ODCOLORREF paletteBackground() const { return ODRGB(0, 0, 0); }
  virtual bool isPlotGeneration() const { return false; }
  // The drawing's global line type scale (LTSCALE).
  virtual double commonLinetypeScale() const { return 1.0; }
  // Whether filled areas are filled (FILLMODE).
  virtual bool fillMode() const { return true; }

  // Layer properties; false when the id is not a layer.
  virtual bool layerTraits(OdDbStub* layerId, OdGiLayerTraitsData& traits) const { return false; }
  // The layer "0" (whose contents inside blocks take the block reference's layer).
  virtual OdDbStub* layerZeroId() const { return nullptr; }
  enum LinetypeKind { kLinetypeContinuous = 0, kLinetypeByLayer, kLinetypeByBlock, kLinetypePattern };
  // What a line type id stands for; with kLinetypePattern the pattern is filled in.
  virtual LinetypeKind linetype(OdDbStub* linetypeId, OdGiLinetype* pattern) const { return kLinetypeContinuous; }
  // Applies the plot style of the drawing's plot style table to resolved traits (colour, line
  // weight); nothing when no table is in use.
  virtual void applyPlotStyle(OdGiSubEntityTraitsData& traits) const {}
  // Fills a text style from a text style record; false when the id is not a text style.
  virtual bool textStyle(OdDbStub* textStyleId, OdGiTextStyle& style) const { return false; }
  // Loads the fonts of a text style for this drawing.
  virtual void loadTextStyleFonts(OdGiTextStyle& style) const { style.loadStyleRec(database()); }
};
using OdGiContextPtr = OdSmartPtr<OdGiContext>;

// The viewport a drawable is seen through.
class OdGiViewport {
 public:
  virtual ~OdGiViewport() = default;
  virtual OdGeMatrix3d getModelToEyeTransform() const = 0;
  virtual OdGeMatrix3d getEyeToModelTransform() const = 0;
  virtual OdGeMatrix3d getWorldToEyeTransform() const = 0;
  virtual OdGeMatrix3d getEyeToWorldTransform() const = 0;
  virtual bool isPerspective() const = 0;
  virtual bool doPerspective(OdGePoint3d& point) const = 0;
  virtual bool doInversePerspective(OdGePoint3d& point) const = 0;
  // Device pixels per drawing unit along x and y at a point.
  virtual void getNumPixelsInUnitSquare(const OdGePoint3d& point, OdGePoint2d& pixelDensity,
                                        bool bUsePerspective = true) const = 0;
  virtual void getCameraLocation(OdGePoint3d& cameraLocation) const = 0;
  virtual void getCameraTarget(OdGePoint3d& cameraTarget) const = 0;
  virtual void getCameraUpVector(OdGeVector3d& cameraUpVector) const = 0;
  virtual OdGeVector3d viewDir() const = 0;
  virtual OdUInt32 viewportId() const = 0;
  virtual OdInt16 acadWindowId() const = 0;
  virtual void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const = 0;
  virtual bool getFrontAndBackClipValues(bool& clipFront, bool& clipBack, double& front, double& back) const = 0;
  virtual double linetypeScaleMultiplier() const = 0;
  virtual double linetypeGenerationCriteria() const = 0;
  virtual bool layerVisible(OdDbStub* layerId) const = 0;
};

class OdGiCommonDraw {
 public:
  virtual ~OdGiCommonDraw() = default;
  virtual OdGiGeometry& rawGeometry() const = 0;
  virtual OdGiRegenType regenType() const = 0;
  virtual bool regenAbort() const = 0;
  virtual OdGiSubEntityTraits& subEntityTraits() const = 0;
  virtual bool isDragging() const = 0;
  virtual OdGiContext* context() const = 0;
  virtual OdUInt32 numberOfIsolines() const = 0;
  virtual double deviation(const OdGiDeviationType deviationType, const OdGePoint3d& pointOnCurve) const = 0;
};

class OdGiWorldDraw : public OdGiCommonDraw {
 public:
  virtual OdGiWorldGeometry& geometry() const = 0;
};

class OdGiViewportDraw : public OdGiCommonDraw {
 public:
  virtual OdGiViewport& viewport() const = 0;
  virtual OdGiViewportGeometry& geometry() const = 0;
  virtual OdUInt32 sequenceNumber() const = 0;
  virtual bool isValidId(const OdUInt32 viewportId) const = 0;
  virtual OdDbStub* viewportObjectId() const = 0;
};
