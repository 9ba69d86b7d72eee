/*
 * Brings the drawing kit up and down around a run, with one flag for the kit and one for the
 * graphics system recording what is running. StartKit installs the hooks and registers the
 * modules, and the stop routines undo a start in the reverse order, graphics first. Each stop
 * routine tests its flag and clears it, so a second call does nothing. KitSessionGuard depends on
 * that when its destructor runs after an orderly stop.
 */
#include "app/KitSession.h"

#include "app/RunStatistics.h"
#include "kit/kernel/OdaCommon.h"
#include "kit/kernel/RxModule.h"
#include "kit/kernel/RxSystemServices.h"
#include "kit/modules/KitModules.h"
#include "kit/text/OdFontServices.h"
#include "services/HostServices.h"

namespace {

bool kitStarted = false;
bool graphicsStarted = false;

// The modules built into the program. Every entry is the kit's own module of that name, so the
// module loader finds it inside the program.
ODRX_BEGIN_STATIC_MODULE_MAP()
ODRX_DEFINE_STATIC_MODULE(L"TD_Dwf7Import")
ODRX_DEFINE_STATIC_MODULE(L"ModelerGeometry")
ODRX_DEFINE_STATIC_MODULE(L"TD_RasterExport")
ODRX_DEFINE_STATIC_MODULE(L"RasterProcessor")
ODRX_DEFINE_STATIC_MODULE(L"RxRasterServices")
ODRX_DEFINE_STATIC_MODULE(L"WinBitmap.txv")
ODRX_DEFINE_STATIC_MODULE(L"RecomputeDimBlock")
ODRX_DEFINE_STATIC_MODULE(L"PlotStyleServices")
ODRX_DEFINE_STATIC_MODULE(L"PlotSettingsValidator")
ODRX_DEFINE_STATIC_MODULE(L"TD_PdfExport")
ODRX_DEFINE_STATIC_MODULE(L"ExEntityIntersection")
ODRX_DEFINE_STATIC_MODULE(L"AcIdViewObj")
ODRX_DEFINE_STATIC_MODULE(L"AECIIB")
ODRX_DEFINE_STATIC_MODULE(L"TG_Db")
ODRX_DEFINE_STATIC_MODULE(L"TG_Dgn7IO")
ODRX_DEFINE_STATIC_MODULE(L"AcDgnLS")
ODRX_DEFINE_STATIC_MODULE(L"TG_DwgDb")
ODRX_DEFINE_STATIC_MODULE(L"TG_ModelerGeometry")
ODRX_DEFINE_STATIC_MODULE(L"TD_DgnImport")
ODRX_DEFINE_STATIC_MODULE(L"TD_PdfImport")
ODRX_DEFINE_STATIC_MODULE(L"PDFiumModule")
ODRX_DEFINE_STATIC_MODULE(L"OdOleSsItemHandler")
ODRX_DEFINE_STATIC_MODULE(L"AcModelDocObj")
ODRX_DEFINE_STATIC_MODULE(L"DbConstraints")
ODRX_DEFINE_STATIC_MODULE(L"TD_DynBlocks")
ODRX_DEFINE_STATIC_MODULE(L"TD_3DSolidHistory")
ODRX_END_STATIC_MODULE_MAP()

}  // namespace

void StartKit() {
  // Set before the kit is initialised, so that an assertion raised during initialisation already
  // reaches ReportAssertion.
  odSetAssertFunc(ReportAssertion);
  odInitialize(&AppServices);
  AppServices.disableOutput(true);
  // Fonts named by drawings are looked up through the program's services.
  odFontServices()->setFindFileHook([](const OdString& name, OdRxObject* database, int hint) {
    // The hook receives a general kit object; dynamic_cast gives null when it is not a database,
    // and findFile is then called without one.
    return AppServices.findFile(name, dynamic_cast<OdDbBaseDatabase*>(database),
                                static_cast<OdDbBaseHostAppServices::FindFileHint>(hint));
  });
  odrxRegisterKitModules();
  ODRX_INIT_STATIC_MODULE_MAP();
  kitStarted = true;
}

void StartGraphicsSystem() { graphicsStarted = true; }
bool IsGraphicsSystemStarted() { return graphicsStarted; }

void StopGraphicsSystem() {
  if (!graphicsStarted) return;
  graphicsStarted = false;
}

void StopKit() {
  if (!kitStarted) return;
  // The hook is taken out while the kit is still up, because it leads back into the program's
  // services and the font services are reached through the kit.
  odFontServices()->setFindFileHook(nullptr);
  odUninitialize();
  kitStarted = false;
}

bool IsKitStarted() { return kitStarted; }
