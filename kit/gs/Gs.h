// The graphics system's interfaces: devices (an output surface with its views), views (a camera
// on some drawables, a part of the device) and the device-coordinate types.
#pragma once

#include "kit/gi/GiDraw.h"
#include "kit/kernel/RxDictionary.h"
#include "kit/kernel/RxModule.h"

class OdGsDevice;
class OdGsView;
class OdGsModel;
using OdGsDevicePtr = OdSmartPtr<OdGsDevice>;
using OdGsViewPtr = OdSmartPtr<OdGsView>;
using OdGsModelPtr = OdSmartPtr<OdGsModel>;

// A point and a rectangle in device coordinates (pixels).
struct OdGsDCPoint {
  long x = 0, y = 0;
  OdGsDCPoint() = default;
  OdGsDCPoint(long xx, long yy) : x(xx), y(yy) {}
  bool operator==(const OdGsDCPoint& p) const { return x == p.x && y == p.y; }
};
using OdGsDCPointArray = OdArray<OdGsDCPoint>;

struct OdGsDCRect {
  OdGsDCPoint m_min, m_max;
  OdGsDCRect() = default;
  OdGsDCRect(const OdGsDCPoint& minPt, const OdGsDCPoint& maxPt) : m_min(minPt), m_max(maxPt) {}
  OdGsDCRect(long xmin, long xmax, long ymin, long ymax) : m_min(xmin, ymin), m_max(xmax, ymax) {}
  long width() const { return m_max.x - m_min.x; }
  long height() const { return m_max.y - m_min.y; }
  bool operator==(const OdGsDCRect& r) const { return m_min == r.m_min && m_max == r.m_max; }
};

// What the client tells a view about itself when it is created.
struct OdGsClientViewInfo {
  OdInt32 viewportId = -1;       // the viewport's number (model space 1, paper space views 1, 2, ...)
  OdInt32 acadWindowId = 0;
  OdDbStub* viewportObjectId = nullptr;  // the viewport entity or viewport table record
  OdUInt32 viewportFlags = 0;
  enum ViewportFlags : OdUInt32 { kDependentViewport = 1, kDependentGeometry = 2, kHelperView = 4 };
};

// A graphics model groups cached drawables; the kit keeps no cache, so it only marks drawables.
class OdGsModel : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGsModel)
};

class OdGsView : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGsView)
  enum RenderMode { kBoundingBox = -1, k2DOptimized = 0, kWireframe, kHiddenLine, kFlatShaded, kGouraudShaded,
                    kFlatShadedWithWireframe, kGouraudShadedWithWireframe, kNone };
  enum Projection { kParallel = 0, kPerspective = 1 };

  virtual OdGsDevice* device() const = 0;
  virtual OdGiContext* userGiContext() const = 0;
  virtual void setUserGiContext(OdGiContext* pUserGiContext) = 0;

  // Line weights (hundredths of a millimetre) times this scale give device pixels; 0 draws
  // every line one pixel wide.
  virtual double lineweightToDcScale() const = 0;
  virtual void setLineweightToDcScale(double scale) = 0;
  virtual void setLineweightEnum(int numLineweights, const OdUInt8* lineweights) = 0;
  // A line weight in pixels, and a width given in drawing units in pixels.
  virtual double lineweightToPixels(OdDb::LineWeight lineWeight) const = 0;
  virtual double lineweightToPixels(double modelWidth) const = 0;

  // The part of the device the view covers: in normalized device coordinates (0..1) or pixels.
  virtual void setViewport(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight) = 0;
  virtual void setViewport(const OdGsDCRect& screenRect) = 0;
  virtual void getViewport(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const = 0;
  virtual void getViewport(OdGsDCRect& screenRect) const = 0;
  // A non-rectangular visible area: contours of device points.
  virtual void setViewportClipRegion(int numContours, const int* numVertices, const OdGsDCPoint* vertices) = 0;
  virtual void viewportClipRegion(OdIntArray& counts, OdGsDCPointArray& vertices) const = 0;
  virtual void viewportClipRegion(OdIntArray& counts, OdGePoint2dArray& vertices) const = 0;
  virtual void setViewportBorderProperties(ODCOLORREF color, int width) = 0;
  virtual void setViewportBorderVisibility(bool visible) = 0;

  // The camera: position, target, up vector and the field (in world units) around the target.
  virtual void setView(const OdGePoint3d& position, const OdGePoint3d& target, const OdGeVector3d& upVector,
                       double fieldWidth, double fieldHeight, Projection projection = kParallel) = 0;
  virtual OdGePoint3d position() const = 0;
  virtual OdGePoint3d target() const = 0;
  virtual OdGeVector3d upVector() const = 0;
  virtual double fieldWidth() const = 0;
  virtual double fieldHeight() const = 0;
  virtual bool isPerspective() const = 0;
  virtual double lensLength() const = 0;
  virtual void setLensLength(double lensLength) = 0;
  virtual void setEnableFrontClip(bool enable) = 0;
  virtual bool isFrontClipped() const = 0;
  virtual void setFrontClip(double frontClip) = 0;
  virtual double frontClip() const = 0;
  virtual void setEnableBackClip(bool enable) = 0;
  virtual bool isBackClipped() const = 0;
  virtual void setBackClip(double backClip) = 0;
  virtual double backClip() const = 0;
  virtual void setMode(RenderMode mode) = 0;
  virtual RenderMode mode() const = 0;

  // The drawables the view shows.
  virtual bool add(OdGiDrawable* pSceneGraph, OdGsModel* pModel) = 0;
  virtual bool erase(OdGiDrawable* pSceneGraph) = 0;
  virtual void eraseAll() = 0;

  virtual void invalidate() = 0;
  virtual bool isValid() const = 0;
  virtual void update() = 0;

  virtual void zoom(double zoomFactor) = 0;
  virtual void dolly(const OdGeVector3d& dollyVector) = 0;
  virtual void roll(double rollAngle) = 0;
  // Fits the view's field to a box given in world coordinates.
  virtual void zoomExtents(const OdGePoint3d& minPt, const OdGePoint3d& maxPt) = 0;
  virtual void zoomWindow(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight) = 0;
  virtual bool pointInView(const OdGePoint3d& pt) const = 0;

  // World to eye (camera) coordinates, eye to device, and their product.
  virtual OdGeMatrix3d viewingMatrix() const = 0;
  virtual OdGeMatrix3d eyeToScreenMatrix() const = 0;
  virtual OdGeMatrix3d worldToDeviceMatrix() const = 0;
  virtual OdGeMatrix3d screenMatrix() const = 0;
  virtual OdGeMatrix3d projectionMatrix() const = 0;

  virtual void freezeLayer(OdDbStub* layerId) = 0;
  virtual void thawLayer(OdDbStub* layerId) = 0;
  virtual void clearFrozenLayers() = 0;

  virtual bool isVisible() = 0;
  virtual void show() = 0;
  virtual void hide() = 0;
  // The box of what the view draws, in eye coordinates (false when it draws nothing).
  virtual bool viewExtents(OdGeExtents3d& extents) const = 0;
};

class OdGsDevice : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdGsDevice)

  virtual OdGiContext* userGiContext() const = 0;
  virtual void setUserGiContext(OdGiContext* pUserGiContext) = 0;
  virtual void invalidate() = 0;
  virtual void invalidate(const OdGsDCRect& screenRect) = 0;
  virtual bool isValid() const = 0;
  // Vectorizes every view.
  virtual void update(OdGsDCRect* pUpdatedRect = nullptr) = 0;
  virtual void onSize(const OdGsDCRect& outputRect) = 0;
  virtual void getSize(OdGsDCRect& outputRect) const = 0;
  virtual void onRealizeForegroundPalette() {}
  virtual void onRealizeBackgroundPalette() {}
  virtual void onDisplayChange(int bitsPerPixel, int xPixels, int yPixels) {}

  virtual OdGsViewPtr createView(const OdGsClientViewInfo* pInfo = nullptr,
                                 bool enableLayerVisibilityPerView = false) = 0;
  virtual OdGsModelPtr createModel();
  virtual void addView(OdGsView* pView) = 0;
  virtual void insertView(int viewIndex, OdGsView* pView) = 0;
  virtual bool eraseView(OdGsView* pView) = 0;
  virtual bool eraseView(int viewIndex) = 0;
  virtual void eraseAllViews() = 0;
  virtual int numViews() const = 0;
  virtual OdGsView* viewAt(int viewIndex) = 0;

  virtual bool setBackgroundColor(ODCOLORREF backgroundColor) = 0;
  virtual ODCOLORREF getBackgroundColor() = 0;
  // 256 colours, index 0 the background's contrast colour's opposite, 7 the foreground.
  virtual void setLogicalPalette(const ODCOLORREF* logicalPalette, int numColors) = 0;
  virtual const ODCOLORREF* getLogicalPalette(int& numColors) const = 0;

  // The device's named settings and results (OdRxVariantValue or object values): a device reads
  // its settings from here when it updates and puts what it produced back.
  virtual OdRxDictionaryPtr properties();

 private:
  OdRxDictionaryPtr m_properties;
};

// A graphics module: a module that makes the devices of one kind of output (the kit's bitmap
// device is made by the module "WinBitmap.txv").
class OdGsModule : public OdRxModule {
 public:
  ODRX_DECLARE_MEMBERS(OdGsModule)
  // A device of the module's own kind of output.
  virtual OdGsDevicePtr createDevice() = 0;
  // A device that renders into a bitmap.
  virtual OdGsDevicePtr createBitmapDevice() = 0;
};
using OdGsModulePtr = OdSmartPtr<OdGsModule>;

// The kit's 256-colour index palettes: for dark backgrounds (colour 7 white) and for light ones
// (colour 7 black).
const ODCOLORREF* odcmAcadDarkPalette();
const ODCOLORREF* odcmAcadLightPalette();
// The palette that suits a background colour.
const ODCOLORREF* odcmAcadPalette(ODCOLORREF backgroundColor);
