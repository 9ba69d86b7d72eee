// The decoding of one DWG object into the DXF groups the database's objects read: the object's
// frame (size, type, handle, extended data, graphics, the common entity data and handles), and
// the readers the object programs (DwgObjectPrograms) call, each naming the bit code it reads
// and the DXF group it becomes.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/db/DbDxfFiler.h"
#include "kit/dwg/DwgBitReader.h"
#include "kit/dwg/DwgHeader.h"

// What decoding objects needs to know of the file as a whole.
struct DwgDecodeContext {
  DwgRelease release = DwgRelease::R2000;
  OdCodePageId codePage = CP_ANSI_1252;
  const uint8_t* objects = nullptr;  // the objects data (the whole file before R2004)
  size_t objectsSize = 0;
  const DwgHeaderHandles* handles = nullptr;
  // Names of registered applications and layers by handle (extended data names them so).
  const std::unordered_map<uint64_t, std::string>* appNames = nullptr;
  const std::unordered_map<uint64_t, std::string>* layerNames = nullptr;
  // Names of anonymous blocks and extra paper spaces, which files keep without the number
  // that makes them unique ("*D" becomes "*D3").
  const std::unordered_map<uint64_t, std::string>* blockNames = nullptr;
  // The colours of the colour-book objects (DBCOLOR) entity colours refer to, by handle.
  const std::unordered_map<uint64_t, DwgColor>* bookColors = nullptr;
};

// The groups of several objects decoded ahead of their loading: their texts in one buffer, each
// group's text found by its offset in it once the buffer is complete (point()).
struct DwgGroupStore {
  static constexpr uint64_t kNoText = ~uint64_t(0);
  std::vector<OdDbDxfItem> items;
  std::vector<uint64_t> textAt;  // per item: the offset of its text in `texts` (or kNoText)
  std::string texts;
  void clear() {
    items.clear();
    textAt.clear();
    texts.clear();
  }
  // Points the groups at their texts (after the last object was added).
  void point() {
    for (size_t i = 0; i < items.size(); ++i)
      if (textAt[i] != kNoText) items[i].text = texts.data() + textAt[i];
  }
};

// The kind of an object's handle reference to its owner and the entity's place.
enum class DwgEntMode : uint8_t { kOwner = 0, kPaperSpace = 1, kModelSpace = 2 };

class DwgObjectReader {
 public:
  // The group lists are sized once for the objects of a usual drawing and kept from object to
  // object (open clears them), so that objects grow them rarely.
  explicit DwgObjectReader(const DwgDecodeContext& ctx) : m_ctx(ctx) {
    m_items.reserve(kItemsAhead);
    m_texts.reserve(4 * kItemsAhead);
  }

  // Reads the frame of the object that starts at a byte offset of the objects data: its size
  // and type. Raises DwgReadError when it does not fit the data.
  void open(uint64_t offset);
  int type() const { return m_type; }
  uint64_t offset() const { return m_offset; }
  // Whether the object's CRC matches.
  bool crcMatches() const;
  uint64_t sizeBytes() const { return m_size; }
  // Where the object's bytes end in the objects data (after its CRC).
  uint64_t endOffset() const { return m_start + m_size + 2; }

  // The common part of an object or an entity, up to its own fields; the owner, reactors,
  // extension dictionary (and for entities layer, line type, plot style ...) are read from the
  // handle stream at once.
  void beginObject();
  void beginEntity();
  // The common data of an entity embedded in another (R2018 multi-line attributes): read past,
  // data and handles, since the embedding entity's own common data stand for it.
  void skipEmbeddedEntity();
  // The group an object's own handle is given with (DIMSTYLE uses 105).
  void setHandleCode(int code) { m_handleCode = code; }
  // Ends the object: the extended data become the last groups.
  void finish();

  uint64_t handle() const { return m_handle; }
  uint64_t ownerHandle() const { return m_owner; }
  DwgEntMode entMode() const { return m_entMode; }
  // R13-R2000: the next entity of the chain a block or complex entity lists.
  uint64_t nextEntity() const { return m_next; }
  bool isEntity() const { return m_isEntity; }
  DwgRelease release() const { return m_ctx.release; }
  bool since(DwgRelease r) const { return m_ctx.release >= r; }
  bool before(DwgRelease r) const { return m_ctx.release < r; }
  const DwgDecodeContext& context() const { return m_ctx; }

  // The groups produced, ready for OdDbDxfFiler once finish has run (valid until the next open).
  const std::vector<OdDbDxfItem>& items() const { return m_items; }
  // Adds the groups produced, with their texts, to a store of several objects' groups.
  void copyGroupsTo(DwgGroupStore& store) const;

  // ---- Fields: read a value and record it as a group (code 0: read, not recorded) ----------
  bool b(int code = 0);
  int bb(int code = 0);
  int b3(int code = 0);
  int bs(int code = 0);
  int32_t bl(int code = 0);
  int64_t bll(int code = 0);
  int rc(int code = 0);
  int rs(int code = 0);
  int32_t rl(int code = 0);
  double bd(int code = 0);
  double rd(int code = 0);
  double dd(int code, double defaultValue);
  // An angle stored in radians, recorded in degrees (as DXF gives angles).
  double angleBD(int code);
  double angleRD(int code);
  DwgPoint3 p2rd(int code = 0);
  DwgPoint3 p3rd(int code = 0);
  DwgPoint3 p2bd(int code = 0);
  DwgPoint3 p3bd(int code = 0);
  DwgPoint3 be(int code = 210);
  double bt(int code = 39);
  std::string tv(int code = 0);
  DwgColor cmc(int code = 0);  // recorded as the index (and 420/430 when the colour has them)
  // A handle of the handle stream (absolute), recorded with the code.
  uint64_t h(int code = 0);
  // A handle recorded with a code that DXF gives as a name (layer 8, style 7, block 2 ...):
  // the database resolves it by handle.
  uint64_t hName(int code);
  // n raw bytes as binary groups (at most 127 bytes each).
  void bytes(int code, size_t n);
  // Keeps the rest of the object as a proxy keeps data it does not decode: the bits left up to
  // the handles (with the string stream of R2007 and later) as 93 and 310 groups, then every
  // handle left as 330 (soft pointer), 340 (hard pointer), 350 (soft owner) or 360 (hard owner).
  void keepRest();
  // Skips bits (fields the database has no place for are read past, not recorded).
  void skipBits(uint64_t n);
  // The bits left in the data (for bounds on counts).
  DwgBitReader& data() { return m_data; }
  DwgBitReader& handles() { return m_handles; }
  // A count from the file checked against the data left (each item at least minBits bits).
  int32_t count(int32_t n, unsigned minBits, const char* what);
  // A count of texts (each with minBits of other data): R2007 and later keep the texts in the
  // string stream, where each takes at least 16 bits; before, in the data (at least 2 bits).
  int32_t textCount(int32_t n, unsigned minBits, const char* what);

  // ---- Groups without a field ---------------------------------------------------------------
  void marker(const char* subclass) { text(100, subclass); }
  void text(int code, std::string_view s);
  void integer(int code, int64_t v);
  void real(int code, double v) { push(code, OdDxfCode::kDouble).d = std::isfinite(v) ? v : 0.0; }
  void point(int code, const DwgPoint3& p, bool withZ = true) {
    real(code, p.x);
    real(code + 10, p.y);
    if (withZ) real(code + 20, p.z);
  }
  void handleGroup(int code, uint64_t h) { push(code, OdDxfCode::kHandle).h = h; }
  void nameHandle(int code, uint64_t h);  // a name group given by its record's handle
  void binary(int code, const uint8_t* p, size_t n);
  // Groups whose value is read from the data straight into the groups' texts: n UTF-16 units
  // (R2007 and later), n bytes in the drawing's code page, n bytes as one binary group.
  void textUtf16(int code, size_t n);
  void textCodePage(int code, size_t n);
  void binaryBytes(int code, size_t n);
  // A text group put before the group at an index (groups whose value comes later in the file).
  void insertText(size_t index, int code, std::string_view s);
  void insertInteger(size_t index, int code, int64_t v);
  // Sets bits of the integer group at an index (flags completed by a later field).
  void orFlags(size_t index, int64_t bits);
  // Moves the groups [from, to) after all others (groups read before DXF gives them).
  void moveToEnd(size_t from, size_t to);

 private:
  // Until finish, a group's text is its offset in m_texts (plus one, so that a group without
  // text keeps a null text): the texts' buffer moves as it grows. finish points them at it.
  static const char* textMark(size_t at) { return reinterpret_cast<const char*>(static_cast<uintptr_t>(at) + 1); }
  static size_t textOffset(const char* mark) { return static_cast<size_t>(reinterpret_cast<uintptr_t>(mark) - 1); }
  static constexpr size_t kItemsAhead = 64;
  // A new group (without text: null) at the end, at the object's offset; its value is set through the
  // reference.
  OdDbDxfItem& push(int code, OdDxfCode::Storage storage) {
    OdDbDxfItem& it = m_items.emplace_back();
    it.code = static_cast<OdInt16>(code);
    it.storage = storage;
    it.where = m_offset;
    return it;
  }
  // The subclass a 100 group's marker names (the same few come object after object: the last
  // ones are remembered), given with the group so that the database enters it without a lookup.
  OdDbDxfSub subclassOf(std::string_view marker);
  void moveLastTo(size_t index);
  void readExtendedData();
  void readGraphics();
  void commonHandles();
  void setStreams(uint64_t dataStart);

  const DwgDecodeContext& m_ctx;
  DwgBitReader m_data, m_strings, m_handles;
  uint64_t m_offset = 0;   // where the object's size starts
  uint64_t m_start = 0;    // byte where the object's data start (after the size)
  uint64_t m_size = 0;     // bytes of data
  uint64_t m_bitSize = 0;  // bits before the handle stream
  uint64_t m_handleBits = 0;  // R2010+: bits of the handle stream
  int m_type = 0;
  int m_handleCode = 5;
  bool m_isEntity = false;
  uint64_t m_handle = 0, m_owner = 0;
  DwgEntMode m_entMode = DwgEntMode::kOwner;
  int32_t m_reactors = 0;
  bool m_hasXdict = true;
  // Entity flags read in the data, whose handles come later.
  bool m_noLinks = true;
  uint64_t m_next = 0;
  int m_ltypeFlags = 0, m_plotFlags = 0, m_materialFlags = 0, m_shadowFlags = 0;
  bool m_byLayerLt = true;
  bool m_fullVs = false, m_faceVs = false, m_edgeVs = false;
  DwgColor m_color;

  std::vector<OdDbDxfItem> m_items;
  std::string m_texts;
  std::vector<OdDbDxfItem> m_xdata;
  static constexpr size_t kRecentSubs = 4;
  std::pair<std::string, OdDbDxfSub> m_recentSubs[kRecentSubs];
  size_t m_recentNext = 0;
  size_t m_recentHit = kRecentSubs - 1;  // the entry found last
};

// The "absolute" handle of an object's own handle reference of the form 0.n.bytes.
inline uint64_t dwgHandleValue(const DwgHandleRef& r) { return r.value; }
