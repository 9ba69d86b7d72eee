// DRAWSVG: construction, the file loop, file names, document and element ids, and the recovery
// of a document after a failure.
#include <algorithm>
#include <charconv>
#include <ctime>
#include <random>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "common/NameRoutines.h"
#include "common/RunLimits.h"

void (*DRAWSVG::FailureHook)(const char* where) = nullptr;

namespace {

// One generator for the document ids and the id postfixes, seeded once per process. The C
// library's generator is left alone: reseeding it per file would repeat the postfixes of files
// written within the same second.
std::mt19937& IdGenerator() {
  static std::mt19937 generator = [] {
    std::random_device device;
    std::seed_seq seed{device(), device(), static_cast<unsigned>(std::time(nullptr))};
    return std::mt19937(seed);
  }();
  return generator;
}

const char* ViewTypeName(const ViewRecord& view) {
  switch (view.ViewType) {
    case 0: return "LastSavedView.";
    case 1: return "ModelSpace";
    case 2: return "PaperSpace";
    default: return nullptr;
  }
}

// The name up to its last '.', looking at the file part only; a name whose file part has no '.'
// or only a leading one is taken whole.
OdString CutExtension(const OdString& name) {
  const int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  const int dot = name.reverseFind(L'.');
  if (dot > slash + 1) return name.left(dot);
  return name;
}

}  // namespace

DRAWSVG::DRAWSVG() {
  KV_TRACE("DRAWSVG");
  SetBlocksOn(true);
  ElementCounter = 0;
  OutputFileBase.empty();
  SetPageWidth(2500);
  SetPageHeight(2500);
  IntakeScale = 1.0;
  SetMinLineWidth(0.3);
  ResetFile();
  ViewCounter = 0;
  LayoutCounter = 0;
  PageCounter = 0;
  BuildingName.clear();
  FloorName.clear();
  for (const wchar_t* font : {L"SIVAN", L"SIVAN_M", L"HEBREW", L"HEBTXT", L"HEBTXTN", L"MIRYM", L"MIRY",
                              L"MICHAL_M", L"MICHAL", L"HTXT", L"SP90", L"RM90"})
    Fonts.AddStrokeFont(OdString(font));
  BaseDrawingName.empty();
  UnifiedHeadWritten = false;
  NewDocumentId();
}

DRAWSVG::~DRAWSVG() { KV_TRACE("~DRAWSVG"); }

std::string DRAWSVG::GetOutputString() { return GetText(); }

void DRAWSVG::ClearOutputString() { ClearKeepInMemory(); }

int DRAWSVG::FixOutputName(OdString& name) {
  FixOutputBaseName(name);
  name += L".svg";
  return 0;
}

void DRAWSVG::NewDocumentId() {
  DocumentId = "fdsSVG" + std::to_string(IdGenerator()() % 100 + 1);
}

void DRAWSVG::MakeIdPostfix() {
  IdPostfix.clear();
  if (!GetPostfix()) return;
  std::uniform_int_distribution<int> pick(0, 35);
  // Every file of the run gets a postfix of its own while there are unused ones.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string candidate;
    for (int i = 0; i < 3; ++i) candidate += RandomCharacterSet[pick(IdGenerator())];
    if (UsedPostfixes.insert(candidate).second || attempt == 999) {
      IdPostfix = candidate;
      return;
    }
  }
}

std::string DRAWSVG::Postfix() const { return GetPostfix() ? IdPostfix : std::string(); }

DRAWSVG::ElementId DRAWSVG::NextId(const char* prefix) {
  if (FailureHook) FailureHook("NextId");
  ++ElementCounter;
  return ElementId{prefix, GetPostfix() ? &IdPostfix : nullptr, ElementCounter};
}

std::ostream& operator<<(std::ostream& os, const DRAWSVG::ElementId& id) {
  os << id.Prefix;
  if (id.Postfix) os << *id.Postfix;
  char digits[24];
  os.write(digits, std::to_chars(digits, digits + sizeof(digits), id.Number).ptr - digits);
  return os;
}

DocumentStream& operator<<(DocumentStream& os, const DRAWSVG::ElementId& id) {
  os << id.Prefix;
  if (id.Postfix) os << *id.Postfix;
  char digits[24];
  return os.Put(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof(digits), id.Number).ptr - digits)));
}

void DRAWSVG::AppendNextId(std::string& out, std::string_view prefix) {
  if (FailureHook) FailureHook("NextId");
  ++ElementCounter;
  // The prefix and the number are put together here and appended at once (a postfix between them
  // is appended on its own).
  char text[64];
  std::size_t used = 0;
  if (prefix.size() <= sizeof(text) - 24) {
    prefix.copy(text, prefix.size());
    used = prefix.size();
  } else {
    out += prefix;
  }
  if (GetPostfix()) {
    out.append(text, used);
    out += IdPostfix;
    used = 0;
  }
  char* end = std::to_chars(text + used, text + sizeof(text), ElementCounter).ptr;
  out.append(text, static_cast<std::size_t>(end - text));
}

std::string DRAWSVG::MetadataSuffix() const {
  if (!GetPostfix() || IdPostfix.empty()) return std::string();
  return "_" + IdPostfix.substr(0, IdPostfix.size() - 1);
}

int DRAWSVG::ResetFile() {
  VerboseMessage("In ResetFile SVG");
  try {
    CoordinateTolerance = 0.01;
    SetCurrentLayerName(OdString(L"0"));
    SetColor(7);
    SetBackground(255);
    LastColorIndex = -1;
    SecondaryColorIndex = -1;
    EditModel().ForgetPlace();
    DrawingExtentsFresh = true;
    OutputExtentsFresh = true;
    HyperlinkAreas.clear();
    IntakeScale = 1.0;
    SetMinLineWidth(0.3);
    PageBoxSet = false;

    ElementCounter = 0;
    InsideNodeGroup = false;
    GroupNameSet = false;
    SvgLayerNames.clear();
    DrawingLayerNames.clear();
    HandleLayer = false;
    ViewCounter = 0;
    LayoutCounter = 0;
    PageCounter = 0;
    UnifiedHeadWritten = false;
    OpenElements.clear();
    SafePosition = 0;
    SafeDepth = 0;
    NewDocumentId();
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SVG ResetFile");
  }
  return 0;
}

int DRAWSVG::PrepareOutputFile() {
  OutputWidthCache.clear();
  OutputStream = &GetStream();
  LineWidthList.clear();
  LineWidthList.push_back({GetMinLineWidth(), 0, false});
  LineWidthList.push_back({GetMinLineWidth() / 10.0, 0, false});
  LastLineWidthValid = false;
  const int index = Colors().IsPalette() ? 7 : Colors().InkIndex();
  LastColorIndex = index;
  SecondaryColorIndex = static_cast<short>(index);
  OpenElements.clear();
  SafePosition = 0;
  SafeDepth = 0;
  HyperlinksWritten = false;
  return 0;
}

int DRAWSVG::OpenOutputFile(const OdString& name, bool verbose) {
  OdString n(name);
  if (Options().UnicodeFileName) {
    // Only the file's own name is made ASCII: the folder the user named stays as it is.
    const int slash = std::max(n.reverseFind(L'/'), n.reverseFind(L'\\'));
    n = n.left(slash + 1) + OdString(ToAsciiString(n.mid(slash + 1), OdString(L"_u"), OdString()));
  }
  OutputFileName = n;
  if (verbose) VerboseMessage("Open Output File", DecodeToUtf8(n));
  // A compressed document is compressed while it is written and becomes its ".svgz" file
  // directly.
  if (Options().OutputFormat == FileFormat::Svgz) return SMEMORYFILE::OpenGzip(DecodeToUtf8(n) + ".svgz");
  return SMEMORYFILE::Open(DecodeToUtf8(n) + ".svg");
}

// Names the memory file: the file's own name in ASCII with "_u" escapes, the folder as the user
// gave it.
int DRAWSVG::OpenAsciiNamed(const OdString& path) {
  const int slash = std::max(path.reverseFind(L'/'), path.reverseFind(L'\\'));
  return SMEMORYFILE::Open(DecodeToUtf8(path.left(slash + 1)) +
                           ToAsciiString(path.mid(slash + 1), OdString(L"_u"), OdString()));
}

// Finishes the memory file; a file that could not be written is remembered (and was reported
// by the memory file).
int DRAWSVG::CloseDocument() {
  if (!IsOpen()) return 0;
  const int result = Close();
  if (result != 0) OutputFailed = true;
  return result;
}

// ---- Document structure and recovery -----------------------------------------------------------

void DRAWSVG::MarkSafePoint() {
  if (!OutputStream) return;
  SafePosition = OutputStream->Position();
  SafeDepth = OpenElements.size();
  // A document past the run's output limit ends the run.
  if (SafePosition > GetRunLimits().maxOutputBytes) ThrowOutputLimit(GetRunLimits().maxOutputBytes);
}

void DRAWSVG::PushElement(const std::string& closeTag) {
  OpenElements.push_back(closeTag);
  MarkSafePoint();
}

void DRAWSVG::PopElement() {
  if (!OpenElements.empty()) {
    *OutputStream << OpenElements.back();
    OpenElements.pop_back();
  }
  MarkSafePoint();
}

void DRAWSVG::TruncateStream(std::streamoff position) {
  if (position >= 0) OutputStream->Truncate(static_cast<std::size_t>(position));
  OutputStream->clear();
}

// After a failure inside the body: what was written after the last complete step is dropped and
// every group still open is closed, so that the trailer can finish a well-formed document.
void DRAWSVG::RecoverDocument() {
  if (!OutputStream) return;
  TruncateStream(SafePosition);
  if (OpenElements.size() > SafeDepth) OpenElements.resize(SafeDepth);
  while (!OpenElements.empty()) {
    *OutputStream << OpenElements.back();
    OpenElements.pop_back();
  }
  MarkSafePoint();
}

bool DRAWSVG::Guarded(const char* what, const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage((std::string("Error in ") + what).c_str(), OdStringToUtf8(OutputFileName));
    OutputFailed = true;
    return false;
  }
}

// ---- The file loop ------------------------------------------------------------------------------

int DRAWSVG::OutputDrawing(bool keepPlainName) {
  KV_TRACE("OutputDrawing");
  VerboseMessage("OutputDrawing");
  VerboseMessage("Standardize Layer Names");
  StandardizeLayerNames();

  VerboseMessage("Process RoomLayer/TextLayer");
  if (!RoomLinks().RoomLayers().empty()) {
    if (!RoomLinks().TextLayers().empty()) ProcessRLTL();
    else if (GetHandleBased()) ProcessRLHB();
  }

  VerboseMessage("Set Base Drawing Name");
  if (BaseDrawingName.isEmpty()) BaseDrawingName = CutExtension(OutputFileName);
  const OdString base = BaseDrawingName;

  if (GetUnifiedOutput()) return OutputUnifiedDrawing();

  const bool failedBefore = OutputFailed;
  OutputFailed = false;
  SvgCurrentPage = 0;
  for (ViewRecord& view : EditModel().EditViews()) {
    SetDrawingExtents(view);
    WritingView = &view;
    if (IsViewExtentsEmpty(view)) {
      const char* type = ViewTypeName(view);
      PrintMessage("Empty View", type ? std::string(type) : OdStringToUtf8(view.Name));
      continue;
    }

    // Writes one document for the view (or, with break-by-layer, one per layer); a failure in
    // the body leaves a finished, well-formed document and is reported.
    // A failure in the body is reported; the document written so far is cut back to its last
    // complete step and its open groups are closed, so that the trailer finishes it well-formed.
    auto writeBody = [&](const OdString& name) {
      if (!Guarded("OutputDrawing", [&] { OutputBody(view, name); }) && IsOpen()) RecoverDocument();
    };
    // A document whose head could not be written is not written at all.
    auto writeHead = [&](const OdString& name) {
      return Guarded("OutputHeader", [&] {
        OpenOutputFile(name, true);
        PrepareOutputFile();
        OutputHeader(view);
      });
    };
    auto writeTrailer = [&]() { Guarded("OutputTrailer", [&] { OutputTrailer(); }); };

    if (Facts().PdfPageCount > 1) {
      for (int page = 1; page <= Facts().PdfPageCount; ++page) {
        SvgCurrentPage = page;
        if (!(GetCurrentPage() < 1 || GetCurrentPage() == page)) continue;
        OdString name = base;
        if (page > 1 && Facts().ImportedPageCount != 1) name += OdString(("_Page_" + std::to_string(page)).c_str());
        LayerFiles = false;
        if (!writeHead(name)) {
          ResetFile();
          continue;
        }
        writeBody(name);
        writeTrailer();
        ResetFile();
      }
      continue;
    }

    OdString name = base;
    if (keepPlainName) {
      SvgCurrentPage = 1;
    } else {
      // A view that is not the run's first output always takes the suffix of its type: the
      // first output has the plain name, and a later view must not write over it.
      switch (view.ViewType) {
        case 0: name += L"__LastSavedView"; break;
        case 1: name += L"__ModelSpace"; break;
        case 2: name += L"__PaperSpace"; break;
        case 3:
          name += L"_Layout_";
          name += EscapeFileNamePart(view.Name);
          WriteStdoutLine("DrawingName: " + OdStringToUtf8(name));
          WriteStdoutLine("");
          break;
        case 4:
          name += L"_View_";
          name += EscapeFileNamePart(view.Name);
          break;
        default: break;
      }
    }
    keepPlainName = false;
    LayerFiles = GetBreakByLayer();
    const bool headed = LayerFiles || writeHead(name);
    if (Facts().AttributeKeyList.size() == 1 && Facts().AttributeKeyList[0].iCompare(L"*") == 0) AllAttributeKeys = true;
    if (headed) {
      writeBody(name);
      // The view's document, or a layer file that a failure left open.
      if (IsOpen()) writeTrailer();
    }
    ResetFile();
  }
  WritingView = nullptr;
  LayerFiles = false;
  GarbageCollection();
  const bool failed = OutputFailed;
  OutputFailed = failed || failedBefore;
  return failed ? -1 : 0;
}

int DRAWSVG::OutputUnifiedDrawing() {
  VerboseMessage("Output Unified Drawing");
  bool first = false;
  if (!UnifiedHeadWritten) {
    LogValue("Open Output File", BaseDrawingName);
    OpenOutputFile(BaseDrawingName, false);
    MakeIdPostfix();
    PrepareOutputFile();
    DocumentStream& os = *OutputStream;
    os << "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n";
    os << "<!-- Generated by Kestrelvane " << CommentSafe(ProgramVersion) << " from Fenwick Dale Systems -->\n";
    os << "<!DOCTYPE svg PUBLIC '-//W3C//DTD SVG 1.0//EN' \n";
    os << "'http://www.w3.org/TR/2001/REC-SVG-20010904/DTD/svg10.dtd'>\n";
    os << "<svg contentScriptType=\"text/ecmascript\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
          "zoomAndPan=\"magnify\" \n";
    os << "contentStyleType=\"text/css\" preserveAspectRatio=\"xMidYMid meet\" \n";
    os << "width=\"2500\" height=\"2500\" viewBox=\"0 0 2500 2500\" \n";
    os << "version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" xmlns:pwjs=\"" << PlanwrightNamespaceUri
       << "\" stroke-linecap=\"butt\" stroke-linejoin=\"round\" fill-rule=\"evenodd\" >\n";
    os << "<defs>\n";
    os << "\t<style id=\"pw_styles\" type = \"text/css\">\n";
    os << "\t    <![CDATA[\n";
    os << "\t    svg{ background-color: " << GetColorName(GetBackground(), true) << "; opacity: 1.}\n";
    os << "\t]]></style>\n";
    os << "\t</defs>\n";
    os << "<metadata>\n";
    first = true;
  }
  OutputMultiPageMetadata(first);
  UnifiedHeadWritten = true;
  return OutputFailed ? -1 : 0;
}

void DRAWSVG::OutputEmptyDrawing() {
  KV_TRACE("OutputEmptyDrawing");
  if (!IsOpen() || !OutputStream) return;
  DocumentStream& os = *OutputStream;
  os << "</metadata>\n";
  os << "<g id=\"pw_main_drawing\">\n";
  os << "<g id=\"pw_empty_drawing\">\n";
  os << "<g style=\"font-family: arial, helvetica, sans-serif\" stroke=\"none\" fill=\"#B3B3B3\">\n";
  os << "<g font-size=\"50\" stroke=\"none\" fill=\"#B3B3B3\">\n";
  os << "<text x=\"100\" y=\"100\" >Empty Drawing</text>\n";
  os << "</g>\n";
  os << "</g>\n";
  os << "</g>\n";
  os << "</g></svg>";
  CloseDocument();
}

int DRAWSVG::OpenViewOutput() {
  if (BaseDrawingName.isEmpty()) BaseDrawingName = CutExtension(OutputFileName);
  OdString path = BaseDrawingName + L"__";
  LogValue("OriginalBasePath", BaseDrawingName);
  ++PageCounter;
  char number[32];
  if (NameText.find(L"Layout__") == 0) {
    ++LayoutCounter;
    std::snprintf(number, sizeof number, "Layout%02d", LayoutCounter);
    path += OdString(number);
  } else if (NameText.find(L"View__") == 0) {
    ++ViewCounter;
    std::snprintf(number, sizeof number, "View%02d", ViewCounter);
    path += OdString(number);
  } else {
    path += SafeFileNamePart(NameText);
  }
  LogValue("BasePath", path);
  OutputFileName = path + L".svg";
  const int slash = std::max(path.reverseFind(L'/'), path.reverseFind(L'\\'));
  OutputFileBase = path.mid(slash + 1);
  LogValue("OutputFile", OutputFileName);
  LogValue("BaseFileName", OutputFileBase);
  OpenAsciiNamed(OutputFileName);
  WriteStdoutLine("Page #" + std::to_string(PageCounter) + "  File: " + OdStringToUtf8(OutputFileName));
  ResetFile();
  SetOutputState(35);
  return 0;
}

int DRAWSVG::SetHyperlink(const OdString& address, const OdString& description, int) {
  return SetHyperlink(address, description);
}

int DRAWSVG::SetHyperlink(const OdString& address, const OdString& description) {
  try {
    if (InsideNodeGroup) return 0;
    CurrentHyperlink = address;
    CurrentHyperlinkText = description;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SetHyperlink");
  }
  return 0;
}

int DRAWSVG::SetHyperlink(const std::string& address, const std::string& description) {
  return SetHyperlink(OdString(address), OdString(description));
}

int DRAWSVG::ClearHyperlink() {
  CurrentHyperlink.empty();
  CurrentHyperlinkText.empty();
  return 0;
}

int DRAWSVG::GetSvgColorIndex(short red, short green, short blue) {
  if (IsBlackWhite() || IsGreyscale()) return CurrentColorIndex;
  const int index = FindColorIndex(red, green, blue);
  CurrentColorIndex = index;
  return index;
}
