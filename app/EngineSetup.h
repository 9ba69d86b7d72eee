// The conversion branch's hand-over of the parameters to the engine: CopySettingsToEngine
// copies every setting, in a fixed order, from the parameter store into the engine.
//
// The copy is written against any engine type with CKv2017's setters, so that the hand-over
// can be checked on its own against an engine that records the calls.
#pragma once

#include "common/ParseCommandLine.h"
#include "common/ProgramState.h"

// The paper mode that suits the units: ANSI sizes become DIN for millimetres, centimetres and
// metres, DIN sizes become ANSI for inches, feet, yards and miles; anything else is kept.
int PaperModeForUnits(int paperMode, int units);
// The default font of a language code (0: none, empty).
OdString LanguageFont(int language);
// The handle layers joined with the room layers: "H1;H2" and "ROOMS" give "H1;H2;ROOMS".
OdString JoinedHandleLayers(const CParseCommandLine& store);

// Setters called without a test pass on the stored value whatever it is; those behind a test are
// skipped, so the engine keeps what it already has for that setting. Besides the engine, the call
// changes store.PaperMode, ColorQuantization and StrokeAllShxFlag; the first of these is why the
// store cannot be const.
template <class Engine>
void CopySettingsToEngine(CParseCommandLine& store, Engine& engine) {
  // Both answers are taken once because each steers several settings below: all layers, zoom to
  // extents, the handle layers and the two lists themselves.
  const bool roomLayers = !store.IsRLayersEmpty();
  const bool textLayers = !store.IsTLayersEmpty();
  if (!store.IsCTBFileNameEmpty()) engine.SetCTBName(store.GetCTBFileName());
  engine.SetTreatAs(store.GetTreatAs());
  engine.SetOutputName(store.GetOutputFile());
  // The format comes from the program's state and not from the store, so OutputFormatCode must
  // hold its final value before this call.
  engine.SetOutputFormat(OutputFormatCode);
  if (store.GetRasterSvgz()) engine.SetRasterSvgz(1);
  if (store.GetRasterSvg()) engine.SetRasterSvg(1);
  engine.SetOrientation(store.GetOrientation());
  engine.SetWidth(static_cast<OdInt64>(store.GetWidth()));
  engine.SetHeight(static_cast<OdInt64>(store.GetHeight()));
  engine.SetLineWeightMinimum(store.GetLineWeightMinimum());
  engine.SetLineWidthScale(store.GetLineWidthScale());
  engine.SetLineTypeScale(store.GetLineTypeScale());
  engine.SetThumbnailLineWeightMinimum(store.GetThumbnailLineWeightMinimum());
  // The quantization is handed over through a variable outside the engine, so it has no setter
  // call that a recording engine could see.
  ColorQuantization = store.GetQuantization();
  // The store itself is changed, so later readers of PaperMode see the adjusted value too. Mode 0
  // with units 5 is stored as 1; repeating the hand-over with the same units changes nothing more,
  // since mode 1 is kept for units 5.
  store.PaperMode = PaperModeForUnits(store.PaperMode, store.Units);
  engine.SetPaperSize(store.GetPaperSize());
  engine.SetPaperMode(store.GetPaperMode());
  engine.SetBackground(store.GetBackground());
  // Modes 1 and 2 exclude each other here, and with any other mode neither setter is called.
  if (store.GetColorMode() == 1) engine.SetBlackWhite(1);
  if (store.GetColorMode() == 2) engine.SetGreyscale(1);
  if (!store.IsLayoutNameEmpty()) engine.SetLayoutName(store.GetLayoutName());
  if (!store.IsViewNameEmpty()) engine.SetViewName(store.GetViewName());
  engine.SetSpaceMode(store.GetSpaceMode());
  engine.SetUnits(store.GetUnits());
  engine.SetAutoTrim(store.GetAutoTrim());
  engine.SetTextScaling(store.GetTextScaling());
  engine.SetFontSizeMinimum(store.GetFontSizeMinimum());
  engine.SetHandleBased(store.GetHandleBased());
  engine.SetListArea(store.GetListArea());
  engine.SetMargin(store.GetMargin());
  engine.SetCompareFile(store.GetCompareFile());
  // A CSV file name counts only together with CSV output; given alone, it is not passed on.
  if (store.GetCSVOutput()) {
    engine.SetCSVOutput();
    if (!store.IsCSVFileNameEmpty()) engine.SetCSVName(store.GetCSVFileName());
  }
  // Room layers or text layers bring in all layers even when the option itself was not given.
  if (store.GetIncludeAllLayers() || roomLayers || textLayers) engine.SetIncludeAllLayers();
  // Zero or a negative version leaves the engine's own choice of version alone.
  if (store.GetVersion() > 0) engine.SetVersion(store.GetVersion());
  engine.SetPrecision(store.GetPrecision());
  if (store.GetPostfix()) engine.SetPostfix();
  if (store.GetRepositoryMode()) engine.SetRepositoryMode();
  engine.SetBreakByLayer(store.GetBreakByLayer());
  if (store.GetJSUnicode()) engine.SetJSUnicode();
  if (!store.IsXrefPathEmpty()) engine.SetXrefPath(store.GetXrefPath());
  if (!store.IsFontPathEmpty()) engine.SetFontPath(store.GetFontPath());
  // The store is asked whether a value was given, rather than testing the number, so no DPI value
  // has to be reserved to mean "not set". Tolerance and brightness follow the same pattern below.
  if (store.HasDPI()) engine.SetDPI(store.GetDPI());
  // The sense is reversed: the store says that blocks are on, while the engine is told only when
  // they are off.
  if (!store.GetBlocksOn()) engine.SetNoBlocks();
  // Here both lists are needed, unlike for including all layers, where either is enough. Room
  // layers alone leave the zoom to the option.
  if ((roomLayers && textLayers) || store.GetZoomExtents()) engine.SetZoomExtents();
  if (roomLayers) engine.SetRoomLayers(store.GetRLayers());
  if (!store.IsBlocksOffEmpty()) engine.SetBlocksOff(store.GetBlocksOff());
  if (!store.IsOffLayersEmpty()) engine.SetOffLayers(store.GetOffLayers());
  if (!store.IsOnLayersEmpty()) engine.SetOnLayers(store.GetOnLayers());
  if (!store.IsPartOffLayersEmpty()) engine.SetPartOffLayers(store.GetPartOffLayers());
  if (!store.IsPartOnLayersEmpty()) engine.SetPartOnLayers(store.GetPartOnLayers());
  if (!store.IsBlockNameEmpty()) engine.SetBlockName(store.GetBlockName());
  if (!store.IsBlockNameLayerEmpty()) engine.SetBlockNameLayer(store.GetBlockNameLayer());
  if (!store.IsAttributeNameEmpty()) engine.SetAttributeName(store.GetAttributeName());
  if (!store.IsAttributeKeyEmpty()) engine.SetAttributeKey(store.GetAttributeKey());
  if (textLayers) engine.SetTextLayers(store.GetTLayers());
  if (!store.IsBLayersEmpty()) engine.SetBlockLayers(store.GetBLayers());
  if (!store.IsALayersEmpty()) engine.SetAttributeLayers(store.GetALayers());
  // Room layers are handle layers as well, so the call is made even when no handle layers were
  // given; "ROOMS" alone is then the whole list.
  if (!store.IsHandleLayersEmpty() || roomLayers) engine.SetHandleLayers(JoinedHandleLayers(store));
  if (!store.IsRegexEmpty()) engine.SetRegex(store.GetRegex());
  if (!store.IsBlankAttributesEmpty()) engine.SetBlankAttributes(store.GetBlankAttributes());
  if (!store.IsSolidHatchEmpty()) engine.SetSolidHatch(store.GetSolidHatch());
  engine.SetInvisibleAttributes(store.GetInvisibleAttributes());
  engine.SetProcessUninitializedLayouts(store.GetProcessUninitializedLayouts());
  if (store.GetListViews()) engine.SetListViews();
  if (store.HasTolerance()) engine.SetSvgTolerance(store.GetTolerance());
  if (store.GetNetwork()) engine.SetNetwork();
  if (!store.IsDefaultFontEmpty()) engine.SetDefaultFont(store.GetDefaultFont());
  if (!store.IsDefaultItalicFontEmpty()) engine.SetDefaultItalicFont(store.GetDefaultItalicFont());
  if (store.GetStrokeText()) engine.SetStrokeText();
  // Assigned on each hand-over, also when the option is off, so a value left from before does not
  // linger.
  StrokeAllShxFlag = store.GetStrokeAllShx();
  if (store.HasBrightness()) engine.SetBrightness(store.GetBrightness());
  if (store.GetSaveDxf()) engine.SetSaveDxf(1);
  if (store.GetSaveDwg()) engine.SetSaveDwg(1);
  if (store.GetUnified()) engine.SetUnified(1);
  engine.SetPageNumber(store.GetPageNumber());
  engine.SetSheetTemplate(store.GetSheetTemplate());
  if (store.GetHandleAllLayers()) engine.SetHandleAllLayers();
  // This is the later of two possible SetDefaultFont calls and must stay after the first: with a
  // default font and language 3, the engine receives the given font and then Yu Gothic. A code
  // without a case of its own, such as 1, gives Arial Unicode. Code 0 is left out, so the empty
  // name it stands for is not sent over the given font.
  if (store.GetLanguage() != 0) engine.SetDefaultFont(LanguageFont(store.GetLanguage()));
  if (store.HasBlockAttributes()) engine.SetBlockAttributeList(store.GetBlockAttributeList());
  engine.SetJsonParameters(store.GetJsonParameters());
  if (store.GetTooltips()) engine.SetTooltips();
  if (store.GetCheckClosed()) engine.SetCheckClosed();
  if (store.GetTextOnly()) engine.SetTextOnly();
  engine.SetPointsAsCircles(store.GetPointsAsCircles());
  engine.SetSplitX(store.GetSplitX());
  // The contents decide whether there is a watermark at all. Without them, size, position, angle,
  // style, anchor, layout and colours are not passed on, even if they were given.
  if (!store.IsWatermarkContentsEmpty()) {
    engine.SetWatermarkContents(store.GetWatermarkContents());
    engine.SetWatermarkSize(store.GetWatermarkSize());
    engine.SetWatermarkX(store.GetWatermarkX());
    engine.SetWatermarkY(store.GetWatermarkY());
    engine.SetWatermarkAngle(store.GetWatermarkAngle());
    engine.SetWatermarkTextStyle(store.GetWatermarkTextStyle());
    engine.SetWatermarkAnchor(store.GetWatermarkAnchor());
    engine.SetWatermarkLayout(store.GetWatermarkLayout());
    engine.SetWatermarkColor(store.GetWatermarkColor());
    engine.SetWatermarkRGB(store.GetWatermarkRGB());
  }
}
