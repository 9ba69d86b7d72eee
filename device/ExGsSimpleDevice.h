// The program's vectorization device: the kit's graphics system draws each view into it, and its
// geometry sink and point-list output hand the primitives to the current writer's model.
#pragma once

#include <memory>

#include "kit/ge/GeExtents.h"
#include "device/GeometryDumper.h"
#include "device/GiDumper.h"
#include "kit/gs/GsBaseVectorize.h"
#include "device/DeviceState.h"
#include "device/PrimitiveTraits.h"

class OdDbDatabase;
class OdTextBoxMemo;
class OdMTextLayoutMemo;

class ExSimpleView;
class TRANS_BASE2;

class ExGsSimpleDevice : public OdGsBaseVectorizeDevice {
 public:
  ExGsSimpleDevice();
  ~ExGsSimpleDevice() override;

  void update(OdGsDCRect* pUpdatedRect = nullptr) override;
  OdGsViewPtr createView(const OdGsClientViewInfo* pInfo = nullptr,
                         bool enableLayerVisibilityPerView = false) override;
  OdGiConveyorGeometry* destGeometry() override { return m_sink.get(); }

  // The geometry sink the views draw into, and the point-list output behind it.
  OdGiConveyorGeometryDumper* geometrySink() const { return m_sink.get(); }
  OdGiDumper* dumper() const { return m_dumper.get(); }
  // What the next point lists stand for, said by the views while they dispatch.
  PointListMeaning& pointListMeaning() { return m_pending; }
  // The traits the primitives are drawn with, set by the views.
  PrimitiveTraits& traits() { return m_traits; }
  int mode() const { return m_mode; }
  // The writer the device feeds (null: none), given when it is created.
  TRANS_BASE2* writer() const { return m_writer; }
  // What the conversion's views share while they draw, and the settings they draw with.
  DeviceState& state() { return m_state; }
  const DeviceSettings& settings() const { return m_settings; }
  // The engine starts a view: the viewports met and the viewport scaled last are forgotten.
  void ForgetViewports() {
    m_state.ViewportExtentsList.clear();
    m_state.LastViewportId = -1;
  }
  // Set by the engine's view set-up: the view shows model space.
  void SetViewIsModelSpace(bool modelSpace) { m_state.ViewIsModelSpace = modelSpace; }

  // The model space's box as the kit draws it (the space's getGeomExtents), measured by the
  // engine in its own extents pass just before the next update, which spares the views drawing
  // the whole space once more. It serves the first view that asks during that update, before
  // anything is drawn, and only while no object was added to the drawing (its handle seed
  // stays); the update's end forgets it.
  struct ModelSpaceBox {
    const OdDbDatabase* drawing = nullptr;
    OdUInt64 handseed = 0;
    OdGeExtents3d box;
  };
  void SetModelSpaceExtents(const ModelSpaceBox& measured) { m_modelSpace = measured; }
  // The measured box of the drawing's model space when it holds (false otherwise); it is
  // given once.
  bool TakeModelSpaceExtents(const OdDbDatabase* drawing, OdGeExtents3d& box);
  // The boxes of the texts the engine's extents pass measured just before the next update, which
  // the views' clipping looks up instead of laying the texts out again; the update's end forgets
  // them, as it forgets the model space's box.
  OdTextBoxMemo& TextBoxes() { return *m_textBoxes; }
  // The same for the layouts of the MTEXTs the extents pass drew, which the views draw again.
  OdMTextLayoutMemo& MTextLayouts() { return *m_mtextLayouts; }

 private:
  friend OdGsDevicePtr CreateSimpleDevice(int mode, TRANS_BASE2* writer, const DeviceSettings& settings,
                                          SpaceExtents* spaces);
  TRANS_BASE2* m_writer = nullptr;
  OdGiConveyorGeometryDumperPtr m_sink;
  OdGiDumperPtr m_dumper;
  PointListMeaning m_pending;
  PrimitiveTraits m_traits;
  int m_mode = 0;
  ModelSpaceBox m_modelSpace;
  std::unique_ptr<OdTextBoxMemo> m_textBoxes;
  std::unique_ptr<OdMTextLayoutMemo> m_mtextLayouts;
  DeviceState m_state;
  DeviceSettings m_settings;
};

// Creates the device that feeds the writer (null: none) with its point-list output and geometry
// sink, draws with the settings and grows the space extents given (null: the device's own). It
// takes the writer's palette choice, copies the palette into the writer's colour table and resets
// the model's values that a new conversion starts from.
OdGsDevicePtr CreateSimpleDevice(int mode, TRANS_BASE2* writer, const DeviceSettings& settings = DeviceSettings(),
                                 SpaceExtents* spaces = nullptr);

// Notes a line type an entity names, for the writer's line-type list.
void AddLineTypeName(DeviceFindings& findings, const OdString& name);
