// The plot settings validator: changes the plot settings of a layout only to values a plot can
// use, and the module "PlotSettingsValidator" that provides it to the host services
// (OdDbHostAppServices::plotSettingsValidator, once the module is loaded).
#pragma once

#include "kit/db/DbLayout.h"
#include "kit/kernel/RxModule.h"

class OdDbPlotSettingsValidator : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdDbPlotSettingsValidator)
  // Names the plot style table the settings plot with (an empty name: none). The table must be
  // a colour-dependent table (".ctb") in a drawing of colour-dependent plot styles, a named one
  // (".stb") in a drawing of named plot styles, and its file must be found (beside the drawing,
  // in the working folder, in the ACAD folders or in the folders of DDPLOTSTYLEPATHS).
  // eInvalidInput for a name of the wrong kind, eFileNotFound for a table that is not found;
  // the settings are not changed then.
  virtual OdResult setCurrentStyleSheet(OdDbPlotSettings* settings, const OdString& styleSheetName);
  // Reads the lists of plot style tables anew (the folders may have changed).
  virtual void refreshLists(OdDbPlotSettings* settings);
  // The plot style tables of the plot style folders (DDPLOTSTYLEPATHS, separated by ":" or ";"),
  // as read by the last refreshLists.
  virtual void plotStyleSheetList(OdStringArray& names, OdDbPlotSettings* settings = nullptr);

 private:
  OdStringArray m_styleSheets;
  bool m_listed = false;
};
using OdDbPlotSettingsValidatorPtr = OdSmartPtr<OdDbPlotSettingsValidator>;

// "PlotSettingsValidator": holds the validator while it is loaded.
class OdDbPlotSettingsValidatorModule : public OdRxModule {
 public:
  ODRX_DECLARE_MEMBERS(OdDbPlotSettingsValidatorModule)
  OdDbPlotSettingsValidator* validator() { return &m_validator; }

 private:
  OdStaticRxObject<OdDbPlotSettingsValidator> m_validator;
};
