// TRANS_BASE2: construction, destruction, the per-view reset and the names of the run.
#include <algorithm>
#include <cstdio>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

TRANS_BASE2::TRANS_BASE2() {
  KV_TRACE("TRANS_BASE2");
  VerboseMessage("Define Generic Defaults");
  DrawingExtentsFresh = true;
  OutputExtentsFresh = true;
  ThumbnailLineWeightFactor = 0.02;
  ThumbnailStrokeWidth = 16.0;
  LineWidthScale = 1.0;
  CurrentSpaceIndex = 0;
  BlockUnitsValue = 1.0;
  SheetTemplate = 0;
  BlocksOn = false;

  VerboseMessage("Define Color Table");
  SwapBlackWhite = false;

  MinLineWidth = 0.01;
  IntakeScale = 1.0;
  CoordinateDecimals = 2;
  OutputFileBase.empty();
  SetColor(7);
  SetCurrentLayerName(OdString());
  SetInputType(FileFormat::None);
  SetBackground(255);

  HatchDepth = 0;
  UseWidthFactor = true;
  LastLayerName.empty();
  LastColorIndex = -1;
  InNodeLayer = false;
  CoordinateTolerance = 15.1;
  ReportedExtentsValid = false;
  CurrentLinetype = OdString("CONTINUOUS");
  LinetypeScale = 1.0;
  RecentLineCount = 0;
  Postfix = false;
  BreakByLayer = false;
  PageBoxSet = false;
  DoTooltips = false;
  CurrentPage = 0;
  AllHandleLayers = false;
  HandleCsvFailed = false;

  Fonts.Clear();
  ReadFontMap();
  if (IsDebugLevel(0)) {
    WriteStdoutLine("FontMap contains:");
    for (const auto& [font, entry] : Fonts.Entries())
      WriteStdoutLine(Ascii(font) + " => " + Ascii(entry.MappedFont) + " @ " + FormatNumber(entry.XFactor) + "," +
                      FormatNumber(entry.YFactor));
    WriteStdoutLine("");
    WriteStdoutLine("StrokeFonts contains:");
    for (const OdString& font : Fonts.StrokeFonts()) WriteStdoutLine(Ascii(font));
  }
}

TRANS_BASE2::~TRANS_BASE2() {
  KV_TRACE("~TRANS_BASE2");
  Palette.Clear();
  WriteUnmappedFonts();
  CloseHandleCSV();
  // Flipped copies of upside-down images were made for this run only.
  for (const std::string& copy : TemporaryImageCopies) std::remove(copy.c_str());
  TemporaryImageCopies.clear();
}

void TRANS_BASE2::ResetView() {
  KV_TRACE("TRANS_BASE2 ResetView");
  CurrentSpaceIndex = 0;
  Viewports.clear();
  ViewportOutlines.clear();
  LineWidthClasses.clear();
  LineWidthList.clear();
  // The last registered width belongs to the list just emptied: forget it too, so that the first
  // width of the new view is registered even when it repeats the last one of the previous view.
  LastLineWidthValid = false;
  HasGeoData = false;
  DrawingExtentsFresh = true;
  OutputExtentsFresh = true;
  CurrentLayerName.empty();
  RecentLineCount = 0;
  HatchDepth = 0;
  CurrentLinetype = OdString("CONTINUOUS");
  LastLayerName.empty();
  LastColorIndex = -1;
  StandardizedLayerNames.clear();
  SourceLayerNames.clear();
  Records.LeaveView();
  CurrentEntityHandle.clear();
  CurrentBlockHandle.clear();
  BlockUnitsValue = 1.0;
  IntakeScale = 1.0;
}

void TRANS_BASE2::SetInputFile(const OdString& name) {
  try {
    InputFileName = name;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error setting Input File Name");
  }
}

namespace {

// The name without the extension of its last path component: a "." in a folder name, or the
// first character of the file's own name, starts no extension.
OdString NameWithoutExtension(const OdString& name) {
  const int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  const int dot = name.reverseFind(L'.');
  return dot > slash + 1 ? name.left(dot) : name;
}

}  // namespace

void TRANS_BASE2::SetOutputFile(const OdString& name) {
  try {
    OutputFileName = name;
    if (OutputFileBase.isEmpty()) OutputFileBase = NameWithoutExtension(name);
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error setting Output File Name");
  }
}

int TRANS_BASE2::FixOutputBaseName(OdString& name) {
  OutputFileBase = NameWithoutExtension(name);
  name = OutputFileBase;
  return 0;
}

int TRANS_BASE2::SetHyperlink(const OdString& link, const OdString& text, int) {
  CurrentHyperlink = link;
  CurrentHyperlinkText = text;
  return 0;
}

int TRANS_BASE2::ClearHyperlink() {
  CurrentHyperlink.empty();
  CurrentHyperlinkText.empty();
  if (!HyperlinkStack.isEmpty()) HyperlinkStack.removeLast();
  if (!HyperlinkTextStack.isEmpty()) HyperlinkTextStack.removeLast();
  return 0;
}
