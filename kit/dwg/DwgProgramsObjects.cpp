// Object programs of the non-graphical objects: dictionaries, XRecords, groups, multiline
// styles, layouts and plot settings, raster and underlay definitions, draw order tables,
// proxies.
#include "kit/dwg/DwgProgramsCommon.h"
#include "kit/dwg/DwgBytes.h"

#include <array>

namespace dwgprog {

namespace {

// Two streams are walked here: the count, flags and names come from the object data, the entry
// handles from the handle stream. Nothing stored ties a name to its handle but its position, so
// entry i is the i-th name with the i-th handle.
void dictionaryBody(DwgObjectReader& r, bool withDefault) {
  DwgBitReader& d = r.data();
  int32_t n = r.textCount(d.BL(), 0, "more dictionary entries than the object holds");
  int cloning = 1, hard = 0;
  // R14 stores one byte in a plain dictionary, which is read only to get past it. When neither
  // branch runs, no flag is read and the initial values, cloning 1 and hard 0, stand.
  if (r.release() == DwgRelease::R14 && !withDefault) {
    d.RC();
  } else if (r.since(DwgRelease::R2000) || withDefault) {
    cloning = d.BS();
    hard = d.RC();
  }
  r.marker("AcDbDictionary");
  if (hard) r.integer(280, hard);
  r.integer(281, cloning);
  std::vector<std::string> names;
  names.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) names.push_back(d.TV());
  // The count came from the data, so it is checked against the handle stream too, at one byte or
  // more for each handle, before the first one is read.
  r.handles().require(static_cast<uint64_t>(n), 8, "more dictionary entries than the object holds");
  for (int32_t i = 0; i < n; ++i) {
    uint64_t h = r.h();
    const std::string& name = names[static_cast<size_t>(i)];
    r.text(3, name);
    // Some names force hard ownership whatever the flag says. With hard 0, an entry "ACAD_FILTER"
    // is written under 360 and an entry "ACAD_GROUP" under 350.
    bool ownsHard = hard || name == "ACAD_SORTENTS" || name == "ACAD_FILTER" || name == "SPATIAL";
    r.handleGroup(ownsHard ? 360 : 350, h);
  }
}

}  // namespace

void dictionary(DwgObjectReader& r, DwgLinks&) { dictionaryBody(r, false); }

// Passing true makes the body read the cloning and hard flags in every release, R14 included. The
// default entry's handle follows those of the entries, so it can be read only after the body.
void dictionaryWithDefault(DwgObjectReader& r, DwgLinks&) {
  dictionaryBody(r, true);
  r.marker("AcDbDictionaryWithDefault");
  r.h(340);
}

// A colour of a colour book (entity colours refer to it).
void bookColor(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbColor");
  r.cmc(62);
}

// The sun of a drawing (its light for rendering).
void sun(DwgObjectReader& r, DwgLinks&) {
  // Each call reads a value and files it under its DXF code in one step, so the calls must stay in
  // the order of the stored fields.
  r.marker("AcDbSun");
  r.bl(90);
  r.b(290);
  r.cmc(63);
  r.bd(40);
  r.b(291);
  r.bl(91);
  r.bl(92);
  r.b(292);
  r.bl(70);
  r.bs(71);
  r.rc(280);
}

namespace {

// How an XRecord item's value is stored after its code, by the code's range.
enum class XrecordValue : uint8_t { kInvalid, kText, kHandle, kPoint, kReal, kBinary, kInt16, kInt8, kInt32, kInt64 };

// The first matching test wins, and codes in the gaps, such as 80, end as kInvalid. Code 1004 is
// kept out of the text range so that it reaches the binary test.
constexpr XrecordValue xrecordValueOf(int code) {
  auto in = [code](int lo, int hi) { return code >= lo && code <= hi; };
  if (in(0, 4) || in(6, 9) || in(100, 102) || in(300, 309) || in(410, 419) || in(430, 439) || in(470, 479) ||
      code == 999 || (in(1000, 1009) && code != 1004))
    return XrecordValue::kText;
  if (code == 5 || code == 105 || in(320, 369) || in(390, 399) || code < 0) return XrecordValue::kHandle;
  if (in(10, 37) || in(110, 139) || in(210, 269) || in(1010, 1039)) return XrecordValue::kPoint;
  if (in(38, 59) || in(140, 149) || in(460, 469) || in(1040, 1042)) return XrecordValue::kReal;
  if (in(310, 319) || code == 1004) return XrecordValue::kBinary;
  if (in(60, 79) || in(170, 179) || in(270, 279) || in(370, 389) || in(400, 409) || code == 1070)
    return XrecordValue::kInt16;
  if (in(280, 299)) return XrecordValue::kInt8;
  if (in(90, 99) || in(420, 429) || in(440, 459) || code == 1071) return XrecordValue::kInt32;
  if (in(160, 169)) return XrecordValue::kInt64;
  return XrecordValue::kInvalid;
}

// The codes an XRecord item may have, -5 to 1999, looked up rather than tested range by range
// (an XRecord can hold thousands of items).
constexpr int kXrecordFirstCode = -5, kXrecordEndCode = 2000;
// Built at compile time and indexed by code plus 5: code -5 is at 0, code 0 at 5 and code 1999 at
// 2004. A code outside the two bounds needs them widened as well as a range in xrecordValueOf.
constexpr auto kXrecordValues = [] {
  std::array<XrecordValue, kXrecordEndCode - kXrecordFirstCode> table{};
  for (int code = kXrecordFirstCode; code < kXrecordEndCode; ++code)
    table[static_cast<size_t>(code - kXrecordFirstCode)] = xrecordValueOf(code);
  return table;
}();

}  // namespace

void xrecord(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbXrecord");
  int32_t size = d.BL();
  // The sign is tested first, because a negative size cast to uint64_t would become a huge number.
  if (size < 0 || !d.canHold(static_cast<uint64_t>(size), 8)) throw DwgReadError("XRecord data larger than the object");
  // Positions count bits while the size counts bytes: a size of 10 ends 80 bits further on.
  uint64_t end = d.position() + static_cast<uint64_t>(size) * 8;
  // The cloning flag comes after the data in the file but first in DXF: its place is kept.
  size_t cloningAt = r.items().size();
  // Holds each item to the size the XRecord declares. With 40 bits left, need(5) passes and
  // need(6) throws.
  auto need = [&](uint64_t bytes) {
    if (d.position() + bytes * 8 > end) throw DwgReadError("an XRecord item runs past the data");
  };
  // Eight bytes, least significant first (handles and 64-bit integers).
  auto raw64 = [&] {
    need(8);
    uint8_t b[8];
    d.RB(b, 8);
    return dwgGet64(b);
  };
  // An item needs at least its two-byte code, so a single leftover byte ends the loop and is
  // skipped by the seek below.
  while (d.position() + 16 <= end) {
    int code = d.RS();
    // This check also guards the table lookup, which would otherwise index out of bounds.
    if (code < kXrecordFirstCode || code >= kXrecordEndCode) throw DwgReadError("an XRecord item of an impossible code");
    switch (kXrecordValues[static_cast<size_t>(code - kXrecordFirstCode)]) {
      case XrecordValue::kText:
        if (r.before(DwgRelease::R2007)) {
          // Three bytes are the two-byte length and the code page. The length is taken as
          // unsigned, so 0xFFFE means 65534 and not -2.
          need(3);
          int n = static_cast<uint16_t>(d.RS());
          d.RC();  // the code page
          need(static_cast<uint64_t>(n));
          r.textCodePage(code, static_cast<size_t>(n));
        } else {
          need(2);
          int n = static_cast<uint16_t>(d.RS());
          // The length counts UTF-16 units, so a text of 5 takes 10 bytes.
          need(static_cast<uint64_t>(n) * 2);
          r.textUtf16(code, static_cast<size_t>(n));
        }
        break;
      case XrecordValue::kHandle:
        // An item's handle is eight raw bytes inside the data, so the handle stream is not
        // touched.
        r.handleGroup(code, raw64());
        break;
      case XrecordValue::kPoint:
        need(24);
        r.point(code, d.P3RD());
        break;
      case XrecordValue::kReal:
        need(8);
        r.real(code, d.RD());
        break;
      case XrecordValue::kBinary: {
        need(1);
        int n = d.RC();
        need(static_cast<uint64_t>(n));
        r.binaryBytes(code, static_cast<size_t>(n));
        break;
      }
      case XrecordValue::kInt16:
        need(2);
        r.integer(code, d.RS());
        break;
      case XrecordValue::kInt8:
        need(1);
        r.integer(code, d.RC());
        break;
      case XrecordValue::kInt32:
        need(4);
        r.integer(code, d.RL());
        break;
      case XrecordValue::kInt64:
        r.integer(code, static_cast<int64_t>(raw64()));
        break;
      case XrecordValue::kInvalid:
        throw DwgReadError("an XRecord item of an unknown kind");
    }
  }
  d.seek(end);
  if (r.since(DwgRelease::R2000)) {
    int cloning = d.BS();
    r.insertInteger(cloningAt, 280, cloning);
  }
}

void group(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbGroup");
  r.tv(300);
  r.bs(70);
  r.bs(71);
  int32_t n = r.count(d.BL(), 0, "more group members than the object holds");
  // The members take no room in the data, only in the handle stream, so that is where the count is
  // tested.
  r.handles().require(static_cast<uint64_t>(n), 8, "more group members than the object holds");
  for (int32_t i = 0; i < n; ++i) r.h(340);
}

void mlineStyle(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbMlineStyle");
  r.tv(2);
  r.bs(70);
  r.tv(3);
  r.cmc(62);
  r.angleBD(51);
  r.angleBD(52);
  int n = r.rc(71);
  for (int i = 0; i < n; ++i) {
    r.bd(49);
    r.cmc(62);
    // Older releases store the line type as a number in the data; from R2018 it is a handle,
    // resolved to a name.
    if (r.before(DwgRelease::R2018)) {
      int index = d.BS();
      // An index of the line types: 32767 by layer, 32766 by block, 0 continuous.
      const char* name = index == 32767 ? "BYLAYER" : index == 32766 ? "BYBLOCK" : index == 0 ? "CONTINUOUS" : nullptr;
      if (name) r.text(6, name);
      else r.text(6, "BYLAYER");
    } else {
      r.hName(6);
    }
  }
}

void placeholder(DwgObjectReader&, DwgLinks&) {}

void dictionaryVar(DwgObjectReader& r, DwgLinks&) {
  r.marker("DictionaryVariables");
  r.rc(280);
  r.tv(1);
}

namespace {

// Shared by plotSettings and layout. The stored order differs from the output order, so flags,
// units, rotation and type wait in locals until code 143 is written.
void plotSettingsBody(DwgObjectReader& r) {
  DwgBitReader& d = r.data();
  r.marker("AcDbPlotSettings");
  r.tv(1);
  r.tv(2);
  int flags = d.BS();
  r.bd(40);
  r.bd(41);
  r.bd(42);
  r.bd(43);
  r.bd(44);
  r.bd(45);
  r.tv(4);
  DwgPoint3 origin = d.P2BD();
  r.real(46, origin.x);
  r.real(47, origin.y);
  // Declarators are evaluated left to right, which keeps the three reads in stored order. As
  // arguments of one call their order would be unspecified.
  int units = d.BS(), rotation = d.BS(), type = d.BS();
  DwgPoint3 lo = d.P2BD(), hi = d.P2BD();
  r.real(48, lo.x);
  r.real(49, lo.y);
  r.real(140, hi.x);
  r.real(141, hi.y);
  if (r.before(DwgRelease::R2004)) r.tv(6);
  else r.h();  // the plot view
  r.bd(142);
  r.bd(143);
  r.integer(70, flags);
  r.integer(72, units);
  r.integer(73, rotation);
  r.integer(74, type);
  r.tv(7);
  r.bs(75);
  r.bd(147);
  DwgPoint3 image = d.P2BD();
  r.real(148, image.x);
  r.real(149, image.y);
  if (r.since(DwgRelease::R2004)) {
    r.bs(76);
    r.bs(77);
    r.bs(78);
  }
  if (r.since(DwgRelease::R2007)) r.h(333);
}

}  // namespace

void plotSettings(DwgObjectReader& r, DwgLinks&) { plotSettingsBody(r); }

void layout(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  plotSettingsBody(r);
  r.marker("AcDbLayout");
  r.tv(1);
  // The tab order is stored before the flags but written after them, hence the two locals.
  int tab = d.BS();
  int flags = d.BS();
  r.integer(70, flags);
  r.integer(71, tab);
  DwgPoint3 insBase = d.P3BD();
  r.p2rd(10);
  r.p2rd(11);
  r.point(12, insBase);
  r.p3bd(13);
  r.p3bd(16);
  r.p3bd(17);
  r.bd(146);
  r.bs(76);
  r.p3bd(14);
  r.p3bd(15);
  // Before R2004 no count is stored, and zero makes the loop at the end do nothing.
  int32_t viewports = r.since(DwgRelease::R2004) ? r.count(d.BL(), 0, "more viewports than the layout holds") : 0;
  r.h(330);
  r.h(331);
  r.h(346);
  r.h(345);
  r.handles().require(static_cast<uint64_t>(viewports), 8, "more viewports than the layout holds");
  for (int32_t i = 0; i < viewports; ++i) r.h();
}

void imageDef(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbRasterImageDef");
  r.bl(90);
  r.p2rd(10);
  r.tv(1);
  r.b(280);
  r.rc(281);
  r.p2rd(11);
}

void imageDefReactor(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbRasterImageDefReactor");
  r.bl(90);
}

void rasterVariables(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbRasterVariables");
  r.bl(90);
  r.bs(70);
  r.bs(71);
  r.bs(72);
}

void wipeoutVariables(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbWipeoutVariables");
  r.bs(70);
}

void sortentsTable(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbSortentsTable");
  // At least eight bits for each stored handle are required, which bounds the count before the
  // vector is sized from it.
  int32_t n = r.count(d.BL(), 8, "more sorted entities than the table holds");
  // The sort handles are in the data; the entities they sort in the handle stream.
  std::vector<uint64_t> sortHandles(static_cast<size_t>(n));
  for (uint64_t& h : sortHandles) h = d.H().value;
  r.h(330);
  r.handles().require(static_cast<uint64_t>(n), 8, "more sorted entities than the table holds");
  for (int32_t i = 0; i < n; ++i) {
    // Each pair is written as the entity, then its sort handle, matched by position.
    r.h(331);
    r.handleGroup(5, sortHandles[static_cast<size_t>(i)]);
  }
}

void underlayDefinition(DwgObjectReader& r, DwgLinks&) {
  r.marker("AcDbUnderlayDefinition");
  r.tv(1);
  r.tv(2);
}

void proxyObject(DwgObjectReader& r, DwgLinks&) {
  DwgBitReader& d = r.data();
  r.marker("AcDbProxyObject");
  r.integer(90, d.BL());
  if (r.before(DwgRelease::R2018)) {
    r.integer(95, d.BL());
  } else {
    int32_t dwgVersion = d.BL(), maint = d.BL();
    // The maintenance number goes above the low 16 bits: version 32 with maintenance 4 gives 4 *
    // 65536 + 32 = 262176. Widening before the shift keeps it from overflowing 32 bits.
    r.integer(95, (static_cast<int64_t>(maint) << 16) | dwgVersion);
  }
  if (r.since(DwgRelease::R2000)) r.b(70);
  // This must stay last, since it deals with whatever the reads above have left.
  r.keepRest();
}

}  // namespace dwgprog
