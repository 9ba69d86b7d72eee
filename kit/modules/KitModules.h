// The kit's built-in modules, registered with the dynamic linker under the names programs load
// them by: "WinBitmap.txv" (the bitmap device), "TD_PdfExport" (PDF export), "RxRasterServices"
// (raster files), and "TD_RasterExport" and "RasterProcessor", whose work the bitmap device and
// the raster services do (they load as modules without services of their own). Registration
// happens once, when a program linked with the kit starts; calling it again does nothing.
#pragma once

void odrxRegisterKitModules();
