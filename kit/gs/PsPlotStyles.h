// Plot style tables: colour-dependent (.ctb, one style per colour index) and named (.stb). A
// table maps what an entity is drawn with (its colour, or its plot style name) to the colour,
// line weight, line type, screening and fill the plot uses.
#pragma once

#include <vector>

#include "kit/gi/GiCommon.h"
#include "kit/kernel/OdStreamBuf.h"

namespace OdPs {
enum LineType { kLtpSolid = 0, kLtpUseObject = 31 };
enum EndStyle { kLesButt = 0, kLesSquare = 1, kLesRound = 2, kLesDiamond = 3, kLesUseObject = 4 };
enum JoinStyle { kLjsMiter = 0, kLjsBevel = 1, kLjsRound = 2, kLjsDiamond = 3, kLjsUseObject = 5 };
enum FillStyle { kFsSolid = 64, kFsCheckerboard = 65, kFsCrosshatch = 66, kFsDiamonds = 67, kFsHorizontalBars = 68,
                 kFsSlantLeft = 69, kFsSlantRight = 70, kFsSquareDots = 71, kFsVerticalBars = 72, kFsUseObject = 73 };
enum ColorPolicy { kDithering = 1, kGrayscale = 2, kNamedColor = 4 };
}  // namespace OdPs

// One plot style.
class OdPsPlotStyleData {
 public:
  // The colour the style plots with; isUseObjectColor() when it keeps the entity's colour.
  const OdCmEntityColor& color() const { return m_color; }
  bool isUseObjectColor() const { return m_useObjectColor; }
  bool isDitherOn() const { return m_colorPolicy & OdPs::kDithering; }
  bool isGrayScaleOn() const { return m_colorPolicy & OdPs::kGrayscale; }
  int physicalPenNumber() const { return m_physicalPen; }
  int virtualPenNumber() const { return m_virtualPen; }
  int screening() const { return m_screening; }  // 0..100
  double linePatternSize() const { return m_linePatternSize; }
  OdPs::LineType linetype() const { return static_cast<OdPs::LineType>(m_linetype); }
  bool isAdaptiveLinetype() const { return m_adaptive; }
  // The line weight in millimetres; negative when the style keeps the entity's line weight.
  double lineweight() const { return m_lineweight; }
  OdPs::EndStyle endStyle() const { return static_cast<OdPs::EndStyle>(m_endStyle); }
  OdPs::JoinStyle joinStyle() const { return static_cast<OdPs::JoinStyle>(m_joinStyle); }
  OdPs::FillStyle fillStyle() const { return static_cast<OdPs::FillStyle>(m_fillStyle); }

  OdString name, localizedName, description;

 private:
  friend class OdPsPlotStyleTable;
  OdCmEntityColor m_color;
  bool m_useObjectColor = true;
  int m_colorPolicy = OdPs::kDithering, m_physicalPen = 0, m_virtualPen = 0, m_screening = 100;
  double m_linePatternSize = 0.5, m_lineweight = -1.0;
  int m_linetype = OdPs::kLtpUseObject, m_endStyle = OdPs::kLesUseObject, m_joinStyle = OdPs::kLjsUseObject,
      m_fillStyle = OdPs::kFsUseObject;
  bool m_adaptive = true;
};

class OdPsPlotStyleTable : public OdRxObject {
 public:
  // Reads a .ctb or .stb file's stream; raises OdError when it is not a plot style table.
  static OdSmartPtr<OdPsPlotStyleTable> load(OdStreamBuf* stream);
  // Parses the table's text (the decompressed content).
  static OdSmartPtr<OdPsPlotStyleTable> parse(const std::string& text);

  // A colour-dependent table has one style per colour index 1..255.
  bool isAciTableAvailable() const { return m_aciTable; }
  const OdString& description() const { return m_description; }
  double scaleFactor() const { return m_scaleFactor; }
  bool isApplyScaleFactor() const { return m_applyFactor; }
  unsigned plotStyleSize() const { return static_cast<unsigned>(m_styles.size()); }
  const OdPsPlotStyleData& plotStyleAt(unsigned index) const { return m_styles.at(index); }
  // The style of a colour index 1..255 (colour-dependent tables), or null.
  const OdPsPlotStyleData* styleForColorIndex(int colorIndex) const;
  // The style of a name (named tables; case-insensitive), or null.
  const OdPsPlotStyleData* styleNamed(const OdString& name) const;
  unsigned lineweightSize() const { return static_cast<unsigned>(m_lineweights.size()); }
  double lineweightAt(unsigned index) const { return m_lineweights.at(index); }

 private:
  std::vector<OdPsPlotStyleData> m_styles;
  std::vector<double> m_lineweights;
  OdString m_description;
  bool m_aciTable = false, m_applyFactor = false;
  double m_scaleFactor = 1.0;
};
using OdPsPlotStyleTablePtr = OdSmartPtr<OdPsPlotStyleTable>;
