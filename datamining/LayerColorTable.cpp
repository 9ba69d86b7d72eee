// Reading and searching the layer colour table.
#include "datamining/LayerColorTable.h"

#include <cctype>
#include <cstdio>

#include "common/FileRoutines.h"
#include "common/StringUtils.h"
#include "datamining/NumberText.h"
#include "log/Messages.h"

namespace {

// A colour table is a few lines; anything this large is not one.
constexpr long long kLargestTable = 16LL * 1024 * 1024;

// Linear search without regard to case. The pointer leads into the table's own vector, so it holds
// only until the table changes.
const LayerColors* FindRow(const LayerColorTable& table, const std::string& layer) {
  for (const LayerColors& row : table)
    if (EqualsNoCase(row.Layer, layer)) return &row;
  return nullptr;
}

void ReportLine(const std::string& source, int lineNumber, const std::string& reason) {
  PrintMessage("Line skipped in colour table", source + " line " + std::to_string(lineNumber) + ": " + reason);
}

// One line into an entry; false with the reason when it is no entry.
bool ParseLine(const std::string& line, std::string& layer, ColorItem& item, std::string& reason) {
  // A line whose layer field cleans to nothing (an empty line, blanks) is no entry and no fault.
  layer.clear();
  // Without a comma the whole line counts as the layer field. Blanks and a carriage return are
  // dropped here too, so "Wall 1,..." gives "Wall1" and a blank line gives nothing.
  for (char c : line.substr(0, line.find(',')))
    if (!IsNotLayerNameChar(c)) layer += c;
  // The reason stays empty, which is how ReadLayerColorText tells a line to pass over silently
  // from one to report.
  if (layer.empty()) return false;

  std::string fields[7];
  size_t start = 0;
  // Just the first six commas separate fields; later ones belong to the legend. A line ending in
  // its sixth comma is complete, with an empty legend.
  for (int i = 0; i < 6; ++i) {
    const size_t comma = line.find(',', start);
    if (comma == std::string::npos) {
      reason = "fewer than seven fields";
      return false;
    }
    fields[i] = line.substr(start, comma - start);
    start = comma + 1;
  }
  fields[6] = line.substr(start);

  const char* names[3] = {"red", "green", "blue"};
  int* targets[3] = {&item.Red, &item.Green, &item.Blue};
  for (int i = 0; i < 3; ++i) {
    if (!ParseWholeInt(fields[i + 1], *targets[i])) {
      reason = std::string("the ") + names[i] + " value \"" + fields[i + 1] + "\" is not a whole number";
      return false;
    }
  }
  std::string pattern = fields[4];
  Trim(pattern);
  // The spacing field of a solid entry is not parsed, so it may be blank. The fixed -1 and 0 stand
  // in for angle and spacing.
  if (EqualsNoCase(pattern, "SOLID")) {
    item.Solid = true;
    item.Angle = -1;
    item.Spacing = 0;
  } else {
    item.Solid = false;
    if (!ParseWholeInt(fields[4], item.Angle)) {
      reason = "the pattern \"" + fields[4] + "\" is neither SOLID nor an angle";
      return false;
    }
    if (!ParseWholeDouble(fields[5], item.Spacing)) {
      reason = "the spacing \"" + fields[5] + "\" is not a number";
      return false;
    }
  }
  item.Legend = fields[6];
  return true;
}

}  // namespace

bool ColorItem::operator==(const ColorItem& other) const {
  if (Red != other.Red || Green != other.Green || Blue != other.Blue || Solid != other.Solid) return false;
  // Both solid flags are equal by now, so one test covers both entries.
  if (Solid) return true;
  return Angle == other.Angle && Spacing == other.Spacing;
}

bool IsNotLayerNameChar(char c) {
  // The cast keeps bytes above 127 from reaching isalnum as negative values, for which its
  // behaviour is undefined.
  return !(std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_');
}

void ReadLayerColorText(const std::string& text, const std::string& source, LayerColorTable& table) {
  table.clear();
  size_t start = 0;
  int lineNumber = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack a line feed; start then lands past the end and the loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    ++lineNumber;

    std::string layer, reason;
    ColorItem item;
    if (!ParseLine(line, layer, item, reason)) {
      if (!reason.empty()) ReportLine(source, lineNumber, reason);
      continue;
    }
    LayerColors* row = nullptr;
    for (LayerColors& candidate : table)
      if (EqualsNoCase(candidate.Layer, layer)) {
        row = &candidate;
        break;
      }
    if (!row) {
      // The spelling in the layer's first accepted line stays as the row's name.
      table.push_back(LayerColors{layer, {item}});
      continue;
    }
    bool duplicate = false;
    // Dropped duplicates take no position: entries A, B, A, C leave A, B, C at 1, 2, 3. The legend
    // is not compared, so the first one is kept.
    for (const ColorItem& existing : row->Colors) duplicate = duplicate || existing == item;
    if (!duplicate) row->Colors.push_back(item);
  }
}

int OpenLayerColorTable(const std::string& path, LayerColorTable& table) {
  table.clear();
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    std::perror("Error opening file");
    return 0;
  }
  std::string text;
  char buffer[65536];
  size_t n;
  bool tooLarge = false;
  while ((n = std::fread(buffer, 1, sizeof(buffer), file)) > 0) {
    text.append(buffer, n);
    // Checked after each block, so the text exceeds the limit by at most one buffer before reading
    // stops.
    if (static_cast<long long>(text.size()) > kLargestTable) {
      tooLarge = true;
      break;
    }
  }
  std::fclose(file);
  if (tooLarge) {
    PrintMessage("Colour table too large, not read", path);
    return 0;
  }
  ReadLayerColorText(text, path, table);
  return 0;
}

int FindColorPosition(const LayerColorTable& table, const std::string& layer, const ColorItem& item) {
  const LayerColors* row = FindRow(table, layer);
  if (!row) return -1;
  for (size_t i = 0; i < row->Colors.size(); ++i)
    if (row->Colors[i] == item) return static_cast<int>(i) + 1;
  return -1;
}

bool GetColorItem(const LayerColorTable& table, const std::string& layer, int position, ColorItem& item) {
  if (IsDebugLevel(0)) WriteStdoutLine("  Layer Name: " + layer + "  Color Position: " + std::to_string(position));
  // Must come before the size test: position 0 would pass that test and then wrap to a huge index.
  if (position < 1) return false;
  const LayerColors* row = FindRow(table, layer);
  if (!row || static_cast<size_t>(position) > row->Colors.size()) return false;
  item = row->Colors[static_cast<size_t>(position) - 1];
  return true;
}

bool GetColorLayerLegend(const LayerColorTable& table, const std::string& layer, int position, std::string& legend) {
  ColorItem item;
  if (!GetColorItem(table, layer, position, item)) return false;
  legend = item.Legend;
  return true;
}

int GetColorLayerSize(const LayerColorTable& table, const std::string& layer) {
  const LayerColors* row = FindRow(table, layer);
  return row ? static_cast<int>(row->Colors.size()) : 0;
}
