// DRAWSVG: the body of a view: the layer groups with their colour groups, block groups, the image
// layer, the PDF fills, the watermark layer and the layers that occur only in block references.
#include <cstdlib>
#include <unordered_map>
#include <unordered_set>

#include "svg/DRAWSVG.h"
#include "svg/SvgEscape.h"
#include "svg/SvgSupport.h"
#include "translate/TransDatabase.h"

namespace {

std::string A(const std::string& text) { return XmlAttr(text); }

void ReplaceWide(std::wstring& s, const std::wstring& pattern, const std::wstring& replacement) {
  // The search resumes behind the inserted text, so a replacement that contains the pattern cannot
  // loop. The pattern must not be empty, as that would match at each position.
  for (std::size_t p = s.find(pattern); p != std::wstring::npos; p = s.find(pattern, p + replacement.size()))
    s.replace(p, pattern.size(), replacement);
}

// Output name, first step: escapes as "_u", "&" as "_".
OdString OutputNameBase(const OdString& idSafe) {
  std::wstring s = idSafe.str();
  ReplaceWide(s, L"\\U+", L"_u");
  ReplaceWide(s, L"\\u", L"_u");
  // The entity has to go before the bare ampersand: "A&amp;B" gives "A_B", while the other order
  // would leave "A_amp;B".
  ReplaceWide(s, L"&amp;", L"_");
  ReplaceWide(s, L"&", L"_");
  return OdString(std::move(s));
}

// The output name of a layer: the part of its group id after "layer_" and the postfix.
std::string OutputName(const OdString& idSafe, bool pdfForm) {
  // Escapes are replaced once more after Ascii, so that those present in its result also become
  // "_u".
  std::string b = Ascii(OutputNameBase(idSafe));
  ReplaceAll(b, "\\U+", "_u");
  ReplaceAll(b, "\\u", "_u");
  // Drops the page number of a PDF layer: "PDF3_Text" becomes "PDF_Text". A name with nothing
  // after the underscore, or with no underscore, stays as it is.
  if (pdfForm && b.rfind("PDF", 0) == 0) {
    const std::size_t p = b.find('_');
    if (p != std::string::npos && p + 1 < b.size()) b = "PDF_" + b.substr(p + 1);
  }
  return b;
}

// The value of pwjs:layerName.
std::string DisplayName(std::string ascii, bool dollars) {
  // Ampersands are escaped first and double escapes folded back afterwards, so "R&D" and "R&amp;D"
  // both end as "R&amp;D". With dollars set, "A$$B" becomes "A|B".
  ReplaceAll(ascii, "\\U+", "\\u");
  ReplaceAll(ascii, "&", "&amp;");
  ReplaceAll(ascii, "&amp;amp;", "&amp;");
  if (dollars) ReplaceAll(ascii, "$$", "|");
  return ascii;
}

// The form of a group name or an escaped name that the option lists are compared with.
std::string TestForm(const OdString& name) {
  std::string s = Ascii(name);
  // "A_2D_WALL" is compared as "A-WALL", the way the option lists spell it.
  ReplaceAll(s, "_2D_", "-");
  return s;
}

// Compares exactly, case included, unlike the ContainsNoCase tests used for the filter lists.
bool Contains(const OdStringArray& list, const OdString& name) {
  for (const OdString& entry : list)
    if (entry == name) return true;
  return false;
}

// A font group can be present without texts, so a non-empty FontGroups list does not prove that
// there is something to write.
bool HasTexts(const ColorGroupRecord& g) {
  for (const FontGroupRecord& font : g.FontGroups)
    if (!font.Texts.empty()) return true;
  return false;
}

// Asks early for the memory of a block group's layer a few places ahead in `list`. A layer's
// block groups are written in the order the index lists them, which is the drawing's order and
// not one the memory favours: each group, its first colour group and that group's records lie
// elsewhere. Asked for in three steps, each reading only what the step before brought in, they
// are there by the time the group is written.
void PrefetchBlockLayer(const std::vector<std::pair<GroupRecord*, LayerRecord*>>& list, size_t i) {
  // Entry 20 is asked for at i = 12, looked into at 16 and followed to its records at 18. The
  // first entries of a list miss the earlier steps, which costs time but changes no output.
  constexpr size_t kFar = 8, kMiddle = 4, kNear = 2;
  if (i + kFar < list.size()) {
    __builtin_prefetch(list[i + kFar].first);
    __builtin_prefetch(list[i + kFar].second);
  }
  // Unlike the far step, this one really reads the two records, so the pointers in the list must
  // be valid.
  if (i + kMiddle < list.size()) {
    const GroupRecord& B = *list[i + kMiddle].first;
    const LayerRecord& BL = *list[i + kMiddle].second;
    __builtin_prefetch(B.Name.c_str());
    __builtin_prefetch(B.Handle.data());
    if (!BL.ColorGroups.empty()) {
      const char* g = reinterpret_cast<const char*>(&BL.ColorGroups.front());
      // Asks for the record in strides of 64 bytes, so that a record larger than one cache line
      // arrives whole.
      for (size_t at = 0; at < sizeof(ColorGroupRecord); at += 64) __builtin_prefetch(g + at);
    }
  }
  if (i + kNear < list.size()) {
    const LayerRecord& BL = *list[i + kNear].second;
    if (!BL.ColorGroups.empty()) {
      const ColorGroupRecord& g = BL.ColorGroups.front();
      // The begin iterator may be dereferenced only when the container holds something, hence the
      // test before each request.
      if (!g.Lines.empty()) __builtin_prefetch(&*g.Lines.begin());
      if (!g.Polylines.empty()) __builtin_prefetch(&*g.Polylines.begin());
      if (!g.Ellipses.empty()) __builtin_prefetch(&*g.Ellipses.begin());
      if (!g.FontGroups.empty()) __builtin_prefetch(g.FontGroups.data());
    }
  }
}

int LeadingNumber(const std::string& text) {
  // Texts that do not start with a digit count as 0, so a sign or a blank in front also gives 0;
  // "12" gives 12.
  if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
  return std::atoi(text.c_str());
}

// When several states are set, off wins over frozen and frozen over hidden. The text also ends the
// opening tag, so it has to be the last thing written into it.
const char* StatusText(bool off, bool frozen, bool hidden) {
  if (off) return " pwjs:status=\"OFF\" visibility=\"hidden\">\n";
  if (frozen) return " pwjs:status=\"FROZEN\" visibility=\"hidden\">\n";
  if (hidden) return " pwjs:status=\"HIDDEN\" visibility=\"hidden\">\n";
  return " pwjs:status=\"ON\">\n";
}

}  // namespace

void AddBoxPoint(BoundingBox& box, double x, double y) {
  // The first point becomes the box itself: (5, 7) gives 5 to 5 and 7 to 7. Taking minimum and
  // maximum against an empty box's old limits could stretch it towards values no point has.
  if (box.PointCount <= 0) {
    box.Set(x, y, x, y);
    return;
  }
  box.MinX = std::min(box.MinX, x);
  box.MinY = std::min(box.MinY, y);
  box.MaxX = std::max(box.MaxX, x);
  box.MaxY = std::max(box.MaxY, y);
  ++box.PointCount;
}

// Whether a layer is to be written: the forced-on list, else the forced-off list, else the
// layer's state in the drawing corrected by the partial lists. A layer the drawing's table does
// not hold is judged by the model's layer definitions.
bool DRAWSVG::LayerFilter(const std::string& F, const OdString& O, bool* plottableTaken) {
  // Stays false when a forced list decides, because those returns come before the layer's state is
  // read.
  if (plottableTaken) *plottableTaken = false;
  if (EqualsNoCase(F, std::string("fdsExtraLayerDoNotConvert"))) return false;
  // A filled forced-on list decides alone: layers missing from it are refused, and neither the
  // forced-off list nor the drawing's state is consulted.
  if (!OnLayerFilter.empty()) return ContainsNoCase(OnLayerFilter, F);
  if (!OffLayerFilter.empty()) return !ContainsNoCase(OffLayerFilter, F);
  bool written = false;
  bool off = false, frozen = false, hidden = false, plottable = false;
  // The drawing's table is asked first; GetLayerInfo runs only if the table has no answer. A layer
  // unknown to both stays unwritten unless the partial on list names it.
  if (ReadLayerTableStates(Drawing, O, off, frozen, hidden, plottable) || GetLayerInfo(O, &off, &frozen, &hidden, &plottable)) {
    // This outlives the call, so filtering one layer affects what a later fallback sees as
    // plottable. Calls of LayerFilter therefore cannot be dropped or reordered freely.
    LastLayerPlottable = plottable;
    if (plottableTaken) *plottableTaken = true;
    written = !off && !frozen && !hidden;
  }
  if (!PartOnLayerFilter.empty() && ContainsNoCase(PartOnLayerFilter, F)) written = true;
  // Applied after the partial on list, so a layer named in both is not written.
  if (!PartOffLayerFilter.empty() && ContainsNoCase(PartOffLayerFilter, F)) written = false;
  return written;
}

// Sets the text and the index together, since the functions that open groups use one or the other
// depending on ColorsAsClasses. While a body is being written, a colour in range is looked up once
// and then read from BodyColorTexts; other indexes are looked up each time.
void DRAWSVG::TakeGroupColor(const ColorGroupRecord& group) {
  const int index = group.ColorIndex;
  if (BodyColorsKept && index >= 0 && index < static_cast<int>(BodyColorTexts.size())) {
    const std::size_t at = static_cast<std::size_t>(index);
    // A separate bit marks a slot as filled, so no particular text has to stand for "not looked up
    // yet".
    if (!BodyColorKnown[at]) {
      BodyColorTexts[at] = GetHexColorOfIndex(index);
      BodyColorKnown.set(at);
    }
    WriterColorText = BodyColorTexts[at];
  } else {
    WriterColorText = GetHexColorOfIndex(index);
  }
  WriterColorIndex = index;
}

void DRAWSVG::TakeBlackColor() {
  WriterColorText = "#000";
  // The index has to change along with the text: with colours as classes, it is what ends up in
  // the class name.
  WriterColorIndex = 7;
}

void DRAWSVG::TakeBlockColor(const ColorGroupRecord& group, bool black) {
  if (black) TakeBlackColor();
  else TakeGroupColor(group);
}

// Writes messages but changes nothing; the colour itself is switched in TakeBlockColor, through
// the flag the callers get from IsBlockToBlack.
void DRAWSVG::NameBlocksToBlack(const ViewRecord& view) const {
  if (Options().BlockToBlackList.empty()) return;
  for (const GroupRecord& B : view.Groups)
    if (IsBlockToBlack(B)) PrintMessage("    Block To Black", OdStringToUtf8(B.Name));
}

bool DRAWSVG::IsBlockToBlack(const GroupRecord& group) const {
  return Options().BlockToBlackList.contains(group.Name);
}

// Callers run this before a block's lines and texts, so that the fills of its colour groups lie
// beneath them. Each non-empty set of fills gets a group of its own.
void DRAWSVG::OutputBlockFills(LayerRecord& layer, bool black) {
  for (auto at = layer.ColorGroups.begin(); at != layer.ColorGroups.end(); ++at) {
    ColorGroupRecord& g = *at;
    // A group without fills takes no colour, but for the last: the colour stays the last group's.
    if (g.Fills.empty()) {
      if (std::next(at) == layer.ColorGroups.end()) TakeBlockColor(g, black);
      continue;
    }
    TakeBlockColor(g, black);
    OpenFillGroup();
    OutputFill(g.Fills);
    CloseGroup();
  }
}

// Reads the current writer colour, so the colour must be taken before this call. The end tag is
// pushed at once and has to be matched by CloseGroup.
void DRAWSVG::OpenFillGroup() {
  DocumentStream& os = *OutputStream;
  os << "<g id=\"" << NextId("pwclr_") << "\" ";
  if (Options().ColorsAsClasses) os << "class=\"noStroke fRGB_" << WriterColorIndex << "\" >\n";
  else os << " stroke=\"none\" fill=\"" << A(WriterColorText) << "\" >\n";
  PushElement("</g>\n");
}

// Counterpart of OpenFillGroup for outlines: the colour goes to the stroke and filling is turned
// off, which texts placed inside would inherit.
void DRAWSVG::OpenStrokeGroup() {
  DocumentStream& os = *OutputStream;
  os << "<g id=\"" << NextId("pwclr_") << "\" ";
  if (Options().ColorsAsClasses) os << "class=\"noFill sRGB_" << WriterColorIndex << "\" >\n";
  else os << "stroke=\"" << A(WriterColorText) << "\" fill=\"none\">\n";
  PushElement("</g>\n");
}

// Takes back the end tag pushed by the open functions, so groups must be closed in the reverse
// order of opening.
void DRAWSVG::CloseGroup() { PopElement(); }

// Fills, texts and images are left out because they are written in groups of their own; a colour
// group holding nothing else needs no stroke group.
bool DRAWSVG::HoldsGeometry(const ColorGroupRecord& g) const {
  return !g.Polylines.empty() || !g.Lines.empty() || !g.Points.empty() || !g.Arcs.empty() || !g.Ellipses.empty();
}

// The header is written into the file just opened, so the order of these calls matters. Each call
// is paired with CloseLayerFile once the layer group has been popped.
void DRAWSVG::OpenLayerFile(ViewRecord& view, const OdString& fileName) {
  LogValue("Open Output File", fileName);
  OpenAsciiNamed(fileName);
  PrepareOutputFile();
  OutputHeader(view);
}

int DRAWSVG::CloseLayerFile() { return OutputTrailer(); }

void DRAWSVG::OutputWatermarkLayer(std::list<LayerRecord>& layers, bool inComment, bool lineEnd) {
  DocumentStream& os = *OutputStream;
  for (LayerRecord& layer : layers) {
    if (!EqualsNoCase(layer.NarrowName, std::string("fdsWatermarks"))) continue;
    for (ColorGroupRecord& g : layer.ColorGroups) {
      // Colour groups without texts are passed over, so a watermark layer with none writes no
      // element.
      if (!HasTexts(g)) continue;
      const std::string P = Postfix();
      os << "<g id=\"layer_" << P << "fdsWatermarks\" class=\"layer_" << P
         << "fdsWatermarks\" pwjs:layerName=\"Watermarks\" pwjs:status=\"ON\" visibility=\"visible\">";
      if (lineEnd) os << "\n";
      PushElement("</g>\n");
      TakeGroupColor(g);
      OutputFonts(g.FontGroups, std::string(), inComment);
      PopElement();
    }
  }
}

int DRAWSVG::OutputBody(ViewRecord& view, const OdString& outputName) {
  // Hands over the view's own list, not a copy: OutputLayers compares addresses to decide whether
  // the images of block references are to be written.
  OutputLayers(view, view.Layers, outputName, false);
  return 0;
}

bool DRAWSVG::IsPdfPageLayer(const OdString& layerName) {
  // Without several PDF pages there is nothing to choose between, so each layer passes.
  if (Facts().PdfPageCount < 2 || !Facts().PdfMultiPage) return true;
  const int page = SvgCurrentPage;
  std::string prefix;
  // The first page has no number in its layer names: page 1 accepts "PDF_Text", page 3 accepts
  // "PDF3_Text". Other layers are refused, as are pages beyond the count.
  if (page == 1) {
    prefix = "PDF_";
  } else {
    if (page > Facts().PdfPageCount) return false;
    prefix = "PDF" + std::to_string(page) + "_";
  }
  if (IsDebugLevel(0)) WriteStdoutLine("Checking Layer: " + OdStringToUtf8(layerName));
  for (const char* name : {"Text", "Solid Fills", "Geometry"})
    if (EqualsNoCase(layerName, OdString(prefix + name))) return true;
  return false;
}

bool DRAWSVG::LayerHasGeometry(const std::list<ColorGroupRecord>& groups, double scale) {
  const double tolerance = CoordinateTolerance;
  auto polylineBig = [&](const PolylineRecord& p) {
    // Fewer than two points have no extent; the test also protects the access to the first point
    // below.
    if (p.Points.size() < 2) return false;
    double minX = p.Points[0].x, maxX = minX, minY = p.Points[0].y, maxY = minY;
    for (const OdGePoint2d& q : p.Points) {
      minX = std::min(minX, q.x);
      maxX = std::max(maxX, q.x);
      minY = std::min(minY, q.y);
      maxY = std::max(maxY, q.y);
    }
    // One direction is enough, so that a purely horizontal or vertical polyline still counts.
    return (maxX - minX) * scale > tolerance || (maxY - minY) * scale > tolerance;
  };
  for (const ColorGroupRecord& g : groups) {
    if (HasTexts(g) || !g.Images.empty() || !g.Points.empty()) return true;
    for (const PolylineRecord& p : g.Fills)
      if (polylineBig(p)) return true;
    for (const PolylineRecord& p : g.Polylines)
      if (polylineBig(p)) return true;
    for (const LineRecord& l : g.Lines)
      if (std::fabs(l.End.x - l.Start.x) * scale > tolerance || std::fabs(l.End.y - l.Start.y) * scale > tolerance)
        return true;
    for (const ArcRecord& a : g.Arcs)
      if (a.Radius > tolerance) return true;
    for (const EllipseRecord& e : g.Ellipses)
      if (e.RadiusX > tolerance) return true;
  }
  return false;
}

// Joins fills, polylines, lines, arcs and ellipses of the group's layers; arcs enter as full
// circles. Texts, points and images do not contribute. When nothing was found it returns false and
// leaves the four results untouched.
bool DRAWSVG::GetGroupExtents(const GroupRecord& group, double& minX, double& minY, double& maxX, double& maxY) {
  bool found = false;
  auto add = [&](double x, double y) {
    // The first point overwrites the results, so whatever the caller had in them cannot widen the
    // extents.
    if (!found) {
      minX = maxX = x;
      minY = maxY = y;
      found = true;
      return;
    }
    minX = std::min(minX, x);
    minY = std::min(minY, y);
    maxX = std::max(maxX, x);
    maxY = std::max(maxY, y);
  };
  for (const LayerRecord& layer : group.Layers) {
    for (const ColorGroupRecord& g : layer.ColorGroups) {
      for (const PolylineRecord& p : g.Fills)
        for (const OdGePoint2d& q : p.Points) add(q.x, q.y);
      for (const PolylineRecord& p : g.Polylines)
        for (const OdGePoint2d& q : p.Points) add(q.x, q.y);
      for (const LineRecord& l : g.Lines) {
        add(l.Start.x, l.Start.y);
        add(l.End.x, l.End.y);
      }
      for (const ArcRecord& a : g.Arcs) {
        add(a.Center.x - a.Radius, a.Center.y - a.Radius);
        add(a.Center.x + a.Radius, a.Center.y + a.Radius);
      }
      for (const EllipseRecord& e : g.Ellipses) {
        add(e.Center.x - e.RadiusX, e.Center.y - e.RadiusX);
        add(e.Center.x + e.RadiusX, e.Center.y + e.RadiusX);
      }
    }
  }
  return found;
}

// Writes the body in six steps, and what comes later is drawn over what came before. The main pass
// and the block-only pass are tied together by the handled names: a layer recorded in the first is
// not written again in the second. Between calls, state travels through members such as the writer
// colour, the handle flag and the last plottable state, so moving a step can change the output of
// the next ones.
int DRAWSVG::OutputLayers(ViewRecord& view, std::list<LayerRecord>& layers, const OdString& outputName,
                          bool inComment) {
  KV_TRACE("OutputLayers");
  // The colour texts are kept for this body only.
  struct KeptColors {
    DRAWSVG& writer;
    explicit KeptColors(DRAWSVG& w) : writer(w) {
      // Texts remembered from an earlier body are forgotten here, before the store is switched on.
      writer.BodyColorKnown.reset();
      writer.BodyColorsKept = true;
    }
    // Runs on each way out, an exception included, so that colour lookups outside a body do not
    // use remembered texts.
    ~KeptColors() { writer.BodyColorsKept = false; }
  } keptColors(*this);
  for (const OdString& name : HandleLayerList) LogValue("Handle Layer", name);
  // Reset per call, so that each body writes its hyperlink areas again with its first layer group.
  HyperlinksWritten = false;
  // A watermark layer on the partial off list is refused by LayerFilter as long as no forced list
  // decides, so it is drawn by the separate watermark steps instead of the usual passes.
  const bool watermarkListed = ContainsNoCase(PartOffLayerFilter, std::string("fdsWatermarks"));

  // 1. The watermark below everything.
  if (watermarkListed && !Options().WatermarkOnTop) OutputWatermarkLayer(layers, inComment, true);

  // 2. The image layer; the images of block references are written once per view, with it.
  {
    bool imageOpen = false;
    // Opened at the first colour group that has images, so a drawing without images gets no empty
    // image layer. Layer images and block images share the one group.
    auto openImageLayer = [&]() {
      if (imageOpen) return;
      const std::string P = Postfix();
      *OutputStream << "<g id=\"layer_" << P << "Image_Layer\" class=\"layer_" << P
                    << "Image_Layer\" pwjs:layerName = \"Image Layer\" pwjs:status=\"ON\" visibility=\"visible\">\n";
      PushElement("</g>\n");
      imageOpen = true;
    };
    for (LayerRecord& L : layers) {
      if (!IsPdfPageLayer(L.Name)) {
        if (IsDebugLevel(0)) WriteStdoutLine("    Skipping Layer: " + L.NarrowName);
        continue;
      }
      L.NarrowName = Ascii(L.Name);
      if (!LayerFilter(L.NarrowName, L.Name)) continue;
      for (ColorGroupRecord& g : L.ColorGroups) {
        if (g.Images.empty()) continue;
        openImageLayer();
        TakeGroupColor(g);
        OutputEmbeddedImages(g.Images);
      }
    }
    // Compares addresses, not contents: block images are written only when the caller passed the
    // view's own layers.
    if (&layers == &view.Layers) {
      // Only the block layers that hold images are filtered; the plottable state that filtering
      // every one would leave behind is taken from the last of the others that has one, found
      // from the end.
      std::vector<const LayerRecord*> unfiltered;  // not filtered, after the last state taken
      for (GroupRecord& B : view.Groups) {
        for (LayerRecord& BL : B.Layers) {
          bool images = false;
          for (const ColorGroupRecord& g : BL.ColorGroups) images = images || !g.Images.empty();
          if (!images) {
            unfiltered.push_back(&BL);
            continue;
          }
          bool taken = false;
          const bool written = LayerFilter(TestForm(BL.OutputName), BL.Name, &taken);
          // This layer's state replaces whatever the collected ones would have left, so they no
          // longer matter. Given A without images, B with and C without, a state found for B drops
          // A, and only C is still open.
          if (taken) unfiltered.clear();
          if (!written) continue;
          for (ColorGroupRecord& g : BL.ColorGroups) {
            if (g.Images.empty()) continue;
            openImageLayer();
            TakeGroupColor(g);
            OutputEmbeddedImages(g.Images);
          }
        }
      }
      for (auto at = unfiltered.rbegin(); at != unfiltered.rend(); ++at) {
        bool taken = false;
        // Called for its effect on the plottable state; the verdict is ignored. The walk from the
        // end stops at the first layer with a state, which is the one a full forward walk would
        // have left standing.
        LayerFilter(TestForm((*at)->OutputName), (*at)->Name, &taken);
        if (taken) break;
      }
    }
    if (imageOpen) PopElement();
  }

  // 3. The fills of a PDF import, below all layer groups.
  if (Facts().PdfImported) {
    for (LayerRecord& L : layers) {
      if (!IsPdfPageLayer(L.Name)) {
        if (IsDebugLevel(0)) WriteStdoutLine("    Skipping Layer: " + L.NarrowName);
        continue;
      }
      L.NarrowName = Ascii(L.Name);
      for (ColorGroupRecord& g : L.ColorGroups) {
        // Taken before the test for fills, so that the writer colour ends as the last group's even
        // if that group has none.
        TakeGroupColor(g);
        if (g.Fills.empty()) continue;
        OpenFillGroup();
        OutputFill(g.Fills);
        CloseGroup();
      }
    }
  }

  // 4. The main pass. The layers of the block groups are indexed by their names' output form
  // when the first layer group needs them, in the order of the groups.
  OdStringArray handled;
  // The pointers lead into the view's groups, so no group or block layer may be added or removed
  // while the index is in use.
  std::unordered_map<std::wstring, std::vector<std::pair<GroupRecord*, LayerRecord*>>> blockLayersByBase;
  bool blockLayersIndexed = false;
  for (LayerRecord& L : layers) {
    if (!IsPdfPageLayer(L.Name)) {
      if (IsDebugLevel(0)) WriteStdoutLine("    Skipping Layer: " + L.NarrowName);
      continue;
    }
    L.NarrowName = Ascii(L.Name);
    const std::string layerColour = GetHexColorOfRecord(L.Color);
    bool written = LayerFilter(L.NarrowName, L.Name);
    // Second check for layers other than room layers: even one let through by a forced or partial
    // on list is dropped if GetLayerInfo reports it off, frozen or hidden, unless ShowAllLayers is
    // set.
    if (written && !RoomLinks().IsRoomLayer(L.NarrowName)) {
      bool off = false, frozen = false, hidden = false, plottable = false;
      if (GetLayerInfo(L.Name, &off, &frozen, &hidden, &plottable) && !Options().ShowAllLayers && (off || frozen || hidden))
        written = false;
    }
    if (!written) {
      // A refused layer is recorded too; otherwise the block-only pass would take its name for one
      // not yet dealt with.
      handled.append(OutputNameBase(L.OutputName));
      continue;
    }
    HandleLayer = IsHandleLayer(L.Name) || IsHandleLayer(L.OutputName);
    if (HandleLayer) LogValue("Handle Layer", L.Name);
    // A layer without content of its own leaves before it is recorded as handled. If block
    // references use it, it therefore remains a candidate for the block-only pass.
    if (L.ColorGroups.empty()) continue;

    if (LayerFiles) {
      OutputFileName = outputName;
      // An output name "plan" and a layer "WALL" give "plan__WALL.svg".
      OpenLayerFile(view, outputName + L"__" + SafeFileNamePart(L.Name) + L".svg");
    }
    handled.append(OutputNameBase(L.OutputName));
    // Holds for room layers while no text layers are set; it is passed on to the polylines of the
    // layer and of the blocks on it.
    const bool roomHandles = RoomLinks().IsRoomLayer(L.NarrowName) && RoomLinks().TextLayers().empty();
    const std::string display = DisplayName(L.NarrowName, true);
    const std::string O4 = OutputName(L.OutputName, true);

    std::string layerIndexText;
    // For an RGB colour such as "#FF8800", the key is "FF8800"; its id in the colour table names
    // the class, or the key itself if the id is negative. Other colours use their index.
    if (ColorRecordIsRgb(L.Color)) {
      const std::string key = layerColour.size() > 1 ? layerColour.substr(1) : std::string();
      const int id = Colors().LayerColorId(key);
      layerIndexText = id >= 0 ? std::to_string(id) : key;
    } else {
      layerIndexText = std::to_string(L.Color.ColorIndex);
    }

    // Fetched after OpenLayerFile, because opening a file may put another stream behind
    // OutputStream.
    DocumentStream& os = *OutputStream;
    const std::string P = Postfix();
    os << "<g id=\"layer_" << P << A(O4) << "\" class=\"layer_" << P << A(O4);
    // The extra class marks a layer whose single colour group has the layer's own colour. Only the
    // text is set here; TakeGroupColor sets text and index together before content is written.
    if (L.ColorGroups.size() == 1) {
      WriterColorText = GetHexColorOfIndex(L.ColorGroups.front().ColorIndex);
      if (EqualsNoCase(WriterColorText, layerColour)) os << " onlyDefaultColor";
    }
    // The two layers named below get a class but no colours, and styled also keeps their lines out
    // of stroke groups, which would set a colour again.
    bool styled = true;
    if (EqualsNoCase(O4, std::string("Lumisift_Corridor"))) {
      os << " corridorLayer";
      styled = false;
    } else if (EqualsNoCase(O4, std::string("Lumisift_Blocking"))) {
      os << " blockingLayer";
      styled = false;
    }
    if (styled) {
      std::string recorded;
      if (Options().ColorsAsClasses) {
        os << " bRGB_" << A(layerIndexText) << "\"";
        recorded = layerIndexText;
      } else {
        os << "\" stroke=\"" << A(layerColour) << "\" fill=\"" << A(layerColour) << "\"";
        recorded = layerColour;
      }
      // Remembers the colour for the block-only pass, which looks layers up by name. An entry
      // already present is kept.
      EditFacts().LayerGroupColors.emplace(O4, recorded);
    } else {
      os << "\"";
    }
    os << " pwjs:layerName=\"" << A(display) << "\"";
    bool off = false, frozen = false, hidden = false, plottable = false;
    // Without an answer from the model, plottable comes from the layer filtered last, and off and
    // frozen come from the lists of the drawing's layers.
    if (!GetLayerInfo(L.Name, &off, &frozen, &hidden, &plottable)) {
      plottable = GetLastLayerPlottable();
      off = ContainsString(DrawingOffLayers, L.NarrowName);
      frozen = ContainsString(DrawingFrozenLayers, L.NarrowName);
      hidden = false;
    }
    os << " pwjs:plottable=\"" << (plottable ? "YES" : "NO") << "\"";
    // Comes before ShowAllLayers: a layer that is off but included on request stays hidden even
    // when the others are shown.
    if (Options().IncludeAllLayersOption && Contains(Facts().IncludedOffLayers, OdString(display)))
      os << " pwjs:status=\"OFF\" visibility=\"hidden\">\n";
    else if (Options().ShowAllLayers)
      os << StatusText(false, false, false);
    else
      os << StatusText(off, frozen, hidden);
    PushElement("</g>\n");

    // Fills first, so that they lie below the lines and texts of the layer.
    for (ColorGroupRecord& g : L.ColorGroups) {
      TakeGroupColor(g);
      if (g.Fills.empty()) continue;
      OpenFillGroup();
      OutputFill(g.Fills);
      CloseGroup();
    }
    // Geometry: the colour groups of room layers first.
    for (int pass = 0; pass < 2; ++pass) {
      for (ColorGroupRecord& g : L.ColorGroups) {
        const bool roomGroup = RoomLinks().IsRoomLayer(OdStringToUtf8(g.LayerName));
        // Pass 0 takes the colour groups of room layers and pass 1 the rest, so each group with
        // geometry is written exactly once.
        if (roomGroup != (pass == 0) || !HoldsGeometry(g)) continue;
        TakeGroupColor(g);
        if (styled) OpenStrokeGroup();
        if (!g.Polylines.empty()) OutputPath(g.Polylines, styled, roomHandles);
        if (!g.Lines.empty()) OutputLines(g.Lines, styled);
        if (!Options().IgnorePoints && !g.Points.empty()) OutputPoints(g.Points);
        if (!g.Arcs.empty()) OutputArcs(g.Arcs);
        if (!g.Ellipses.empty()) OutputEllipses(g.Ellipses, 0);
        if (styled) CloseGroup();
      }
    }
    // Texts.
    for (ColorGroupRecord& g : L.ColorGroups) {
      if (!HasTexts(g)) continue;
      TakeGroupColor(g);
      os << "<g id=\"" << NextId("pwclr_") << "\" ";
      // Texts get both stroke and fill in their colour, unlike lines, whose groups turn the fill
      // off.
      if (Options().ColorsAsClasses) os << "class=\"bRGB_" << WriterColorIndex << "\" >\n";
      else os << "stroke=\"" << A(WriterColorText) << "\" fill=\"" << A(WriterColorText) << "\" >\n";
      PushElement("</g>\n");
      OutputFonts(g.FontGroups, std::string(), inComment);
      PopElement();
    }
    // Writes what one block reference has on the current layer: first its fills, then geometry and
    // texts per colour group. It runs inside the open layer group and uses that layer's styled and
    // roomHandles values.
    auto writeBlockLayer = [&](GroupRecord& B, LayerRecord& BL, bool black) {
      // Checked before BeginGroup, so that a block with nothing visible at this scale leaves no
      // empty group behind.
      if (!LayerHasGeometry(BL.ColorGroups, IntakeScale)) return;
      const bool listed = !BlockNameList.empty() && ContainsNoCase(BlockNameList, TestForm(B.Name));
      if (BL.ColorGroups.empty()) return;
      BeginGroup(B.Name, B.Hyperlink, B.HyperlinkText, B.Handle, B.HasInsertionPoint, B.InsertionPoint.x,
                 B.InsertionPoint.y);
      auto color = [&](const ColorGroupRecord& g) { TakeBlockColor(g, black); };
      OutputBlockFills(BL, black);
      for (ColorGroupRecord& g : BL.ColorGroups) {
        if (HoldsGeometry(g)) {
          color(g);
          if (styled) OpenStrokeGroup();
          if (!g.Polylines.empty()) OutputPath(g.Polylines, styled, roomHandles);
          if (!g.Lines.empty()) OutputLines(g.Lines, styled);
          if (!g.Points.empty()) OutputPoints(g.Points);
          if (!g.Arcs.empty()) OutputArcs(g.Arcs);
          if (!g.Ellipses.empty()) OutputEllipses(g.Ellipses, 0);
          if (styled) CloseGroup();
        }
        if (HasTexts(g)) {
          color(g);
          os << "<g id=\"" << NextId("pwclr_") << "\" ";
          if (Options().ColorsAsClasses) os << "class=\"bRGB_" << WriterColorIndex << "\" >\n";
          else os << "fill=\"" << A(WriterColorText) << "\" stroke=\"" << A(WriterColorText) << "\">\n";
          PushElement("</g>\n");
          // Texts are given the block's handle only if the block is on the name list.
          OutputFonts(g.FontGroups, listed ? B.Handle : std::string(), inComment);
          // A room waiting for its node is written once its box has a point, under its pending
          // name or, lacking one, the block's handle. Flag and box are then cleared, so that the
          // next block does not inherit them.
          if (RoomNodePending && RoomNodeBox.PointCount > 0) {
            OutputRoomNode(PendingRoomName.empty() ? B.Handle : PendingRoomName, RoomNodeBox);
            RoomNodePending = false;
            RoomNodeBox.Clear();
          }
          PopElement();
        }
      }
      // Gets the same hyperlink condition that BeginGroup saw, so that start and end of the block
      // group match.
      EndGroup(B.Name, !B.Hyperlink.isEmpty());
    };
    // Block references: their content on this layer (names compared in the same output form),
    // only the groups that have this layer, read from the index.
    if (!blockLayersIndexed) {
      // Built once, for the first layer that gets this far. Since the groups form the outer loop,
      // each list keeps the drawing's order, and with it the order in which blocks cover each
      // other.
      for (GroupRecord& B : view.Groups)
        for (LayerRecord& BL : B.Layers) blockLayersByBase[OutputNameBase(BL.OutputName).str()].push_back({&B, &BL});
      blockLayersIndexed = true;
    }
    NameBlocksToBlack(view);
    // Both sides go through OutputNameBase, so an escaped and an unescaped spelling of the same
    // layer meet.
    const auto found = blockLayersByBase.find(OutputNameBase(L.OutputName).str());
    if (found != blockLayersByBase.end()) {
      const auto& list = found->second;
      for (size_t i = 0; i < list.size(); ++i) {
        PrefetchBlockLayer(list, i);
        writeBlockLayer(*list[i].first, *list[i].second, IsBlockToBlack(*list[i].first));
      }
    }
    // The hyperlink areas belong to the whole view: they are written once per document, with the
    // first layer group, so that their ids stay unique.
    if (!HyperlinksWritten) {
      OutputHyperlinks(0);
      HyperlinksWritten = true;
    }
    PopElement();  // the layer group
    if (LayerFiles) CloseLayerFile();
  }

  // 5. Layers that occur only inside block references. The handled names and the candidates
  // are looked up in sets, so that a drawing of many layers is not compared name by name.
  std::unordered_set<std::wstring> handledNames;
  for (const OdString& name : handled) handledNames.insert(name.str());
  std::vector<std::pair<OdString, OdString>> candidates;
  std::unordered_set<std::wstring> candidateNames;
  for (unsigned i = 0; i < SvgLayerNames.size(); ++i) {
    const OdString& E = SvgLayerNames[i];
    // Handled names are kept in their output form; a layer is handled under that form too.
    if (handledNames.count(OutputNameBase(E).str())) continue;
    // The first appearance of a name wins and fixes the order. The two name lists run in parallel;
    // where the drawing's list is shorter, the SVG name serves for both.
    if (candidateNames.insert(E.str()).second)
      candidates.emplace_back(E, i < DrawingLayerNames.size() ? DrawingLayerNames[i] : E);
  }
  // Holds borrowed pointers into the view, valid while its groups and layers are not added to or
  // removed.
  struct BlockLayerName {
    GroupRecord* Group;
    LayerRecord* Layer;
    std::string Name;  // the layer's output name in UTF-8
  };
  std::vector<BlockLayerName> blockLayers;  // every block group's layers, in order
  for (const auto& [E, O] : candidates) {
    if (!IsPdfPageLayer(E)) {
      if (IsDebugLevel(0)) WriteStdoutLine("    Skipping Layer: " + Ascii(E));
      continue;
    }
    const std::string F = TestForm(E);
    // The same two checks as in the main pass, with the test form for the lists and the drawing's
    // own name for the table.
    bool written = LayerFilter(F, O);
    if (written && !RoomLinks().IsRoomLayer(F)) {
      bool off = false, frozen = false, hidden = false, plottable = false;
      if (GetLayerInfo(OdString(F), &off, &frozen, &hidden, &plottable) && (off || frozen || hidden) && !Options().ShowAllLayers)
        written = false;
    }
    if (!written) continue;
    if (LayerFiles) {
      OutputFileName = outputName;
      OpenLayerFile(view, outputName + L"__" + SafeFileNamePart(E) + L".svg");
    }
    // Here PDF names keep their page number: "PDF3_Text" is not shortened as it is in the main
    // pass.
    const std::string O5 = OutputName(E, false);
    const std::string display = DisplayName(Ascii(O), false);
    // Ascii can turn a name that was not handled into one that was; the suffix then keeps the two
    // group ids apart.
    const std::string suffix = handledNames.count(OdString(O5).str()) ? "_block" : "";
    DocumentStream& os = *OutputStream;
    const std::string P = Postfix();
    os << "<g id=\"layer_" << P << A(O5 + suffix) << "\" class=\"layer_" << P << A(O5 + suffix);
    // The recorded colours are looked up with the hyphen restored: "A_2D_WALL" is searched as
    // "A-WALL".
    std::string key = O5;
    ReplaceAll(key, "_2D_", "-");
    auto colour = Facts().LayerGroupColors.find(key);
    bool hasReference = false;
    int referenceIndex = 0;
    // The reference is the colour index the layer group already carries; colour groups with the
    // same index may inherit it. With classes and a recorded "3", the reference is 3. With no
    // record the group gets bRGB_7 but no reference, so each colour group states its own colour.
    if (Options().ColorsAsClasses) {
      if (colour != Facts().LayerGroupColors.end()) {
        os << " bRGB_" << A(colour->second) << "\"";
        referenceIndex = LeadingNumber(colour->second);
        hasReference = true;
      } else {
        os << " bRGB_7\"";
      }
    } else {
      referenceIndex = colour != Facts().LayerGroupColors.end() ? LeadingNumber(colour->second) : 7;
      const std::string text = GetHexColorOfIndex(referenceIndex);
      os << "\" stroke=\"" << A(text) << "\" fill=\"" << A(text) << "\"";
      hasReference = true;
    }
    os << " pwjs:layerName=\"" << A(display) << "\"";
    bool off = false, frozen = false, hidden = false, plottable = false;
    if (!GetLayerInfo(E, &off, &frozen, &hidden, &plottable)) {
      plottable = GetLastLayerPlottable();
      off = ContainsString(DrawingOffLayers, Ascii(O));
      frozen = ContainsString(DrawingFrozenLayers, Ascii(O));
      hidden = false;
    }
    os << " pwjs:plottable=\"" << (plottable ? "YES" : "NO") << "\"";
    os << StatusText(off, frozen, hidden);
    PushElement("</g>\n");

    // Variant for layers found in blocks alone: no insertion point is passed, and a colour equal
    // to the layer group's is left to inheritance where possible. It keeps track of an open group
    // so that texts never end up within the outline group.
    auto writeBlockLayer = [&](GroupRecord& B, LayerRecord& BL, bool black) {
      if (!LayerHasGeometry(BL.ColorGroups, IntakeScale)) return;
      const bool listed = !BlockNameList.empty() && ContainsNoCase(BlockNameList, Ascii(B.Name));
      if (BL.ColorGroups.empty()) return;
      BeginGroup(B.Name, B.Hyperlink, B.HyperlinkText, B.Handle, false, 0.0, 0.0);
      auto color = [&](const ColorGroupRecord& g) { TakeBlockColor(g, black); };
      OutputBlockFills(BL, black);
      for (ColorGroupRecord& g : BL.ColorGroups) {
        const bool geometry = HoldsGeometry(g);
        const bool texts = HasTexts(g);
        if (!geometry && !texts) continue;
        color(g);
        // Compares with the index just taken by color(g), so a block turned to black is compared
        // as index 7.
        const bool referenceColour = hasReference && WriterColorIndex == referenceIndex;
        bool opened = false;
        if (geometry) {
          os << "<g id=\"" << NextId("pwclr_") << "\" ";
          if (Options().ColorsAsClasses) {
            if (referenceColour) os << "class=\"noFill\" >\n";
            else os << "class=\"noFill sRGB_" << WriterColorIndex << "\" >\n";
          } else {
            os << "stroke=\"" << A(WriterColorText) << "\" fill=\"none\">\n";
          }
          PushElement("</g>\n");
          opened = true;
          // Paths and lines of block-only layers are both written with their width classes.
          if (!g.Polylines.empty()) OutputPath(g.Polylines, true, false);
          if (!g.Lines.empty()) OutputLines(g.Lines, true);
          if (!g.Arcs.empty()) OutputArcs(g.Arcs);
          if (!g.Ellipses.empty()) OutputEllipses(g.Ellipses, 0);
        }
        if (texts) {
          // The outline group turns filling off, which texts inside it would inherit, so it is
          // closed before they are written.
          if (opened) {
            PopElement();
            opened = false;
          }
          // With reference 3 and a colour group of index 3, the texts stand directly in the block
          // group and take their colour from the layer group.
          if (!referenceColour) {
            os << "<g id=\"" << NextId("pwclr_") << "\" ";
            if (Options().ColorsAsClasses) os << "class=\"bRGB_" << WriterColorIndex << "\" >\n";
            else os << "fill=\"" << A(WriterColorText) << "\" stroke=\"" << A(WriterColorText) << "\">\n";
            PushElement("</g>\n");
            opened = true;
          }
          OutputFonts(g.FontGroups, listed ? B.Handle : std::string(), inComment);
        }
        // Checked after geometry as well as texts and before the group is closed, so the node
        // lands in the text group if one is open, otherwise in an outline group or the block
        // group.
        if (RoomNodePending && RoomNodeBox.PointCount > 0) {
          OutputRoomNode(B.Handle, RoomNodeBox);
          RoomNodePending = false;
          RoomNodeBox.Clear();
        }
        // Closes the one group that can still be open here, the outline group or the text group.
        if (opened) PopElement();
      }
      EndGroup(B.Name, !B.Hyperlink.isEmpty());
    };
    // The block layers whose output name begins with this layer's name, read from a list of
    // their names made once.
    const std::string prefix = OdStringToUtf8(E);
    // Filled for the first candidate and then reused, which spares converting the names to UTF-8
    // for each further one.
    if (blockLayers.empty())
      for (GroupRecord& B : view.Groups)
        for (LayerRecord& BL : B.Layers) blockLayers.push_back({&B, &BL, OdStringToUtf8(BL.OutputName)});
    NameBlocksToBlack(view);
    for (const BlockLayerName& entry : blockLayers) {
      // Matches at position 0 only: the layer "WALL" takes "WALL" and "WALL_EXT", but not
      // "OLD_WALL".
      if (entry.Name.rfind(prefix, 0) != 0) continue;
      // Set before the block is written, because the flag must describe the block's own layer
      // rather than the candidate.
      HandleLayer = IsHandleLayer(entry.Layer->Name) || IsHandleLayer(entry.Layer->OutputName);
      writeBlockLayer(*entry.Group, *entry.Layer, IsBlockToBlack(*entry.Group));
    }
    // The handle flag as a walk over every block layer leaves it: the last one's.
    if (!blockLayers.empty())
      HandleLayer = IsHandleLayer(blockLayers.back().Layer->Name) || IsHandleLayer(blockLayers.back().Layer->OutputName);
    PopElement();  // the layer group
    if (LayerFiles) CloseLayerFile();
  }

  // 6. The watermark on top.
  if (watermarkListed && Options().WatermarkOnTop) OutputWatermarkLayer(layers, inComment, false);
  return 0;
}
