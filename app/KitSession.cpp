#include "KitSession.h"

#include "app/RunStatistics.h"
#include "kit/kernel/OdaCommon.h"

const wchar_t* const StaticModuleNames[] = {
    L"TD_Dwf7Import", L"ModelerGeometry", L"TD_RasterExport", L"RasterProcessor", L"RxRasterServices",
    L"WinBitmap.txv", L"RecomputeDimBlock", L"PlotStyleServices", L"PlotSettingsValidator", L"TD_PdfExport",
    L"ExEntityIntersection", L"AcIdViewObj", L"AECIIB", L"TG_Db", L"TG_Dgn7IO", L"AcDgnLS", L"TG_DwgDb",
    L"TG_ModelerGeometry", L"TD_DgnImport", L"TD_PdfImport", L"PDFiumModule", L"OdOleSsItemHandler",
    L"AcModelDocObj", L"DbConstraints", L"TD_DynBlocks", L"TD_3DSolidHistory"};
const int StaticModuleCount = static_cast<int>(sizeof(StaticModuleNames) / sizeof(StaticModuleNames[0]));

namespace {
bool kitStarted = false;
bool graphicsStarted = false;
}  // namespace

void StartKit() {
  odSetAssertFunc(ReportAssertion);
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
  kitStarted = false;
}

bool IsKitStarted() { return kitStarted; }
