// Setting a device up for a layout of a drawing: model space seen through the active viewport
// of the viewport table, or a paper-space layout whose sheet is one view and whose viewports are
// views of model space of their own (placed on the sheet, clipped, scaled, with their own frozen
// layers).
#pragma once

#include "kit/db/DbDatabase.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GsLayoutHelper.h"

class OdDbViewport;
class OdDbAbstractViewTableRecord;

class OdDbGsManager {
 public:
  // The views of the active layout: model space when TILEMODE is on, else the current layout.
  static OdGsLayoutHelperPtr setupActiveLayoutViews(OdGsDevice* device, OdGiContextForDbDatabase* context);
  // The views of one layout.
  static OdGsLayoutHelperPtr setupLayoutViews(OdDbObjectId layoutId, OdGsDevice* device,
                                              OdGiContextForDbDatabase* context);
  // Model space through the active viewport table record.
  static OdGsLayoutHelperPtr setupModelView(OdDbObjectId layoutId, OdGsDevice* device,
                                            OdGiContextForDbDatabase* context);
  // A paper-space layout: its sheet and its viewports.
  static OdGsLayoutHelperPtr setupPaperViews(OdDbObjectId layoutId, OdGsDevice* device,
                                             OdGiContextForDbDatabase* context);
};

// The camera of a stored view (a viewport table record or a viewport entity): the target moved
// to the view's centre (given in display coordinates), the up vector turned by the twist, and the
// field around it.
struct OdGsStoredView {
  OdGePoint3d target;
  OdGeVector3d direction = OdGeVector3d::kZAxis;
  double twist = 0;
  OdGePoint2d center;
  double height = 1, width = 1;
  bool frontClip = false, backClip = false;
  double front = 0, back = 0;
  // The display coordinate system: x, y in the view plane, z towards the viewer.
  void axes(OdGeVector3d& x, OdGeVector3d& y, OdGeVector3d& z) const;
  OdGePoint3d centerPoint() const;
  void apply(OdGsView* view) const;
  static OdGsStoredView of(const OdDbViewport* viewport);
  static OdGsStoredView of(const OdDbAbstractViewTableRecord* record);
};
