// Multi-line text layout: paragraphs broken into lines at the reference width with the fonts'
// metrics, line spacing, paragraph alignment and indents, tabs, stacked fractions, columns and the
// attachment point. The result is one fragment per run of uniform format on a line, placed as
// the conveyor's text call receives it, plus the bars of fractions.
#pragma once

#include <vector>

#include "kit/db/OdMTextParser.h"
#include "kit/text/OdTextLayout.h"

// The properties of an MTEXT entity that decide its layout. Points and vectors are in world
// coordinates, as the drawing stores them.
struct OdMTextData {
  OdString contents;
  OdGePoint3d location;
  OdGeVector3d normal = OdGeVector3d::kZAxis;
  OdGeVector3d direction;       // the text's x axis; a zero vector: from rotation
  double rotation = 0;          // radians in the plane of the normal, when direction is zero
  double textHeight = 1;
  double referenceWidth = 0;    // 0: lines break only at paragraph ends
  int attachment = 1;           // 1 top left ... 9 bottom right
  int lineSpacingStyle = 1;     // 1 at least, 2 exactly
  double lineSpacingFactor = 1;
  // Columns: 0 none, 1 static, 2 dynamic. Static and dynamic columns share the width, gutter and
  // height; dynamic columns with manual heights give each its own height.
  int columnType = 0;
  int columnCount = 0;
  double columnWidth = 0, columnGutter = 0, columnHeight = 0;
  std::vector<double> columnHeights;
  bool columnFlowReversed = false;
};

struct OdMTextFragment {
  OdString text;          // the characters, codes resolved (drawn as raw text)
  OdGePoint3d position;   // start of the baseline
  OdGeVector3d direction; // length: height x width factor
  OdGeVector3d upVector;  // length: height
  OdGiTextStyle style;    // font, obliquing, tracking and decorations of the run
  OdMTextFormat format;
  int line = 0, column = 0;
  bool stacked = false;   // a part of a stacked fraction
  double x = 0, y = 0, width = 0;  // in the text's own plane: x right, y up from the top left
};

// A line segment that belongs to the text (the bar of a fraction), with the format whose colour
// it is drawn in.
struct OdMTextSegment {
  OdGePoint3d start, end;
  OdMTextFormat format;
};

struct OdMTextLayoutResult {
  std::vector<OdMTextFragment> fragments;
  std::vector<OdMTextSegment> segments;
  int lineCount = 0;
  int columnCount = 1;
  double width = 0;         // width of the text box (the reference width when there is one)
  double height = 0;        // height of the text box, from the ink of the first line to the last
  double actualWidth = 0;   // width of the longest line
  OdGePoint3d boundingPoints[4];  // top left, top right, bottom left, bottom right
  OdGeExtents3d extents;          // the box of the bounding points and of every fragment
  OdGeVector3d xAxis, yAxis;      // unit vectors of the text's plane
  // The characters of each line as it reads (a stack as upper, type, lower).
  std::vector<OdString> lineTexts;
};

// Lays an MTEXT out with the text's own style; inline fonts are loaded through the font services
// for the drawing (database may be null).
OdMTextLayoutResult odLayoutMText(const OdMTextData& mtext, const OdGiTextStyle& style,
                                  OdRxObject* database = nullptr);
