// The program's vectorization device: the kit's graphics system draws each view into it, and its
// geometry sink and point-list output hand the primitives to the current writer's model.
#pragma once

#include "GeometryDumper.h"
#include "GiDumper.h"
#include "GsBaseVectorize.h"
#include "device/PrimitiveTraits.h"

class ExSimpleView;

class ExGsSimpleDevice : public OdGsBaseVectorizeDevice {
 public:
  ExGsSimpleDevice();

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

 private:
  friend OdGsDevicePtr CreateSimpleDevice(int mode);
  OdGiConveyorGeometryDumperPtr m_sink;
  OdGiDumperPtr m_dumper;
  PointListMeaning m_pending;
  PrimitiveTraits m_traits;
  int m_mode = 0;
};

// Creates the device with its point-list output and geometry sink, copies its palette into the
// current writer's colour table and resets the drawing state for a new conversion. The current
// writer must be set.
OdGsDevicePtr CreateSimpleDevice(int mode);

// Notes a line type an entity names, for the writer's line-type list.
void AddLineTypeName(const OdString& name);
