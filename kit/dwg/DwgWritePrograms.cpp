// The writing programs of the symbol tables, blocks, dictionaries, layouts and the plain
// entities, and the table that picks a program for an object.
#include "kit/dwg/DwgWritePrograms.h"

#include <cmath>
#include <string>
#include <unordered_map>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/dwg/DwgHeader.h"
#include "kit/kernel/OdCharMapper.h"

namespace dwgwrite {

// Takes the groups first, since the flag byte that leads the record depends on nearly all of them.
// The style's name is turned into a handle here, but the handle is returned unwritten.
uint64_t textFields(DwgObjectWriter& w, int verticalCode) {
  DwgBitWriter& d = w.data();
  double thickness = w.real(39);
  DwgPoint3 at = w.point(10);
  double height = w.real(40, 0.2);
  std::string value = w.text(1);
  double rotation = w.real(50) * 3.14159265358979323846 / 180.0;
  double width = w.real(41, 1);
  double oblique = w.real(51) * 3.14159265358979323846 / 180.0;
  uint64_t style = w.context().recordHandle(DwgWriteContext::kStyle, w.text(7, "Standard"));
  int generation = int(w.integer(71)), horizontal = int(w.integer(72));
  // Asked before point(11) takes the group. Without an 11 the alignment point falls back to the
  // insertion point and bit 2 below leaves it out of the file.
  bool hasAlignment = w.has(11);
  DwgPoint3 align = w.point(11, at);
  DwgPoint3 normal = w.point(210, DwgPoint3{0, 0, 1});
  int vertical = int(w.integer(verticalCode));
  // A set bit means the field is left out because it has its default. A plain text at z 0, with no
  // alignment point, rotation or oblique angle and a width factor of 1, gets 1+2+4+8+16+32+64+128
  // = 255, so just position, normal, thickness, height and string follow. The tests below must
  // mirror these bits exactly, or a reader loses its place in the bit stream.
  int flags = (at.z == 0 ? 1 : 0) | (hasAlignment ? 0 : 2) | (oblique == 0 ? 4 : 0) | (rotation == 0 ? 8 : 0) |
              (width == 1 ? 16 : 0) | (generation == 0 ? 32 : 0) | (horizontal == 0 ? 64 : 0) | (vertical == 0 ? 128 : 0);
  d.RC(uint8_t(flags));
  if (!(flags & 1)) d.RD(at.z);
  d.P2RD(at);
  if (!(flags & 2)) {
    // DD stores a double against a default, here the matching insertion coordinate, so an
    // alignment point close to the insertion point takes fewer bits.
    d.DD(align.x, at.x);
    d.DD(align.y, at.y);
  }
  d.BE(normal);
  d.BT(thickness);
  if (!(flags & 4)) d.RD(oblique);
  if (!(flags & 8)) d.RD(rotation);
  d.RD(height);
  if (!(flags & 16)) d.RD(width);
  w.TV(value);
  if (!(flags & 32)) d.BS(int16_t(generation));
  if (!(flags & 64)) d.BS(int16_t(horizontal));
  if (!(flags & 128)) d.BS(int16_t(vertical));
  return style;
}

namespace {

using T = DwgWriteContext;

// ---- Tables ---------------------------------------------------------------------------------

void control(DwgObjectWriter& w, const DwgWriteLinks& l, bool shortCount) {
  // The count covers the entries alone. The extra handles follow uncounted, with code 3 (hard
  // owner) where the entries have code 2 (soft owner).
  w.beginObject();
  if (shortCount) w.data().BS(int16_t(l.entries.size()));
  else w.data().BL(int32_t(l.entries.size()));
  for (uint64_t h : l.entries) w.H(2, h);
  for (uint64_t h : l.extra) w.H(3, h);
}

void blockControl(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) { control(w, l, false); }
void plainControl(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) { control(w, l, false); }
void linetypeControl(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) { control(w, l, true); }

// Does not go through control because this table has one more byte between the count and the
// handles. The extra links are not written here.
void dimStyleControl(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginObject();
  w.data().BL(int32_t(l.entries.size()));
  w.data().RC(0);
  for (uint64_t h : l.entries) w.H(2, h);
}

// The start of every record; returns the record's 70 flags.
int recordHead(DwgObjectWriter& w, const OdDbObject* object) {
  w.beginObject();
  int flags = int(w.integer(70, 0));
  std::string name = w.text(2);
  // The name held by the database record wins; the text of group 2 serves when the object is not a
  // symbol table record.
  if (auto* rec = dynamic_cast<const OdDbSymbolTableRecord*>(object)) name = OdCharMapper::wideToUtf8(rec->getName());
  w.TV(name);
  // Flag 16 marks a record that depends on an external reference. Before R2007 it is the last of
  // three fields; from R2007 one short carries it, so flags 16 gives false, 0, true in the older
  // form and 256 in the newer.
  if (w.before(DwgRelease::R2007)) {
    w.data().B(false);
    w.data().BS(0);
    w.data().B((flags & 16) != 0);
  } else {
    w.data().BS((flags & 16) ? 256 : 0);
  }
  w.H(5, 0);  // the xref block
  return flags;
}

// Builds a colour from its index, an optional true colour (420) and an optional name (430). The
// 420 value is cut to 24 bits to drop whatever stands above the red byte.
DwgColor colorOf(DwgObjectWriter& w, int code, int def) {
  DwgColor c;
  c.index = int16_t(w.integer(code, def));
  if (const DwgOutGroup* g = w.take(420)) {
    c.hasRgb = true;
    c.rgb = uint32_t(g->i) & 0xFFFFFF;
  }
  if (const DwgOutGroup* g = w.take(430)) {
    // The name splits at the first dollar sign: BOOK$RED 5 gives book BOOK and colour RED 5.
    // Without a dollar sign the whole text is the colour name and the book stays empty.
    size_t dollar = g->text.find('$');
    if (dollar == std::string::npos) c.colorName = g->text;
    else {
      c.bookName = g->text.substr(0, dollar);
      c.colorName = g->text.substr(dollar + 1);
    }
  }
  return c;
}

void layer(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  int flags = recordHead(w, o);
  DwgColor c = colorOf(w, 62, 7);
  // DXF marks a layer that is off by a negative colour index. The sign moves into bit 2 of the
  // packed value below, and the colour itself is written positive.
  bool off = c.index < 0;
  if (off) c.index = int16_t(-c.index);
  bool plot = w.integer(290, 1) != 0;
  int lw = int(w.integer(370, -3));
  // Packs the layer's state into one short: the 70 flags 1, 2 and 4 become bits 1, 4 and 8, off is
  // 2, plottable is 16, and the line weight index fills the five bits from bit 5 up. A locked
  // layer (flag 4) with colour -3 that plots gives 8+2+16 = 26 plus the shifted index, and colour
  // 3.
  int v = (flags & 1) | (off ? 2 : 0) | ((flags & 2) ? 4 : 0) | ((flags & 4) ? 8 : 0) | (plot ? 16 : 0) |
          ((dwgLineWeightIndex(lw) & 31) << 5);
  w.data().BS(int16_t(v));
  w.CMC(c);
  w.h(390);
  if (w.since(DwgRelease::R2007)) w.h(347);
  w.hName(6, T::kLinetype);
  if (w.since(DwgRelease::R2013)) w.h(348);
}

void textStyle(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  int flags = recordHead(w, o);
  // Two of the 70 flags are stored as single bits: 1 for a shape file and 4 for vertical text. The
  // others are not written here.
  w.data().B((flags & 1) != 0);
  w.data().B((flags & 4) != 0);
  w.bd(40);
  w.bd(41, 1.0);
  w.angleBD(50);
  w.rc(71);
  w.bd(42, 0.2);
  w.tv(3);
  w.tv(4);
}

void linetype(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  recordHead(w, o);
  w.tv(3);
  w.bd(40);
  w.rc(72, 65);
  // The dash count comes back from the call that writes it, so the loop below and the count in the
  // file agree.
  int n = w.rc(73);
  std::vector<std::string> texts;
  for (int i = 0; i < n; ++i) {
    // The groups of a dash are taken in their DXF order and written in another, hence the local
    // variables. A dash without a shape still writes its full set of fields: zeros, a null style
    // handle and a scale of 1.
    w.bd(49);
    int shapeFlag = int(w.integer(74, 0));
    int shapeCode = shapeFlag ? int(w.integer(75, 0)) : 0;
    uint64_t style = shapeFlag ? w.handleOf(340) : 0;
    double scale = shapeFlag ? w.real(46, 1.0) : 1.0;
    double rotation = shapeFlag ? w.real(50, 0) : 0;
    double x = shapeFlag ? w.real(44, 0) : 0, y = shapeFlag ? w.real(45, 0) : 0;
    w.data().BS(int16_t(shapeCode));
    w.H(5, style);
    w.data().RD(x);
    w.data().RD(y);
    w.data().BD(scale);
    w.data().BD(rotation);
    w.data().BS(int16_t(shapeFlag));
    // Bit 2 marks a dash that shows a text. The strings are gathered here and written together
    // after the last dash.
    if (shapeFlag & 2) texts.push_back(w.text(9));
  }
  const bool unicode = w.since(DwgRelease::R2007);
  // The string area has a fixed size: 256 bytes before R2007, written even when there are no
  // texts, and 512 bytes from R2007, written just when a dash has a text.
  if (!unicode || !texts.empty()) {
    std::vector<uint8_t> area(unicode ? 512 : 256, 0);
    size_t at = 0;
    for (const std::string& t : texts) {
      if (unicode) {
        OdString wide = OdCharMapper::utf8ToWide(t);
        // Characters go in as two bytes, low byte first. The text GAS takes offsets 0 to 5 and the
        // next text starts at 8, since the two zero bytes between them end the string. The bound
        // keeps the last two bytes of the area zero.
        for (int k = 0; k < wide.getLength() && at + 2 < area.size(); ++k, at += 2) {
          area[at] = uint8_t(wide[k]);
          area[at + 1] = uint8_t(uint32_t(wide[k]) >> 8);
        }
        at += 2;
      } else {
        // One byte per character with a single zero after it, so after GAS the next text starts at
        // offset 4. The last byte of the area stays zero.
        for (size_t k = 0; k < t.size() && at + 1 < area.size(); ++k) area[at++] = uint8_t(t[k]);
        ++at;
      }
      if (at >= area.size()) break;
    }
    w.data().RB(area.data(), area.size());
  }
}

void view(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  int flags = recordHead(w, o);
  w.bd(40);
  w.bd(41);
  w.p2rd(10);
  w.p3bd(12);
  w.p3bd(11, DwgPoint3{0, 0, 1});
  w.angleBD(50);
  w.bd(42, 50);
  w.bd(43);
  w.bd(44);
  // The view mode goes out as four raw bits, not as a number of variable length, so it is masked
  // to 0 to 15 first.
  w.data().bits(uint64_t(w.integer(71, 0)) & 15, 4);
  if (w.since(DwgRelease::R2000)) w.rc(281);
  if (w.since(DwgRelease::R2007)) {
    w.h(332);
    w.h(348);
    w.b(292, true);
    w.rc(282);
    w.bd(141);
    w.bd(142);
    w.cmc(63, 250);
    w.h(361);
  }
  // Flag 1 of the record, which marks a paper space view, is stored here, well after the head that
  // returned it.
  w.data().B((flags & 1) != 0);
  if (w.since(DwgRelease::R2000)) {
    // The coordinate system's fields are present just when this bit is set. The bit and the test
    // use the same value, so they cannot disagree.
    bool ucs = w.b(72);
    if (ucs) {
      w.p3bd(110);
      w.p3bd(111, DwgPoint3{1, 0, 0});
      w.p3bd(112, DwgPoint3{0, 1, 0});
      w.bd(146);
      w.bs(79);
      w.h(346);
      w.h(345);
    }
  }
  if (w.since(DwgRelease::R2007)) {
    w.b(73);
    w.h(334);
  }
}

void ucs(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  recordHead(w, o);
  w.p3bd(10);
  w.p3bd(11, DwgPoint3{1, 0, 0});
  w.p3bd(12, DwgPoint3{0, 1, 0});
  if (w.since(DwgRelease::R2000)) {
    w.bd(146);
    w.bs(79);
    w.h(346);
    w.H(5, 0);
    // DXF gives no count for the origins, so the 71 groups are counted before the loop takes them.
    // The loop then pairs the next 71 with the next point 13.
    int n = 0;
    for (size_t k = 0; k < w.groups().size(); ++k)
      if (w.groups()[k].code == 71) ++n;
    w.data().BS(int16_t(n));
    for (int i = 0; i < n; ++i) {
      w.bs(71);
      w.p3bd(13);
    }
  }
}

void viewport(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  recordHead(w, o);
  DwgBitWriter& d = w.data();
  // These groups are taken ahead of writing because the file wants height and width first, then
  // centre, target and direction, which is not their DXF order.
  DwgPoint3 center = w.point(12, DwgPoint3(), false);
  DwgPoint3 dir = w.point(16, DwgPoint3{0, 0, 1});
  DwgPoint3 target = w.point(17);
  double height = w.real(40, 1), aspect = w.real(41, 1);
  d.BD(height);
  // DXF gives height and aspect ratio where the file has height and width: height 10 with aspect
  // 1.5 writes 10 and then 15.
  d.BD(height * aspect);
  d.P2RD(center);
  d.P3BD(target);
  d.P3BD(dir);
  w.angleBD(51);
  w.bd(42, 50);
  w.bd(43);
  w.bd(44);
  int mode = int(w.integer(71, 0));
  // Bit 8 of the mode is taken out here and written as a bit of its own further down. Mode 9 gives
  // 1 in these four bits and true later.
  d.bits(uint64_t(mode & ~8) & 15, 4);
  if (w.since(DwgRelease::R2000)) w.rc(281);
  if (w.since(DwgRelease::R2007)) {
    w.h(332);
    w.h(348);
    w.h(361);
    w.b(292, true);
    w.rc(282);
    w.bd(141);
    w.bd(142);
    w.cmc(63, 250);
  }
  w.p2rd(10);
  DwgPoint3 hi = w.point(11, DwgPoint3{1, 1, 0}, false);
  // The window's upper right corner defaults to 1,1, which together with a lower left corner of
  // 0,0 covers the full screen.
  d.P2RD(hi);
  d.B((mode & 8) != 0);
  w.bs(72, 1000);
  w.b(73, true);
  d.BB(uint8_t(w.integer(74, 3)));
  w.b(76);
  w.p2rd(15);
  w.b(75);
  w.b(77);
  w.bs(78);
  w.angleBD(50);
  w.p2rd(13);
  DwgPoint3 spacing = w.point(14, DwgPoint3{0.5, 0.5, 0}, false);
  d.P2RD(spacing);
  if (w.since(DwgRelease::R2000)) {
    d.B(true);
    w.b(65, true);
    w.p3bd(110);
    w.p3bd(111, DwgPoint3{1, 0, 0});
    w.p3bd(112, DwgPoint3{0, 1, 0});
    w.bd(146);
    w.bs(79);
  }
  if (w.since(DwgRelease::R2007)) {
    w.bs(60, 3);
    w.bs(61, 5);
  }
  if (w.since(DwgRelease::R2000)) {
    w.h(345);
    w.h(346);
  }
}

void regApp(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  recordHead(w, o);
  // An application record ends with a single byte, for which no group is taken.
  w.data().RC(0);
}

void dimStyle(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  int flags = recordHead(w, o);
  w.tv(3);
  w.tv(4);
  // The order of the calls from here on is the file's layout, so none can be moved. The second
  // argument is the value for a variable whose group is missing; leaving the field out would shift
  // the fields after it.
  w.bd(40, 1); w.bd(41, 0.18); w.bd(42, 0.0625); w.bd(43, 0.38); w.bd(44, 0.18); w.bd(45); w.bd(46); w.bd(47); w.bd(48);
  if (w.since(DwgRelease::R2007)) {
    w.bd(49, 1);
    // The default is pi/4, that is 45 degrees given in radians.
    w.bd(50, 0.7853981633974483);
    w.bs(69);
    w.cmc(70, 0);
  }
  w.b(71); w.b(72); w.b(73, true); w.b(74, true); w.b(75); w.b(76);
  w.bs(77); w.bs(78); w.bs(79);
  if (w.since(DwgRelease::R2007)) w.bs(90);
  w.bd(140, 0.18); w.bd(141, 0.09); w.bd(142); w.bd(143, 25.4); w.bd(144, 1); w.bd(145); w.bd(146, 1); w.bd(147, 0.09); w.bd(148);
  w.b(170); w.bs(171, 2); w.b(172); w.b(173); w.b(174); w.b(175);
  w.cmc(176, 0); w.cmc(177, 0); w.cmc(178, 0);
  w.bs(179); w.bs(271, 4); w.bs(272, 4); w.bs(273, 2); w.bs(274, 2); w.bs(275); w.bs(276); w.bs(277, 2); w.bs(278, 46);
  w.bs(279); w.bs(280); w.b(281); w.b(282); w.bs(283, 1); w.bs(284); w.bs(285); w.bs(286); w.b(288);
  w.bs(289, 3);
  if (w.since(DwgRelease::R2007)) w.b(290);
  if (w.since(DwgRelease::R2010)) {
    w.b(294);
    // These two pairs of a number and an empty string are constants; no groups are taken for them.
    w.data().BD(100);
    w.TV("");
    w.data().BD(100);
    w.TV("");
  }
  w.bs(371, -2);
  w.bs(372, -2);
  // The record's flag 1 comes after the dimension variables, in front of the handles.
  w.data().B((flags & 1) != 0);
  w.h(340);
  if (w.since(DwgRelease::R2000)) {
    w.h(341);
    w.h(342);
    w.h(343);
    w.h(344);
  }
  if (w.since(DwgRelease::R2007)) {
    w.h(345);
    w.h(346);
    w.h(347);
  }
}

void blockRecord(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks& l) {
  auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(o);
  recordHead(w, o);
  DwgBitWriter& d = w.data();
  // Flags, origin, path and comment come from the database object instead of groups. If the object
  // is not a block table record they fall back to zero, the origin and empty strings, so the
  // record keeps its full set of fields.
  int flags = btr ? btr->blockFlags() : 0;
  bool xref = (flags & 4) != 0, overlay = (flags & 8) != 0;
  d.B((flags & 1) != 0);
  d.B((flags & 2) != 0);
  d.B(xref);
  d.B(overlay);
  if (w.since(DwgRelease::R2000)) d.B(false);
  // The entity count is for blocks that own their entities; an external reference or overlay has
  // neither the count nor the handles. The loop over the entries further down repeats this test
  // for that reason.
  if (w.since(DwgRelease::R2004) && !xref && !overlay) d.BL(int32_t(l.entries.size()));
  OdGePoint3d base = btr ? btr->origin() : OdGePoint3d();
  d.P3BD(DwgPoint3{base.x, base.y, base.z});
  w.TV(btr ? OdCharMapper::wideToUtf8(btr->pathName()) : std::string());
  if (w.since(DwgRelease::R2000)) {
    d.RC(0);  // no count of inserts
    w.TV(btr ? OdCharMapper::wideToUtf8(btr->comments()) : std::string());
    // The preview image arrives as a run of 310 groups. They are joined first because the total
    // length in bytes precedes the data.
    std::string preview;
    while (const DwgOutGroup* g = w.take(310)) preview += g->text;
    d.BL(int32_t(preview.size()));
    d.RB(reinterpret_cast<const uint8_t*>(preview.data()), preview.size());
  }
  if (w.since(DwgRelease::R2007)) {
    w.bs(70);
    w.b(280, true);
    w.rc(281);
  }
  // The BLOCK entity's handle, the contents and the ENDBLK handle go out in this order as hard
  // owner references.
  w.H(3, l.begin);
  if (!xref && !overlay)
    for (uint64_t h : l.entries) w.H(3, h);
  w.H(3, l.end);
  if (w.since(DwgRelease::R2000)) w.h(340);
}

// ---- Objects --------------------------------------------------------------------------------

void dictionaryBody(DwgObjectWriter& w, bool withDefault) {
  // Walks the group list by index, not with take, because an entry is two neighbouring groups: a
  // name (3) and the handle right after it (350 or 360). A name without such a handle is passed
  // over.
  w.beginObject();
  std::vector<std::pair<std::string, uint64_t>> entries;
  const std::vector<DwgOutGroup>& g = w.groups();
  int hard = 0, cloning = 1;
  for (size_t k = 0; k < g.size(); ++k) {
    if (g[k].code == 280) hard = int(g[k].i);
    if (g[k].code == 281) cloning = int(g[k].i);
    if (g[k].code == 3 && k + 1 < g.size() && (g[k + 1].code == 350 || g[k + 1].code == 360)) {
      // An entry whose object is not written to the file is dropped, so that no name points to a
      // missing object. Of three entries with one unwritten, the count below is 2.
      if (w.context().written(g[k + 1].h)) entries.emplace_back(g[k].text, g[k + 1].h);
      ++k;
    }
  }
  w.data().BL(int32_t(entries.size()));
  (void)withDefault;
  w.data().BS(int16_t(cloning));
  w.data().RC(uint8_t(hard));
  // The names go out together before the handles, so both loops must run over the same list in the
  // same order. Handles are hard owner (3) when group 280 is set and soft owner (2) otherwise.
  for (const auto& e : entries) w.TV(e.first);
  for (const auto& e : entries) w.H(hard ? 3 : 2, e.second);
}

void dictionary(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) { dictionaryBody(w, false); }

void dictionaryWithDefault(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  dictionaryBody(w, true);
  // The default entry follows the ordinary dictionary data as one more handle.
  w.h(340);
}

void dictionaryVar(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.rc(280);
  w.tv(1);
}

void placeholder(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) { w.beginObject(); }

void plotSettingsBody(DwgObjectWriter& w) {
  // Does not begin the object itself, because a layout uses the same fields as the first part of
  // its own record. The caller must have begun it.
  DwgBitWriter& d = w.data();
  w.tv(1);
  w.tv(2);
  int flags = int(w.integer(70, 688));
  d.BS(int16_t(flags));
  w.bd(40); w.bd(41); w.bd(42); w.bd(43); w.bd(44); w.bd(45);
  w.tv(4);
  d.BD(w.real(46));
  d.BD(w.real(47));
  w.bs(72);
  w.bs(73);
  w.bs(74);
  d.BD(w.real(48));
  d.BD(w.real(49));
  d.BD(w.real(140));
  d.BD(w.real(141));
  // Before R2004 the plot view is stored by name. From R2004 its place holds a handle, which is
  // written as null.
  if (w.before(DwgRelease::R2004)) w.tv(6);
  else w.H(5, 0);
  w.bd(142, 1);
  w.bd(143, 1);
  w.tv(7);
  w.bs(75);
  w.bd(147, 1);
  d.BD(w.real(148));
  d.BD(w.real(149));
  if (w.since(DwgRelease::R2004)) {
    w.bs(76);
    w.bs(77, 2);
    w.bs(78, 300);
  }
  if (w.since(DwgRelease::R2007)) w.h(333);
}

void plotSettings(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  plotSettingsBody(w);
}

void layout(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  // The plot settings must come first: both parts use groups such as 1 and 70. The settings take
  // the first of each, which leaves the second, the layout's own name and flags, for the calls
  // below.
  plotSettingsBody(w);
  DwgBitWriter& d = w.data();
  w.tv(1);
  int flags = int(w.integer(70, 1));
  int tab = int(w.integer(71, 0));
  // The tab order (71) stands before the flags (70) in the file, the reverse of the order in which
  // they are taken.
  d.BS(int16_t(tab));
  d.BS(int16_t(flags));
  DwgPoint3 lo = w.point(10, DwgPoint3(), false), hi = w.point(11, DwgPoint3{12, 9, 0}, false);
  w.p3bd(12);
  d.P2RD(lo);
  d.P2RD(hi);
  w.p3bd(13);
  w.p3bd(16, DwgPoint3{1, 0, 0});
  w.p3bd(17, DwgPoint3{0, 1, 0});
  w.bd(146);
  w.bs(76, 1);
  // The default extents are turned inside out, with a minimum of 1e20 and a maximum of -1e20, the
  // usual form of an empty box.
  w.p3bd(14, DwgPoint3{1e20, 1e20, 1e20});
  w.p3bd(15, DwgPoint3{-1e20, -1e20, -1e20});
  // A zero count, so no list of viewport handles follows.
  if (w.since(DwgRelease::R2004)) d.BL(0);
  w.h(330);
  w.h(331);
  w.h(346);
  w.h(345);
}

// ---- Entities -------------------------------------------------------------------------------

void block(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  w.beginEntity();
  std::string name = w.text(2);
  if (o) {
    // The owning block record's name replaces group 2 when the owner can be reached, so BLOCK and
    // its record agree on the name.
    OdDbObjectId owner = o->ownerId();
    if (auto* btr = dynamic_cast<const OdDbBlockTableRecord*>(owner.isNull() ? nullptr : owner.stub()->object))
      name = OdCharMapper::wideToUtf8(btr->getName());
  }
  w.TV(name);
}

void endblk(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) { w.beginEntity(); }
void seqend(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) { w.beginEntity(); }

void circleBody(DwgObjectWriter& w) {
  // The fields that circles and arcs share; an arc adds its two angles after them.
  w.p3bd(10);
  w.bd(40);
  w.bt(39);
  w.be(210);
}

void circle(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  circleBody(w);
}

void arc(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  circleBody(w);
  w.angleBD(50);
  w.angleBD(51);
}

void line(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  DwgPoint3 a = w.point(10), b = w.point(11);
  if (w.before(DwgRelease::R2000)) {
    d.P3BD(a);
    d.P3BD(b);
  } else {
    // From R2000 one bit says that both z values are zero and are left out. The ends are
    // interleaved by axis so that the second end can be stored against the first: 0,0,0 to 10,0,0
    // writes true, 0, 10 against 0, 0, and 0 against 0.
    bool zZero = a.z == 0 && b.z == 0;
    d.B(zZero);
    d.RD(a.x);
    d.DD(b.x, a.x);
    d.RD(a.y);
    d.DD(b.y, a.y);
    if (!zZero) {
      d.RD(a.z);
      d.DD(b.z, a.z);
    }
  }
  w.bt(39);
  w.be(210);
}

void point(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  w.p3bd(10);
  w.bt(39);
  w.be(210);
  w.angleBD(50);
}

void text(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  // Code 73 holds the vertical alignment of a plain text. The returned style handle is written
  // last.
  uint64_t style = textFields(w, 73);
  w.H(5, style);
}

void lwpolyline(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  w.beginEntity();
  // The vertices come from the database object, not from groups. For any other object the count is
  // 0 and the flags are 0, which gives an empty polyline.
  auto* pl = dynamic_cast<const OdDbPolyline*>(o);
  DwgBitWriter& d = w.data();
  const unsigned n = pl ? pl->numVerts() : 0;
  double cw = pl ? pl->getConstantWidth() : 0;
  bool anyBulge = false, anyWidth = false;
  // A look over the vertices first, because the flags and the counts stand ahead of the lists of
  // bulges and widths.
  for (unsigned i = 0; i < n; ++i) {
    if (pl->getBulgeAt(i) != 0) anyBulge = true;
    double s = 0, e = 0;
    pl->getWidthsAt(i, s, e);
    if (s != 0 || e != 0) anyWidth = true;
  }
  if (cw < 0) cw = 0;
  const double elevation = pl ? pl->elevation() : 0, thickness = pl ? pl->thickness() : 0;
  OdGeVector3d normal = pl ? pl->normal() : OdGeVector3d(0, 0, 1);
  const bool zAxis = normal.x == 0 && normal.y == 0 && normal.z == 1;
  // A set bit means the field is present, the opposite of the text flags. A closed polyline with a
  // bulge, a normal along z and neither width, elevation nor thickness gets 512+16 = 528. The
  // optional fields follow in the order width, elevation, thickness, normal, which is not the
  // order of their bits.
  int flags = (zAxis ? 0 : 1) | (thickness != 0 ? 2 : 0) | (cw != 0 ? 4 : 0) | (elevation != 0 ? 8 : 0) |
              (anyBulge ? 16 : 0) | (anyWidth ? 32 : 0) | (pl && pl->hasPlinegen() ? 256 : 0) |
              (pl && pl->isClosed() ? 512 : 0);
  d.BS(int16_t(flags));
  if (flags & 4) d.BD(cw);
  if (flags & 8) d.BD(elevation);
  if (flags & 2) d.BD(thickness);
  if (flags & 1) d.P3BD(DwgPoint3{normal.x, normal.y, normal.z});
  d.BL(int32_t(n));
  // The counts of bulges and widths stand here with the vertex count; the lists themselves follow
  // after the points. Both equal the vertex count, so vertices without a bulge or width store
  // zeros.
  if (flags & 16) d.BL(int32_t(n));
  if (flags & 32) d.BL(int32_t(n));
  DwgPoint3 prev;
  for (unsigned i = 0; i < n; ++i) {
    OdGePoint2d p;
    pl->getPointAt(i, p);
    // The first vertex is stored in full. From R2000 the later ones are stored against the vertex
    // before them, so prev must be moved on in each turn.
    if (i == 0 || w.before(DwgRelease::R2000)) {
      d.RD(p.x);
      d.RD(p.y);
    } else {
      d.DD(p.x, prev.x);
      d.DD(p.y, prev.y);
    }
    prev = DwgPoint3{p.x, p.y, 0};
  }
  if (flags & 16)
    for (unsigned i = 0; i < n; ++i) d.BD(pl->getBulgeAt(i));
  if (flags & 32)
    for (unsigned i = 0; i < n; ++i) {
      double s = 0, e = 0;
      pl->getWidthsAt(i, s, e);
      d.BD(s);
      d.BD(e);
    }
}

struct ByName {
  const char* name;
  DwgWriteKind kind;
};

// Maps a DXF name to a fixed type number, or to 0 and a class name for types numbered through the
// classes section. The lookup keeps pointers to these entries, so they must live as long as the
// program.
const ByName kByName[] = {
    {"LAYER", {51, nullptr, false, &layer}},
    {"STYLE", {53, nullptr, false, &textStyle}},
    {"LTYPE", {57, nullptr, false, &linetype}},
    {"VIEW", {61, nullptr, false, &view}},
    {"UCS", {63, nullptr, false, &ucs}},
    {"VPORT", {65, nullptr, false, &viewport}},
    {"APPID", {67, nullptr, false, &regApp}},
    {"DIMSTYLE", {69, nullptr, false, &dimStyle}},
    {"BLOCK_RECORD", {49, nullptr, false, &blockRecord}},
    {"DICTIONARY", {42, nullptr, false, &dictionary}},
    {"ACDBDICTIONARYWDFLT", {0, "ACDBDICTIONARYWDFLT", false, &dictionaryWithDefault}},
    {"DICTIONARYVAR", {0, "DICTIONARYVAR", false, &dictionaryVar}},
    {"ACDBPLACEHOLDER", {80, nullptr, false, &placeholder}},
    {"PLOTSETTINGS", {0, "PLOTSETTINGS", false, &plotSettings}},
    {"LAYOUT", {82, nullptr, false, &layout}},
    {"BLOCK", {4, nullptr, true, &block}},
    {"ENDBLK", {5, nullptr, true, &endblk}},
    {"SEQEND", {6, nullptr, true, &seqend}},
    {"LINE", {19, nullptr, true, &line}},
    {"CIRCLE", {18, nullptr, true, &circle}},
    {"ARC", {17, nullptr, true, &arc}},
    {"POINT", {27, nullptr, true, &point}},
    {"TEXT", {1, nullptr, true, &text}},
    {"LWPOLYLINE", {77, nullptr, true, &lwpolyline}},
};

// The tables have kinds of their own because they are picked by class, not by DXF name. Each
// table's number is one below that of its records, such as 50 for the layer table and 51 for a
// layer.
const DwgWriteKind kBlockControl{48, nullptr, false, &blockControl};
const DwgWriteKind kLayerControl{50, nullptr, false, &plainControl};
const DwgWriteKind kStyleControl{52, nullptr, false, &plainControl};
const DwgWriteKind kLinetypeControl{56, nullptr, false, &linetypeControl};
const DwgWriteKind kViewControl{60, nullptr, false, &plainControl};
const DwgWriteKind kUcsControl{62, nullptr, false, &plainControl};
const DwgWriteKind kVportControl{64, nullptr, false, &plainControl};
const DwgWriteKind kAppidControl{66, nullptr, false, &plainControl};
const DwgWriteKind kDimStyleControl{68, nullptr, false, &dimStyleControl};

}  // namespace

}  // namespace dwgwrite

const DwgWriteKind* dwgWriteKindOf(const OdDbObject* object) {
  using namespace dwgwrite;
  // Tables are tested by class first, then the DXF name is looked up here, and last the second
  // group of programs is asked. A null result means that none of them has a program.
  if (!object) return nullptr;
  if (object->isKindOf(OdDbBlockTable::desc())) return &kBlockControl;
  if (object->isKindOf(OdDbLayerTable::desc())) return &kLayerControl;
  if (object->isKindOf(OdDbTextStyleTable::desc())) return &kStyleControl;
  if (object->isKindOf(OdDbLinetypeTable::desc())) return &kLinetypeControl;
  if (object->isKindOf(OdDbViewTable::desc())) return &kViewControl;
  if (object->isKindOf(OdDbUCSTable::desc())) return &kUcsControl;
  if (object->isKindOf(OdDbViewportTable::desc())) return &kVportControl;
  if (object->isKindOf(OdDbRegAppTable::desc())) return &kAppidControl;
  if (object->isKindOf(OdDbDimStyleTable::desc())) return &kDimStyleControl;
  // Built once, at the first call that gets this far, and not changed afterwards.
  static const std::unordered_map<std::string, const DwgWriteKind*> table = [] {
    std::unordered_map<std::string, const DwgWriteKind*> t;
    for (const ByName& b : kByName) t.emplace(b.name, &b.kind);
    return t;
  }();
  auto it = table.find(OdCharMapper::wideToUtf8(object->dxfName()));
  return it == table.end() ? dwgWriteKindMore(object) : it->second;
}
