// The writing programs of the richer entities and objects: block references and attributes,
// heavy polylines and their vertices, dimensions, faces, shapes, viewports, ellipses, splines,
// solids, multiline texts, leaders, tolerances, multilines, hatches, images, underlays, meshes,
// XRecords, groups, styles and the other objects; and proxies written back as they were read.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbDimension.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbMisc.h"
#include "kit/db/DbSolid.h"
#include "kit/dwg/DwgHeader.h"
#include "kit/dwg/DwgWritePrograms.h"
#include "kit/kernel/OdCharMapper.h"

namespace dwgwrite {

namespace {

using T = DwgWriteContext;
constexpr double kDegToRad = 3.14159265358979323846 / 180.0;

// The owned entities (attributes, vertices) and the SEQEND of a complex entity.
void writeOwned(DwgObjectWriter& w, const DwgWriteLinks& l) {
  // The SEQEND handle must come after the owned entities. The polylines call this without a test,
  // while block references do so just when they have attributes and an end.
  for (uint64_t h : l.entries) w.H(3, h);
  w.H(3, l.end);
}

// ---- Attributes -----------------------------------------------------------------------------

void attributeFields(DwgObjectWriter& w, bool definition) {
  DwgBitWriter& d = w.data();
  // Version (R2010), kind (R2018: a single-line attribute), tag, field length, flags, lock.
  const std::vector<DwgOutGroup>& g = w.groups();
  bool lock = false;
  // The lock is a 280 group that follows the tag. Since other 280 groups can stand before it, the
  // search starts at the last group 2; without a tag nothing is searched and the lock stays false.
  size_t tagAt = g.size();
  for (size_t k = 0; k < g.size(); ++k)
    if (g[k].code == 2) tagAt = k;
  for (size_t k = tagAt; k < g.size(); ++k)
    if (g[k].code == 280 && g[k].kind == DwgOutGroup::kInt && g[k].i) lock = true;
  if (w.since(DwgRelease::R2010)) d.RC(0);
  if (w.since(DwgRelease::R2018)) d.RC(1);
  // Taken early but written last, and just for a definition.
  std::string prompt = definition ? w.text(3) : std::string();
  w.tv(2);
  // The field length. It can use group 73 because the text part of an attribute takes its vertical
  // alignment from 74.
  w.bs(73);
  w.rc(70);
  if (w.since(DwgRelease::R2007)) d.B(lock);
  if (definition) {
    if (w.since(DwgRelease::R2010)) d.RC(0);
    w.TV(prompt);
  }
}

void attrib(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  // The shared text fields come first, then the attribute's own, and last the style handle that
  // textFields returned.
  uint64_t style = textFields(w, 74);
  attributeFields(w, false);
  w.H(5, style);
}

void attdef(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  uint64_t style = textFields(w, 74);
  attributeFields(w, true);
  w.H(5, style);
}

// ---- Block references -----------------------------------------------------------------------

void reference(DwgObjectWriter& w, const DwgWriteLinks& l) {
  DwgBitWriter& d = w.data();
  w.p3bd(10);
  // From R2000 a two-bit code says which scale factors are stored: 3 for 1,1,1; 1 when just x is
  // known to be 1; 2 for three equal factors; 0 for the rest. So 2,2,2 writes code 2 and one
  // number, 1,2,1 writes code 1 with y and z against 1, and 2,3,2 writes code 0, x, then y and z
  // against x. The tests go from the most special case down, so their order matters.
  double sx = w.real(41, 1), sy = w.real(42, 1), sz = w.real(43, 1);
  if (w.before(DwgRelease::R2000)) {
    d.BD(sx);
    d.BD(sy);
    d.BD(sz);
  } else if (sx == 1 && sy == 1 && sz == 1) {
    d.BB(3);
  } else if (sx == 1) {
    d.BB(1);
    d.DD(sy, 1.0);
    d.DD(sz, 1.0);
  } else if (sx == sy && sx == sz) {
    d.BB(2);
    d.RD(sx);
  } else {
    d.BB(0);
    d.RD(sx);
    d.DD(sy, sx);
    d.DD(sz, sx);
  }
  w.angleBD(50);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  // Attributes count just when there are both entries and a SEQEND. The callers repeat this test
  // before writing the owned handles; if the two differed, the bit would announce handles that are
  // not there.
  const bool attribs = !l.entries.empty() && l.end;
  d.B(attribs);
  if (w.since(DwgRelease::R2004) && attribs) d.BL(int32_t(l.entries.size()));
}

void insert(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  reference(w, l);
  // The block is given by name in group 2 and stored as a handle, ahead of the attribute handles.
  w.hName(2, T::kBlock);
  if (!l.entries.empty() && l.end) writeOwned(w, l);
}

void minsert(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  reference(w, l);
  // The column and row counts and their spacings stand between the common reference fields and the
  // block handle. Missing counts become 1.
  w.bs(70, 1);
  w.bs(71, 1);
  w.bd(44);
  w.bd(45);
  w.hName(2, T::kBlock);
  if (!l.entries.empty() && l.end) writeOwned(w, l);
}

// A table: the block reference that draws it (the content of a table is not written: the
// releases written keep it in objects of their own).
void table(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  reference(w, l);
  w.hName(2, T::kBlock);
  if (!l.entries.empty() && l.end) writeOwned(w, l);
}

// ---- Multileaders -----------------------------------------------------------------------------

// The groups of one part of a multileader (its context, a leader, a leader line, its own
// properties): the file keeps the parts in another order than DXF, so each is read by itself.
class Part {
 public:
  // Covers the groups from index from up to, but not including, index to, and needs from to be no
  // greater than to. It keeps a reference to the list, so the list must outlive the part.
  Part(const std::vector<DwgOutGroup>& g, size_t from, size_t to) : m_g(g), m_from(from), m_to(to), m_used(to - from, 0) {}
  // Hands out the first group of this code not yet used and marks it, so repeated calls walk
  // through repeated groups in order. The marks belong to this part alone; the writer's own
  // bookkeeping is not touched.
  const DwgOutGroup* take(int code) {
    for (size_t k = m_from; k < m_to; ++k)
      if (m_g[k].code == code && !m_used[k - m_from]) {
        m_used[k - m_from] = 1;
        return &m_g[k];
      }
    return nullptr;
  }
  // Counts used and unused groups alike, so a count taken before the loop that takes the groups
  // gives the number of turns.
  int count(int code) const {
    int n = 0;
    for (size_t k = m_from; k < m_to; ++k) n += m_g[k].code == code;
    return n;
  }
  // Accepts a whole number where a real is expected. A group of another kind is used up and yields
  // the default.
  double real(int code, double def = 0) {
    const DwgOutGroup* g = take(code);
    return !g ? def : g->kind == DwgOutGroup::kReal ? g->d : g->kind == DwgOutGroup::kInt ? double(g->i) : def;
  }
  int64_t integer(int code, int64_t def = 0) {
    const DwgOutGroup* g = take(code);
    return !g ? def : g->kind == DwgOutGroup::kInt ? g->i : g->kind == DwgOutGroup::kReal ? int64_t(g->d) : def;
  }
  uint64_t handle(int code) {
    const DwgOutGroup* g = take(code);
    return !g ? 0 : g->kind == DwgOutGroup::kHandle ? g->h : g->kind == DwgOutGroup::kInt ? uint64_t(g->i) : 0;
  }
  std::string text(int code) {
    const DwgOutGroup* g = take(code);
    return g && g->kind == DwgOutGroup::kText ? g->text : std::string();
  }
  DwgPoint3 point(int code, const DwgPoint3& def = DwgPoint3()) {
    // The three coordinates are separate groups here, at code, code+10 and code+20, so point(110)
    // takes 110, 120 and 130. A missing coordinate keeps the default's value.
    DwgPoint3 p = def;
    p.x = real(code, def.x);
    p.y = real(code + 10, def.y);
    p.z = real(code + 20, def.z);
    return p;
  }

 private:
  const std::vector<DwgOutGroup>& m_g;
  size_t m_from, m_to;
  std::vector<uint8_t> m_used;
};

// A colour DXF gives as the method in the high byte and the value below.
DwgColor rawColor(int64_t raw) {
  DwgColor c;
  // The narrowing matters: DXF values can arrive as negative 32-bit numbers, and as unsigned ones
  // their high byte can be compared.
  const uint32_t v = uint32_t(raw);
  // 0xC3000005 gives index 5, and 0xC20000FF gives the true colour 0000FF with index 7. 0xC1 is
  // ByBlock, index 0. Other methods become 256, ByLayer, which is also what the default 0xC0000000
  // used below turns into.
  switch (v >> 24) {
    case 0xC1: c.index = 0; break;
    case 0xC2: c.hasRgb = true; c.rgb = v & 0xFFFFFF; c.index = 7; break;
    case 0xC3: c.index = int16_t(v & 0xFF); break;
    default: c.index = 256; break;
  }
  return c;
}

void multileader(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  const std::vector<DwgOutGroup>& g = w.groups();
  // The parts are marked by text groups with fixed contents, so code, kind and text must all
  // match. An ordinary text under the same code is not taken for a marker.
  auto isText = [&](size_t k, int code, const char* text) {
    return g[k].code == code && g[k].kind == DwgOutGroup::kText && g[k].text == text;
  };
  // Where the parts are.
  size_t contextAt = g.size(), contextEnd = g.size();
  for (size_t k = 0; k < g.size(); ++k)
    if (isText(k, 300, "CONTEXT_DATA{")) {
      contextAt = k;
      break;
    }
  std::vector<std::pair<size_t, size_t>> leaders;
  size_t firstLeader = g.size();
  // Finds the ranges of the leaders inside the context without their marker groups. The jump of k
  // past a leader's end keeps its inner groups out of the search for the brace that closes the
  // context.
  for (size_t k = contextAt; k < g.size(); ++k) {
    if (isText(k, 302, "LEADER{")) {
      size_t e = k + 1;
      while (e < g.size() && !isText(e, 303, "}")) ++e;
      if (firstLeader == g.size()) firstLeader = k;
      leaders.emplace_back(k + 1, e);
      k = e;
      continue;
    }
    if (isText(k, 301, "}")) {
      contextEnd = k;
      break;
    }
  }
  // Without leaders, the context's own fields run up to its closing brace.
  if (firstLeader > contextEnd) firstLeader = contextEnd;
  const size_t afterLeaders = leaders.empty() ? firstLeader : leaders.back().second + 1;
  // Four parts come out of the list. With CONTEXT_DATA{ at 5, one LEADER{ at 20 closed at 30 and
  // the context closed at 33, head is 0 to 4, context 6 to 19, tail 31 to 32, and own starts at
  // 34. Without a context the whole list is head, and the other parts supply defaults.
  Part head(g, 0, contextAt);
  Part context(g, contextAt < g.size() ? contextAt + 1 : g.size(), firstLeader);
  // A leader that is not closed ends at the end of the list, which would put the tail's start
  // beyond its end; the minimum leaves the tail empty instead.
  Part tail(g, std::min(afterLeaders, contextEnd), contextEnd);
  Part own(g, contextEnd < g.size() ? contextEnd + 1 : g.size(), g.size());
  const bool newer = w.since(DwgRelease::R2010);

  if (newer) d.BS(int16_t(head.integer(270, 2)));
  // The leaders go out ahead of the context that surrounds them in DXF, which is why the ranges
  // had to be found first.
  d.BL(int32_t(leaders.size()));
  for (const auto& range : leaders) {
    // The lines of the leader, and its own groups around them.
    std::vector<std::pair<size_t, size_t>> lines;
    for (size_t k = range.first; k < range.second; ++k)
      if (isText(k, 304, "LEADER_LINE{")) {
        size_t e = k + 1;
        while (e < range.second && !isText(e, 305, "}")) ++e;
        lines.emplace_back(k + 1, e);
        k = e;
      }
    // The leader's own groups end at the first LEADER_LINE{ marker, one place before that line's
    // range. Codes such as 10 and 40 also occur in the lines, so the two must not be mixed.
    Part node(g, range.first, lines.empty() ? range.second : lines.front().first - 1);
    Part nodeTail(g, lines.empty() ? range.second : lines.back().second + 1, range.second);
    // These bits decide whether the two points follow. A point that is present in the groups but
    // not announced by its flag is not written.
    bool hasLast = node.integer(290) != 0, hasDogleg = node.integer(291) != 0;
    d.B(hasLast);
    d.B(hasDogleg);
    if (hasLast) d.P3BD(node.point(10));
    if (hasDogleg) d.P3BD(node.point(11));
    // A zero count, so no list follows here; the same holds for the zero after a line's points.
    d.BL(0);
    d.BL(int32_t(node.integer(90)));
    d.BD(node.real(40));
    d.BL(int32_t(lines.size()));
    for (const auto& lr : lines) {
      Part line(g, lr.first, lr.second);
      // The number of points is the number of 10 groups in this line's range.
      int n = line.count(10);
      d.BL(n);
      for (int i = 0; i < n; ++i) d.P3BD(line.point(10));
      d.BL(0);
      d.BL(int32_t(line.integer(91)));
      if (newer) {
        d.BS(int16_t(line.integer(170, 1)));
        w.CMC(rawColor(line.integer(92, int32_t(0xC0000000u))));
        w.H(5, line.handle(340));
        d.BL(int32_t(line.integer(171, -1)));
        d.BD(line.real(40));
        w.H(5, line.handle(341));
        d.BL(int32_t(line.integer(93)));
      }
    }
    // Taken from the groups after the last line, where DXF puts it.
    if (newer) d.BS(int16_t(nodeTail.integer(271)));
  }
  // The context.
  d.BD(context.real(40, 1));
  d.P3BD(context.point(10));
  d.BD(context.real(41, 0.18));
  d.BD(context.real(140, 0.18));
  d.BD(context.real(145));
  for (int code : {174, 175, 176, 177}) d.BS(int16_t(context.integer(code)));
  // The content is a text, a block or neither. The bit for a block is written just when there is
  // no text, so the two branches have different layouts and must each stay complete.
  const bool hasText = context.integer(290) != 0;
  d.B(hasText);
  if (hasText) {
    w.TV(context.text(304));
    d.P3BD(context.point(11, DwgPoint3{0, 0, 1}));
    w.H(5, context.handle(340));
    d.P3BD(context.point(12));
    d.P3BD(context.point(13, DwgPoint3{1, 0, 0}));
    for (int code : {42, 43, 44, 45}) d.BD(context.real(code));
    d.BS(int16_t(context.integer(170)));
    w.CMC(rawColor(context.integer(90, int32_t(0xC0000000u))));
    d.BS(int16_t(context.integer(171)));
    d.BS(int16_t(context.integer(172)));
    w.CMC(rawColor(context.integer(91, int32_t(0xC0000000u))));
    d.BD(context.real(141));
    d.BL(int32_t(context.integer(92)));
    d.B(context.integer(291) != 0);
    d.B(context.integer(292) != 0);
    d.BS(int16_t(context.integer(173)));
    d.B(context.integer(293) != 0);
    d.BD(context.real(142));
    d.BD(context.real(143));
    d.B(context.integer(294) != 0);
    // A list of heights of which DXF gives no count, so its 144 groups are counted before they are
    // taken.
    int n = context.count(144);
    d.BL(n);
    for (int i = 0; i < n; ++i) d.BD(context.real(144));
    d.B(context.integer(295) != 0);
    d.B(false);
  } else {
    const bool hasBlock = context.integer(296) != 0;
    d.B(hasBlock);
    if (hasBlock) {
      w.H(5, context.handle(341));
      d.P3BD(context.point(14, DwgPoint3{0, 0, 1}));
      d.P3BD(context.point(15));
      d.P3BD(context.point(16, DwgPoint3{1, 1, 1}));
      d.BD(context.real(46));
      w.CMC(rawColor(context.integer(93, int32_t(0xC0000000u))));
      // A 4 by 4 matrix. Missing values default to the identity: the indices 0, 5, 10 and 15,
      // where i % 5 is 0, get 1 and the others 0.
      for (int i = 0; i < 16; ++i) d.BD(context.real(47, (i % 5) == 0 ? 1.0 : 0.0));
    }
  }
  d.P3BD(context.point(110));
  d.P3BD(context.point(111, DwgPoint3{1, 0, 0}));
  d.P3BD(context.point(112, DwgPoint3{0, 1, 0}));
  d.B(context.integer(297) != 0);
  if (newer) {
    // These two stand after the leaders in DXF, so they come from tail and not from context.
    d.BS(int16_t(tail.integer(273)));
    d.BS(int16_t(tail.integer(272)));
  }
  // The multileader's own properties.
  w.H(5, own.handle(340));
  d.BL(int32_t(own.integer(90)));
  d.BS(int16_t(own.integer(170, 1)));
  w.CMC(rawColor(own.integer(91, int32_t(0xC0000000u))));
  w.H(5, own.handle(341));
  d.BL(int32_t(own.integer(171, -2)));
  d.B(own.integer(290, 1) != 0);
  d.B(own.integer(291, 1) != 0);
  d.BD(own.real(41, 0.36));
  w.H(5, own.handle(342));
  d.BD(own.real(42, 0.18));
  d.BS(int16_t(own.integer(172, 2)));
  w.H(5, own.handle(343));
  d.BS(int16_t(own.integer(173, 1)));
  d.BS(int16_t(own.integer(95, 1)));
  d.BS(int16_t(own.integer(174, 1)));
  d.BS(int16_t(own.integer(175, 1)));
  w.CMC(rawColor(own.integer(92, int32_t(0xC0000000u))));
  d.B(own.integer(292) != 0);
  w.H(5, own.handle(344));
  w.CMC(rawColor(own.integer(93, int32_t(0xC0000000u))));
  d.P3BD(own.point(10, DwgPoint3{1, 1, 1}));
  d.BD(own.real(43));
  d.BS(int16_t(own.integer(176)));
  d.B(own.integer(293) != 0);
  if (!newer) d.BL(0);
  // One label per 302 group. Its handle, text, index and width are taken in step, so the nth group
  // of each code belongs to the nth label.
  const int labels = own.count(302);
  d.BL(labels);
  for (int i = 0; i < labels; ++i) {
    w.H(4, own.handle(330));
    w.TV(own.text(302));
    d.BS(int16_t(own.integer(177)));
    d.BD(own.real(44));
  }
  d.B(own.integer(294) != 0);
  d.BS(int16_t(own.integer(178)));
  d.BS(int16_t(own.integer(179)));
  d.BD(own.real(45, 1));
  if (newer) {
    d.BS(int16_t(own.integer(271)));
    d.BS(int16_t(own.integer(273)));
    d.BS(int16_t(own.integer(272)));
  }
  if (w.since(DwgRelease::R2013)) d.B(own.integer(295) != 0);
}

// ---- Heavy polylines ------------------------------------------------------------------------

void vertex2d(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  int flags = int(w.integer(70));
  d.RC(uint8_t(flags));
  w.p3bd(10);
  double start = w.real(40), end = w.real(41);
  // Equal widths above zero are stored once, as a negative number: 0.5 and 0.5 give -0.5. Two zero
  // widths still take two fields, since zero has no sign to carry the mark.
  if (start == end && start > 0) {
    d.BD(-start);
  } else {
    d.BD(start);
    d.BD(end);
  }
  w.bd(42);
  if (w.since(DwgRelease::R2010)) w.bl(91);
  w.angleBD(50);
}

void vertexPoint(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  // Serves the vertices of 3D polylines, polygon meshes and polyface meshes; the type number in
  // their kinds tells them apart.
  w.beginEntity();
  int flags = int(w.integer(70));
  w.data().RC(uint8_t(flags));
  w.p3bd(10);
}

void vertexPfaceFace(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  // The four corners are numbers of vertices in the mesh. They are signed, as DXF marks an
  // invisible edge by a negative number.
  w.bs(71);
  w.bs(72);
  w.bs(73);
  w.bs(74);
}

void ownedCount(DwgObjectWriter& w, const DwgWriteLinks& l) {
  // Writes the number of owned entities, which is stored from R2004. It has to come before
  // writeOwned, which gives no count itself.
  if (w.since(DwgRelease::R2004)) w.data().BL(int32_t(l.entries.size()));
}

void polyline2d(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  // Just the z of this point is used, as the elevation, and it is written after the widths and the
  // thickness.
  DwgPoint3 at = w.point(10);
  w.bs(70);
  w.bs(75);
  w.bd(40);
  w.bd(41);
  w.bt(39);
  d.BD(at.z);
  w.be(210);
  ownedCount(w, l);
  writeOwned(w, l);
}

void polyline3d(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  int flags = int(w.integer(70));
  int curve = int(w.integer(75));
  // The curve type and the closed state have a byte each. Flags 5 with curve type 6 give 2 and 1;
  // a splined polyline of another type gives 1 in the first byte, and one without flag 4 gives 0.
  d.RC(uint8_t((flags & 4) ? (curve == 6 ? 2 : 1) : 0));
  d.RC(uint8_t(flags & 1));
  ownedCount(w, l);
  writeOwned(w, l);
}

void polylinePface(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  w.bs(71);
  w.bs(72);
  ownedCount(w, l);
  writeOwned(w, l);
}

void polylineMesh(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks& l) {
  w.beginEntity();
  int flags = int(w.integer(70));
  // Flag 16 says in DXF that the polyline is a mesh. The object's type number already says so
  // here, and the bit is removed.
  w.data().BS(int16_t(flags & ~16));
  w.bs(75);
  w.bs(71);
  w.bs(72);
  w.bs(73);
  w.bs(74);
  ownedCount(w, l);
  writeOwned(w, l);
}

// ---- Dimensions -----------------------------------------------------------------------------

// The common part; the dimension style and block are written by dimHandles after the kind's
// fields. Returns the 70 flags.
int dimCommon(DwgObjectWriter& w) {
  DwgBitWriter& d = w.data();
  // Taken here and returned, because the ordinate dimension needs another bit of these flags after
  // its points.
  int flags = int(w.integer(70));
  if (w.since(DwgRelease::R2010)) d.RC(0);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  DwgPoint3 textPoint = w.point(11);
  // The text's middle point is split: x and y as a raw pair, z as a field of its own.
  d.P2RD(textPoint);
  d.BD(textPoint.z);
  // Bit 1 is the inverse of flag 128, and bit 2 is flag 32. Flags 32 give 3, while flags 160 give
  // 2.
  d.RC(uint8_t(((flags & 128) ? 0 : 1) | ((flags & 32) ? 2 : 0)));
  w.tv(1);
  w.angleBD(53);
  w.angleBD(51);
  // The block's scale, for which no group is taken.
  d.P3BD(DwgPoint3{1, 1, 1});
  w.angleBD(54);
  if (w.since(DwgRelease::R2000)) {
    w.bs(71, 5);
    w.bs(72, 1);
    w.bd(41, 1);
    w.bd(42);
  }
  if (w.since(DwgRelease::R2007)) {
    d.B(false);
    w.b(74);
    w.b(75);
  }
  w.p2rd(12);
  return flags;
}

void dimHandles(DwgObjectWriter& w) {
  // Both are given by name and resolved to handles. The style must come before the block.
  w.hName(3, T::kDimStyle);
  w.hName(2, T::kBlock);
}

void dimOrdinate(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  int flags = dimCommon(w);
  w.p3bd(10);
  w.p3bd(13);
  w.p3bd(14);
  // Flag 64 tells an x ordinate from a y ordinate; the common part does not store it.
  w.data().RC((flags & 64) ? 1 : 0);
  dimHandles(w);
}

void dimLinear(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  // The two extension line origins go before the definition point, though the definition point has
  // the lower code.
  w.p3bd(13);
  w.p3bd(14);
  w.p3bd(10);
  w.angleBD(52);
  w.angleBD(50);
  dimHandles(w);
}

void dimAligned(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  w.p3bd(13);
  w.p3bd(14);
  w.p3bd(10);
  w.angleBD(50);
  dimHandles(w);
}

void dimAng3pt(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  w.p3bd(10);
  w.p3bd(13);
  w.p3bd(14);
  w.p3bd(15);
  dimHandles(w);
}

void dimAng2ln(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  // This point is two-dimensional and comes first, unlike the other four.
  w.p2rd(16);
  w.p3bd(13);
  w.p3bd(14);
  w.p3bd(15);
  w.p3bd(10);
  dimHandles(w);
}

void dimRadius(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  // The definition point comes before the point on the curve; a diameter dimension stores the same
  // two in reverse order.
  w.p3bd(10);
  w.p3bd(15);
  w.bd(40);
  dimHandles(w);
}

void dimDiameter(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  w.p3bd(15);
  w.p3bd(10);
  w.bd(40);
  dimHandles(w);
}

void dimArc(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  w.p3bd(10);
  w.p3bd(13);
  w.p3bd(14);
  w.p3bd(15);
  // The common part has already taken the dimension's own 70, so this call gets the next one,
  // which belongs to the arc.
  w.b(70);
  w.bd(40);
  w.bd(41);
  w.b(71);
  w.p3bd(16);
  w.p3bd(17);
  dimHandles(w);
}

void dimLargeRadial(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  dimCommon(w);
  // Taken early because the file stores them after the length, and with the centre (14) ahead of
  // the jog point (13).
  DwgPoint3 jogPoint = w.point(13), center = w.point(14);
  w.p3bd(10);
  w.p3bd(15);
  w.bd(40);
  w.data().P3BD(center);
  w.data().P3BD(jogPoint);
  dimHandles(w);
}

// ---- Points, faces, shapes, viewports, curves -------------------------------------------------

void face3d(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  DwgPoint3 p[4];
  for (int i = 0; i < 4; ++i) p[i] = w.point(10 + i);
  int invisible = int(w.integer(70));
  // The first bit says that there are no edge flags, in which case the short at the end is
  // missing. The second says that the first corner's z is zero and left out.
  d.B(invisible == 0);
  d.B(p[0].z == 0);
  d.RD(p[0].x);
  d.RD(p[0].y);
  if (p[0].z != 0) d.RD(p[0].z);
  // The later corners are stored against the corner before them, z included. So these three have a
  // z field even when the first corner has none.
  for (int i = 1; i < 4; ++i) {
    d.DD(p[i].x, p[i - 1].x);
    d.DD(p[i].y, p[i - 1].y);
    d.DD(p[i].z, p[i - 1].z);
  }
  if (invisible) d.BS(int16_t(invisible));
}

void solid(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  DwgPoint3 p[4];
  // The corners have the codes 10, 11, 12 and 13. They are flat in the file: the z of the first
  // serves as the elevation and the others are not stored.
  for (int i = 0; i < 4; ++i) p[i] = w.point(10 + i);
  w.bt(39);
  d.BD(p[0].z);
  for (const DwgPoint3& q : p) d.P2RD(q);
  w.be(210);
}

void shape(DwgObjectWriter& w, const OdDbObject* o, const DwgWriteLinks&) {
  w.beginEntity();
  auto* s = dynamic_cast<const OdDbShape*>(o);
  DwgBitWriter& d = w.data();
  w.p3bd(10);
  w.bd(40, 1);
  w.angleBD(50);
  w.bd(41, 1);
  w.angleBD(51);
  w.bd(39);
  // Number and style come from the database object, not from groups. If it is not a shape, both
  // are written as 0.
  d.BS(s ? s->shapeNumber() : 0);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.H(5, s && !s->styleId().isNull() ? s->styleId().getHandle().value() : 0);
}

void viewportEntity(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  w.p3bd(10);
  w.bd(40);
  w.bd(41);
  w.p3bd(17);
  w.p3bd(16, DwgPoint3{0, 0, 1});
  w.angleBD(51);
  w.bd(45);
  w.bd(42, 50);
  w.bd(43);
  w.bd(44);
  w.angleBD(50);
  w.p2rd(12);
  w.p2rd(13);
  DwgPoint3 snap = w.point(14, DwgPoint3{0.5, 0.5, 0}, false), grid = w.point(15, DwgPoint3{0.5, 0.5, 0}, false);
  w.data().P2RD(snap);
  w.data().P2RD(grid);
  w.bs(72, 100);
  if (w.since(DwgRelease::R2007)) w.bs(61, 5);
  // Frozen layers that are not written to the file are dropped here, before the count, so that the
  // count matches the handles that follow later.
  std::vector<uint64_t> frozen;
  while (const DwgOutGroup* g = w.take(331))
    if (w.context().written(g->h)) frozen.push_back(g->h);
  w.data().BL(int32_t(frozen.size()));
  w.bl(90);
  w.tv(1);
  w.rc(281);
  w.b(74);
  w.b(71);
  w.p3bd(110);
  w.p3bd(111, DwgPoint3{1, 0, 0});
  w.p3bd(112, DwgPoint3{0, 1, 0});
  w.bd(146);
  w.bs(79);
  if (w.since(DwgRelease::R2004)) w.bs(170);
  if (w.since(DwgRelease::R2007)) {
    w.b(292, true);
    w.rc(282);
    w.bd(141);
    w.bd(142);
    w.cmc(63, 250);
  }
  // The frozen layers come before the other handles; a reader relies on the count to know where
  // they end.
  for (uint64_t h : frozen) w.H(5, h);
  w.h(340);
  w.h(345);
  w.h(346);
  if (w.since(DwgRelease::R2007)) {
    w.h(332);
    w.h(348);
    w.h(333);
    w.h(361);
  }
}

void ellipse(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  w.p3bd(10);
  w.p3bd(11, DwgPoint3{1, 0, 0});
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.bd(40, 1);
  w.bd(41);
  // The default end parameter is 2 pi, a full ellipse.
  w.bd(42, 6.283185307179586);
}

void splineBody(DwgObjectWriter& w) {
  DwgBitWriter& d = w.data();
  int flags = int(w.integer(70, 8));
  int degree = int(w.integer(71, 3));
  int knots = w.bounded(w.integer(72)), ctrls = w.bounded(w.integer(73)), fits = w.bounded(w.integer(74));
  // A spline the reader took from a file that stored only its fit points (flag 32) goes back
  // that way: its control points were computed from them.
  const bool control = (ctrls > 0 || fits == 0) && !(fits > 0 && (flags & 32));
  // The newer spline flags sit above bit 7 of group 70. With 70 = 1160 this gives 9; the control
  // point form writes 1, with bit 8 cleared, and the fit form writes 9, with bit 8 set.
  int newFlags = (flags >> 7) & 0xFF;
  // From R2013 the form number (1 for control points, 2 for fit points) is followed by the flags
  // and one more number; earlier releases have the form number alone.
  if (w.since(DwgRelease::R2013)) {
    if (control) {
      d.BL(1);
      d.BL(newFlags & ~8);
      d.BL(15);
    } else {
      d.BL(2);
      d.BL(newFlags | 8);
      d.BL(0);
    }
  } else {
    d.BL(control ? 1 : 2);
  }
  d.BL(degree);
  if (control) {
    d.B((flags & 4) != 0);
    d.B((flags & 1) != 0);
    d.B((flags & 2) != 0);
    w.bd(42, 1e-10);
    w.bd(43, 1e-10);
    d.BL(knots);
    d.BL(ctrls);
    // Has to be asked before the weights are taken. When one weight is present the file holds a
    // weight for each control point, and missing ones become 1.
    bool weighted = w.has(41);
    d.B(weighted);
    for (int i = 0; i < knots; ++i) w.bd(40);
    for (int i = 0; i < ctrls; ++i) {
      w.p3bd(10);
      if (weighted) w.bd(41, 1);
    }
    // Fit data the control points stand for are not stored.
    for (int i = 0; i < fits; ++i) w.point(11);
    // These groups are taken without being written so that they do not stay behind: a helix reads
    // its own 11 and 12 groups after this function.
    w.take(44);
    w.point(12);
    w.point(13);
  } else {
    w.bd(44, 1e-10);
    w.p3bd(12);
    w.p3bd(13);
    d.BL(fits);
    for (int i = 0; i < fits; ++i) w.p3bd(11);
    // The same clearing for the fit form. Knots and control points left in place would be taken
    // for the helix's own 40 and 10 groups.
    w.take(42);
    w.take(43);
    // Control points computed from the fit points are not stored.
    for (int i = 0; i < knots; ++i) w.take(40);
    for (int i = 0; i < ctrls; ++i) w.point(10);
  }
}

void spline(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  splineBody(w);
}

void helix(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  splineBody(w);
  // The helix's fields reuse the codes 10, 11, 12, 40, 41 and 42 of the spline before them, so
  // splineBody must have run and used up its groups.
  w.bl(90);
  w.bl(91);
  w.p3bd(10);
  w.p3bd(11);
  w.p3bd(12, DwgPoint3{0, 0, 1});
  w.bd(40);
  w.bd(41);
  w.bd(42);
  w.b(290);
  w.rc(280);
}

void rayOrXline(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  w.p3bd(10);
  w.p3bd(11, DwgPoint3{1, 0, 0});
}

// ---- Texts, leaders, tolerances, multilines -------------------------------------------------

void mtext(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  w.p3bd(10);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  DwgPoint3 dir{1, 0, 0};
  // The file stores the direction as a vector. Group 11 gives it directly; otherwise the angle in
  // group 50 is turned into one, so 90 degrees becomes 0,1,0 up to rounding. With neither, the
  // text runs along x.
  if (w.has(11)) dir = w.point(11);
  else if (w.has(50)) {
    double a = w.real(50) * kDegToRad;
    dir = DwgPoint3{std::cos(a), std::sin(a), 0};
  }
  d.P3BD(dir);
  w.bd(41);
  if (w.since(DwgRelease::R2007)) w.bd(46);
  w.bd(40, 0.2);
  w.bs(71, 1);
  w.bs(72, 1);
  w.bd(43);
  w.bd(42);
  // A long text is split in DXF: the 3 groups hold the leading pieces and group 1 the last one.
  // The file has one string.
  std::string value;
  while (const DwgOutGroup* g = w.take(3)) value += g->text;
  value += w.text(1);
  w.TV(value);
  w.hName(7, T::kStyle);
  if (w.since(DwgRelease::R2000)) {
    w.bs(73, 1);
    w.bd(44, 1);
    d.B(false);
  }
  if (w.since(DwgRelease::R2004)) {
    // The background fields follow just when a fill bit is set in the value written here. From
    // R2018 bit 0x10 brings them in as well.
    int32_t bg = w.bl(90);
    if (bg & (w.since(DwgRelease::R2018) ? 0x11 : 0x01)) {
      w.bd(45, 1.5);
      w.cmc(63, 256);
      w.bl(441);
    }
  }
  if (w.since(DwgRelease::R2018)) d.B(false);
}

void leader(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  d.B(false);
  w.bs(73, 3);
  w.bs(72);
  // The count is written by the call that returns it, so the loop writes as many points as the
  // file announces.
  int n = w.countBL(76);
  for (int i = 0; i < n; ++i) w.p3bd(10);
  d.P3BD(DwgPoint3{});
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.p3bd(211, DwgPoint3{1, 0, 0});
  w.p3bd(212);
  w.p3bd(213);
  // These two numbers have a place in the file just before R2010.
  if (w.before(DwgRelease::R2010)) {
    w.bd(40);
    w.bd(41);
  }
  w.b(74);
  w.b(71, true);
  d.BS(0);
  d.B(false);
  d.B(false);
  w.h(340);
  w.hName(3, T::kDimStyle);
}

void tolerance(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  w.p3bd(10);
  w.p3bd(11, DwgPoint3{1, 0, 0});
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.tv(1);
  w.hName(3, T::kDimStyle);
}

void mline(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  w.bd(40, 1);
  w.rc(70);
  w.p3bd(10);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.bs(71);
  // The number of lines is written ahead of the number of vertices and governs the inner loop.
  int lines = w.rc(73);
  int n = w.countBS(72);
  for (int i = 0; i < n; ++i) {
    w.p3bd(11);
    w.p3bd(12);
    w.p3bd(13);
    // Within a vertex, each line has its own counted list of segment parameters (41) and then one
    // of fill parameters (42). These groups repeat, so the nesting must follow the order in which
    // they were given.
    for (int k = 0; k < lines; ++k) {
      int segs = w.countBS(74);
      for (int j = 0; j < segs; ++j) w.bd(41);
      int fills = w.countBS(75);
      for (int j = 0; j < fills; ++j) w.bd(42);
    }
  }
  (void)d;
  w.h(340);
}

// ---- Hatches, images, underlays, OLE, meshes, solids ----------------------------------------

void hatch(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  if (w.since(DwgRelease::R2004)) {
    w.bl(450);
    w.bl(451);
    w.bd(460);
    w.bd(461);
    w.bl(452);
    w.bd(462);
    // The gradient's colours: a position (463), an index and perhaps a true colour.
    int n = w.countBL(453);
    for (int i = 0; i < n; ++i) {
      w.bd(463);
      DwgColor c;
      c.index = int16_t(w.integer(63, 256));
      // The 421 group is optional, so it must not be taken blindly from a later colour. Comparing
      // the pointers compares places in the group list: with 463, 63, 463, 63, 421 the first
      // colour finds a 463 ahead of the 421 and gets no true colour.
      if (const DwgOutGroup* rgb = w.peek(421)) {
        // (421 belongs to this colour when it comes before the next 463.)
        const DwgOutGroup* next = w.peek(463);
        if (!next || rgb < next) {
          c.hasRgb = true;
          c.rgb = uint32_t(w.integer(421)) & 0xFFFFFF;
        }
      }
      w.CMC(c);
    }
    w.tv(470);
  }
  // Just the z is stored. Taking the point here also removes the first 10 group, so the boundary
  // paths below start with their own.
  DwgPoint3 elevation = w.point(10);
  d.BD(elevation.z);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.tv(2);
  const bool solid = w.b(70);
  w.b(71);
  int paths = w.countBL(91);
  bool derived = false;
  for (int p = 0; p < paths; ++p) {
    int flags = w.bl(92);
    // One path with flag 4 is enough to bring in the pixel size near the end of the record, so
    // this is remembered across the paths.
    if (flags & 4) derived = true;
    // Flag 2 tells the two kinds of path apart: without it the path is a list of typed edges, with
    // it a polyline of points with optional bulges.
    if (!(flags & 2)) {
      int segs = w.countBL(93);
      for (int s = 0; s < segs; ++s) {
        int type = w.rc(72);
        // 1 is a line, 2 a circular arc, 3 an elliptic arc and 4 a spline. Another type writes
        // nothing after its type byte.
        switch (type) {
          case 1: w.p2rd(10); w.p2rd(11); break;
          case 2: w.p2rd(10); w.bd(40); w.angleBD(50); w.angleBD(51); w.b(73, true); break;
          case 3: w.p2rd(10); w.p2rd(11); w.bd(40); w.angleBD(50); w.angleBD(51); w.b(73, true); break;
          case 4: {
            w.bl(94);
            // Decides whether each control point below is followed by a weight; a missing weight
            // becomes 1.
            bool rational = w.b(73);
            w.b(74);
            int knots = w.countBL(95), ctrls = w.countBL(96);
            for (int k = 0; k < knots; ++k) w.bd(40);
            for (int k = 0; k < ctrls; ++k) {
              w.p2rd(10);
              if (rational) w.bd(42, 1);
            }
            if (w.since(DwgRelease::R2010)) {
              int fits = w.countBL(97);
              if (fits) {
                for (int k = 0; k < fits; ++k) w.p2rd(11);
                w.p2rd(12);
                w.p2rd(13);
              }
            }
            break;
          }
          default: break;
        }
      }
    } else {
      bool bulges = w.b(72);
      w.b(73, true);
      int n = w.countBL(93);
      for (int k = 0; k < n; ++k) {
        w.p2rd(10);
        if (bulges) w.bd(42);
      }
    }
    int sources = w.bounded(w.integer(97));
    std::vector<uint64_t> refs;
    // The source objects are gathered first, then written as a count and soft pointers (4), so the
    // boundary does not own them.
    for (int k = 0; k < sources; ++k) refs.push_back(w.handleOf(330));
    d.BL(int32_t(refs.size()));
    for (uint64_t h : refs) w.H(4, h);
  }
  w.bs(75);
  w.bs(76, 1);
  // A solid fill has no pattern, so angle, scale and the pattern's lines are left out altogether.
  if (!solid) {
    w.angleBD(52);
    w.bd(41, 1);
    w.b(77);
    int n = w.countBS(78);
    for (int i = 0; i < n; ++i) {
      w.angleBD(53);
      d.BD(w.real(43));
      d.BD(w.real(44));
      d.BD(w.real(45));
      d.BD(w.real(46));
      int dashes = w.countBS(79);
      for (int k = 0; k < dashes; ++k) w.bd(49);
    }
  }
  if (derived) w.bd(47);
  // Comes last for a second reason: the seed points use code 10 too, and after the paths have
  // taken theirs the remaining ones are the seeds.
  int seeds = w.countBL(98);
  for (int k = 0; k < seeds; ++k) w.p2rd(10);
}

void raster(DwgObjectWriter& w) {
  w.bl(90);
  w.p3bd(10);
  w.p3bd(11, DwgPoint3{1, 0, 0});
  w.p3bd(12, DwgPoint3{0, 1, 0});
  w.p2rd(13);
  w.h(340);
  w.bs(70, 7);
  w.b(280);
  w.rc(281, 50);
  w.rc(282, 50);
  w.rc(283);
  w.h(360);
  // Taken for any release but written just from R2010.
  bool clipMode = w.integer(290) != 0;
  if (w.since(DwgRelease::R2010)) w.data().B(clipMode);
  int type = w.bs(71, 1);
  int n = w.bounded(w.integer(91, 2));
  // A rectangular boundary (type 1) has exactly two corners and no count. For other types the
  // count goes first: a polygon of five points writes 5 and then the points.
  if (type == 1) n = 2;
  else w.data().BL(n);
  for (int i = 0; i < n; ++i) w.p2rd(14);
}

void image(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  raster(w);
}

void underlay(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  w.h(340);
  w.p3bd(210, DwgPoint3{0, 0, 1});
  w.p3bd(10);
  w.angleBD(50);
  w.bd(41, 1);
  w.bd(42, 1);
  w.bd(43, 1);
  int flags = w.rc(280);
  w.rc(281, 100);
  w.rc(282);
  int n = 0;
  // The clip points have no count in DXF, so the 11 groups are counted before the loop takes them.
  for (const DwgOutGroup& g : w.groups())
    if (g.code == 11) ++n;
  d.BL(n);
  for (int i = 0; i < n; ++i) w.p2rd(11);
  // A second list of clip points exists in the file just when bit 16 is set.
  if (flags & 16) {
    int m = w.countBS(170);
    for (int i = 0; i < m; ++i) w.p2rd(12);
  }
}

void ole2frame(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  w.bs(71, 2);
  if (w.since(DwgRelease::R2000)) w.bs(72);
  // The data comes in pieces of group 310 and is joined, because its total length stands in front
  // of it.
  std::string bytes;
  while (const DwgOutGroup* g = w.take(310)) bytes += g->text;
  d.BL(int32_t(bytes.size()));
  d.RB(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  if (w.since(DwgRelease::R2000)) w.rc(73);
}

void mesh(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  w.bs(71, 2);
  w.b(72);
  int sub = w.countBL(91);
  for (int i = 0; i < sub; ++i) w.p3bd(10);
  int vertices = w.countBL(92);
  for (int i = 0; i < vertices; ++i) w.p3bd(10);
  // This count is the length of the face list, not the number of faces: the list holds the size of
  // each face followed by its vertex numbers.
  int faces = w.countBL(93);
  for (int i = 0; i < faces; ++i) w.bl(90);
  int edges = w.countBL(94);
  // An edge is two vertex numbers, so three edges take six groups. They have the same code 90 as
  // the face list, which must therefore have been taken completely before.
  for (int i = 0; i < 2 * edges; ++i) w.bl(90);
  int creases = w.countBL(95);
  for (int i = 0; i < creases; ++i) w.bd(140);
  d.B(false);
  d.B(false);
}

void modeler(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  DwgBitWriter& d = w.data();
  std::string binary, sat;
  // Collects the two forms the solid's data can have: binary pieces from 310 and text from 1 and
  // 3. A 3 group is joined as it stands, while a 1 group ends its line.
  for (size_t k = 0; k < w.groups().size(); ++k) {
    const DwgOutGroup& g = w.groups()[k];
    if (g.code == 310) binary += g.text;
  }
  for (size_t k = 0; k < w.groups().size(); ++k) {
    const DwgOutGroup& g = w.groups()[k];
    if (g.code == 3) sat += g.text;
    if (g.code == 1) {
      sat += g.text;
      sat += '\n';
    }
  }
  const bool empty = binary.empty() && sat.empty();
  d.B(empty);
  if (!empty) {
    d.B(false);
    // Binary data wins when both forms are present. It is written as version 2 with no length in
    // front, the text as version 1 in counted blocks.
    if (!binary.empty()) {
      d.BS(2);
      d.RB(reinterpret_cast<const uint8_t*>(binary.data()), binary.size());
    } else {
      d.BS(1);
      // The text form mirrors the printable characters: A (65) becomes 94 and 94 becomes 65, so
      // the same step undoes itself. Spaces, line ends and bytes from 127 up stay as they are.
      for (char& c : sat)
        if (static_cast<unsigned char>(c) > 32 && static_cast<unsigned char>(c) < 127) c = char(159 - static_cast<unsigned char>(c));
      // Blocks of at most 4096 bytes, each after its length, ended by a length of 0. A text of
      // 5000 bytes gives 4096, 904 and then 0.
      for (size_t at = 0; at < sat.size(); at += 4096) {
        size_t n = std::min<size_t>(4096, sat.size() - at);
        d.BL(int32_t(n));
        d.RB(reinterpret_cast<const uint8_t*>(sat.data() + at), n);
      }
      d.BL(0);
    }
  }
  // No wireframe, no silhouettes, no further modeller data.
  d.B(false);
  d.BL(0);
  d.B(true);
  if (w.since(DwgRelease::R2007)) {
    d.BL(0);
    w.H(5, 0);
  }
}

// ---- Objects --------------------------------------------------------------------------------

void xrecord(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  // The items are built in a writer of their own, because their total size in bytes has to stand
  // before them.
  DwgBitWriter items(w.release(), CP_UTF_8);
  int cloning = 1;
  bool first280 = true;
  const std::vector<DwgOutGroup>& gs = w.groups();
  // Values may be held as text, so these two convert from whichever kind the group has. Text that
  // is not a number gives 0.
  auto asReal = [](const DwgOutGroup& g) {
    return g.kind == DwgOutGroup::kReal ? g.d : g.kind == DwgOutGroup::kInt ? double(g.i) : std::strtod(g.text.c_str(), nullptr);
  };
  auto asInt = [](const DwgOutGroup& g) {
    return g.kind == DwgOutGroup::kInt ? g.i : g.kind == DwgOutGroup::kReal ? int64_t(g.d) : std::strtoll(g.text.c_str(), nullptr, 10);
  };
  for (size_t k = 0; k < gs.size(); ++k) {
    const DwgOutGroup& g = gs[k];
    const int code = g.code;
    if (code == 100) continue;
    // Just the first group after any subclass marker can be the cloning flag. A 280 after another
    // group is ordinary data, which is why the flag is cleared below for whatever comes first.
    if (code == 280 && first280) {
      // The cloning flag comes first in DXF and after the data in the file.
      first280 = false;
      cloning = int(asInt(g));
      continue;
    }
    first280 = false;
    // The group code alone decides how a value is stored, whatever kind the group holds. The order
    // of the branches below matters little, but code 1004 must stay out of the strings because it
    // is binary. A code that fits no branch is not written.
    bool isString = (code >= 0 && code <= 4) || (code >= 6 && code <= 9) || (code >= 100 && code <= 102) ||
                    (code >= 300 && code <= 309) || (code >= 410 && code <= 419) || (code >= 430 && code <= 439) ||
                    (code >= 470 && code <= 479) || code == 999 || (code >= 1000 && code <= 1009 && code != 1004);
    bool isHandle = code == 5 || code == 105 || (code >= 320 && code <= 369) || (code >= 390 && code <= 399);
    bool isPoint = (code >= 10 && code <= 17) || (code >= 110 && code <= 119) || (code >= 210 && code <= 219) ||
                   (code >= 1010 && code <= 1019);
    bool isReal = (code >= 38 && code <= 59) || (code >= 140 && code <= 149) || (code >= 460 && code <= 469) ||
                  (code >= 1040 && code <= 1042);
    bool isBinary = (code >= 310 && code <= 319) || code == 1004;
    if (isString) {
      items.RS(int16_t(code));
      OdString wide = OdCharMapper::utf8ToWide(g.text);
      std::vector<uint16_t> units;
      for (int q = 0; q < wide.getLength(); ++q) {
        uint32_t c = uint32_t(wide[q]);
        // Characters beyond 16 bits are split into a surrogate pair. U+1F600 leaves 0xF600 after
        // the subtraction and gives D83D and DE00.
        if (c >= 0x10000) {
          c -= 0x10000;
          units.push_back(uint16_t(0xD800 + (c >> 10)));
          units.push_back(uint16_t(0xDC00 + (c & 0x3FF)));
        } else {
          units.push_back(uint16_t(c));
        }
      }
      // The length field has 16 bits and counts units, not characters, so a longer string is cut
      // to what it can express.
      if (units.size() > 0xFFFF) units.resize(0xFFFF);
      items.RS(int16_t(units.size()));
      for (uint16_t u : units) items.RS(int16_t(u));
    } else if (isHandle) {
      // A handle held as text is hexadecimal. It goes out as eight bytes, lowest first, whatever
      // its size.
      uint64_t h = g.kind == DwgOutGroup::kHandle ? g.h : std::strtoull(g.text.c_str(), nullptr, 16);
      items.RS(int16_t(code));
      for (int q = 0; q < 8; ++q) items.RC(uint8_t(h >> (8 * q)));
    } else if (isPoint) {
      DwgPoint3 p;
      p.x = asReal(g);
      // A point is one item in the file but up to three groups in DXF. For code 10 a following 20
      // and 30 are drawn in and k moves past them; a coordinate that does not follow directly
      // stays zero.
      if (k + 1 < gs.size() && gs[k + 1].code == code + 10) p.y = asReal(gs[++k]);
      if (k + 1 < gs.size() && gs[k + 1].code == code + 20) p.z = asReal(gs[++k]);
      items.RS(int16_t(code));
      items.P3RD(p);
    } else if (isReal) {
      items.RS(int16_t(code));
      items.RD(asReal(g));
    } else if (isBinary) {
      // The length is a single byte, so longer data becomes several items with the same code: 600
      // bytes give 255, 255 and 90. The test for at == 0 lets empty data through once, as an item
      // of length 0.
      for (size_t at = 0; at < g.text.size() || at == 0; at += 255) {
        size_t n = std::min<size_t>(255, g.text.size() - at);
        items.RS(int16_t(code));
        items.RC(uint8_t(n));
        items.RB(reinterpret_cast<const uint8_t*>(g.text.data() + at), n);
        if (g.text.size() <= at + 255) break;
      }
    } else if ((code >= 60 && code <= 79) || (code >= 170 && code <= 179) || (code >= 270 && code <= 279) ||
               (code >= 370 && code <= 389) || (code >= 400 && code <= 409) || code == 1070) {
      items.RS(int16_t(code));
      items.RS(int16_t(asInt(g)));
    } else if (code >= 280 && code <= 299) {
      items.RS(int16_t(code));
      items.RC(uint8_t(asInt(g)));
    } else if ((code >= 90 && code <= 99) || (code >= 420 && code <= 429) || (code >= 440 && code <= 459) ||
               code == 1071) {
      items.RS(int16_t(code));
      items.RL(int32_t(asInt(g)));
    } else if (code >= 160 && code <= 169) {
      items.RS(int16_t(code));
      // 64-bit numbers are written byte by byte, lowest first, like the handles.
      uint64_t v = uint64_t(asInt(g));
      for (int q = 0; q < 8; ++q) items.RC(uint8_t(v >> (8 * q)));
    }
  }
  DwgBitWriter& d = w.data();
  d.BL(int32_t(items.bytes().size()));
  d.append(items);
  if (w.since(DwgRelease::R2000)) d.BS(int16_t(cloning));
}

void group(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.tv(300);
  w.bs(70);
  w.bs(71, 1);
  std::vector<uint64_t> members;
  // Members that are not written to the file are dropped before counting, so the group has no
  // handle to a missing object.
  while (const DwgOutGroup* g = w.take(340))
    if (w.context().written(g->h)) members.push_back(g->h);
  w.data().BL(int32_t(members.size()));
  for (uint64_t h : members) w.H(5, h);
}

void mlineStyle(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.tv(2);
  w.bs(70);
  w.tv(3);
  // This takes the first 62, the fill colour. The elements below use the same code, so it must be
  // taken ahead of them.
  w.cmc(62, 256);
  w.angleBD(51, 90);
  w.angleBD(52, 90);
  int n = w.rc(71);
  for (int i = 0; i < n; ++i) {
    w.bd(49);
    w.cmc(62, 256);
    std::string lt = w.text(6, "BYLAYER");
    OdString name = OdCharMapper::utf8ToWide(lt);
    // Before R2018 an element stores its line type as an index: 32766 for BYBLOCK, 0 for
    // CONTINUOUS and 32767 for other names. From R2018 it stores a handle found by name. A missing
    // name counts as BYLAYER.
    if (w.before(DwgRelease::R2018)) {
      int index = name.iCompare(L"BYBLOCK") == 0 ? 32766 : name.iCompare(L"CONTINUOUS") == 0 ? 0 : 32767;
      w.data().BS(int16_t(index));
    } else {
      w.H(5, w.context().recordHandle(T::kLinetype, lt));
    }
  }
}

void imageDef(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.bl(90);
  w.p2rd(10);
  w.tv(1);
  w.b(280, true);
  w.rc(281);
  w.p2rd(11);
}

void imageDefReactor(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  // Just a version number is stored, 2 when the group is missing.
  w.bl(90, 2);
}

void rasterVariables(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.bl(90);
  w.bs(70);
  w.bs(71, 1);
  w.bs(72);
}

void wipeoutVariables(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.bs(70);
}

void sortentsTable(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  DwgBitWriter& d = w.data();
  uint64_t block = w.handleOf(330);
  std::vector<std::pair<uint64_t, uint64_t>> pairs;  // entity, sort handle
  // An entity (331) and its sort handle (5) come in turns. The 5 is taken even when the entity is
  // then dropped as unwritten, otherwise the later pairs would slip by one. Without a 5 the entity
  // sorts by its own handle.
  while (const DwgOutGroup* e = w.take(331)) {
    const DwgOutGroup* s = w.take(5);
    uint64_t sort = s ? (s->kind == DwgOutGroup::kHandle ? s->h : std::strtoull(s->text.c_str(), nullptr, 16)) : e->h;
    if (w.context().written(e->h)) pairs.emplace_back(e->h, sort);
  }
  d.BL(int32_t(pairs.size()));
  // The sort handles go straight into the data with code 0, since they are values to sort by and
  // not references. The entities follow after the block as soft pointers, in the same order as the
  // sort handles.
  for (const auto& p : pairs) d.H(0, p.second);
  w.H(4, block);
  for (const auto& p : pairs) w.H(4, p.first);
}

void underlayDefinition(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.tv(1);
  w.tv(2);
}

void bookColor(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  DwgColor c;
  c.index = int16_t(w.integer(62, 256));
  if (const DwgOutGroup* g = w.take(420)) {
    c.hasRgb = true;
    c.rgb = uint32_t(g->i) & 0xFFFFFF;
  }
  // The same split at the first dollar sign as for layer colours. Without one, the whole text is
  // the colour name.
  if (const DwgOutGroup* g = w.take(430)) {
    size_t dollar = g->text.find('$');
    if (dollar == std::string::npos) c.colorName = g->text;
    else {
      c.bookName = g->text.substr(0, dollar);
      c.colorName = g->text.substr(dollar + 1);
    }
  }
  w.CMC(c);
}

void sun(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  // The fields go out in a fixed order, with a default for each group that may be missing; the
  // light is on and white (colour 7) unless the groups say otherwise.
  w.bl(90, 1);
  w.b(290, true);
  w.cmc(63, 7);
  w.bd(40, 1);
  w.b(291, true);
  w.bl(91);
  w.bl(92);
  w.b(292);
  w.bl(70);
  w.bs(71, 256);
  w.rc(280, 1);
}

// ---- Proxies --------------------------------------------------------------------------------

// The proxy's own fields and the data and handles it was read with.
void proxyBody(DwgObjectWriter& w) {
  DwgBitWriter& d = w.data();
  // Both are taken first, as the form of the version field depends on the release.
  const int64_t classId = w.integer(90);
  const int64_t version = w.integer(95);
  d.BL(int32_t(classId));
  if (w.before(DwgRelease::R2018)) {
    d.BL(int32_t(version));
  } else {
    // From R2018 the version is split into its low 16 bits and the part above them: 196640
    // (0x30020) gives 32 and then 3.
    d.BL(int32_t(version & 0xFFFF));
    d.BL(int32_t(version >> 16));
  }
  if (w.since(DwgRelease::R2000)) w.b(70);
  // Has to come last, after the proxy's own fields, because the kept data is what follows them in
  // the object.
  w.writeKeptData();
}

void proxyEntity(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginEntity();
  proxyBody(w);
}

void proxyObject(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  proxyBody(w);
}

// An object of a class the reader does not decode, read from a DWG file: its common part and the
// data and handles it was read with.
void keptEntity(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  // Unlike a proxy, there are no class or version fields between the common part and the kept
  // data.
  w.beginEntity();
  w.writeKeptData();
}

void keptObject(DwgObjectWriter& w, const OdDbObject*, const DwgWriteLinks&) {
  w.beginObject();
  w.writeKeptData();
}

struct ByName {
  const char* name;
  DwgWriteKind kind;
};

// Kinds that the DXF name alone can tell apart. Several names share a program when their fields
// are the same, such as the three underlays, or regions, solids and bodies. Type 0 comes with the
// class name under which the type is found.
const ByName kByName[] = {
    {"ATTRIB", {2, nullptr, true, &attrib}},
    {"ATTDEF", {3, nullptr, true, &attdef}},
    {"3DFACE", {28, nullptr, true, &face3d}},
    {"SHAPE", {33, nullptr, true, &shape}},
    {"VIEWPORT", {34, nullptr, true, &viewportEntity}},
    {"ELLIPSE", {35, nullptr, true, &ellipse}},
    {"SPLINE", {36, nullptr, true, &spline}},
    {"REGION", {37, nullptr, true, &modeler}},
    {"3DSOLID", {38, nullptr, true, &modeler}},
    {"BODY", {39, nullptr, true, &modeler}},
    {"RAY", {40, nullptr, true, &rayOrXline}},
    {"XLINE", {41, nullptr, true, &rayOrXline}},
    {"MTEXT", {44, nullptr, true, &mtext}},
    {"LEADER", {45, nullptr, true, &leader}},
    {"TOLERANCE", {46, nullptr, true, &tolerance}},
    {"MLINE", {47, nullptr, true, &mline}},
    {"GROUP", {72, nullptr, false, &group}},
    {"MLINESTYLE", {73, nullptr, false, &mlineStyle}},
    {"OLE2FRAME", {74, nullptr, true, &ole2frame}},
    {"HATCH", {78, nullptr, true, &hatch}},
    {"XRECORD", {79, nullptr, false, &xrecord}},
    {"IMAGE", {0, "IMAGE", true, &image}},
    {"WIPEOUT", {0, "WIPEOUT", true, &image}},
    {"IMAGEDEF", {0, "IMAGEDEF", false, &imageDef}},
    {"IMAGEDEF_REACTOR", {0, "IMAGEDEF_REACTOR", false, &imageDefReactor}},
    {"RASTERVARIABLES", {0, "RASTERVARIABLES", false, &rasterVariables}},
    {"WIPEOUTVARIABLES", {0, "WIPEOUTVARIABLES", false, &wipeoutVariables}},
    {"SORTENTSTABLE", {0, "SORTENTSTABLE", false, &sortentsTable}},
    {"PDFUNDERLAY", {0, "PDFUNDERLAY", true, &underlay}},
    {"DWFUNDERLAY", {0, "DWFUNDERLAY", true, &underlay}},
    {"DGNUNDERLAY", {0, "DGNUNDERLAY", true, &underlay}},
    {"PDFDEFINITION", {0, "PDFDEFINITION", false, &underlayDefinition}},
    {"DWFDEFINITION", {0, "DWFDEFINITION", false, &underlayDefinition}},
    {"DGNDEFINITION", {0, "DGNDEFINITION", false, &underlayDefinition}},
    {"MESH", {0, "MESH", true, &mesh}},
    {"HELIX", {0, "HELIX", true, &helix}},
    {"DBCOLOR", {0, "DBCOLOR", false, &bookColor}},
    {"SUN", {0, "SUN", false, &sun}},
    {"ARC_DIMENSION", {0, "ARC_DIMENSION", true, &dimArc}},
    {"LARGE_RADIAL_DIMENSION", {0, "LARGE_RADIAL_DIMENSION", true, &dimLargeRadial}},
    {"ACAD_TABLE", {0, "ACAD_TABLE", true, &table}},
    {"MULTILEADER", {0, "MULTILEADER", true, &multileader}},
};

// These are picked by class because a DXF name can stand for several of them: DIMENSION, VERTEX
// and POLYLINE each cover types with different layouts.
const DwgWriteKind kInsert{7, nullptr, true, &insert};
const DwgWriteKind kMInsert{8, nullptr, true, &minsert};
const DwgWriteKind kVertex2d{10, nullptr, true, &vertex2d};
const DwgWriteKind kVertex3d{11, nullptr, true, &vertexPoint};
const DwgWriteKind kVertexMesh{12, nullptr, true, &vertexPoint};
const DwgWriteKind kVertexPface{13, nullptr, true, &vertexPoint};
const DwgWriteKind kFaceRecord{14, nullptr, true, &vertexPfaceFace};
const DwgWriteKind kPolyline2d{15, nullptr, true, &polyline2d};
const DwgWriteKind kPolyline3d{16, nullptr, true, &polyline3d};
const DwgWriteKind kPolyFace{29, nullptr, true, &polylinePface};
const DwgWriteKind kPolygonMesh{30, nullptr, true, &polylineMesh};
const DwgWriteKind kDimOrdinate{20, nullptr, true, &dimOrdinate};
const DwgWriteKind kDimLinear{21, nullptr, true, &dimLinear};
const DwgWriteKind kDimAligned{22, nullptr, true, &dimAligned};
const DwgWriteKind kDimAng3pt{23, nullptr, true, &dimAng3pt};
const DwgWriteKind kDimAng2ln{24, nullptr, true, &dimAng2ln};
const DwgWriteKind kDimRadius{25, nullptr, true, &dimRadius};
const DwgWriteKind kDimDiameter{26, nullptr, true, &dimDiameter};
const DwgWriteKind kSolid{31, nullptr, true, &solid};
const DwgWriteKind kTrace{32, nullptr, true, &solid};
const DwgWriteKind kProxyEntity{498, nullptr, true, &proxyEntity};
const DwgWriteKind kProxyObject{499, nullptr, false, &proxyObject};

}  // namespace

// The kinds of the second group of programs (null: none of them).
const DwgWriteKind* dwgWriteKindMore(const OdDbObject* o) {
  // The object must not be null; dwgWriteKindOf has returned before this for a null one. Classes
  // are compared for equality, not by kinship, so a class derived from one of these does not get
  // its program by accident and goes on to the name lookup.
  const OdRxClass* c = o->isA();
  if (c == OdDbMInsertBlock::desc()) return &kMInsert;
  if (c == OdDbBlockReference::desc()) return &kInsert;
  if (c == OdDb2dVertex::desc()) return &kVertex2d;
  if (c == OdDb3dPolylineVertex::desc()) return &kVertex3d;
  if (c == OdDbPolygonMeshVertex::desc()) return &kVertexMesh;
  if (c == OdDbPolyFaceMeshVertex::desc()) return &kVertexPface;
  if (c == OdDbFaceRecord::desc()) return &kFaceRecord;
  if (c == OdDb2dPolyline::desc()) return &kPolyline2d;
  if (c == OdDb3dPolyline::desc()) return &kPolyline3d;
  if (c == OdDbPolyFaceMesh::desc()) return &kPolyFace;
  if (c == OdDbPolygonMesh::desc()) return &kPolygonMesh;
  if (c == OdDbOrdinateDimension::desc()) return &kDimOrdinate;
  if (c == OdDbRotatedDimension::desc()) return &kDimLinear;
  if (c == OdDbAlignedDimension::desc()) return &kDimAligned;
  if (c == OdDb3PointAngularDimension::desc()) return &kDimAng3pt;
  if (c == OdDb2LineAngularDimension::desc()) return &kDimAng2ln;
  if (c == OdDbRadialDimension::desc()) return &kDimRadius;
  if (c == OdDbDiametricDimension::desc()) return &kDimDiameter;
  if (c == OdDbTrace::desc()) return &kTrace;
  if (c == OdDbSolid::desc()) return &kSolid;
  if (c == OdDbProxyEntity::desc()) return &kProxyEntity;
  if (c == OdDbProxyObject::desc()) return &kProxyObject;
  // Built once, on the first call that none of the classes above has answered. The map points into
  // kByName and copies nothing but the names.
  static const std::unordered_map<std::string, const DwgWriteKind*> table = [] {
    std::unordered_map<std::string, const DwgWriteKind*> t;
    for (const ByName& b : kByName) t.emplace(b.name, &b.kind);
    return t;
  }();
  auto it = table.find(OdCharMapper::wideToUtf8(o->dxfName()));
  return it == table.end() ? nullptr : it->second;
}

const DwgWriteKind* dwgWriteKeptKind(bool entity) {
  // The type is 0 and the class name null, so the caller has to supply the type from the object's
  // class. Both kinds are static, which keeps the returned pointer valid after the call.
  static const DwgWriteKind kKeptEntity{0, nullptr, true, &keptEntity};
  static const DwgWriteKind kKeptObject{0, nullptr, false, &keptObject};
  return entity ? &kKeptEntity : &kKeptObject;
}

}  // namespace dwgwrite
