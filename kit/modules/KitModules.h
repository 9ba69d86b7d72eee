// The modules of this kit that the dynamic linker creates by name: the imports ("TD_DgnImport",
// "TD_Dwf7Import", "TD_PdfImport"), the bitmap device ("WinBitmap.txv"), the PDF export
// ("TD_PdfExport"), the raster services ("RxRasterServices"), the intersections of entities
// that are no curves ("ExEntityIntersection"), and "TD_RasterExport" and
// "RasterProcessor", whose work the bitmap device and the raster services do (they load as
// modules without services of their own). A program linked with kit_modules has them registered
// before main runs; calling this again (when the kit starts, before the program's static module
// map) changes nothing.
#pragma once

void odrxRegisterKitModules();
