// The PDF export of the printer path: an open drawing printed into a PDF file through the kit's
// PDF export module ("TD_PdfExport"), with the layout choice, paper size, colour mode and
// plot-style table the caller sets. The file is written whole under a temporary name and renamed,
// or not at all.
#pragma once

#include "kit/db/DbDatabase.h"

class fdsPdfExport {
 public:
  fdsPdfExport() = default;

  void SetInputFile(const char* name) { inputFile = OdString(name); }
  void SetInputFile(const OdString& name) { inputFile = name; }
  void SetOutputFile(const char* name) { outputFile = OdString(name); }
  void SetOutputFile(const OdString& name) { outputFile = name; }
  OdString GetInputFile() const { return inputFile; }
  OdString GetOutputFile() const { return outputFile; }

  // Layout selections.
  void SetCurrentLayoutOnly() { currentLayoutOnly = true; }
  void SetModelSpaceOnly() {
    currentLayoutOnly = false;
    includeModelSpace = true;
    activePaperSpace = false;
  }
  void SetPaperSpaceOnly() {
    currentLayoutOnly = false;
    includeModelSpace = false;
    activePaperSpace = true;
  }
  // Every paper-space layout and the active paper space; model space too, unless the drawing
  // came from a DWF package (its model space is only the import's scratch space).
  void SetAllLayouts(bool dwfInput) {
    currentLayoutOnly = false;
    allLayouts = true;
    activePaperSpace = true;
    includeModelSpace = !dwfInput;
  }
  void SetLayoutName(const char* name) { SetLayoutName(OdString(name)); }
  void SetLayoutName(const OdString& name) {
    layoutName = name;
    currentLayoutOnly = false;
    includeModelSpace = false;
    activePaperSpace = false;
  }

  // Colour modes.
  void SetMonochrome(bool value) {
    monochrome = value;
    trueColor = false;
  }
  void SetGrayscale(bool value) {
    grayscale = value;
    trueColor = false;
  }
  void SetTrueColor() { trueColor = true; }
  void SetCTBFile(const OdString& name) { ctbFile = name; }
  bool IsCTBFileEmpty() const { return ctbFile.isEmpty(); }
  OdString GetCTBFile() const { return ctbFile; }

  // The paper, in points.
  void SetPaperHeight(OdInt64 points) { paperHeight = points; }
  void SetPaperWidth(OdInt64 points) { paperWidth = points; }
  double GetPaperHeightMM() const { return static_cast<double>(paperHeight) * mmPerPoint; }
  double GetPaperWidthMM() const { return static_cast<double>(paperWidth) * mmPerPoint; }

  void SetZoomToExtents() { zoomToExtents = true; }
  void SetIncludeOffLayers() { includeOffLayers = true; }
  bool GetIncludeOffLayers() const { return includeOffLayers; }

  // The export flags and the second flags word the members give.
  OdUInt32 ExportFlags() const;
  OdUInt32 SecondFlags() const { return (secondWordBit1 ? 1u : 0u) | (secondWordBit2 ? 2u : 0u); }
  // The layouts to print, in page order, by the selection above (messages as they are chosen).
  OdStringArray ChooseLayouts(OdDbDatabase* database) const;

  // Prints the drawing: 1 when the PDF was written, 0 on any failure (reported on standard
  // output). The drawing stays open; closed polylines and solids are left half transparent and
  // unresolved external references unloaded.
  int Export(const OdDbDatabasePtr& database);

 private:
  OdString inputFile;
  OdString outputFile;
  OdString layoutName;
  OdString ctbFile;
  bool grayscale = false;
  OdInt64 paperHeight = 0;
  OdInt64 paperWidth = 0;
  double mmPerPoint = 25.4 / 72;
  bool allLayouts = false;
  bool includeModelSpace = false;
  bool activePaperSpace = false;
  bool monochrome = false;
  bool trueColor = true;
  bool currentLayoutOnly = true;
  int exportMode = 0;
  int exportSwitch = 0;
  bool zoomToExtents = true;
  bool embedTrueTypeFonts = true;
  bool embedOptimizedTrueTypeFonts = true;
  bool trueTypeTextAsGeometry = false;
  bool shxTextAsGeometry = false;
  bool enableLayers = true;
  bool includeOffLayers = false;
  bool suppressOptionBit = false;
  bool flateCompression = true;
  bool asciiHexEncoding = false;
  bool hiddenLineRemoval = false;
  bool simpleGeometryOptimization = false;
  bool secondWordBit2 = true;
  bool secondWordBit1 = true;
  bool exportHyperlinks = true;
  bool linearized = false;
  bool measuring = true;
};
