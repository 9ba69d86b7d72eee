// The colour, fill and line-type setters of the primitive traits.
#include "device/PrimitiveTraits.h"

#include "svg/SvgShared.h"
#include "translate/TRANS_BASE2.h"

// Remembers the current colour, fill and line type, and forwards a colour to the writer only when
// it changed or a refresh is pending. The two colour setters share LastWasTrueColor, so switching
// between true colour and index applies even a value equal to the last one of its kind. Line types
// are only stored here.
void PrimitiveTraits::SetTrueColor(TRANS_BASE2* writer, std::uint32_t c) {
  if (c == LastTrueColor && LastWasTrueColor && !ColorRefreshPending) return;
  LastWasTrueColor = true;
  ColorRefreshPending = false;
  LastTrueColor = c;
  if (!writer) return;
  const int i = writer->GetColorIndex(static_cast<short>(c & 0xff), static_cast<short>((c >> 8) & 0xff),
                                      static_cast<short>((c >> 16) & 0xff));
  if (i >= 0) writer->SetColor(i);
}

void PrimitiveTraits::SetColorIndex(TRANS_BASE2* writer, std::int16_t n) {
  // Tested before the state is touched, so after unlocking the comparison still runs against the
  // colour recorded last.
  if (ColorLocked) return;
  if (n == LastColorIndex && !LastWasTrueColor && !ColorRefreshPending) return;
  LastWasTrueColor = false;
  ColorRefreshPending = false;
  LastColorIndex = n;
  if (writer) writer->SetColor(n);
}

void PrimitiveTraits::SetFillMode(int mode) {
  // Forcing wins and leaves a pending suppression unused, so that still applies to the first call
  // without forcing.
  if (FillForced) {
    FillOn = true;
  } else if (FillSuppressOnce) {
    FillOn = false;
    FillSuppressOnce = false;
  } else {
    FillOn = mode == 1;
  }
}

void PrimitiveTraits::ResetLineType() {
  static const OdString kContinuous(L"CONTINUOUS");
  CurrentLineType = kContinuous;  // a copy into the text's own storage: no allocation
  LineTypeScale = 1.0;
  LineTypeContinuous = true;
  LineTypeDotOnly = false;
}

int PrimitiveTraits::SetLineType(const OdString& name, double scale, const ConversionFacts& facts) {
  if (name.iCompare(L"CONTINU") == 0) {
    ResetLineType();
    return 0;
  }
  CurrentLineType = name;
  LineTypeScale = scale;
  LineTypeContinuous = false;
  LineTypeDotOnly = false;
  if (facts.IsDotLinetype(name)) {
    LineTypeDotOnly = true;
    return 0;
  }
  for (const LineTypeDefinition& def : facts.LineTypeDefinitions) {
    if (def.Name.iCompare(name) == 0) {
      // A definition marked continuous discards the name and scale just stored.
      if (def.Continuous) {
        ResetLineType();
        return 0;
      }
      return 1;
    }
  }
  return 0;
}
