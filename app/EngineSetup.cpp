/*
 * Derives three values that the engine needs but the parameters do not hold directly: the adjusted
 * paper mode, a language's font and the joined layer list.
 */
#include "EngineSetup.h"

int PaperModeForUnits(int paperMode, int units) {
  if (paperMode == 0 && (units == 5 || units == 6 || units == 8)) return 1;
  if (paperMode == 1 && units >= 1 && units <= 4) return 0;
  return paperMode;
}

OdString LanguageFont(int language) {
  switch (language) {
    case 0: return OdString();
    case 2: return OdString(L"SimSun");
    case 3: return OdString(L"Yu Gothic");
    case 4: return OdString(L"HYGothic");
    case 5: return OdString(L"david");
    default: return OdString(L"Arial Unicode");
  }
}

OdString JoinedHandleLayers(const CParseCommandLine& store) {
  OdString layers = store.GetHandleLayers();
  // Without this test, room layers alone would begin with a stray ";".
  if (!layers.isEmpty()) layers += L";";
  layers += store.GetRLayers();
  return layers;
}
