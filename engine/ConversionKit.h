// The kit objects of one conversion: the run's drawing, and the display context, the drawing
// device and the layout helper of the view being converted. The engine owns one; it empties it
// when a conversion ends, when a run fails and when the engine goes, always before the kit is
// shut down.
#pragma once

#include "kit/db/DbDatabase.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "device/ExGsSimpleDevice.h"
#include "kit/gs/GsLayoutHelper.h"

struct ConversionKit {
  // The drawing of the run: empty until an input is opened or imported, released when the run
  // closes it (the engine releases it after the three below).
  OdDbDatabasePtr Database;
  OdGiContextForDbDatabasePtr Context;
  OdGsDevicePtr Device;
  OdGsLayoutHelperPtr Layout;  // null between views

  // Empties the context, device and layout helper (the layout helper first); the drawing stays.
  void Release() {
    Layout.release();
    Device.release();
    Context.release();
  }
  // The device when it is the program's vectorization device (null otherwise).
  ExGsSimpleDevice* ProgramDevice() const { return dynamic_cast<ExGsSimpleDevice*>(Device.get()); }
  bool IsEmpty() const { return Layout.isNull() && Device.isNull() && Context.isNull(); }
};
