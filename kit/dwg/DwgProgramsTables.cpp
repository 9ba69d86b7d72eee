// Object programs of the symbol tables and their records: the control objects that list the
// records, layers, line types, text styles, views, UCSs, viewports, applications, dimension
// styles and block records.
#include "kit/dwg/DwgProgramsCommon.h"

namespace dwgprog {

namespace {

// The entries a control object lists, and the handles some controls add after them.
void control(DwgObjectReader& r, DwgLinks& l, int extraHandles, bool shortCount = false) {
  // The width of the count must match the stored encoding: only linetypeControl asks for the short
  // form, and reading the wrong one would put every later data read out of step.
  int32_t n = shortCount ? r.bs() : r.bl();
  r.marker("AcDbSymbolTable");
  r.integer(70, n);
  n = r.count(n, 0, "more table entries than the object holds");
  // A handle takes at least one byte, so n entries need at least 8 * n bits. Checking this first
  // makes a damaged count fail here and not in the reserve below.
  r.handles().require(static_cast<uint64_t>(n), 8, "more table entries than the object holds");
  l.entries.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    uint64_t h = r.h();
    // Null handles are read but dropped, so l.entries can be shorter than the count already given
    // as group 70.
    if (h) l.entries.push_back(h);
  }
  // These go to l.extra and not to l.entries: DwgReader::assembleTables appends the extra records
  // to the table before the listed ones.
  for (int i = 0; i < extraHandles; ++i) {
    uint64_t h = r.h();
    if (h) l.extra.push_back(h);
  }
}

}  // namespace

void blockControl(DwgObjectReader& r, DwgLinks& l) { control(r, l, 2); }
void plainControl(DwgObjectReader& r, DwgLinks& l) { control(r, l, 0); }
void linetypeControl(DwgObjectReader& r, DwgLinks& l) { control(r, l, 2, true); }

// This cannot go through control(): from R2000 on a byte follows the count, telling how many more
// handles come after the entries.
void dimStyleControl(DwgObjectReader& r, DwgLinks& l) {
  int32_t n = r.bl();
  int more = r.since(DwgRelease::R2000) ? r.rc() : 0;
  r.marker("AcDbSymbolTable");
  r.integer(70, n);
  n = r.count(n, 0, "more table entries than the object holds");
  r.handles().require(static_cast<uint64_t>(n), 8, "more table entries than the object holds");
  for (int32_t i = 0; i < n; ++i) {
    uint64_t h = r.h();
    if (h) l.entries.push_back(h);
  }
  r.marker("AcDbDimStyleTable");
  r.integer(71, more);
  // These handles become 340 groups of the table object itself. They stay out of l.extra, so the
  // assembly does not take them for records to append.
  for (int i = 0; i < more; ++i) r.h(340);
}

// The part every record starts with: name, xref flags and the xref block.
RecordHead recordHead(DwgObjectReader& r, const char* subclass) {
  RecordHead head;
  head.name = r.tv();
  // DwgReader::collectNames fills this map with numbered names for anonymous blocks, by record
  // handle. A block stored as "*U" at index 7 of the block table's entries is named "*U7" here;
  // records without an entry keep the stored name.
  if (const auto* names = r.context().blockNames) {
    auto it = names->find(r.handle());
    if (it != names->end()) head.name = it->second;
  }
  // Before R2007 the xref data are a bit, a short and a bit; from R2007 on a single short holds
  // them, where 256 means xref dependent. In that case head.referenced keeps its initial value.
  if (r.before(DwgRelease::R2007)) {
    head.referenced = r.b();
    r.bs();  // the xref index + 1
    head.xrefDependent = r.b();
  } else {
    head.xrefDependent = r.bs() == 256;
  }
  // No group comes from this handle, but it must be read: the handles the record programs read
  // afterwards follow it in the same stream.
  r.h();  // the xref block
  r.marker("AcDbSymbolTableRecord");
  r.marker(subclass);
  r.text(2, head.name);
  return head;
}

// Callers OR this into their own group 70 bits. blockRecord does not call it and sets the 16
// itself.
int recordFlags(const RecordHead& head) {
  // (DXF files leave the "referenced" bit of 64 out.)
  return head.xrefDependent ? 16 : 0;
}

void layer(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbLayerTableRecord");
  int flags = 0;
  bool off = false, plot = true;
  int lineWeight = 29;
  if (r.before(DwgRelease::R2000)) {
    if (r.b()) flags |= 1;
    off = r.b();
    if (r.b()) flags |= 2;
    if (r.b()) flags |= 4;
  } else {
    // From R2000 on one short packs all the switches and the line weight index in bits 5 to 9. For
    // example 0x3B2 has bit 2 set (off) and bit 16 set (plotted), and (0x3B2 & 0x3E0) >> 5 gives
    // 29, with no group 70 flags.
    int v = r.bs();
    flags |= v & 1;
    off = (v & 2) != 0;
    if (v & 4) flags |= 2;
    if (v & 8) flags |= 4;
    plot = (v & 16) != 0;
    lineWeight = (v & 0x3E0) >> 5;
  }
  r.integer(70, flags | recordFlags(head));
  DwgColor c = r.data().CMC();
  int index = c.index;
  // A negative colour index also means the layer is off: -3 becomes index 3 with off set, and
  // group 62 gets -3 again.
  if (index < 0) {
    off = true;
    index = -index;
  }
  // Zero must not reach group 62, whose sign carries the off state: -0 is 0 and the state would be
  // lost. Indexes above 256 fall back to 7 as well.
  if (index == 0 || index > 256) index = 7;
  r.integer(62, off ? -index : index);
  if (c.hasRgb) r.integer(420, c.rgb);
  if (!c.colorName.empty()) r.text(430, c.bookName.empty() ? c.colorName : c.bookName + "$" + c.colorName);
  if (r.since(DwgRelease::R2000)) {
    r.integer(290, plot ? 1 : 0);
    r.integer(370, dwgLineWeight(lineWeight));
    // The handles from here on are read in their stored order, which varies with the release, so
    // these calls cannot be moved to sort the groups by code.
    r.h(390);
  }
  if (r.since(DwgRelease::R2007)) r.h(347);
  r.hName(6);
  if (r.since(DwgRelease::R2013)) r.h(348);
}

void textStyle(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbTextStyleTableRecord");
  int flags = 0;
  if (r.b()) flags |= 1;  // a shape file
  if (r.b()) flags |= 4;  // vertical
  r.integer(70, flags | recordFlags(head));
  r.bd(40);
  r.bd(41);
  r.angleBD(50);
  r.rc(71);
  r.bd(42);
  r.tv(3);
  r.tv(4);
}

void linetype(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbLinetypeTableRecord");
  r.integer(70, recordFlags(head));
  r.tv(3);
  // Calls such as r.rc(72) read a value and give its group at once, while r.data() only reads. The
  // length is stored before 72 and 73 but its group follows them, so it is held in a local.
  double length = r.data().BD();
  r.rc(72);
  int n = r.rc(73);
  r.real(40, length);
  std::vector<int> textDashes;  // the dashes whose text is in the strings area
  for (int i = 0; i < n; ++i) {
    r.bd(49);
    // All fields of a dash are read whatever its flag says, since they are stored for plain dashes
    // too. Only the groups depend on shapeFlag.
    int shapeCode = r.data().BS();
    uint64_t style = r.h();
    double x = r.data().RD(), y = r.data().RD();
    double scale = r.data().BD(), rotation = r.data().BD();
    int shapeFlag = r.data().BS();
    r.integer(74, shapeFlag);
    if (shapeFlag) {
      r.integer(75, shapeCode);
      r.handleGroup(340, style);
      r.real(46, scale);
      r.real(50, rotation);
      r.real(44, x);
      r.real(45, y);
    }
    // The number of items at this point is the position just after this dash's groups, where its
    // text is inserted later.
    if (shapeFlag & 2) textDashes.push_back(static_cast<int>(r.items().size()));
  }
  // The texts of text dashes: a fixed area after the dashes (256 bytes of code page text up
  // to R2004, 512 bytes of UTF-16 from R2007 on when a dash has text).
  bool unicode = r.since(DwgRelease::R2007);
  if (!unicode || !textDashes.empty()) {
    size_t size = unicode ? 512 : 256;
    std::vector<uint8_t> area(size);
    r.data().RB(area.data(), size);
    size_t at = 0;
    std::vector<std::string> texts;
    // Texts are matched to text dashes by order alone, each ending at a zero. With "GAS", 0, "HW",
    // 0 in the area, the first dash gets "GAS" and the second, starting at byte 4, gets "HW". If
    // the area runs out, the remaining dashes get no text.
    for (size_t k = 0; k < textDashes.size() && at < size; ++k) {
      if (unicode) {
        std::vector<uint16_t> u;
        while (at + 1 < size && (area[at] | area[at + 1])) {
          u.push_back(static_cast<uint16_t>(area[at] | (area[at + 1] << 8)));
          at += 2;
        }
        at += 2;
        texts.push_back(DwgBitReader::utf16ToUtf8(u.data(), u.size()));
      } else {
        size_t startAt = at;
        while (at < size && area[at]) ++at;
        texts.push_back(DwgBitReader::codePageToUtf8(reinterpret_cast<const char*>(area.data() + startAt), at - startAt,
                                                     r.context().codePage));
        ++at;
      }
    }
    // The texts go after their dash's groups (9 belongs to the dash it follows).
    for (size_t k = texts.size(); k-- > 0;) r.insertText(static_cast<size_t>(textDashes[k]), 9, texts[k]);
  }
}

void view(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbViewTableRecord");
  // The stored order differs from the order of the groups, so the values are read into locals
  // first. Declarators are evaluated from left to right, which keeps the reads in stream order;
  // reads written as arguments of one call would have no such order.
  double height = r.data().BD(), width = r.data().BD();
  DwgPoint3 center = r.data().P2RD();
  DwgPoint3 target = r.data().P3BD(), dir = r.data().P3BD();
  double twist = r.data().BD(), lens = r.data().BD(), front = r.data().BD(), back = r.data().BD();
  int viewMode = static_cast<int>(r.data().bits(4));
  int renderMode = r.since(DwgRelease::R2000) ? r.data().RC() : 0;
  r.real(40, height);
  r.real(41, width);
  r.point(10, center, false);
  r.point(11, dir);
  r.point(12, target);
  r.real(42, lens);
  r.real(43, front);
  r.real(44, back);
  // The twist is stored in radians and the group is in degrees: the factor is 180 / pi, so pi / 2
  // gives 90.
  r.real(50, twist * 57.29577951308232);
  r.integer(71, viewMode);
  if (r.since(DwgRelease::R2000)) r.integer(281, renderMode);
  if (r.since(DwgRelease::R2007)) {
    r.h(332);
    r.h(348);
    r.b(292);
    r.rc(282);
    r.bd(141);
    r.bd(142);
    r.cmc(63);
    r.h(361);
  }
  // The paper space bit is stored after the R2007 fields, which is why group 70 comes this late
  // here.
  bool pspace = r.b();
  r.integer(70, (pspace ? 1 : 0) | recordFlags(head));
  if (r.since(DwgRelease::R2000)) {
    // The UCS fields are stored only when this bit is set. In viewport the same fields follow
    // without such a condition.
    bool ucs = r.b(72);
    if (ucs) {
      r.p3bd(110);
      r.p3bd(111);
      r.p3bd(112);
      r.bd(146);
      r.bs(79);
      r.h(346);
      r.h(345);
    }
  }
  if (r.since(DwgRelease::R2007)) {
    r.b(73);
    r.h(334);
  }
}

void ucs(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbUCSTableRecord");
  r.integer(70, recordFlags(head));
  r.p3bd(10);
  r.p3bd(11);
  r.p3bd(12);
  if (r.since(DwgRelease::R2000)) {
    r.bd(146);
    r.bs(79);
    r.h(346);
    r.h();  // named UCS
    int n = r.count(r.bs(), 2, "more UCS views than the object holds");
    for (int i = 0; i < n; ++i) {
      r.bs(71);
      r.p3bd(13);
    }
  }
}

void viewport(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbViewportTableRecord");
  r.integer(70, recordFlags(head));
  DwgBitReader& d = r.data();
  double height = d.BD(), width = d.BD();
  DwgPoint3 center = d.P2RD(), target = d.P3BD(), dir = d.P3BD();
  double twist = d.BD(), lens = d.BD(), front = d.BD(), back = d.BD();
  int viewMode = static_cast<int>(d.bits(4));
  r.point(12, center, false);
  r.point(16, dir);
  r.point(17, target);
  r.real(40, height);
  // A viewport gives its width as a ratio to the height: width 16 and height 10 give 1.6. A zero
  // height gives 0 instead of a division by zero.
  r.real(41, height != 0 ? width / height : 0.0);
  r.real(42, lens);
  r.real(43, front);
  r.real(44, back);
  r.real(51, twist * 57.29577951308232);
  if (r.since(DwgRelease::R2000)) r.rc(281);
  if (r.since(DwgRelease::R2007)) {
    r.h(332);
    r.h(348);
    r.h(361);
    r.b(292);
    r.rc(282);
    r.bd(141);
    r.bd(142);
    r.cmc(63);
  }
  r.p2rd(10);
  r.p2rd(11);
  // The follow bit is stored after the two points but belongs to group 71 as 8, so the view mode
  // waits for it: mode 1 with the bit set gives 9.
  bool ucsFollow = d.B();
  r.integer(71, viewMode | (ucsFollow ? 8 : 0));
  r.bs(72);
  r.b(73);
  int icon = d.BB();
  r.integer(74, icon);
  r.b(76);
  r.p2rd(15);
  r.b(75);
  r.b(77);
  r.bs(78);
  r.angleBD(50);
  r.p2rd(13);
  r.p2rd(14);
  if (r.since(DwgRelease::R2000)) {
    // Read only to step over the bit; without this the reads below would start one bit early.
    d.B();  // UCS at origin
    r.b(65);
    r.p3bd(110);
    r.p3bd(111);
    r.p3bd(112);
    r.bd(146);
    r.bs(79);
  }
  if (r.since(DwgRelease::R2007)) {
    r.bs(60);
    r.bs(61);
  }
  if (r.since(DwgRelease::R2000)) {
    // These two handles are stored in the opposite order to the one in view.
    r.h(345);
    r.h(346);
  }
}

void regApp(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbRegAppTableRecord");
  r.integer(70, recordFlags(head));
  // Without this read 8 data bits would be left over, which DwgReader::loadDecoded counts as a
  // data misfit.
  r.data().RC();  // a byte of no known meaning (DXF leaves it out)
}

void dimStyle(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbDimStyleTableRecord");
  // The position of group 70 is kept because one of its flags is read only near the end of the
  // record; orFlags adds it to the group then.
  size_t flagsAt = r.items().size();
  r.integer(70, recordFlags(head));
  // The two layouts differ in order and in width: group 171, for example, is a byte before R2000
  // and a short from then on. The calls follow the stored order and must not be sorted by group
  // code.
  if (r.before(DwgRelease::R2000)) {
    r.b(71); r.b(72); r.b(73); r.b(74); r.b(75); r.b(76);
    r.b(170); r.b(172); r.b(173); r.b(174); r.b(175);
    r.rc(171); r.rc(78); r.b(281); r.b(282); r.rc(283); r.rc(280); r.rc(287); r.b(288);
    r.rc(284); r.rc(285); r.rc(286); r.rc(77);
    r.bs(270); r.bs(275); r.bs(271); r.bs(272); r.bs(273); r.bs(274);
    r.bd(40); r.bd(41); r.bd(42); r.bd(43); r.bd(44); r.bd(45); r.bd(46); r.bd(47); r.bd(48);
    r.bd(140); r.bd(141); r.bd(142); r.bd(143); r.bd(144); r.bd(145); r.bd(146); r.bd(147);
    r.tv(3); r.tv(4); r.tv(5); r.tv(6); r.tv(7);
    r.cmc(176); r.cmc(177); r.cmc(178);
  } else {
    r.tv(3); r.tv(4);
    r.bd(40); r.bd(41); r.bd(42); r.bd(43); r.bd(44); r.bd(45); r.bd(46); r.bd(47); r.bd(48);
    if (r.since(DwgRelease::R2007)) {
      r.bd(49);
      r.bd(50);
      r.bs(69);
      r.cmc(70);
    }
    r.b(71); r.b(72); r.b(73); r.b(74); r.b(75); r.b(76);
    r.bs(77); r.bs(78); r.bs(79);
    if (r.since(DwgRelease::R2007)) r.bs(90);
    r.bd(140); r.bd(141); r.bd(142); r.bd(143); r.bd(144); r.bd(145); r.bd(146); r.bd(147); r.bd(148);
    r.b(170); r.bs(171); r.b(172); r.b(173); r.b(174); r.b(175);
    r.cmc(176); r.cmc(177); r.cmc(178);
    r.bs(179); r.bs(271); r.bs(272); r.bs(273); r.bs(274); r.bs(275); r.bs(276); r.bs(277); r.bs(278);
    r.bs(279); r.bs(280); r.b(281); r.b(282); r.bs(283); r.bs(284); r.bs(285); r.bs(286); r.b(288);
    r.bs(289);
    if (r.since(DwgRelease::R2007)) r.b(290);
    if (r.since(DwgRelease::R2010)) {
      r.b(294);
      r.bd();  // DIMALTMZF
      r.tv();  // DIMALTMZS
      r.bd();  // DIMMZF
      r.tv();  // DIMMZS
    }
    r.bs(371);
    r.bs(372);
  }
  if (r.b()) r.orFlags(flagsAt, 1);
  r.h(340);
  if (r.since(DwgRelease::R2000)) {
    r.h(341);
    r.h(342);
    r.h(343);
    r.h(344);
  }
  if (r.since(DwgRelease::R2007)) {
    r.h(345);
    r.h(346);
    r.h(347);
  }
}

void vx(DwgObjectReader& r, DwgLinks&) {
  RecordHead head = recordHead(r, "AcDbViewportTableRecord");
  bool on = r.b();
  r.integer(70, (on ? 2 : 0) | recordFlags(head));
  r.h(338);
  r.h(340);
}

void blockRecord(DwgObjectReader& r, DwgLinks& l) {
  RecordHead head = recordHead(r, "AcDbBlockTableRecord");
  DwgBitReader& d = r.data();
  int flags = 0;
  if (d.B()) flags |= 1;   // anonymous
  if (d.B()) flags |= 2;   // has attribute definitions
  bool xref = d.B();
  bool overlay = d.B();
  if (xref) flags |= 4;
  if (overlay) flags |= 8;
  // The flags leave through l.block and not as a group. The group 70 read further down is a
  // separate stored value.
  if (head.xrefDependent) flags |= 16;
  bool unloaded = false;
  if (r.since(DwgRelease::R2000)) unloaded = d.B();
  (void)unloaded;
  int32_t owned = 0;
  // The entity count is stored only from R2004 on, and only for blocks that are not xrefs or
  // overlays. Otherwise owned stays 0 and the loop over the entity handles does nothing.
  if (r.since(DwgRelease::R2004) && !xref && !overlay) owned = r.count(d.BL(), 0, "more block entities than the object holds");
  DwgPoint3 base = d.P3BD();
  std::string path = d.TV();
  int inserts = 0;
  std::string description;
  if (r.since(DwgRelease::R2000)) {
    // A count of inserts given as a run of non-zero bytes.
    while (d.RC() != 0) ++inserts;
    description = d.TV();
    int32_t preview = d.BL();
    // The sign is checked before the cast, which would turn -1 into a huge size. The error ends
    // the reading, or with recovery leaves this object out with a report.
    if (preview < 0 || !d.canHold(static_cast<uint64_t>(preview), 8)) throw DwgReadError("a block preview larger than its object");
    if (preview > 0) r.bytes(310, static_cast<size_t>(preview));
  }
  if (r.since(DwgRelease::R2007)) {
    r.bs(70);
    r.b(280);
    r.rc(281);
  }
  // The BLOCK entity carries these (flags, base point, path, description): the assembly
  // gives them to it.
  l.begin = r.h();
  if (r.before(DwgRelease::R2004)) {
    if (!xref && !overlay) {
      // Before R2004 only the two ends of the entity list are stored. DwgReader::chain walks from
      // first to last along each entity's link to the next.
      l.chain = true;
      l.first = r.h();
      l.last = r.h();
    }
  } else {
    r.handles().require(static_cast<uint64_t>(owned), 8, "more block entities than the object holds");
    l.entries.reserve(static_cast<size_t>(owned));
    // Null handles are kept here, unlike in control(); assembleBlocks passes over a handle that
    // has no entry.
    for (int32_t i = 0; i < owned; ++i) l.entries.push_back(r.h());
  }
  l.end = r.h();
  if (r.since(DwgRelease::R2000)) {
    r.handles().require(static_cast<uint64_t>(inserts), 8, "more inserts than the block holds");
    // The insert handles are not used, but they lie before the handle for group 340 and have to be
    // read to reach it.
    for (int i = 0; i < inserts; ++i) r.h();
    r.h(340);
  }
  // DwgReader::assembleBlocks sets these on the block table record once the objects are loaded.
  l.block = DwgBlockHead{flags, base, path, description};
}

}  // namespace dwgprog
