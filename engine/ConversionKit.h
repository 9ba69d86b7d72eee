// The kit objects of one conversion: the display context, the drawing device and the layout
// helper of the view being converted. The engine owns one; it empties it when a conversion ends,
// when a run fails and when the engine goes, always before the kit is shut down.
#pragma once

#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GsLayoutHelper.h"

struct ConversionKit {
  OdGiContextForDbDatabasePtr Context;
  OdGsDevicePtr Device;
  OdGsLayoutHelperPtr Layout;  // null between views

  // Empties the three, the layout helper first.
  void Release() {
    Layout.release();
    Device.release();
    Context.release();
  }
  bool IsEmpty() const { return Layout.isNull() && Device.isNull() && Context.isNull(); }
};
