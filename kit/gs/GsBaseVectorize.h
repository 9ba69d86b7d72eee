// The base vectorizing device and view: a device holds views and a palette and draws every view
// on update; a view holds a camera, the part of the device it covers and the drawables it
// shows, and vectorizes them into the device's geometry sink. A program derives its device and
// view from these and overrides the view's draw, begin, set-up and traits operations.
#pragma once

#include <unordered_set>
#include <vector>

#include "kit/gs/GiBaseVectorizer.h"
#include "kit/gs/Gs.h"

class OdGsBaseVectorizeDevice;

// Holds the state of a view and the arithmetic on it, and answers both as a graphics-system view
// and as the viewport that drawables query. It does not draw; the derived view adds the
// vectorizer. Setters store values without redrawing, so changes show at the next update.
class OdGsBaseVectorizeView : public OdGsView, public OdGiViewport {
 public:
  OdGsBaseVectorizeView();

  // Attaches the view to its device (the device keeps it through addView).
  void init(OdGsBaseVectorizeDevice* pDevice, const OdGsClientViewInfo* pViewInfo = nullptr,
            bool enableLayerVisibilityPerView = false);
  // Borrowed pointer, null until init is called.
  OdGsBaseVectorizeDevice* baseDevice() const { return m_pDevice; }
  const OdGsClientViewInfo& viewInfo() const { return m_info; }
  void setViewportObjectId(OdDbStub* id) { m_info.viewportObjectId = id; }

  // ---- OdGsView -----------------------------------------------------------------------------
  OdGsDevice* device() const override;
  OdGiContext* userGiContext() const override;
  // Passing null makes the view fall back to the device's context.
  void setUserGiContext(OdGiContext* pUserGiContext) override { m_userCtx = pUserGiContext; }
  double lineweightToDcScale() const override { return m_lwToDc; }
  // Pixels per millimetre; zero or less selects the 96-dpi assumption in lineweightToPixels.
  void setLineweightToDcScale(double scale) override { m_lwToDc = scale; }
  void setLineweightEnum(int numLineweights, const OdUInt8* lineweights) override;
  double lineweightToPixels(OdDb::LineWeight lineWeight) const override;
  // For widths in drawing units, which grow with zoom, unlike lineweights: 0.5 units at 8 pixels
  // per unit are 4 pixels.
  double lineweightToPixels(double modelWidth) const override { return modelWidth * pixelsPerEyeUnit(); }
  // Corners as fractions of the device's output rectangle, 0 to 1 in each direction.
  void setViewport(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight) override;
  // Fixes the area in device pixels, overriding the fractions until they are set again.
  void setViewport(const OdGsDCRect& screenRect) override;
  // Reports the stored fractions, even while an explicit rectangle is in force; the overload below
  // gives the area really used.
  void getViewport(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const override;
  void getViewport(OdGsDCRect& screenRect) const override { screenRect = dcRect(); }
  void setViewportClipRegion(int numContours, const int* numVertices, const OdGsDCPoint* vertices) override;
  void viewportClipRegion(OdIntArray& counts, OdGsDCPointArray& vertices) const override;
  void viewportClipRegion(OdIntArray& counts, OdGePoint2dArray& vertices) const override;
  void setViewportBorderProperties(ODCOLORREF color, int width) override { m_borderColor = color; m_borderWidth = width; }
  void setViewportBorderVisibility(bool visible) override { m_borderVisible = visible; }
  void setView(const OdGePoint3d& position, const OdGePoint3d& target, const OdGeVector3d& upVector, double fieldWidth,
               double fieldHeight, Projection projection = kParallel) override;
  OdGePoint3d position() const override { return m_position; }
  OdGePoint3d target() const override { return m_target; }
  OdGeVector3d upVector() const override { return m_up; }
  double fieldWidth() const override { return m_fieldWidth; }
  double fieldHeight() const override { return m_fieldHeight; }
  // Reports the projection stored by setView; the transforms of this class are parallel for either
  // value.
  bool isPerspective() const override { return m_projection == kPerspective; }
  double lensLength() const override { return m_lensLength; }
  void setLensLength(double l) override { m_lensLength = l; }
  void setEnableFrontClip(bool e) override { m_frontClipOn = e; }
  bool isFrontClipped() const override { return m_frontClipOn; }
  // Takes effect in updateViewport only when the front clip is enabled and the view clips to its
  // viewport.
  void setFrontClip(double d) override { m_frontClip = d; }
  double frontClip() const override { return m_frontClip; }
  void setEnableBackClip(bool e) override { m_backClipOn = e; }
  bool isBackClipped() const override { return m_backClipOn; }
  // As for the front plane, the value is a z in eye coordinates, with the target at 0 and larger
  // values nearer the camera.
  void setBackClip(double d) override { m_backClip = d; }
  double backClip() const override { return m_backClip; }
  void setMode(RenderMode mode) override { m_mode = mode; }
  RenderMode mode() const override { return m_mode; }
  // The model argument is not used: the drawable goes straight into the view's own list.
  bool add(OdGiDrawable* pSceneGraph, OdGsModel* pModel) override;
  bool erase(OdGiDrawable* pSceneGraph) override;
  void eraseAll() override { m_drawables.clear(); }
  void invalidate() override { m_valid = false; }
  bool isValid() const override { return m_valid; }
  void zoom(double zoomFactor) override;
  void dolly(const OdGeVector3d& dollyVector) override;
  void roll(double rollAngle) override;
  void zoomExtents(const OdGePoint3d& minPt, const OdGePoint3d& maxPt) override;
  void zoomWindow(const OdGePoint2d& lowerLeft, const OdGePoint2d& upperRight) override;
  bool pointInView(const OdGePoint3d& pt) const override;
  OdGeMatrix3d viewingMatrix() const override;
  OdGeMatrix3d eyeToScreenMatrix() const override;
  // The right-hand factor applies first: world to eye, then eye to pixels.
  OdGeMatrix3d worldToDeviceMatrix() const override { return eyeToScreenMatrix() * viewingMatrix(); }
  OdGeMatrix3d screenMatrix() const override;
  // Identity, because eyeToScreenMatrix goes from eye units to pixels in one step and needs no
  // normalized stage.
  OdGeMatrix3d projectionMatrix() const override { return OdGeMatrix3d(); }
  // Freezes the layer in this view only. The set holds the ids as pointers, so freezing a layer
  // twice has no further effect and one thaw undoes it.
  void freezeLayer(OdDbStub* layerId) override { m_frozen.insert(layerId); }
  void thawLayer(OdDbStub* layerId) override { m_frozen.erase(layerId); }
  void clearFrozenLayers() override { m_frozen.clear(); }
  bool isLayerFrozenHere(OdDbStub* layerId) const { return m_frozen.count(layerId) != 0; }
  // A hidden view keeps its camera and drawables; both the device's loop and the view's own update
  // skip it.
  bool isVisible() override { return m_visible; }
  void show() override { m_visible = true; }
  void hide() override { m_visible = false; }
  bool viewExtents(OdGeExtents3d& extents) const override;

  // ---- OdGiViewport -------------------------------------------------------------------------
  OdGeMatrix3d getModelToEyeTransform() const override { return viewingMatrix(); }
  // Model and world coincide at this level; the vectorizing view overrides both model transforms
  // to include the block being drawn.
  OdGeMatrix3d getEyeToModelTransform() const override { return getEyeToWorldTransform(); }
  OdGeMatrix3d getWorldToEyeTransform() const override { return viewingMatrix(); }
  OdGeMatrix3d getEyeToWorldTransform() const override;
  // False tells the caller that the point was left as it was.
  bool doPerspective(OdGePoint3d&) const override { return false; }
  bool doInversePerspective(OdGePoint3d&) const override { return false; }
  void getNumPixelsInUnitSquare(const OdGePoint3d& point, OdGePoint2d& pixelDensity,
                                bool bUsePerspective = true) const override;
  void getCameraLocation(OdGePoint3d& p) const override { p = m_position; }
  void getCameraTarget(OdGePoint3d& p) const override { p = m_target; }
  void getCameraUpVector(OdGeVector3d& v) const override { v = m_up; }
  // Points from the target to the camera and is not of unit length; its length is the camera
  // distance, so normalize it where a normal is needed.
  OdGeVector3d viewDir() const override { return m_position - m_target; }
  OdUInt32 viewportId() const override { return static_cast<OdUInt32>(m_info.viewportId); }
  OdInt16 acadWindowId() const override { return static_cast<OdInt16>(m_info.acadWindowId); }
  void getViewportDcCorners(OdGePoint2d& lowerLeft, OdGePoint2d& upperRight) const override;
  bool getFrontAndBackClipValues(bool& clipFront, bool& clipBack, double& front, double& back) const override;
  double linetypeScaleMultiplier() const override { return m_linetypeScaleMultiplier; }
  double linetypeGenerationCriteria() const override { return 1.0; }
  // Considers only this view's frozen set, not the layer's own state.
  bool layerVisible(OdDbStub* layerId) const override { return !isLayerFrozenHere(layerId); }

  // ---- what the kit's layout set-up tells a view ---------------------------------------------
  // From eye coordinates to the coordinates the device's geometry receives (by default the
  // world: output is in drawing units).
  void setEyeToOutputTransform(const OdGeMatrix3d& m) { m_eyeToOutput = m; m_eyeToOutputSet = true; }
  // Falls back to eye-to-world, which matches the identity world-to-output transform that update
  // uses in that case.
  OdGeMatrix3d eyeToOutputTransform() const;
  // Clip the drawables to the view's field (or its clip region): paper-space viewports do.
  void setClipToViewport(bool clip) { m_clipToViewport = clip; }
  // Off by default, so drawables are sent whole even where they reach beyond the field.
  bool clipsToViewport() const { return m_clipToViewport; }
  void setLinetypeScaleMultiplier(double m) { m_linetypeScaleMultiplier = m; }
  // A reference to the live list, in drawing order; add, erase and eraseAll change it under the
  // caller.
  const std::vector<OdGiDrawablePtr>& drawables() const { return m_drawables; }
  // The device rectangle the view covers and its pixels per eye (world) unit.
  OdGsDCRect dcRect() const;
  // Depends on both the field and the device rectangle, so zooming or resizing changes it and with
  // it the curve tolerance.
  double pixelsPerEyeUnit() const;
  // The clip polygon in eye coordinates: the clip region, or the field's rectangle.
  OdGePoint2dArray eyeClipPolygon() const;

 protected:
  // Not owned. The device holds its views by smart pointer, so an owning pointer back would form a
  // cycle.
  OdGsBaseVectorizeDevice* m_pDevice = nullptr;
  OdGsClientViewInfo m_info;
  OdGiContextPtr m_userCtx;
  double m_lwToDc = 0.0;
  std::vector<OdUInt8> m_lwEnum;
  // Fractions of the device; the defaults cover all of it.
  OdGePoint2d m_vpLowerLeft{0, 0}, m_vpUpperRight{1, 1};
  // Tells which of the two placements is current: m_dcRect when true, the fractions when false.
  bool m_dcRectSet = false;
  OdGsDCRect m_dcRect;
  // Vertices per contour; the entries add up to the size of m_clipPoints, which holds the contours
  // one after another in device pixels.
  OdIntArray m_clipCounts;
  OdGsDCPointArray m_clipPoints;
  ODCOLORREF m_borderColor = 0;
  int m_borderWidth = 1;
  bool m_borderVisible = false;
  // Kept apart from m_target by setView, so that the view direction exists. The default looks down
  // on the world's xy plane from one unit above the origin.
  OdGePoint3d m_position{0, 0, 1}, m_target;
  OdGeVector3d m_up{0, 1, 0};
  // The field sizes are in world units and non-negative; a zero side is allowed and handled in
  // pixelsPerEyeUnit.
  double m_fieldWidth = 1.0, m_fieldHeight = 1.0, m_lensLength = 50.0;
  Projection m_projection = kParallel;
  bool m_frontClipOn = false, m_backClipOn = false;
  double m_frontClip = 0.0, m_backClip = 0.0;
  RenderMode m_mode = k2DOptimized;
  std::vector<OdGiDrawablePtr> m_drawables;
  std::unordered_set<OdDbStub*> m_frozen;
  // m_valid is cleared by camera changes and by add, and set after a finished pass; update redraws
  // without consulting it.
  bool m_visible = true, m_valid = false;
  // Meaningful only while m_eyeToOutputSet is true; there is no setter that clears the flag again.
  OdGeMatrix3d m_eyeToOutput;
  bool m_eyeToOutputSet = false;
  bool m_clipToViewport = false;
  double m_linetypeScaleMultiplier = 1.0;
};

// A view that vectorizes its drawables itself.
class OdGsBaseVectorizeViewDef : public OdGsBaseVectorizeView, public OdGiBaseVectorizer {
 public:
  OdGsBaseVectorizeViewDef();

  // Begins the pass, runs updateViewport and ends the pass.
  void update() override;
  // Draws every drawable of the view, clipped to the viewport when the view clips.
  virtual void updateViewport();
  // Overridden because both bases meet here; a derived view that extends the pass should call this
  // one so that the vectorizer's own set-up still runs.
  void beginViewVectorization() override;
  void endViewVectorization() override;
  OdDbStub* viewportObjectId() const override { return m_info.viewportObjectId; }
  // Inside a block the model transform comes first, then the camera. Outside any block it reduces
  // to the viewing matrix.
  OdGeMatrix3d getModelToEyeTransform() const override { return viewingMatrix() * getModelToWorldTransform(); }
  OdGeMatrix3d getEyeToModelTransform() const override;

 protected:
  // The vectorizer asks its viewport questions of this same object, so the camera must not change
  // in the middle of a pass.
  const OdGiViewport& giViewportRef() const override { return *this; }
  double outputDeviationValue(const OdGePoint3d& p) const override;
  double worldDeviationValue(const OdGePoint3d& p) const override;
  double viewLinetypeScale() const override { return m_linetypeScaleMultiplier; }
  // Links the vectorizer's layer test to the view's frozen set.
  bool isLayerFrozenInView(OdDbStub* layerId) const override { return isLayerFrozenHere(layerId); }
};

// Owns the views, in drawing order, along with the palette, background and default context. Derive
// from it and override destGeometry to receive the primitives, and createView to supply another
// kind of view.
class OdGsBaseVectorizeDevice : public OdGsDevice {
 public:
  OdGsBaseVectorizeDevice();

  OdGiContext* userGiContext() const override { return m_userCtx.get(); }
  void setUserGiContext(OdGiContext* pUserGiContext) override { m_userCtx = pUserGiContext; }
  // Marks the device only; each view keeps a flag of its own.
  void invalidate() override { m_valid = false; }
  // The rectangle is ignored: any invalid part makes the whole device invalid.
  void invalidate(const OdGsDCRect&) override { m_valid = false; }
  bool isValid() const override { return m_valid; }
  // Redraws every visible view whole; the rectangle argument is neither read nor filled in.
  void update(OdGsDCRect* pUpdatedRect = nullptr) override;
  void onSize(const OdGsDCRect& outputRect) override;
  void getSize(OdGsDCRect& outputRect) const override { outputRect = m_outputRect; }
  const OdGsDCRect& outputRect() const { return m_outputRect; }

  // A view of the kit's own kind, attached to this device and drawing into destGeometry().
  OdGsViewPtr createView(const OdGsClientViewInfo* pInfo = nullptr, bool enableLayerVisibilityPerView = false) override;
  void addView(OdGsView* pView) override;
  void insertView(int viewIndex, OdGsView* pView) override;
  bool eraseView(OdGsView* pView) override;
  bool eraseView(int viewIndex) override;
  // Releases the device's references; a view held elsewhere lives on and still points to this
  // device.
  void eraseAllViews() override { m_views.clear(); }
  int numViews() const override { return static_cast<int>(m_views.size()); }
  // Returns a borrowed pointer, or null when the index is out of range.
  OdGsView* viewAt(int viewIndex) override;

  bool setBackgroundColor(ODCOLORREF backgroundColor) override { m_background = backgroundColor; return true; }
  ODCOLORREF getBackgroundColor() override { return m_background; }
  void setLogicalPalette(const ODCOLORREF* logicalPalette, int numColors) override;
  const ODCOLORREF* getLogicalPalette(int& numColors) const override;

  // Where the views created by createView send their primitives (null: nowhere).
  virtual OdGiConveyorGeometry* destGeometry() { return nullptr; }

 protected:
  // Views are updated from front to back of this list, so later ones are drawn over or after
  // earlier ones.
  std::vector<OdGsViewPtr> m_views;
  std::vector<ODCOLORREF> m_palette;
  ODCOLORREF m_background = 0;
  // Given as x min, x max, y min, y max. The 100 by 100 default serves until onSize supplies the
  // real size.
  OdGsDCRect m_outputRect{0, 100, 0, 100};
  OdGiContextPtr m_userCtx;
  // Starts false, is cleared by onSize and invalidate, and is set at the end of update.
  bool m_valid = false;
};
