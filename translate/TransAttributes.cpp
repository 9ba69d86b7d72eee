// TRANS_BASE2: filing the intake under layer records and colour groups, and the line widths.
#include <cmath>

#include "translate/TRANS_BASE2.h"
#include "translate/TransDatabase.h"
#include "translate/TransSupport.h"

namespace {

// Folding is done by arithmetic on A-Z alone, so the locale has no say, and bytes outside that
// range must match exactly.
bool EqualsNoCaseAZ(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// Whether two names are the same once written in ASCII, letters A-Z compared without case. Names
// of plain characters are compared in place; others through their written form, where an escape
// of one may equal plain characters of the other.
bool SameAsciiName(const OdString& a, const OdString& b) {
  const std::wstring& x = a.str();
  const std::wstring& y = b.str();
  if (!IsPlainAscii(x) || !IsPlainAscii(y)) return EqualsNoCaseAZ(Ascii(a), Ascii(b));
  if (x.size() != y.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i) {
    wchar_t p = x[i], q = y[i];
    if (p >= L'A' && p <= L'Z') p = static_cast<wchar_t>(p - L'A' + L'a');
    if (q >= L'A' && q <= L'Z') q = static_cast<wchar_t>(q - L'A' + L'a');
    if (p != q) return false;
  }
  return true;
}

}  // namespace

// Quick test ahead of SetAttributes: when colour and layer both repeat the last filing it returns
// 0 and nothing is looked up. It compares the names directly, while SetAttributes also compares
// them in their ASCII form, so a mismatch here may still turn out to be a repeat there. Neither
// flag is read.
int TRANS_BASE2::CheckAttributes(bool, bool) {
  try {
    // The layer name as GetCurrentLayerName gives it ("0" for none), read in place.
    if (CurrentLayerName.isEmpty()) CurrentLayerName = OdString("0");
    // (Names equal as they are, the usual case, need no comparison ignoring case.)
    if (CurrentColorIndex == LastColorIndex &&
        (CurrentLayerName == LastLayerName || CurrentLayerName.iCompare(LastLayerName) == 0))
      return 0;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in CheckAttributes");
  }
  return SetAttributes();
}

int TRANS_BASE2::SetAttributes() {
  KV_TRACE("SetAttributes");
  try {
    if (CurrentLayerName.isEmpty()) CurrentLayerName = OdString("0");
    const OdString& layerName = CurrentLayerName;
    // Tested before -1 is turned into 7, so the raw index is compared: with 7 filed last and -1
    // current, the call goes on and files under 7 again.
    if (CurrentColorIndex == LastColorIndex && SameAsciiName(layerName, LastLayerName)) return 0;
    // Reached only when layer or colour differs from the last filing, and run before the filing
    // moves to the new pair.
    fdsCheckExistingPoints(CurrentLinetype, 1, 0, 1.0, 0.0);
    if (CurrentColorIndex == -1) CurrentColorIndex = 7;

    if (layerName.str().compare(0, 5, L"NODE_") == 0) {
      // The prefix is matched with case and is five characters long. NODE_12 has seven characters
      // and gives the id 12; a shorter name such as NODE_1 is kept whole as the id.
      NodeId = layerName.getLength() >= 7 ? layerName.mid(5) : layerName;
      LastLayerName = layerName;
      InNodeLayer = true;
      CurrentNode = nullptr;
      for (NodeRecord& node : NodeList)
        if (node.Id == NodeId) {
          CurrentNode = &node;
          break;
        }
      if (!CurrentNode) {
        NodeList.push_back(NodeRecord{NodeId, {}});
        // The pointer is taken from the list after the append, so that what is later added through
        // CurrentNode lands in the stored record.
        CurrentNode = &NodeList.back();
      }
      return 0;
    }
    InNodeLayer = false;

    // A layer the model lacks takes its colour and line type from the drawing's layer table.
    auto newLayer = [&]() {
      LayerRecord layer;
      layer.Name = layerName;
      layer.NarrowName = HandleText(CurrentEntityHandleValue);
      // Answers are kept by exact layer name. A failed look-up is stored too, as a default answer,
      // so a layer missing from the drawing is not searched for again.
      auto it = LayerTableAnswers.find(layerName.str());
      if (it == LayerTableAnswers.end()) {
        LayerTableAnswer read;
        if (!LookupLayerTableEntry(Drawing, layerName, read.colorIndex, read.linetype)) read = LayerTableAnswer{};
        it = LayerTableAnswers.emplace(layerName.str(), std::move(read)).first;
      }
      const LayerTableAnswer& answer = it->second;
      // An index the colour record refuses falls back to 7, the same number that replaces -1
      // above.
      if (!layer.Color.SetColorIndex(answer.colorIndex)) layer.Color.SetColorIndex(7);
      layer.LinetypeName = answer.linetype;
      return layer;
    };
    if (!Records.FileUnder(layerName, CurrentColorIndex, newLayer)) return 0;  // no view to file into
    // The pair is remembered only once filing has succeeded. Setting it earlier would make the
    // next call take an unfiled pair for a repeat and return at the top.
    LastColorIndex = CurrentColorIndex;
    LastLayerName = layerName;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SetAttributes");
  }
  return 0;
}

void TRANS_BASE2::DefineLineWidthInfo(double width, int spaceIndex, bool normal) {
  const LineWidthRecord triple{width, spaceIndex, normal};
  if (LastLineWidthValid && triple == LastLineWidth) return;
  // The width is remembered as given, before a negative one is raised to 0. A repeated -1 then
  // matches at once, without a search of the list, where it stands as 0.
  LastLineWidth = triple;
  LastLineWidthValid = true;
  if (width < 0) width = 0;
  KV_TRACE("DefineLineWidthInfo");
  if (checkLineWidthData(LineWidthList, width, normal, spaceIndex)) return;
  if (IsDebugLevel(0)) {
    WriteStdoutLine("");
    WriteStdoutLine("Create Line Width    lw: " + FormatNumber(width) + "  spaceType:" + std::to_string(spaceIndex) +
                    "  " + (normal ? "Normal" : "Poly"));
  }
  LineWidthList.push_back({width, spaceIndex, normal});
}

// All three values must match exactly, with no tolerance on the width: 0.25 and 0.251 are two
// entries, and so is one width in two spaces.
bool TRANS_BASE2::checkLineWidthData(const std::vector<LineWidthRecord>& list, double width, bool normal,
                                     int spaceIndex) {
  for (const LineWidthRecord& r : list)
    if (r.Width == width && r.SpaceIndex == spaceIndex && r.IsNormal == normal) return true;
  return false;
}

// Gives the index of the first output width less than 0.01 away: with widths 0.25 and 0.30, asking
// for 0.305 gives 1. No match gives 0, which is also the index of the first width, so the caller
// cannot tell the two apart.
int TRANS_BASE2::GetLineWidth(double width) {
  KV_TRACE("GetLineWidth");
  for (std::size_t i = 0; i < OutputLineWidths.size(); ++i)
    if (std::fabs(OutputLineWidths[i] - width) < 0.01) return static_cast<int>(i);
  return 0;
}

int TRANS_BASE2::DefineDGNPenMap(const double* widths) {
  KV_TRACE("DefineDGNPenMap");
  if (!widths) return 1;
  static const int keys[14] = {0, 13, 30, 40, 53, 70, 80, 100, 106, 120, 140, 158, 200, 211};
  static const int entries[14] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 14, 15};
  // The two tables are paired by position: key 158 takes widths[11] and key 200 takes widths[14].
  // The highest position read is 15, so the caller's array must hold at least 16 values.
  for (int i = 0; i < 14; ++i) DgnPenMap.emplace(keys[i], widths[entries[i]]);
  return 1;
}

void TRANS_BASE2::SetLineWidthScale(double scale) {
  if (scale < 0.01) {
    // Printed before the value is replaced, so the message shows what was asked for. Zero and
    // negative scales are raised to 0.01 as well.
    PrintMessage("LineWidthScale out of bounds. Limitted to 0.01. Was", scale);
    scale = 0.01;
  }
  LineWidthScale = scale;
}

// The result is 0 on every path, so it does not tell whether *out was written; in text mode it is
// left untouched. A width of 50 gives 2.5 for DWF input and 5 otherwise.
int TRANS_BASE2::GetPenWidth(double width, double* out, bool) {
  if (!out || Drawn.TextMode) return 0;
  *out = DwfInput ? width / 20 : width / 10;
  return 0;
}

void TRANS_BASE2::SetNodeMappingFile(const OdString& name) {
  NodeMappingFile = name;
  ParseNodeMapping();
}

void TRANS_BASE2::ParseNodeMapping() {
  // Cleared before the file is opened, so a file that cannot be read leaves no mapping rather than
  // the previous one.
  NodeMapping.clear();
  std::ifstream in(DecodeToUtf8(NodeMappingFile));
  if (!in) return;
  std::string line;
  while (std::getline(in, line)) {
    if (line.size() > 256) line.resize(256);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // Runs one step past the last character so that the final piece is closed as well. Empty
    // pieces are dropped: "A=B" and "A==B" both give two pieces and are kept, while "A=B=C" gives
    // three and the line is skipped.
    for (std::size_t i = 0; i <= line.size(); ++i) {
      if (i == line.size() || line[i] == '\t' || line[i] == '=') {
        if (i > start) pieces.push_back(line.substr(start, i - start));
        start = i + 1;
      }
    }
    if (pieces.size() == 2) NodeMapping.emplace_back(OdString(pieces[0]), OdString(pieces[1]));
  }
}

void TRANS_BASE2::WritePageSize(double, double, double scale, double minX, double minY, double maxX, double maxY) {
  VerboseMessage("Write Page Size");
  PageBoxSet = true;
  PageBox.SetMin(minX, minY);
  PageBox.SetMax(maxX, maxY);
  PageBox.PointCount = 2;
  PageBoxScale = scale;
}

void TRANS_BASE2::SetBlankAttributeText(const OdString& text) { BlankAttributeText = Ascii(text); }

void TRANS_BASE2::SetAttributeName(const OdString& text) {
  AttributeNameText = text;
  // Emptied first so that names from an earlier text do not remain beside the new ones.
  AttributeNameList.clear();
  SplitListReverse(text, AttributeNameList, true);
}
