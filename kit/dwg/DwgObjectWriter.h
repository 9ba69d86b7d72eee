// The encoding of one object of the database as a DWG object: the mirror of DwgObjectReader.
// The object's DXF groups (as it writes them for a DXF file) are its source; the writer's field
// calls name the group they take, in the order the reader's program reads the fields, so that
// each writing program reads like the reading one. The frame (size, handle stream size, type,
// handle, extended data, the common object and entity data, string stream, CRC) is put together
// here.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/db/DbDxfCode.h"
#include "kit/dwg/DwgBitWriter.h"
#include "kit/dwg/DwgSections.h"

class OdDbDatabase;

// One group of an object as it wrote itself, with the kind of value it holds.
struct DwgOutGroup {
  enum Kind : uint8_t { kText, kReal, kInt, kHandle, kBinary };
  int16_t code = 0;
  Kind kind = kText;
  union {
    double d;
    int64_t i;
    uint64_t h;
  };
  std::string text;
  DwgOutGroup() : i(0) {}
};

// What an object's writing needs of the drawing: handles by record name, applications by name,
// whether an object is written at all.
class DwgWriteContext {
 public:
  enum Table { kLayer, kLinetype, kStyle, kDimStyle, kBlock, kUcs, kView, kRegApp, kMlineStyle, kTableCount };
  virtual ~DwgWriteContext() = default;
  // The handle of the record of a table by name (0 when there is none).
  virtual uint64_t recordHandle(Table table, const std::string& name) const = 0;
  // Whether the object of a handle is written (references to others are written as null).
  virtual bool written(uint64_t handle) const = 0;
  virtual uint64_t modelSpace() const = 0;
  virtual uint64_t paperSpace() const = 0;
  // The colour-book colour object (DBCOLOR) of a name as DXF gives it ("book$colour"), or 0.
  virtual uint64_t bookColor(const std::string&) const { return 0; }
};

class DwgObjectWriter {
 public:
  DwgObjectWriter(DwgRelease release, const DwgWriteContext& ctx);

  DwgRelease release() const { return m_release; }
  bool since(DwgRelease r) const { return m_release >= r; }
  bool before(DwgRelease r) const { return m_release < r; }
  const DwgWriteContext& context() const { return m_ctx; }

  // Starts an object: its type, handle and groups (those before the first subclass marker are
  // the common part: handle, reactors, extension dictionary, owner).
  void begin(int type, uint64_t handle, std::vector<DwgOutGroup>&& groups);
  // The common data of an object or entity (extended data, reactors, extension dictionary,
  // owner; for entities the entity properties of the AcDbEntity section).
  void beginObject();
  void beginEntity();
  // The object's bytes, from its size to its CRC.
  void finish(DwgObjectBytes& out);

  uint64_t handle() const { return m_handle; }
  uint64_t owner() const { return m_owner; }

  // ---- The object's groups ------------------------------------------------------------------
  // The next group of a code not taken yet (null when none is left).
  const DwgOutGroup* take(int code);
  const DwgOutGroup* peek(int code) const;
  bool has(int code) const { return peek(code) != nullptr; }
  double real(int code, double def = 0);
  int64_t integer(int code, int64_t def = 0);
  std::string text(int code, const std::string& def = std::string());
  uint64_t handleOf(int code);
  DwgPoint3 point(int code, const DwgPoint3& def = DwgPoint3(), bool withZ = true);
  // The groups of the object (after the common part), for programs that walk them.
  const std::vector<DwgOutGroup>& groups() const { return m_groups; }
  size_t bodyStart() const { return m_body; }

  // ---- Fields: each takes its group and writes the value ---------------------------------------
  DwgBitWriter& data() { return m_data; }
  DwgBitWriter& handles() { return m_handles; }
  bool b(int code, bool def = false) { bool v = integer(code, def) != 0; m_data.B(v); return v; }
  int bs(int code, int def = 0) { int v = int(integer(code, def)); m_data.BS(int16_t(v)); return v; }
  int32_t bl(int code, int32_t def = 0) { int32_t v = int32_t(integer(code, def)); m_data.BL(v); return v; }
  int rc(int code, int def = 0) { int v = int(integer(code, def)); m_data.RC(uint8_t(v)); return v; }
  double bd(int code, double def = 0) { double v = real(code, def); m_data.BD(v); return v; }
  double rd(int code, double def = 0) { double v = real(code, def); m_data.RD(v); return v; }
  // Counts given by groups, written as the reader reads them: never more than the object has
  // groups (nor than the code holds), so that a count a file gives cannot make the writer loop on
  // nothing.
  int32_t bounded(int64_t n, int64_t most = 0x7FFFFFFF) const {
    const int64_t limit = std::min<int64_t>(most, int64_t(m_groups.size()));
    return int32_t(n < 0 ? 0 : n > limit ? limit : n);
  }
  int32_t countBL(int code) { int32_t n = bounded(integer(code)); m_data.BL(n); return n; }
  int countBS(int code) { int n = bounded(integer(code), 0x7FFF); m_data.BS(int16_t(n)); return n; }
  // An angle given in degrees, stored in radians.
  double angleBD(int code, double defDegrees = 0);
  DwgPoint3 p2rd(int code) { DwgPoint3 p = point(code, DwgPoint3(), false); m_data.P2RD(p); return p; }
  DwgPoint3 p3bd(int code, const DwgPoint3& def = DwgPoint3()) { DwgPoint3 p = point(code, def); m_data.P3BD(p); return p; }
  void be(int code = 210);
  void bt(int code = 39) { m_data.BT(real(code, 0)); }
  void cmc(int code, int defIndex = 256);
  // A colour (CMC): from R2004 on its names go where the object's texts go.
  void CMC(const DwgColor& c);
  std::string tv(int code, const std::string& def = std::string()) { std::string s = text(code, def); TV(s); return s; }
  // A text field (in the string stream from R2007 on).
  void TV(const std::string& s);
  // A handle reference of the handle stream taken from a group (0 when the object is not
  // written), with its reference code.
  uint64_t h(int code, uint8_t refCode = 5);
  // A handle reference of a record the group names (layer 8, style 7 ...).
  uint64_t hName(int code, DwgWriteContext::Table table, uint8_t refCode = 5);
  void H(uint8_t refCode, uint64_t value) { m_handles.H(refCode, m_ctx.written(value) ? value : 0); }
  // The data an object of an undecoded class was read with (93: its bits, with the string
  // stream and its flag; 310: the bytes), then the handles kept after them (330, 340, 350, 360).
  // The string stream is then the kept one: finish() adds none.
  void writeKeptData();

 private:
  void writeExtendedData();
  void writeGraphics();
  size_t findFrom(int code, size_t from) const;

  DwgRelease m_release;
  const DwgWriteContext& m_ctx;
  DwgBitWriter m_data, m_strings, m_handles;
  int m_type = 0;
  uint64_t m_handle = 0, m_owner = 0;
  std::vector<uint64_t> m_reactors;
  uint64_t m_xdict = 0;
  std::vector<DwgOutGroup> m_groups;
  std::vector<DwgOutGroup> m_xdata;
  size_t m_body = 0;
  std::vector<uint8_t> m_taken;
  std::unordered_map<int, size_t> m_cursor;
  uint64_t m_sizeFieldAt = 0;  // R2000-R2007: where the data's bit size goes
  bool m_keptTail = false;     // the data end with kept bits that hold their own string stream
};
