// OdDbViewport: a window of a paper-space layout onto model space.
#pragma once

#include "kit/db/DbEntity.h"

// Models a window on a paper-space sheet that shows model space from a given target, direction and
// height. Placement and view are separate sets of values, tied together by the scale, which is
// computed from both heights on request. On/off state, clipping, grid and snap are bits of one
// flag word, with the status number also deciding whether the viewport is on. Most setters demand
// that the object is open for writing; setNumber, meant for file readers, does not. After reading,
// composeForLoad may replace the view with the one found in extended data.
class OdDbViewport : public OdDbEntity {
 public:
  ODDB_DECLARE_MEMBERS(OdDbViewport)
  enum StandardScaleType {
    // The values are ordinals, not ratios; standardScale pairs them with the ratios.
    kScaleToFit = 0, kCustomScale = 1, k1_1 = 2, k1_2 = 3, k1_4 = 4, k1_5 = 5, k1_8 = 6, k1_10 = 7, k1_16 = 8,
    k1_20 = 9, k1_30 = 10, k1_40 = 11, k1_50 = 12, k1_100 = 13, k2_1 = 14, k4_1 = 15, k8_1 = 16, k10_1 = 17,
    k100_1 = 18
  };
  // Bits of m_flags, stored in files as they are, so the values can't be renumbered. The first
  // five are the ones exchanged with the mode value of R12 extended data through the mask 0x1F.
  enum StatusFlags {
    kPerspective = 1, kFrontClip = 2, kBackClip = 4, kUcsFollow = 8, kFrontClipNotAtEye = 16,
    kUcsIconVisible = 32, kUcsIconAtOrigin = 64, kFastZoom = 128, kSnap = 256, kGrid = 512,
    kIsoSnap = 1024, kHidePlot = 2048, kLocked = 16384, kNonRectClip = 65536, kViewportOff = 131072
  };

  // Placement on the sheet (paper space).
  OdGePoint3d centerPoint() const { return m_center; }
  void setCenterPoint(const OdGePoint3d& p) { assertWriteEnabled(); m_center = p; }
  double width() const { return m_width; }
  void setWidth(double w) { assertWriteEnabled(); m_width = w; }
  double height() const { return m_height; }
  // The view height stays, so this changes the scale: with view height 20, going from height 10 to
  // 20 takes customScale from 0.5 to 1.
  void setHeight(double h) { assertWriteEnabled(); m_height = h; }
  // The viewport's number (1 is the overall viewport of the layout).
  OdInt16 number() const { return m_number; }
  // (Readers of formats that number viewports by their place give the number and the status.)
  void setNumber(OdInt16 number, OdInt16 status) { m_number = number; m_status = status; }
  OdInt16 status() const { return m_status; }  // 0 off, -1 off screen, else stacking order
  bool isOn() const { return m_status != 0 && !(m_flags & kViewportOff); }
  // Both conditions of isOn have to be met, so a status of 0 is raised to 2 and the flag is
  // cleared. Any other status is kept, -1 included.
  void setOn() { assertWriteEnabled(); if (m_status == 0) m_status = 2; m_flags &= ~kViewportOff; }
  // Leaves the status alone, so a viewport with status 3 has its stacking order back after setOn.
  void setOff() { assertWriteEnabled(); m_flags |= kViewportOff; }
  OdInt32 statusFlags() const { return m_flags; }

  // The model-space view.
  OdGePoint2d viewCenter() const { return m_viewCenter; }  // display coordinates
  void setViewCenter(const OdGePoint2d& p) { assertWriteEnabled(); m_viewCenter = p; }
  double viewHeight() const { return m_viewHeight; }
  // A height of 0 makes customScale fall back to 1.0 instead of dividing by zero.
  void setViewHeight(double h) { assertWriteEnabled(); m_viewHeight = h; }
  OdGePoint3d viewTarget() const { return m_target; }
  void setViewTarget(const OdGePoint3d& p) { assertWriteEnabled(); m_target = p; }
  OdGeVector3d viewDirection() const { return m_direction; }
  void setViewDirection(const OdGeVector3d& v) { assertWriteEnabled(); m_direction = v; }
  double twistAngle() const { return m_twist; }
  double lensLength() const { return m_lens; }
  double frontClipDistance() const { return m_front; }
  double backClipDistance() const { return m_back; }
  bool isPerspectiveOn() const { return (m_flags & kPerspective) != 0; }
  bool isFrontClipOn() const { return (m_flags & kFrontClip) != 0; }
  bool isBackClipOn() const { return (m_flags & kBackClip) != 0; }
  // The stored bit has the opposite sense, so a viewport with no flags set reports true.
  bool isFrontClipAtEyeOn() const { return !(m_flags & kFrontClipNotAtEye); }
  bool isLocked() const { return (m_flags & kLocked) != 0; }
  bool isNonRectClipOn() const { return (m_flags & kNonRectClip) != 0; }
  void setNonRectClipOn() { assertWriteEnabled(); m_flags |= kNonRectClip; }
  void setNonRectClipOff() { assertWriteEnabled(); m_flags &= ~kNonRectClip; }
  OdDbObjectId nonRectClipEntityId() const { return OdDbObjectId(m_clipEntity); }
  // Sets the boundary without turning clipping on; setNonRectClipOn does that separately.
  void setNonRectClipEntityId(OdDbObjectId id) { assertWriteEnabled(); m_clipEntity = id.stub(); }
  OdInt16 renderMode() const { return m_renderMode; }
  // Sheet units per model unit (height over view height).
  double customScale() const { return m_viewHeight != 0 ? m_height / m_viewHeight : 1.0; }
  // Alters the view height, not the size on the sheet; a scale not above 0 raises
  // OdError(eInvalidInput).
  void setCustomScale(double scale);
  StandardScaleType standardScale() const;
  OdString plotStyleSheet() const { return m_styleSheet; }

  // Layers frozen in this viewport.
  bool isLayerFrozenInViewport(OdDbObjectId layerId) const;
  // Replaces the contents of the array, unlike getGripPoints, which adds to it.
  void getFrozenLayerList(OdDbObjectIdArray& ids) const;
  void freezeLayersInViewport(const OdDbObjectIdArray& ids);
  void thawLayersInViewport(const OdDbObjectIdArray& ids);
  void thawAllLayersInViewport() { assertWriteEnabled(); m_frozen.clear(); }

  // The viewport's UCS.
  bool isUcsSavedWithViewport() const { return m_ucsPerViewport; }
  void getUcs(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis) const {
    origin = m_ucsOrigin; xAxis = m_ucsX; yAxis = m_ucsY;
  }
  double elevation() const { return m_elevation; }
  bool isGridOn() const { return (m_flags & kGrid) != 0; }
  bool isSnapOn() const { return (m_flags & kSnap) != 0; }
  OdGeVector2d gridIncrement() const { return m_gridSpacing; }
  OdGeVector2d snapIncrement() const { return m_snapSpacing; }
  OdGePoint2d snapBasePoint() const { return m_snapBase; }
  double snapAngle() const { return m_snapAngle; }
  OdInt16 circleSides() const { return m_circleSides; }

  OdResult transformBy(const OdGeMatrix3d& xform) override;
  OdResult getGripPoints(OdGePoint3dArray& points) const override;
  void dxfInFields(OdDbDxfFiler& filer) override;
  void dxfOutFields(OdDbDxfOutFiler& filer) const override;
  // Needs the layer table to turn frozen layer names into ids; with a null database the view is
  // still taken and the names are passed over.
  void composeForLoad(OdDbDatabase* database) override;

 protected:
  // The view as the extended data of "ACAD" ("MVIEW") that R12 files keep it in.
  void dxfOutMView(OdDbDxfOutFiler& filer) const;
  OdResult subGetGeomExtents(OdGeExtents3d& extents) const override;

 private:
  OdGePoint3d m_center;
  double m_width = 0, m_height = 0;
  // Status 1 together with empty flags makes a new viewport count as on.
  OdInt16 m_status = 1, m_number = 0, m_renderMode = 0, m_circleSides = 1000;
  OdInt32 m_flags = 0;
  OdGePoint2d m_viewCenter, m_snapBase;
  OdGeVector2d m_snapSpacing{1, 1}, m_gridSpacing{1, 1};
  // Both angles are in radians. The view height starts at 1, not 0, so that the scale is a real
  // quotient from the start.
  double m_viewHeight = 1, m_lens = 50, m_front = 0, m_back = 0, m_twist = 0, m_snapAngle = 0, m_elevation = 0;
  OdGePoint3d m_target;
  OdGeVector3d m_direction{0, 0, 1};
  // Compared by pointer, so a layer is found by its stub and not by its name. The viewport does
  // not delete these stubs.
  std::vector<OdDbStub*> m_frozen;
  // Null when no clip entity is set.
  OdDbStub* m_clipEntity = nullptr;
  OdString m_styleSheet;
  bool m_ucsPerViewport = false;
  OdGePoint3d m_ucsOrigin;
  // The default axes and a zero elevation stand until a file supplies others, group by group.
  OdGeVector3d m_ucsX{1, 0, 0}, m_ucsY{0, 1, 0};
  bool m_fromXData = false;
};
using OdDbViewportPtr = OdSmartPtr<OdDbViewport>;
