// The device of a layout: it wraps the device the views draw into and knows the layout's views
// (model space's view, or the paper view and a view per paper-space viewport) and which one is
// active. Every device call goes to the wrapped device.
#pragma once

#include <functional>

#include "kit/gs/GsBaseVectorize.h"

class OdGsLayoutHelper : public OdGsDevice {
 public:
  ODRX_DECLARE_MEMBERS(OdGsLayoutHelper)
  static OdSmartPtr<OdGsLayoutHelper> create(OdGsDevice* underlying, OdDbStub* layoutId);

  OdGsDevice* underlyingDevice() const { return m_device.get(); }
  OdDbStub* layoutId() const { return m_layoutId; }
  // The view the layout is seen through: model space's view, or the paper view of a layout.
  OdGsView* activeView() const { return m_active.get(); }
  void setActiveView(OdGsView* view) { m_active = view; }
  // The paper view of a layout (null in model space).
  OdGsView* overallView() const { return m_overall.get(); }
  void setOverallView(OdGsView* view) { m_overall = view; }

  OdGiContext* userGiContext() const override { return m_device->userGiContext(); }
  void setUserGiContext(OdGiContext* ctx) override { m_device->setUserGiContext(ctx); }
  void invalidate() override { m_device->invalidate(); }
  void invalidate(const OdGsDCRect& r) override { m_device->invalidate(r); }
  bool isValid() const override { return m_device->isValid(); }
  void update(OdGsDCRect* pUpdatedRect = nullptr) override;
  // Resizes the device and places the views of the layout anew.
  void onSize(const OdGsDCRect& outputRect) override;
  void getSize(OdGsDCRect& r) const override { m_device->getSize(r); }
  OdGsViewPtr createView(const OdGsClientViewInfo* pInfo = nullptr, bool enableLayerVisibilityPerView = false) override {
    return m_device->createView(pInfo, enableLayerVisibilityPerView);
  }
  void addView(OdGsView* v) override { m_device->addView(v); }
  void insertView(int i, OdGsView* v) override { m_device->insertView(i, v); }
  bool eraseView(OdGsView* v) override { return m_device->eraseView(v); }
  bool eraseView(int i) override { return m_device->eraseView(i); }
  void eraseAllViews() override { m_device->eraseAllViews(); }
  int numViews() const override { return m_device->numViews(); }
  OdGsView* viewAt(int i) override { return m_device->viewAt(i); }
  bool setBackgroundColor(ODCOLORREF c) override { return m_device->setBackgroundColor(c); }
  ODCOLORREF getBackgroundColor() override { return m_device->getBackgroundColor(); }
  void setLogicalPalette(const ODCOLORREF* p, int n) override { m_device->setLogicalPalette(p, n); }
  const ODCOLORREF* getLogicalPalette(int& n) const override { return m_device->getLogicalPalette(n); }
  OdRxDictionaryPtr properties() override { return m_device->properties(); }

  // What places the views when the device's size changes (set by the layout's set-up).
  using Placement = std::function<void(OdGsLayoutHelper&)>;
  void setPlacement(Placement p) { m_placement = std::move(p); }

 private:
  OdGsDevicePtr m_device;
  OdDbStub* m_layoutId = nullptr;
  OdGsViewPtr m_active, m_overall;
  Placement m_placement;
};
using OdGsLayoutHelperPtr = OdSmartPtr<OdGsLayoutHelper>;
