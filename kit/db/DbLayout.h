// Plot settings and layouts (model space and the paper-space sheets).
#pragma once

#include "kit/db/DbObject.h"
#include "kit/ge/GeExtents.h"

// Keeps page setup data as plain strings, doubles and 16-bit numbers and hands it out through
// typed accessors that cast enums and test flag bits on the way out. A layout is a page setup with
// more state on top: its tab, its block, its limits and its UCS. Both classes override the DXF
// read and write methods, and the protected plot settings helpers are there for the derived class
// to share. The inline setters call assertWriteEnabled() before storing, except
// setLayoutNameRaw(), which the reader uses. References to other objects are held as stub pointers
// and wrapped in an OdDbObjectId when asked for.
class OdDbPlotSettings : public OdDbObject {
 public:
  ODDB_DECLARE_MEMBERS(OdDbPlotSettings)
  enum PlotPaperUnits { kInches = 0, kMillimeters = 1, kPixels = 2 };
  enum PlotRotation { k0degrees = 0, k90degrees = 1, k180degrees = 2, k270degrees = 3 };
  enum PlotType { kDisplay = 0, kExtents = 1, kLimits = 2, kView = 3, kWindow = 4, kLayout = 5 };
  enum StdScaleType { kScaleToFit = 0, k1_1 = 16 };
  // Each value is a single bit of m_plotFlags, so they combine with | and are tested with &. The
  // bit 256 has no name here, but plotLayoutFlags() still returns it if it is set.
  enum Flags {
    kPlotViewportBorders = 1, kShowPlotStyles = 2, kPlotCentered = 4, kPlotHiddenLines = 8,
    kUseStandardScale = 16, kPlotPlotStyles = 32, kScaleLineweights = 64, kPrintLineweights = 128,
    kDrawViewportsFirst = 512, kModelType = 1024, kUpdatePaper = 2048, kZoomToPaperOnUpdate = 4096
  };

  OdString getPlotSettingsName() const { return m_pageSetupName; }
  void setPlotSettingsName(const OdString& name) { assertWriteEnabled(); m_pageSetupName = name; }
  OdString getPlotCfgName() const { return m_plotCfg; }
  OdString getCanonicalMediaName() const { return m_paperName; }
  OdString getPlotViewName() const { return m_viewName; }
  OdString getCurrentStyleSheet() const { return m_styleSheet; }
  void setCurrentStyleSheet(const OdString& name) { assertWriteEnabled(); m_styleSheet = name; }
  // The stored number is cast as it stands, as in the other enum getters, so a switch on the
  // result needs a default branch.
  PlotPaperUnits plotPaperUnits() const { return static_cast<PlotPaperUnits>(m_paperUnits); }
  void setPlotPaperUnits(PlotPaperUnits units) { assertWriteEnabled(); m_paperUnits = static_cast<OdInt16>(units); }
  PlotRotation plotRotation() const { return static_cast<PlotRotation>(m_rotation); }
  PlotType plotType() const { return static_cast<PlotType>(m_plotType); }
  // Paper size and unprintable margins, in millimetres.
  void getPlotPaperSize(double& width, double& height) const { width = m_paperWidth; height = m_paperHeight; }
  // The order left, bottom, right, top is fixed by the indexes of m_margins; anything that fills
  // the array must keep to it.
  void getPlotPaperMargins(double& left, double& bottom, double& right, double& top) const {
    left = m_margins[0]; bottom = m_margins[1]; right = m_margins[2]; top = m_margins[3];
  }
  void setPlotPaperSize(double width, double height) { assertWriteEnabled(); m_paperWidth = width; m_paperHeight = height; }
  OdGePoint2d getPlotOrigin() const { return m_origin; }
  void getPlotWindowArea(double& xmin, double& ymin, double& xmax, double& ymax) const {
    xmin = m_window[0]; ymin = m_window[1]; xmax = m_window[2]; ymax = m_window[3];
  }
  // The pair is returned whether or not the standard scale flag is set, so call useStandardScale()
  // first to know which scale applies.
  void getCustomPrintScale(double& numerator, double& denominator) const { numerator = m_scaleNum; denominator = m_scaleDen; }
  bool useStandardScale() const { return (m_plotFlags & kUseStandardScale) != 0; }
  StdScaleType stdScaleType() const { return static_cast<StdScaleType>(m_stdScaleType); }
  double getStdScale() const { return m_stdScale; }
  bool plotCentered() const { return (m_plotFlags & kPlotCentered) != 0; }
  bool printLineweights() const { return (m_plotFlags & kPrintLineweights) != 0; }
  bool plotPlotStyles() const { return (m_plotFlags & kPlotPlotStyles) != 0; }
  bool modelType() const { return (m_plotFlags & kModelType) != 0; }
  OdInt16 plotLayoutFlags() const { return m_plotFlags; }
  OdInt16 shadePlot() const { return m_shadeMode; }

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

 protected:
  bool dxfInPlotSettings(OdDbDxfFiler& filer, const OdDbDxfItem& item);
  void dxfOutPlotSettings(OdDbDxfOutFiler& filer) const;

 private:
  OdString m_pageSetupName, m_plotCfg, m_paperName, m_viewName, m_styleSheet;
  double m_margins[4] = {0, 0, 0, 0};
  double m_paperWidth = 0, m_paperHeight = 0;
  OdGePoint2d m_origin;
  double m_window[4] = {0, 0, 0, 0};
  double m_scaleNum = 1, m_scaleDen = 1, m_stdScale = 1;
  OdGePoint2d m_imageOrigin;
  // The default 688 is 512 + 128 + 32 + 16: viewports first, lineweights printed, plot styles
  // applied and the standard scale in use. The plot type 5 is kLayout.
  OdInt16 m_plotFlags = 688, m_paperUnits = 0, m_rotation = 0, m_plotType = 5, m_stdScaleType = 0;
  OdInt16 m_shadeMode = 0, m_shadeResolution = 0, m_shadeDpi = 300;
  OdDbStub* m_shadeId = nullptr;
};
using OdDbPlotSettingsPtr = OdSmartPtr<OdDbPlotSettings>;

// Adds what makes a page setup a sheet: a tab name and order, and the block whose entities are
// shown on it.
class OdDbLayout : public OdDbPlotSettings {
 public:
  ODDB_DECLARE_MEMBERS(OdDbLayout)
  OdString getLayoutName() const { return m_name; }
  void setLayoutName(const OdString& name);
  int getTabOrder() const { return m_tabOrder; }
  // The order is narrowed to 16 bits, so it must lie between -32768 and 32767 to come back
  // unchanged.
  void setTabOrder(int order) { assertWriteEnabled(); m_tabOrder = static_cast<OdInt16>(order); }
  bool getTabSelected() const { return false; }
  OdDbObjectId getBlockTableRecordId() const { return OdDbObjectId(m_block); }
  void setBlockTableRecordId(OdDbObjectId id) { assertWriteEnabled(); m_block = id.stub(); }
  // The viewports of the layout's block in drawing order, the overall (paper) viewport first.
  OdDbObjectIdArray getViewportArray() const;
  OdDbObjectId overallVportId() const;
  OdDbObjectId activeViewportId() const { return OdDbObjectId(m_lastViewport); }
  void getLimits(OdGePoint2d& minPoint, OdGePoint2d& maxPoint) const { minPoint = m_limMin; maxPoint = m_limMax; }
  // Returns the stored corners without looking at any entity, unlike getGeomExtents(). Until they
  // are set, the minimum is greater than the maximum, so compare them before use.
  void getExtents(OdGePoint3d& minPoint, OdGePoint3d& maxPoint) const { minPoint = m_extMin; maxPoint = m_extMax; }
  OdGePoint3d getInsBase() const { return m_insBase; }
  OdInt16 layoutFlags() const { return m_layoutFlags; }
  void getUcs(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis) const {
    origin = m_ucsOrigin; xAxis = m_ucsX; yAxis = m_ucsY;
  }
  double elevation() const { return m_elevation; }
  // A layout's geometric extents are those of its block's entities.
  OdResult getGeomExtents(OdGeExtents3d& extents) const;

  void dxfInFields(OdDbDxfFiler& filer) override;

  void dxfOutFields(OdDbDxfOutFiler& filer) const override;

  // The reader's bookkeeping (layouts made for drawings that have none).
  void setLayoutNameRaw(const OdString& name) { m_name = name; }

 private:
  OdString m_name;
  OdInt16 m_tabOrder = 0, m_layoutFlags = 1, m_ucsType = 1;
  OdGePoint2d m_limMin{0, 0}, m_limMax{12, 9};
  // The extents start inverted, 1e20 down to -1e20, which marks an empty box: the first real point
  // is below the minimum and above the maximum and so replaces both.
  OdGePoint3d m_insBase, m_extMin{1e20, 1e20, 1e20}, m_extMax{-1e20, -1e20, -1e20};
  OdGePoint3d m_ucsOrigin;
  OdGeVector3d m_ucsX{1, 0, 0}, m_ucsY{0, 1, 0};
  double m_elevation = 0;
  // Null until a block is assigned, so code that follows getBlockTableRecordId() must be ready for
  // a null id.
  OdDbStub* m_block = nullptr;
  OdDbStub* m_lastViewport = nullptr;
  OdDbStub* m_ucs = nullptr;
  OdDbStub* m_baseUcs = nullptr;
};
using OdDbLayoutPtr = OdSmartPtr<OdDbLayout>;
