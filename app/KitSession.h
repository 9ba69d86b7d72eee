// Starting and stopping the drawing kit for a run: the assertion hook, the kit with the
// program's host services, the static module map, and the graphics system.
#pragma once

// The names of the modules built into the program, in registration order.
inline constexpr const wchar_t* StaticModuleNames[] = {
    L"TD_Dwf7Import", L"ModelerGeometry", L"TD_RasterExport", L"RasterProcessor", L"RxRasterServices",
    L"WinBitmap.txv", L"RecomputeDimBlock", L"PlotStyleServices", L"PlotSettingsValidator", L"TD_PdfExport",
    L"ExEntityIntersection", L"AcIdViewObj", L"AECIIB", L"TG_Db", L"TG_Dgn7IO", L"AcDgnLS", L"TG_DwgDb",
    L"TG_ModelerGeometry", L"TD_DgnImport", L"TD_PdfImport", L"PDFiumModule", L"OdOleSsItemHandler",
    L"AcModelDocObj", L"DbConstraints", L"TD_DynBlocks", L"TD_3DSolidHistory"};
inline constexpr int StaticModuleCount = static_cast<int>(sizeof(StaticModuleNames) / sizeof(StaticModuleNames[0]));

// Sets the assertion hook, starts the kit with AppServices (progress output off) and registers
// the static module map.
void StartKit();
// Starts the kit's graphics system (not needed for DWG or DXF output).
void StartGraphicsSystem();
bool IsGraphicsSystemStarted();
// Stops the graphics system when it runs. The kit objects of a run (its drawing among them)
// belong to the engine, which is gone by then.
void StopGraphicsSystem();
// Shuts the kit down; does nothing when the kit is not started. Every kit object must be
// released before (the engine releases the run's when it goes).
void StopKit();
bool IsKitStarted();

// Stops whatever part of the kit is still running when a run leaves early.
class KitSessionGuard {
 public:
  KitSessionGuard() = default;
  ~KitSessionGuard() {
    StopGraphicsSystem();
    StopKit();
  }
  KitSessionGuard(const KitSessionGuard&) = delete;
  KitSessionGuard& operator=(const KitSessionGuard&) = delete;
};
