// The traits the device's primitives are drawn with: fill, colour, line type and width. The view
// sets them while it dispatches a drawable and when the kit's traits change; the geometry sink
// and the point-list output hand them to the writer with every primitive. The device owns one.
#pragma once

#include <cstdint>

#include "translate/ConversionFacts.h"
#include "kit/kernel/OdString.h"

class TRANS_BASE2;

struct PrimitiveTraits {
  // ---- Fill -------------------------------------------------------------------------------------
  bool FillOn = false;            // the current primitive is filled
  bool FillSuppressOnce = false;  // the next fill-mode change turns fill off once
  bool FillForced = false;        // fill stays on whatever the fill mode says
  double FillOpacity = 0.5;       // opacity handed with every polyline

  // ---- Colour -----------------------------------------------------------------------------------
  int LastColorIndex = 0;           // colour index applied last
  std::uint32_t LastTrueColor = 0;  // true colour applied last, 0x00BBGGRR
  bool LastWasTrueColor = false;
  bool ColorRefreshPending = true;    // the next colour setter applies even an unchanged colour
  bool ColorLocked = false;           // the traits' colours are not applied
  std::int32_t DefaultTrueColor = 0;  // 0xffffff once a device exists: colour code 400

  // ---- Line type and width ----------------------------------------------------------------------
  OdString CurrentLineType;  // "CONTINUOUS" after each reset
  double LineTypeScale = 0;
  bool LineTypeContinuous = false;
  bool LineTypeDotOnly = false;
  double LineTypeGlobalScale = 1.0;  // the drawing's LTSCALE
  double CurrentLineWidth = 0;       // 0: hairline
  int ExplicitWidth = 0;             // the width is an explicit polyline width
  bool KeepLineWidth = false;        // the writer keeps CurrentLineWidth for this drawable
  bool CarryKeepLineWidth = false;   // KeepLineWidth survives one more drawable

  // Colour setters: each applies its colour to the writer (when there is one) unless it is the
  // colour applied last and no refresh is pending; a locked colour is not applied.
  void SetTrueColor(TRANS_BASE2* writer, std::uint32_t color);  // 0x00BBGGRR
  void SetColorIndex(TRANS_BASE2* writer, std::int16_t index);
  // The kit's fill mode (1: fill), under forcing and a pending suppression.
  void SetFillMode(int mode);
  void ResetLineType();
  // 1 for a dashed line type the conversion knows (the writer draws its dashes), else 0.
  int SetLineType(const OdString& name, double scale, const ConversionFacts& facts);
};
