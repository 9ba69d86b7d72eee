// The settings of a conversion run taken from the parameter store, and the values the store
// derives for them.
#include "common/RunOptions.h"

#include "common/ParseCommandLine.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"

// Turns the parameters of a run into one RunOptions value. GetRunOptions starts from the defaults
// written in the struct, overwrites them field by field, and uses the small helpers before it for
// paper mode, units per inch, language font and layer names. Some fields are computed from fields
// filled a few lines earlier, so the order of the assignments counts. The helpers keep no state
// and work from their arguments alone.
const RunOptions& DefaultRunOptions() {
  static const RunOptions defaults;
  return defaults;
}

// Only a mismatch of mode and units changes the mode: mode 0 with units 5 gives 1, mode 1 with
// units 2 gives 0. Units 0 matches neither test, so either mode is kept, as is a mode other than 0
// and 1.
int PaperModeForUnits(int paperMode, int units) {
  if (paperMode == 0 && (units == 5 || units == 6 || units == 8)) return 1;
  if (paperMode == 1 && units >= 1 && units <= 4) return 0;
  return paperMode;
}

// Code 1 has no case of its own and shares the default branch with unknown and negative codes.
// Only code 0 gives an empty name.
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

std::vector<std::string> EscapedLayerNames(const OdString& list) {
  std::vector<std::string> names;
  // Returning here makes an empty list give an empty vector, whatever the split would make of an
  // empty text.
  if (list.isEmpty()) return names;
  SplitAnyOf(names, ToAsciiString(list, OdString(L"\\u"), OdString()), ";", true);
  return names;
}

double UnitsPerInchOf(int units) {
  // Miles count like inches.
  static const double kUnitsPerInch[] = {1.0, 1.0, 1.0 / 12, 1.0 / 36, 1.0, 25.4, 2.54, 0.0254, 0.254};
  // The units code is the index into the table, so the range test must stay in step with its nine
  // entries. Code 5 gives 25.4, while -1 or 9 gives 1.0 instead of reading outside the table.
  return units >= 0 && units <= 8 ? kUnitsPerInch[units] : 1.0;
}

RunOptions CParseCommandLine::GetRunOptions() const {
  RunOptions o;
  // Read once up front because these two flags steer several settings below: zoom extents, the
  // inclusion of all layers and the joined handle layers.
  const bool roomLayers = !IsRLayersEmpty();
  const bool textLayers = !IsTLayersEmpty();
  // The older raster numbers are run exactly as the current ones.
  o.OutputFormat = CurrentFormatNumber(GetOutputFormat());
  o.TreatAs = GetTreatAs();
  o.OutputName = GetOutputFile();
  o.CompareFile = GetCompareFile();
  if (!IsCTBFileNameEmpty()) o.CtbName = GetCTBFileName();
  // A file name counts only when CSV output is on, and CSV output without a name leaves CsvName
  // empty.
  if (GetCSVOutput()) {
    o.CsvOutput = true;
    if (!IsCSVFileNameEmpty()) o.CsvName = GetCSVFileName();
  }
  if (!IsXrefPathEmpty()) o.XrefPath = GetXrefPath();
  if (!IsFontPathEmpty()) o.FontPath = GetFontPath();
  o.RasterSvgz = GetRasterSvgz();
  o.RasterSvg = GetRasterSvg() || GetRasterSvgz();
  o.SaveDxf = GetSaveDxf();
  o.SaveDwg = GetSaveDwg();
  // Zero or a negative version leaves the default 0, which stands for the version as read.
  if (GetVersion() > 0) o.Version = GetVersion();
  o.Unified = GetUnified();
  o.RepositoryMode = GetRepositoryMode();
  o.Limits = GetRunLimits();

  o.SpaceMode = GetSpaceMode();
  if (!IsLayoutNameEmpty()) o.LayoutName = GetLayoutName();
  if (!IsViewNameEmpty()) o.ViewName = GetViewName();
  // Room layers and text layers must both be given to force zoom extents; one kind alone leaves it
  // to the option.
  o.ZoomExtents = (roomLayers && textLayers) || GetZoomExtents();
  o.ListViews = GetListViews();
  o.ProcessUninitializedLayouts = GetProcessUninitializedLayouts();
  o.Width = static_cast<OdInt64>(GetWidth());
  o.Height = static_cast<OdInt64>(GetHeight());
  // Zero and negative sizes fall back to 20000, the same figure as the default in RunOptions; a
  // change to one needs the other.
  o.MaxOutputSize = MaxOutputSize > 0 ? MaxOutputSize : 20000;
  o.IgnoreAttributes = IgnoreAttributes;
  o.RasterSvgPlaceholders = RasterSvgPlaceholders;
  o.CropGiven = CropBox.Given;
  o.CropTop = CropBox.Top;
  o.CropBottom = CropBox.Bottom;
  o.CropLeft = CropBox.Left;
  o.CropRight = CropBox.Right;
  // The flag travels with the value so that readers can tell a given number from the default.
  // Brightness and tolerance below follow the same pattern.
  if (HasDPI()) {
    o.DpiGiven = true;
    o.Dpi = GetDPI();
  }
  o.Orientation = GetOrientation();
  o.PaperSize = GetPaperSize();
  o.PaperMode = PaperModeForUnits(GetPaperMode(), GetUnits());
  o.Units = GetUnits();
  o.UnitsPerInch = UnitsPerInchOf(o.Units);
  o.Margin = GetMargin();
  o.Precision = GetPrecision();
  o.PageNumber = GetPageNumber();
  o.SheetTemplate = GetSheetTemplate();
  o.AutoTrim = GetAutoTrim();
  o.TextScaling = GetTextScaling();

  o.Background = GetBackground();
  // Mode 1 sets only BlackWhite and mode 2 only Greyscale, so the two are never both true; any
  // other mode clears both.
  o.BlackWhite = GetColorMode() == 1;
  o.Greyscale = GetColorMode() == 2;
  o.ColorQuantization = GetQuantization();
  if (HasBrightness()) {
    o.BrightnessGiven = true;
    o.Brightness = GetBrightness();
  }
  o.LineWeightMinimum = GetLineWeightMinimum();
  o.LineWidthScale = GetLineWidthScale();
  o.LineTypeScale = GetLineTypeScale();
  o.ThumbnailLineWeightMinimum = GetThumbnailLineWeightMinimum();
  o.FontSizeMinimum = GetFontSizeMinimum();
  if (HasTolerance()) {
    o.SvgToleranceGiven = true;
    o.SvgTolerance = GetTolerance();
  }

  if (!IsDefaultFontEmpty()) o.DefaultFont = OdAnsiString(GetDefaultFont());
  // Must follow the line above: a language code other than 0 replaces an explicitly given default
  // font. The test for 0 keeps LanguageFont's empty name from wiping out the font.
  if (GetLanguage() != 0) o.DefaultFont = OdAnsiString(LanguageFont(GetLanguage()));
  if (!IsDefaultItalicFontEmpty()) o.DefaultItalicFont = OdAnsiString(GetDefaultItalicFont());
  o.StrokeText = GetStrokeText();
  o.StrokeAllShx = GetStrokeAllShx();
  o.JsUnicode = GetJSUnicode();
  o.Postfix = GetPostfix();
  o.TextOnly = GetTextOnly();

  // Either kind of layer list is enough here, unlike zoom extents, which needs both.
  o.IncludeAllLayers = GetIncludeAllLayers() || roomLayers || textLayers;
  o.HandleAllLayers = GetHandleAllLayers();
  o.BreakByLayer = GetBreakByLayer();
  o.HandleBased = GetHandleBased();
  o.ListArea = GetListArea();
  o.BlocksOn = GetBlocksOn();
  o.Network = GetNetwork();
  o.Tooltips = GetTooltips();
  o.CheckClosed = GetCheckClosed();
  o.SplitX = GetSplitX();
  o.InvisibleAttributes = GetInvisibleAttributes();
  o.PointsAsCircles = GetPointsAsCircles();
  if (roomLayers) o.RoomLayers = GetRLayers();
  if (textLayers) o.TextLayers = GetTLayers();
  if (!IsBLayersEmpty()) o.BlockLayers = GetBLayers();
  if (!IsALayersEmpty()) o.AttributeLayers = GetALayers();
  if (!IsHandleLayersEmpty() || roomLayers) {
    o.HandleLayers = GetHandleLayers();
    // The separator goes in only when handle layers are already present. Handle layers "A" and
    // room layers "R" give "A;R", while room layers alone give "R" with no empty name in front.
    if (!o.HandleLayers.isEmpty()) o.HandleLayers += L";";
    o.HandleLayers += GetRLayers();
  }
  if (!IsBlocksOffEmpty()) o.BlocksOff = GetBlocksOff();
  if (!IsOffLayersEmpty()) o.OffLayers = GetOffLayers();
  if (!IsOnLayersEmpty()) o.OnLayers = GetOnLayers();
  if (!IsPartOffLayersEmpty()) o.PartOffLayers = GetPartOffLayers();
  if (!IsPartOnLayersEmpty()) o.PartOnLayers = GetPartOnLayers();
  // These four splits read the fields of o, not the store, so they must come after the assignments
  // above. A list that was not given is still empty there and yields no names.
  o.OffLayerNames = EscapedLayerNames(o.OffLayers);
  o.OnLayerNames = EscapedLayerNames(o.OnLayers);
  o.PartOffLayerNames = EscapedLayerNames(o.PartOffLayers);
  o.PartOnLayerNames = EscapedLayerNames(o.PartOnLayers);
  if (!IsBlockNameEmpty()) o.BlockName = GetBlockName();
  if (!IsBlockNameLayerEmpty()) {
    o.BlockNameLayer = GetBlockNameLayer();
    SplitList(o.BlockNameLayerList, o.BlockNameLayer, OdString(L";"), true);
  }
  if (!IsAttributeNameEmpty()) o.AttributeName = GetAttributeName();
  if (!IsAttributeKeyEmpty()) o.AttributeKey = GetAttributeKey();
  if (!IsSolidHatchEmpty()) {
    o.SolidHatch = GetSolidHatch();
    // Upper-casing comes before the split so that the entries of SolidHatchList are in upper case
    // too.
    o.SolidHatch.makeUpper();
    SplitList(o.SolidHatchList, o.SolidHatch, OdString(L";"), true);
  }
  if (!IsBlankAttributesEmpty()) o.BlankAttributes = GetBlankAttributes();
  if (!IsRegexEmpty()) o.Regex = GetRegex();
  o.JsonParameters = GetJsonParameters();
  if (HasBlockAttributes()) o.BlockAttributes = GetBlockAttributeList();

  o.Quiet = GetQuiet() != 0;
  // From here on members of the store are copied without asking whether they were given, so the
  // store's own initial values replace the defaults of RunOptions.
  o.HatchScale = HatchScale;
  o.Opacity = Opacity;
  o.CleanMode = CleanMode;
  // The store's SvgTolerance member lands in PathTolerance; the SvgTolerance field of o is a
  // different setting, filled from GetTolerance above.
  o.PathTolerance = SvgTolerance;
  o.TreatRGB = TreatRGB;
  o.CreateBlocks = CreateBlocksFlag;
  o.EmbedImages = EmbedImages;
  o.HyperlinksOn = HyperlinksOn;
  o.WatermarkOnTop = WatermarkOnTop;
  o.ColorsAsClasses = ColorsAsClasses;
  o.SvgPlaceholders = SvgPlaceholders;
  o.IgnorePoints = IgnorePoints;
  o.UnicodeFileName = UnicodeFileName;
  // Holds the bare flag, apart from IncludeAllLayers, which room or text layers also switch on.
  o.IncludeAllLayersOption = IncludeAllLayersFlag;
  o.ShowAllLayers = ShowAllLayers;
  o.ShowInsertionPoints = ShowInsertionPoints;
  o.DetailedBlockExtents = DetailedBlockExtents;
  o.ListBlockTree = ListBlockTree;
  o.ListLayerTable = ListLayerTable;
  o.KeepSameSize = KeepSameSize;
  o.SaveImportedPdfAsDwg = SaveImportedPdfAsDwg;
  o.CompareAttributes = CompareAttributes;
  o.MidpointFlag = MidpointFlag;
  o.RasterServerPath = RasterServerPath;
  o.SampleData = SampleData;
  o.DefaultShxFont = DefaultShxFont;
  o.DefaultBigFont = DefaultBigFont;
  o.TextLayerPostfix = TextLayerPostfix;
  o.BlockNameMap = BlockNameMap;
  o.BlockToBlackList = BlockToBlackList;

  // Without contents the other watermark parameters are dropped and their fields keep the
  // defaults, so readers should test WatermarkContents first.
  if (!IsWatermarkContentsEmpty()) {
    o.WatermarkContents = GetWatermarkContents();
    o.WatermarkSize = GetWatermarkSize();
    o.WatermarkX = GetWatermarkX();
    o.WatermarkY = GetWatermarkY();
    o.WatermarkAngle = GetWatermarkAngle();
    o.WatermarkTextStyle = GetWatermarkTextStyle();
    o.WatermarkAnchor = GetWatermarkAnchor();
    o.WatermarkLayout = GetWatermarkLayout();
    o.WatermarkColor = GetWatermarkColor();
    o.WatermarkRGB = GetWatermarkRGB();
  }
  return o;
}
