// DRAWSIMPLESVG: construction, the per-view file loop and its file names, layer identifiers, the
// document head with its style sheet and metadata, output line widths and dash arrays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>

#include "writers/DRAWSIMPLESVG.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "svg/SvgEscape.h"
#include "svg/SvgShared.h"
#include "svg/DRAWSVG.h"
#include "translate/TransSupport.h"

namespace {

// Returns null for view types outside 0 to 2, and OutputDrawing then reports the view's own name
// instead.
const char* EmptyViewName(const ViewRecord& view) {
  switch (view.ViewType) {
    case 0: return "LastSavedView.";
    case 1: return "ModelSpace";
    case 2: return "PaperSpace";
    default: return nullptr;
  }
}

// The name up to the last '.' of its file part; a file part without a '.', or with only a leading
// one, keeps the whole name. A dot in a folder name never cuts.
OdString CutFinalExtension(const OdString& name) {
  const int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  const int dot = name.reverseFind(L'.');
  // With no separator slash is -1, so the dot must sit at index 1 or later: "a.dwg" gives "a",
  // while ".svg" is kept whole. In "out.v2/plan" the dot at 3 lies before the slash at 6, and
  // nothing is cut.
  if (dot > slash + 1) return name.left(dot);
  return name;
}

std::string Numbered(const char* word, int number) {
  char text[48];
  // Pads to at least two digits, so 3 becomes "03" and 100 keeps its three digits.
  std::snprintf(text, sizeof text, "%s%02d", word, number);
  return text;
}

void ReplaceAllWide(std::wstring& text, const std::wstring& from, const std::wstring& to) {
  if (from.empty()) return;
  // The search resumes after the inserted text. Replacing "&" by "&amp;" would otherwise find its
  // own "&" again and never end.
  for (std::size_t at = text.find(from); at != std::wstring::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

std::mt19937& PostfixGenerator() {
  // Seeded once per process and shared by all files, so successive postfixes come from one
  // continuing sequence.
  static std::mt19937 generator{std::random_device{}()};
  return generator;
}

// The letter a character of U+00C0..U+00FF stands for in a layer identifier.
wchar_t LatinLetter(wchar_t c) {
  // The gaps in this table are C6, D8, DF, E6 and F8. EncodeLayerName has already turned these
  // into two letters, which a one-for-one mapping could not do.
  if (c >= 0xC0 && c <= 0xC5) return L'A';
  if (c == 0xC7) return L'C';
  if (c >= 0xC8 && c <= 0xCB) return L'E';
  if (c >= 0xCC && c <= 0xCF) return L'I';
  if (c == 0xD0) return L'D';
  if (c == 0xD1) return L'N';
  if (c >= 0xD2 && c <= 0xD6) return L'O';
  if (c == 0xD7) return L'x';
  if (c >= 0xD9 && c <= 0xDC) return L'U';
  if (c == 0xDD) return L'Y';
  if (c == 0xDE) return L'P';
  if (c >= 0xE0 && c <= 0xE5) return L'a';
  if (c == 0xE7) return L'c';
  if (c >= 0xE8 && c <= 0xEB) return L'e';
  if (c >= 0xEC && c <= 0xEF) return L'i';
  if (c == 0xF0) return L'o';
  if (c == 0xF1) return L'n';
  if (c >= 0xF2 && c <= 0xF6) return L'o';
  if (c == 0xF7) return L'_';
  if (c >= 0xF9 && c <= 0xFC) return L'u';
  if (c == 0xFD) return L'y';
  if (c == 0xFE) return L'p';
  if (c == 0xFF) return L'y';
  return c;
}

}  // namespace

DRAWSIMPLESVG::DRAWSIMPLESVG() {
  KV_TRACE("DRAWSIMPLESVG");
  SetBlocksOn(false);
  // OdString's empty() clears the string; isEmpty() is the test.
  OutputFileBase.empty();
  SetPageWidth(2500);
  SetPageHeight(2500);
  IntakeScale = 1.0;
  SetMinLineWidth(0.3);
  ResetFile();
  BuildingName.clear();
  FloorName.clear();
  CurrentPage = 0;
  PageBoxSet = false;
}

DRAWSIMPLESVG::~DRAWSIMPLESVG() { KV_TRACE("~DRAWSIMPLESVG"); }

// Puts the per-file state back to its starting values. The constructor calls it, OutputDrawing
// calls it after each finished file, and OpenViewOutput calls it right after opening one. The file
// name counters and IdCounter are left alone, so numbering runs on across files.
int DRAWSIMPLESVG::ResetFile() {
  VerboseMessage("In ResetFile Simple SVG");
  try {
    CoordinateTolerance = 0.001;
    SetColor(7);
    SetBackground(255);
    LastColorIndex = -1;
    SecondaryColorIndex = -1;
    EditModel().ForgetPlace();
    DrawingExtentsFresh = true;
    OutputExtentsFresh = true;
  } catch (...) {
    // Has to be called inside the handler, while the exception is still current. If it returns,
    // the error is only printed and the function still returns 0.
    RethrowRunFailure();
    PrintMessage("Error in SVG ResetFile");
  }
  return 0;
}

int DRAWSIMPLESVG::FixOutputName(OdString& name) {
  FixOutputBaseName(name);
  name += L".svg";
  return 0;
}

int DRAWSIMPLESVG::ClearHyperlink() {
  CurrentHyperlink.empty();
  CurrentHyperlinkText.empty();
  return 0;
}

int DRAWSIMPLESVG::SetBaseDrawingName() {
  // OutputHeader writes through this pointer without testing it, so OutputDrawing sets it before
  // asking for the header.
  OutputStream = &GetStream();
  return 0;
}

std::string DRAWSIMPLESVG::NextId(const char* prefix) {
  ++IdCounter;
  // PostfixText is either empty or three characters and an underscore, as set by OutputHeader.
  // With the postfix "k3x_" and a counter at 0, the prefix "g" gives "gk3x_1"; without a postfix
  // it gives "g1".
  return prefix + PostfixText + std::to_string(IdCounter);
}

int DRAWSIMPLESVG::CloseDocument() {
  // Closing a document that is not open counts as success. A failed close is both returned and
  // kept in OutputFailed, which a later successful close here does not clear.
  if (!IsOpen()) return 0;
  const int result = Close();
  if (result != 0) OutputFailed = true;
  return result;
}

// ---- The file loop ------------------------------------------------------------------------------

int DRAWSIMPLESVG::OutputDrawing(bool firstOutput) {
  KV_TRACE("OutputDrawing");
  VerboseMessage("OutputDrawing");
  VerboseMessage("Standardize Layer Names");
  StandardizeLayerNames();
  VerboseMessage("Set Base Drawing Name");
  // Each file name is built from this base, because the loop below overwrites OutputFileName.
  // Taking the base from OutputFileName again would stack suffixes, as in
  // "plan__ModelSpace__Layout01". It is therefore set only while empty, and a later call keeps it.
  if (OriginalBasePath.isEmpty()) OriginalBasePath = CutFinalExtension(OutputFileName);

  bool firstFile = true;
  for (ViewRecord& view : EditModel().EditViews()) {
    SetDrawingExtents(view);
    if (IsViewExtentsEmpty(view)) {
      const char* type = EmptyViewName(view);
      PrintMessage("Empty View", type ? std::string(type) : OdStringToUtf8(view.Name));
      // Skipping leaves firstFile, firstOutput and the counters untouched, so an empty view uses
      // up neither the plain name nor a number.
      continue;
    }
    OdString name = OriginalBasePath;
    const bool named = view.ViewType == 3 || view.ViewType == 4;
    // A later view never takes a name already written in this run: it would replace that file.
    const bool plainTaken = std::find(WrittenNames.begin(), WrittenNames.end(), name) != WrittenNames.end();
    // The first file of a first output takes the plain name whatever its type. Otherwise types 3
    // and 4 get a numbered suffix, and types 0 to 2 get one only after the first file or when the
    // plain name is taken. A first output of model space and two layouts from "plan" gives "plan",
    // "plan__Layout01" and "plan__Layout02".
    if (!firstOutput && (!firstFile || named || plainTaken)) {
      switch (view.ViewType) {
        case 0: name += L"__LastSavedView"; break;
        case 1: name += L"__ModelSpace"; break;
        case 2: name += L"__PaperSpace"; break;
        case 3: name += OdString(Numbered("__Layout", ++LayoutCounter).c_str()); break;
        case 4: name += OdString(Numbered("__View", ++ViewCounter).c_str()); break;
        default: break;
      }
    }
    firstOutput = false;

    // Simple SVG has no per-layer files: the break-by-layer option is not applied to it.
    LogValue("Open Output File", name);
    // Must be set before OutputHeader runs, since the header may look for this name in the page
    // list to find the current page number.
    OutputFileName = name + L".svg";
    WrittenNames.push_back(name);
    SMEMORYFILE::Open(OdStringToUtf8(OutputFileName));
    SetBaseDrawingName();
    OutputHeader(view);
    firstFile = false;
    PrintMessage("Drawing Name", OdStringToUtf8(name));
    try {
      // A failure in the body does not end the run: the trailer below still closes the document's
      // elements, and the loop goes on to the next view.
      OutputDrawingBody(view, name);
    } catch (...) {
      RethrowRunFailure();
      PrintMessage("Error in OutputDrawing", OdStringToUtf8(name));
    }
    // A failed close ends the whole call with 1. The remaining views are not written, and the
    // final GarbageCollection is not reached.
    if (OutputTrailer() != 0) {
      WriteStdoutLine("Output File Open Error");
      WriteStdoutLine("File May Be In Use By Another Program");
      return 1;
    }
    ResetFile();
  }
  GarbageCollection();
  return 0;
}

// Works out the name of each page's file, including those not yet written, so that every header
// can list them all. The suffixes must match those OutputDrawing uses; change them in both places.
// The result has one entry per ViewList entry, in the same order, because OutputHeader indexes it
// by view number.
std::vector<OdString> DRAWSIMPLESVG::PageFileNames() const {
  std::vector<OdString> names;
  names.reserve(ViewList.size());
  // A PDF input's pages are named by the engine for every writer.
  if (GetInputType() == FileFormat::Pdf) {
    for (const ViewListEntry& entry : ViewList) names.push_back(entry.FileName);
    return names;
  }
  const OdString base = OriginalBasePath.isEmpty() ? CutFinalExtension(OutputFileName) : OriginalBasePath;
  const int slash = std::max(base.reverseFind(L'/'), base.reverseFind(L'\\'));
  const OdString file = base.mid(slash + 1);
  // The engine lists the run's first file under the plain output name (escaped for the list).
  const OdString listedPlain(ToAsciiString(file, OdString(L"_u"), OdString()).c_str());
  // Layouts are numbered in the order they are written, which is the list's order; a layout that
  // takes the plain name uses no number.
  int layouts = 0;
  for (const ViewListEntry& entry : ViewList) {
    const OdString listedBase = CutFinalExtension(entry.FileName);
    // The listed name may carry the plain output name in its escaped or its raw form, so both are
    // compared, without extension and ignoring case.
    if (listedBase.iCompare(listedPlain) == 0 || listedBase.iCompare(file) == 0) {
      names.push_back(file + L".svg");
    } else if (entry.ViewName.iCompare(L"ModelSpace") == 0 || entry.ViewName.iCompare(L"Model") == 0) {
      names.push_back(file + L"__ModelSpace.svg");
    } else if (entry.ViewName.iCompare(L"PaperSpace") == 0) {
      names.push_back(file + L"__PaperSpace.svg");
    } else {
      names.push_back(file + OdString(Numbered("__Layout", ++layouts).c_str()) + L".svg");
    }
  }
  return names;
}

int DRAWSIMPLESVG::OpenViewOutput() {
  if (OriginalBasePath.isEmpty()) OriginalBasePath = CutFinalExtension(OutputFileName);
  OdString path = OriginalBasePath + L"__";
  LogValue("OriginalBasePath", OriginalBasePath);
  ++PageCounter;
  // The start of NameText selects the form: "Layout__" and "View__" are replaced by a running
  // number, so base "out/plan" gives "out/plan__Layout01". The counters are the ones OutputDrawing
  // uses, so the two share one numbering.
  if (NameText.find(L"Layout__") == 0) {
    path += OdString(Numbered("Layout", ++LayoutCounter).c_str());
  } else if (NameText.find(L"View__") == 0) {
    path += OdString(Numbered("View", ++ViewCounter).c_str());
  } else {
    // A name from the drawing stays inside the output folder.
    path += SafeFileNamePart(NameText);
  }
  LogValue("BasePath", path);
  OutputFileName = path + L".svg";
  const int slash = std::max(path.reverseFind(L'/'), path.reverseFind(L'\\'));
  // Keeps the name without folder or extension, here "plan__Layout01". Without a separator slash
  // is -1, and mid(0) takes the whole path.
  OutputFileBase = path.mid(slash + 1);
  LogValue("OutputFile", OutputFileName);
  LogValue("BaseFileName", OutputFileBase);
  SMEMORYFILE::Open(OdStringToUtf8(OutputFileName));
  WriteStdoutLine("Page #" + std::to_string(PageCounter) + "  File: " + OdStringToUtf8(OutputFileName));
  ResetFile();
  SetOutputState(35);
  return 0;
}

// ---- Layer identifiers --------------------------------------------------------------------------

void DRAWSIMPLESVG::EncodeLayerName(OdString& name) {
  std::wstring text = name.str();
  ReplaceAllWide(text, L"\\U+", L"\\u");
  ReplaceAllWide(text, L"&", L"&amp;");
  // Undoes the double escaping of a name that already held an entity: "A&amp;B" becomes
  // "A&amp;amp;B" in the step before and returns to "A&amp;B" here.
  ReplaceAllWide(text, L"&amp;amp;", L"&amp;");
  std::replace(text.begin(), text.end(), L'#', L'_');
  static const std::wstring special = L" ()-.$[]|?@!%^*{}'\"";
  // Each pass replaces every occurrence of one special character by its hexadecimal code between
  // underscores. The inserted text holds no special character, so the loop ends. "A-1 (B)" becomes
  // "A_2D_1_20__28_B_29_".
  for (std::size_t at = text.find_first_of(special); at != std::wstring::npos; at = text.find_first_of(special)) {
    const wchar_t c = text[at];
    wchar_t code[8];
    std::swprintf(code, 8, L"_%02X_", static_cast<unsigned>(c));
    ReplaceAllWide(text, std::wstring(1, c), code);
  }
  // These letters grow to two, so they are replaced before the last loop, which changes characters
  // in place and relies on fixed positions.
  ReplaceAllWide(text, L"\u00C6", L"AE");
  ReplaceAllWide(text, L"\u00DF", L"SS");
  ReplaceAllWide(text, L"\u00E6", L"ae");
  ReplaceAllWide(text, L"\u00D8", L"OE");
  ReplaceAllWide(text, L"\u00F8", L"oe");
  std::size_t nextEscape = text.find(L"\\u");
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (i == nextEscape) {
      text[i] = L'_';
      nextEscape = text.find(L"\\u", i + 5);
      continue;
    }
    if (c >= 0xA0 && c <= 0xBF) text[i] = L'_';
    else if (c >= 0xC0 && c <= 0xFF) text[i] = LatinLetter(c);
  }
  name = OdString(text);
}

int DRAWSIMPLESVG::StandardizeLayerNames() {
  auto standardize = [](LayerRecord& layer) {
    OdString trimmed = TrimString(layer.Name);
    // NarrowName is taken from the trimmed name before encoding, and OutputName after it. The
    // layer's own Name stays as it was.
    layer.NarrowName = Ascii(trimmed);
    EncodeLayerName(trimmed);
    layer.OutputName = trimmed;
  };
  for (ViewRecord& view : EditModel().EditViews()) {
    for (LayerRecord& layer : view.Layers) standardize(layer);
    for (GroupRecord& group : view.Groups) {
      OdString name(group.Name);
      // Done before encoding, so that a group name holds no entity: "Pipes & Ducts" becomes
      // "Pipes_20_and_20_Ducts". Unlike a layer, a group has its Name overwritten.
      name.replace(L"&", L"and");
      EncodeLayerName(name);
      group.Name = name;
      for (LayerRecord& layer : group.Layers) standardize(layer);
    }
  }
  return 0;
}

// ---- Widths and dashes --------------------------------------------------------------------------

double DRAWSIMPLESVG::GetOutputLineWidth(double width, int spaceIndex, bool normal) {
  // Applies once OutputHeader has set LineScaleFactor, which is then at least 4.5. With scale 1
  // and factor 4.5, a width of 25 gives 25 / 18, about 1.39. The minimum is applied after the
  // width scale here, but before it in the returns below.
  if (normal && LineScaleFactor > 1.0)
    return std::max(GetMinLineWidth(), GetLineWidthScale() * width / (4.0 * LineScaleFactor));
  int space = spaceIndex;
  if (space < 0 || space >= static_cast<int>(ViewportScales.size())) space = 0;
  // An unknown space uses the first viewport's scale, and the factor never exceeds 0.1.
  const double f = ViewportScales.empty() ? 0.1 : std::min(0.1, ViewportScales[static_cast<std::size_t>(space)]);
  // The range test comes before the cast because converting a non-finite or too large double to
  // int is undefined. The width is rounded to find its pen, so 12.6 looks up 13, and the pen's
  // value then replaces the width.
  if (!DgnPenMap.empty() && std::isfinite(width) && std::fabs(width) < 2e9) {
    auto pen = DgnPenMap.find(static_cast<int>(width + 0.5));
    if (pen != DgnPenMap.end()) return std::max(GetMinLineWidth(), f * pen->second) * GetLineWidthScale();
  }
  return std::max(GetMinLineWidth(), f * width) * GetLineWidthScale();
}

void DRAWSIMPLESVG::CollectLineWidthClasses() {
  // The fixed entry keeps the list from being empty; OutputHeader reads the first class without a
  // test. Widths are compared exactly, so two that differ in the last digit get separate entries.
  std::vector<double> widths{0.2};
  for (const LineWidthRecord& record : LineWidthList) {
    const double w = GetOutputLineWidth(record.Width, record.SpaceIndex, record.IsNormal);
    if (std::find(widths.begin(), widths.end(), w) == widths.end()) widths.push_back(w);
  }
  std::sort(widths.begin(), widths.end());
  for (double w : widths) LineWidthClasses.emplace(w, DRAWSVG::WidthClassName(w));
}

std::string DRAWSIMPLESVG::GetLineWidthClass(double width) {
  auto hit = LineWidthClasses.find(width);
  if (hit != LineWidthClasses.end()) return hit->second;
  const std::string name = DRAWSVG::WidthClassName(width);
  LineWidthClasses.emplace(width, name);
  return name;
}

// True means the line type was found, not that it has dashes: one without any returns true with an
// empty string.
bool DRAWSIMPLESVG::GetDashArray(const OdString& linetype, double scale, std::string& out) {
  out.clear();
  if (Facts().LineTypeDefinitions.empty()) return false;
  const LineTypeDefinition* found = nullptr;
  for (const LineTypeDefinition& definition : Facts().LineTypeDefinitions)
    if (definition.Name.iCompare(linetype) == 0) {
      found = &definition;
      break;
    }
  if (!found) return false;
  const double dot = GetMinLineWidth() > 0.4 ? GetMinLineWidth() : 0.4;
  for (double d : found->Dashes) {
    // A zero entry is a dot and gets the dot length; for others the sign is dropped. At scale 10
    // and a minimum width of 0.3, the entries 0.5, -0.25 and 0 give "8 4 0.4".
    long double value = d == 0 ? static_cast<long double>(dot) : std::fabs(static_cast<long double>(d) * scale) / 0.625L;
    if (!std::isfinite(static_cast<double>(value))) value = 0;
    if (!out.empty()) out += ' ';
    out += LongDoubleToString(value);
  }
  return true;
}

// ---- The head -------------------------------------------------------------------------------------

void DRAWSIMPLESVG::OutputHeader(const ViewRecord& view) {
  KV_TRACE("OutputHeader");
  VerboseMessage("Line Width Scale", GetLineWidthScale());
  std::string postfix;
  if (GetPostfix()) {
    std::uniform_int_distribution<int> pick(0, 35);
    // The string has 36 characters, matching the inclusive range 0 to 35.
    for (int i = 0; i < 3; ++i) postfix += "abcdefghijklmnopqrstuvwxyz0123456789"[pick(PostfixGenerator())];
  }
  PostfixText.clear();

  const double outW = std::fabs(OutputExtents.maxPoint().x - OutputExtents.minPoint().x);
  const double outH = std::fabs(OutputExtents.maxPoint().y - OutputExtents.minPoint().y);
  const double dW = std::fabs(DrawingExtents.maxPoint().x - DrawingExtents.minPoint().x);
  const double dH = std::fabs(DrawingExtents.maxPoint().y - DrawingExtents.minPoint().y);
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  const bool worldKnown = view.SavedExtentsValid;
  double worldUnits = 1.0;
  if (worldKnown) {
    x0 = view.SavedExtents.MinX;
    y0 = view.SavedExtents.MinY;
    x1 = view.SavedExtents.MaxX;
    y1 = view.SavedExtents.MaxY;
    // The larger ratio of output size to world size wins. An output of 2500 by 1250 for a world of
    // 50000 by 25000 gives 0.05 on both axes.
    worldUnits = std::max(outW / std::fabs(x1 - x0), outH / std::fabs(y1 - y0));
    // Saved extents of no size would give an infinite scale.
    if (!std::isfinite(worldUnits) || worldUnits <= 0) worldUnits = 1.0;
  }
  // The line-type scale follows the size of the drawing: the option's value, reduced for a
  // drawing smaller than 2500 units; computed from the option's value for every file, so the
  // reduction does not compound from file to file.
  if (!LinetypeScaleCaptured) {
    LinetypeScaleOption = GetLinetypeScale();
    LinetypeScaleCaptured = true;
  }
  const double larger = std::max(dW, dH);
  // With an option value of 1, a drawing whose larger side is 500 gets 0.2; from 2500 upward the
  // option's value is used as it is.
  SetLinetypeScale(larger < 2500 ? LinetypeScaleOption * larger / 2500 : LinetypeScaleOption);

  std::ostream& os = *OutputStream;
  os << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
  os << "<!-- Generated by Kestrelvane " << CommentSafe(ProgramVersion) << " from Fenwick Dale Systems -->\n";
  os << "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.0//EN' \n";
  os << "'http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd'>\n";
  os << "<svg contentScriptType=\"text/ecmascript\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" zoomAndPan=\"magnify\" \n";
  os << "contentStyleType=\"text/css\" preserveAspectRatio=\"xMidYMid meet\" \n";
  os << "width=\"" << dW << "\" height=\"" << dH << "\" viewBox=\"0 0 " << outW << " " << outH << "\" \n";
  os << "version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:pwjs=\"" << PlanwrightNamespaceUri
     << "\" stroke-linecap=\"butt\" stroke-linejoin=\"round\" fill-rule=\"evenodd\" >\n";
  os << "<defs>\n";
  os << "\t<style id=\"pw_styles\" type = \"text/css\">\n";
  os << "\t    <![CDATA[\n";
  os << "\t    svg{ background-color: " << GetColorName(GetBackground(), true) << "; opacity: 1.}\n";
  os << "\t\t:root {\n";
  os << "\t\t    --fdsMinLineWidth: " << GetMinLineWidth() << ";\n";
  // Must be set before the classes are collected, because GetOutputLineWidth divides by it. A
  // worldUnits of 0.05 gives 20, and 0.25 would give 4, which is raised to 4.5. The classes are
  // rebuilt for each file since this factor can change.
  LineScaleFactor = std::max(1.0 / worldUnits, 4.5);
  LineWidthClasses.clear();
  CollectLineWidthClasses();
  const double minFixed = LineWidthClasses.begin()->first;
  os << "         --fdsMinFixedLineWidth: " << minFixed << ";\n";
  if (!postfix.empty()) {
    os << "\t\t    --fdsbPostFix: 1;\n";
    os << "\t\t    --fdsPostFix: \"" << postfix << "\";\n";
    PostfixText = postfix + "_";
  } else {
    os << "\t\t    --fdsbPostFix: 0;\n";
  }
  os << "\t\t}\n";
  for (const char* line : {"\t\t.fdsPoints {", "\t\t    fill: none;", "\t\t    stroke-width: var(--fdsMinLineWidth);",
                           "\t\t    r: calc(var(--fdsMinLineWidth)/2.0);", "\t\t}", "\t\t.ZW {",
                           "\t\t    stroke-width: var(--fdsMinLineWidth);", "\t\t}", "\t\t.ZW6 {",
                           "\t\t    stroke-width: calc(var(--fdsMinLineWidth)*6);", "\t\t}", "\t\t.ZW10 {",
                           "\t\t    stroke-width: calc(var(--fdsMinLineWidth)*10);", "\t\t}", "\t\t.nZW {", "\t\t}"})
    os << line << "\n";
  for (const auto& [width, name] : LineWidthClasses) {
    os << "\t\t." << name << "{\n";
    // Widths are written as multiples of the smallest one, so changing that single variable
    // rescales them all. With 0.2 as the smallest, 0.5 is written as a factor of 2.5.
    if (width == minFixed) os << "\t\t    stroke-width: var(--fdsMinFixedLineWidth);\n";
    else os << "\t\t    stroke-width: calc(var(--fdsMinFixedLineWidth)*" << width / minFixed << ");\n";
    os << "\t\t}\n";
  }
  const double dot = GetMinLineWidth() > 0.4 ? GetMinLineWidth() : 0.4;
  for (const LineTypeDefinition& definition : Facts().LineTypeDefinitions) {
    if (definition.Dashes.empty()) continue;
    std::string dashes;
    for (double d : definition.Dashes) {
      // The same rule as in GetDashArray, with LineScaleFactor times the line-type scale as its
      // scale, so both must be set by now. A dash of 0.5 at 4.5 and 1 gives 2.25 / 0.625 = 3.6.
      long double value = d == 0 ? static_cast<long double>(dot)
                                 : std::fabs(static_cast<long double>(LineScaleFactor) * d * GetLinetypeScale()) / 0.625L;
      if (!std::isfinite(static_cast<double>(value))) value = 0;
      if (!dashes.empty()) dashes += ' ';
      dashes += LongDoubleToString(value);
    }
    // A line-type name from the drawing can never close the style sheet.
    std::string selector = StandardizeStyleName(definition.Name);
    ReplaceAll(selector, "]]>", "]]_");
    ReplaceAll(selector, "<", "_");
    os << "\t\t.sLt_" << selector << " {\n";
    os << "\t\t    stroke-dasharray: " << dashes << ";\n";
    os << "\t\t}\n";
  }
  os << "\t]]></style>\n";
  os << "\t</defs>\n";
  os << "<metadata>\n";
  const std::string idPostfix = postfix.empty() ? std::string() : "_" + postfix;
  if (worldKnown) {
    os << "<text id=\"planwright_worldUnits" << idPostfix << "\">\n";
    if (PageBoxSet)
      os << "{ \"globalOrigin\": { \"x\": " << PageBox.MinX << ", \"y\" : " << PageBox.MinY << "}, \n";
    else
      os << "{ \"globalOrigin\": { \"x\": " << std::min(x0, x1) << ", \"y\" : " << std::min(y0, y1) << "}, \n";
    os << "\t\t\t\t\t\t\"units\": \"" << XmlText(JsonEscape(GetUnitsText())) << "\",\n";
    os << "\t\t\t\t\t\t\"svgToWorldUnits\": " << worldUnits << "\n";
    os << "}\n</text>\n";
    os << "<text id=\"planwright_drawingCoordinates" << idPostfix << "\">\n";
    os << "{ \"DWG\": \n";
    os << "    { \"lowerLeft\": { \"x\": " << x0 << ", \"y\" : " << y0 << "}, \n";
    os << "      \"upperRight\": { \"x\": " << x1 << ", \"y\" : " << y1 << "} \n";
    os << "    },\n";
    os << " \"SVG\": \n";
    // SVG's y axis points down, so the lower left corner takes the largest y and the upper right
    // the smallest.
    os << "    { \"lowerLeft\": { \"x\": " << OutputExtents.minPoint().x << ", \"y\" : " << OutputExtents.maxPoint().y
       << "}, \n";
    os << "      \"upperRight\": { \"x\": " << OutputExtents.maxPoint().x << ", \"y\" : " << OutputExtents.minPoint().y
       << "} \n";
    os << "    },\n";
    os << " \"Drawing Height\": " << GetPageHeight() << "\n";
    os << "}\n</text>\n";
  }
  os << "<text id=\"planwright_lmsfBuilding" << idPostfix << "\"></text>\n";
  os << "<text id=\"planwright_lmsfFloor" << idPostfix << "\"></text>\n";
  const std::vector<OdString> pageFiles = PageFileNames();
  WriteStdoutLine("View List");
  WriteStdoutLine("========================");
  for (int i = 0; i < GetViewCount(); ++i)
    WriteStdoutLine("  " + OdStringToUtf8(GetViewNameAt(i)) + " - " + OdStringToUtf8(pageFiles[static_cast<std::size_t>(i)]));

  int currentPage = 1;
  if (GetInputType() == FileFormat::Pdf) {
    currentPage = GetCurrentPage();
  } else {
    // The view's name is tried first, giving a zero-based index. If it is not listed, the name of
    // the file being written is looked up among the page names, and if that fails too the page
    // stays 1.
    const int byName = GetViewNameEntry(OdString(Ascii(view.Name)));
    if (byName >= 0) {
      currentPage = byName + 1;
    } else {
      const int slash = std::max(OutputFileName.reverseFind(L'/'), OutputFileName.reverseFind(L'\\'));
      const OdString written = OutputFileName.mid(slash + 1);
      for (std::size_t i = 0; i < pageFiles.size(); ++i) {
        if (pageFiles[i].iCompare(written) == 0) {
          currentPage = static_cast<int>(i) + 1;
          break;
        }
      }
    }
  }
  os << "<text id=\"planwright_multiPages" << idPostfix << "\">\n";
  os << "{ \"multiPages\": " << GetViewCount() << ", \n";
  os << "                   \"currentPage\":" << currentPage << ",\n";
  os << "                   \"pages\" : [\n";
  for (int i = 0; i < GetViewCount(); ++i) {
    os << "                        { \"fileName\":\"" << MetadataJsonText(pageFiles[static_cast<std::size_t>(i)])
       << "\", \"pageName\":\""
       << MetadataJsonText(GetViewNameAt(i)) << "\"}";
    if (i + 1 < GetViewCount()) os << ",";
    os << "\n";
  }
  os << "                   ]\n";
  os << "}\n</text>\n</metadata>\n";
  // This group and the svg element stay open for the body; OutputTrailer closes both.
  os << "<g id=\"pw_main_drawing\">\n";
}

int DRAWSIMPLESVG::OutputTrailer() {
  // The closing tags must be written before CloseDocument. Its result is passed back so that
  // OutputDrawing can stop on a failure.
  if (OutputStream) *OutputStream << "</g></svg>";
  VerboseMessage("  Close File");
  const int result = CloseDocument();
  VerboseMessage("Done With SVG Trailer");
  return result;
}
