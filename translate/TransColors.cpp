// TRANS_BASE2: the colour table, the current colour and the colour texts of the writers.

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// Counts one level of nesting of SetColor inside a colour look-up for as long as it lives.
struct ResolveGuard {
  explicit ResolveGuard(int& depth) : depth_(depth) { ++depth_; }
  ~ResolveGuard() { --depth_; }
  // A copy would lower the counter a second time when it is destroyed, so copying is ruled out.
  ResolveGuard(const ResolveGuard&) = delete;
  ResolveGuard& operator=(const ResolveGuard&) = delete;

 private:
  int& depth_;
};

enum class Entry7 { Other, Black, White };

// Picked by colour index minus 250; the one value serves as red, green and blue.
const int GreyRampSwapped[6] = {51, 91, 132, 173, 214, 255};
const int GreyRampPlain[6] = {0, 45, 91, 137, 183, 179};

}  // namespace

int TRANS_BASE2::SetColorTableEntry(int index, int red, int green, int blue) {
  return Palette.SetEntry(index, red, green, blue);
}

// Look-ups made from here can call SetColor again. ColorResolveDepth marks such inner calls, which
// skip the fill override and the grey ramp and leave StoredColorIndex alone; the palette
// substitution still applies to them.
int TRANS_BASE2::SetColor(int index) {
  auto entry7 = [this]() {
    if (Palette.IsEntry7(0, 0, 0)) return Entry7::Black;
    if (Palette.IsEntry7(255, 255, 255)) return Entry7::White;
    return Entry7::Other;
  };
  // Looks for white when entry 7 is black and for black when it is white. FindColorIndex also
  // changes CurrentColorIndex, so this is more than a query.
  auto contrast = [&](int current) {
    ResolveGuard guard(ColorResolveDepth);
    switch (entry7()) {
      case Entry7::Black: return FindColorIndex(255, 255, 255);
      case Entry7::White: return FindColorIndex(0, 0, 0);
      default: return current;
    }
  };
  try {
    PaperSubstituted = false;
    const bool nested = ColorResolveDepth > 0;
    // The colour asked for (not one this call resolves on the way): an override fill returns to it.
    if (!nested) StoredColorIndex = static_cast<short>(index);
    if (!nested && Drawn.FillOverridden) {
      index = contrast(index);
    } else if (Palette.IsPalette()) {
      // Paper is tested first: asking for the paper index gives ink, and 255 gives paper. As these
      // are exclusive branches, a 255 turned into paper is not turned on into ink.
      if (index == Palette.PaperIndex()) {
        index = Palette.InkIndex();
      } else if (index == 255) {
        index = Palette.PaperIndex();
        PaperSubstituted = true;
      }
      CurrentColorIndex = index;
      return 0;
    }
    if (!nested && index == 7 && Drawn.FillOverridden) {
      index = contrast(index);
      Drawn.FillOverridden = false;
      CurrentColorIndex = index;
      return 0;
    }
    if (!nested && index >= 250 && index <= 255 && !Drawn.FillOverridden) {
      // Index 252 without the swap reads position 2, 91, and asks for the colour 91, 91, 91. This
      // path returns what GetColorIndex answers, where the others return 0.
      const int v = (SwapBlackWhite ? GreyRampSwapped : GreyRampPlain)[index - 250];
      ResolveGuard guard(ColorResolveDepth);
      return GetColorIndex(static_cast<short>(v), static_cast<short>(v), static_cast<short>(v));
    }
    CurrentColorIndex = index;
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in SetColor");
  }
  return 0;
}

int TRANS_BASE2::FindColorIndex(short red, short green, short blue) {
  const ColorTableEntry wanted{red, green, blue};
  const int exact = Palette.FindExact(wanted);
  if (exact >= 0) {
    // Set directly instead of through SetColor, so an exact match is not subject to the paper and
    // ink substitution.
    CurrentColorIndex = exact;
    return CurrentColorIndex;
  }
  if (WriterFlag16()) {
    const int index = Palette.Append(wanted);
    // Without the guard SetColor would take this index for a new request, overwrite
    // StoredColorIndex and possibly start another look-up. The same holds for the nearest match
    // below.
    ResolveGuard guard(ColorResolveDepth);
    SetColor(index);
    return index;
  }
  const int best = Palette.FindNearest(wanted);
  ResolveGuard guard(ColorResolveDepth);
  SetColor(best);
  return best;
}

void TRANS_BASE2::SetPalette(const RgbTriple* triples, int count) {
  KV_TRACE("SetPalette");
  Palette.LoadPalette(triples, count);
  CurrentColorIndex = Palette.InkIndex();
  SetColor(Palette.InkIndex());
}

void TRANS_BASE2::SetPalette(const std::vector<std::uint32_t>& colors) {
  KV_TRACE("SetPalette");
  Palette.LoadPalette(colors, SheetTemplate);
  CurrentColorIndex = Palette.InkIndex();
  SetColor(Palette.InkIndex());
}

void TRANS_BASE2::SetPalette(const OdArray<std::uint32_t>& colors) {
  std::vector<std::uint32_t> v(colors.begin(), colors.end());
  SetPalette(v);
}

void TRANS_BASE2::SetInputType(FileFormat type) {
  InputType = type;
  if (type == FileFormat::Dwf) SetPalette(DwfColorTable.data(), 256);
}

void TRANS_BASE2::SetSwapBlackWhite(bool flag) {
  SwapBlackWhite = flag;
  // Entries 0 and 7 are exchanged only while a swap is pending. Clearing the flag keeps a second
  // call from exchanging them again.
  if (!flag && Palette.Size() >= 9 && ColorSwapPending) {
    Palette.SwapEntries(0, 7);
    ColorSwapPending = false;
  }
}

int TRANS_BASE2::SetLayerColor(const ColorRecord& color) {
  KV_TRACE("SetLayerColor");
  Palette.RegisterLayerColor(color);
  CurrentLayerColor = color;
  return 0;
}
