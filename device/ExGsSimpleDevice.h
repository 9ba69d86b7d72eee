// The program's vectorization device: the kit's graphics system draws each view into it, and its
// geometry sink and point-list output hand the primitives to the current writer's model.
#pragma once

#include "GeExtents.h"
#include "GeometryDumper.h"
#include "GiDumper.h"
#include "GsBaseVectorize.h"
#include "device/DeviceState.h"
#include "device/PrimitiveTraits.h"

class OdDbDatabase;

class ExSimpleView;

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
  // What the conversion's views share while they draw, and the settings they draw with.
  DeviceState& state() { return m_state; }
  const DeviceSettings& settings() const { return m_settings; }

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

 private:
  friend OdGsDevicePtr CreateSimpleDevice(int mode);
  OdGiConveyorGeometryDumperPtr m_sink;
  OdGiDumperPtr m_dumper;
  PointListMeaning m_pending;
  PrimitiveTraits m_traits;
  int m_mode = 0;
  ModelSpaceBox m_modelSpace;
  DeviceState m_state;
  DeviceSettings m_settings;
};

// Creates the device with its point-list output and geometry sink, copies its palette into the
// current writer's colour table and resets the drawing state for a new conversion. The current
// writer must be set.
OdGsDevicePtr CreateSimpleDevice(int mode);

// Notes a line type an entity names, for the writer's line-type list.
void AddLineTypeName(const OdString& name);
