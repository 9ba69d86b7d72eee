// Line type patterns as the linetyper applies them: dashes (positive lengths draw, negative
// ones are gaps, zero is a dot) with the shapes and texts of complex line types.
#pragma once

#include "kit/gi/GiCommon.h"

struct OdGiLinetypeDash {
  double length = 0.0;
  // A shape (shapeNumber != 0 with a shape file style) or a text (text not empty) drawn at the
  // start of the dash, offset and rotated, scaled by `scale` (the text height for texts).
  OdUInt16 shapeNumber = 0;
  OdString text;
  OdDbStub* styleId = nullptr;
  OdGeVector2d offset;
  double rotation = 0.0;
  double scale = 0.0;
  bool isRotationAbsolute = false;  // rotation relative to the X axis rather than the line
  bool isRotationUpright = false;
  bool isEmbeddedShape() const { return shapeNumber != 0 && text.isEmpty(); }
  bool isEmbeddedText() const { return !text.isEmpty(); }
};

struct OdGiLinetype {
  OdString name;
  OdArray<OdGiLinetypeDash> dashes;
  double patternLength = 0.0;  // sum of the absolute dash lengths
  bool scaledToFit = false;
  // True when the pattern draws as a solid line (no dashes or no gap).
  bool isContinuous() const;
  double computedPatternLength() const;
};
