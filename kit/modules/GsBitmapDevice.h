// The bitmap device and its graphics module ("WinBitmap.txv", an OdGsModule). The bitmap device
// renders its views into a bitmap of the device's size on every update and hands the picture
// back as the property "RasterImage".
//
// Properties the bitmap device reads when it updates (OdGsDevice::properties):
//   "BitPerPixel"   integer, 24 (blue, green, red) or 32 (blue, green, red, alpha); default 24
//   "AntiAliasing"  bool, smooth edges of lines, fills, texts and images; default true
// and the one it writes:
//   "RasterImage"   the rendered OdGiRasterImage, bottom row first; absent before an update
#pragma once

#include "kit/modules/GsCairoDevice.h"

class OdGsBitmapDevice : public OdGsCairoDevice {
 public:
  // The largest bitmap the device renders: 32767 pixels a side and 2^28 pixels in all.
  static constexpr long kMaxSide = 32767;
  static constexpr OdUInt64 kMaxPixels = OdUInt64(1) << 28;

  static OdSmartPtr<OdGsBitmapDevice> createObject();
  // Renders the views into a bitmap of the device's size filled with the background colour and
  // puts it into "RasterImage". Raises OdError(eInvalidInput) for a size that is empty or larger
  // than the limits (nothing is rendered then).
  void update(OdGsDCRect* pUpdatedRect = nullptr) override;
};

// "WinBitmap.txv": both its devices are bitmap devices.
class OdGsBitmapModule : public OdGsModule {
 public:
  OdGsDevicePtr createDevice() override;
  OdGsDevicePtr createBitmapDevice() override;
};
