// The layer colour table "LayerColors.csv": per hatch layer, in order, the colours and patterns
// its area hatches may have. A colour code elsewhere (the "Areas" lists, the area hatching) is
// the 1-based position of an entry in its layer's row.
//
// The file has one entry per line: layer, red, green, blue, pattern ("SOLID" or the hatch angle
// in degrees), spacing, legend (the rest of the line, kept as written). Layer names keep only
// letters, digits, "-" and "_"; rows are found by layer name without regard to case.
#pragma once

#include <string>
#include <vector>

struct ColorItem {
  int Red = 0;
  int Green = 0;
  int Blue = 0;
  bool Solid = false;
  int Angle = 0;         // degrees; -1 for a solid entry
  double Spacing = 0.0;  // drawing units; 0 for a solid entry
  std::string Legend;

  // Colour and solid flag equal, and for pattern entries angle and spacing too (exactly); the
  // legend takes no part.
  bool operator==(const ColorItem& other) const;
};

struct LayerColors {
  std::string Layer;
  std::vector<ColorItem> Colors;
};

// The rows in the order their layers first appear in the file, at most one per layer.
using LayerColorTable = std::vector<LayerColors>;

// Empties the table and reads the file into it. A file that cannot be opened leaves the table
// empty ("Error opening file" and the system's reason on standard error). A line whose numbers
// do not parse, or that has fewer than seven fields, is reported with its line number and
// skipped; a repeated entry of a layer is dropped. Always 0.
int OpenLayerColorTable(const std::string& path, LayerColorTable& table);
// The same on text already read (the messages name the source).
void ReadLayerColorText(const std::string& text, const std::string& source, LayerColorTable& table);

// The 1-based position of the first entry equal to the item in the layer's row; -1 when the
// layer has no row or the row no such entry.
int FindColorPosition(const LayerColorTable& table, const std::string& layer, const ColorItem& item);
// The entry at the 1-based position of the layer's row; false (item untouched) when there is
// none.
bool GetColorItem(const LayerColorTable& table, const std::string& layer, int position, ColorItem& item);
bool GetColorLayerLegend(const LayerColorTable& table, const std::string& layer, int position, std::string& legend);
// The number of entries of the layer's row; 0 without a row.
int GetColorLayerSize(const LayerColorTable& table, const std::string& layer);

// True for a character dropped from a layer field: neither a letter or digit nor "-" or "_".
bool IsNotLayerNameChar(char c);
