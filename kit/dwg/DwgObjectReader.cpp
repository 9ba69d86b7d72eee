// The frame of DWG objects and the readers that turn their fields into DXF groups.
#include "kit/dwg/DwgObjectReader.h"

#include <algorithm>

#include <cmath>
#include <cstring>

namespace {

// Angles are stored in radians and DXF gives them in degrees; angleBD and angleRD multiply by this
// only for the recorded group.
constexpr double kRadToDeg = 180.0 / 3.14159265358979323846;

// Upper-case hexadecimal without leading zeros, as DXF writes handles: 0x1F gives "1F" and 0 gives
// "0". Sixteen digits and the terminator fit the 24 bytes.
std::string hexOf(uint64_t v) {
  char buf[24];
  std::snprintf(buf, sizeof(buf), "%llX", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

// ---- Frame ----------------------------------------------------------------------------------

void DwgObjectReader::open(uint64_t offset) {
  // The reader is reused from object to object, so every per-object field goes back to its default
  // here. Several defaults matter because some releases do not store the field: the begin methods
  // then leave the value set here as it is.
  m_items.clear();
  m_texts.clear();
  m_xdata.clear();
  m_offset = offset;
  // Reset for each object, so setHandleCode has to be called after open and before beginObject,
  // which records the handle with this code.
  m_handleCode = 5;
  m_isEntity = false;
  m_owner = 0;
  m_entMode = DwgEntMode::kOwner;
  m_reactors = 0;
  m_hasXdict = true;
  m_noLinks = true;
  m_ltypeFlags = m_plotFlags = m_materialFlags = m_shadowFlags = 0;
  m_byLayerLt = true;
  m_next = 0;
  m_fullVs = m_faceVs = m_edgeVs = false;
  m_color.reset();
  // Nothing has been read yet, so an offset equal to the size is refused too.
  if (offset >= m_ctx.objectsSize) throw DwgReadError("an object offset past the end of the objects");
  DwgBitReader r(m_ctx.objects, m_ctx.objectsSize, m_ctx.release, m_ctx.codePage);
  r.seek(offset * 8);
  m_size = r.MS();
  // From R2010 the length of the handle stream stands before the object's data, and it is not
  // counted in m_size.
  m_handleBits = since(DwgRelease::R2010) ? r.UMC() : 0;
  // The size fields take whole bytes, so the division by 8 is exact.
  m_start = r.position() / 8;
  // The start is checked first and the size is compared with what remains, so neither the
  // subtraction nor the comparison can wrap on a huge size.
  if (m_size == 0 || m_start > m_ctx.objectsSize || m_size > m_ctx.objectsSize - m_start)
    throw DwgReadError("an object whose size runs past the end of the objects");
  m_data = DwgBitReader(m_ctx.objects + m_start, static_cast<size_t>(m_size), m_ctx.release, m_ctx.codePage);
  m_data.setReadable(static_cast<size_t>(m_ctx.objectsSize - m_start));
  m_type = m_data.OT();
  // The whole object for now. For R13 and R14 the real bit size comes later in the data, and
  // beginObject or beginEntity replaces this value.
  m_bitSize = m_size * 8;
  if (since(DwgRelease::R2010)) {
    // Without this check the unsigned subtraction below would wrap. With 100 bytes and 120 handle
    // bits, the data and strings end at bit 680 and the handles take bits 680 to 800.
    if (m_handleBits > m_size * 8) throw DwgReadError("an object's handle stream larger than the object");
    m_bitSize = m_size * 8 - m_handleBits;
  } else if (since(DwgRelease::R2000)) {
    m_bitSize = static_cast<uint32_t>(m_data.RL());
  }
  // The object's own handle is taken as its plain value. References read later may be relative to
  // it, so they are resolved with absolute(m_handle).
  m_handle = m_data.H().value;
}

bool DwgObjectReader::crcMatches() const {
  // Checked when asked (the reading walks objects more than once before it decodes them).
  if (m_start + m_size + 2 > m_ctx.objectsSize) return false;
  // The CRC covers the size fields as well as the data, and its two bytes follow the data, low
  // byte first. With offset 100, data from 102 and 50 bytes of data, bytes 100 to 151 are summed
  // and the stored value is at 152 and 153.
  const uint8_t* base = m_ctx.objects;
  uint16_t stored = static_cast<uint16_t>(base[m_start + m_size] | (base[m_start + m_size + 1] << 8));
  return DwgBitReader::crc8(0xC0C1, base + m_offset, static_cast<size_t>(m_start + m_size - m_offset)) == stored;
}

// Splits the object once the common data have been read, since only then is dataStart known. It
// must run before the first read from m_handles. All positions are bits counted from the start of
// the object's data.
void DwgObjectReader::setStreams(uint64_t dataStart) {
  if (m_bitSize > m_size * 8 || m_bitSize < dataStart) throw DwgReadError("an object's data size out of range");
  // The handle and string readers are copied from m_data before its own range is narrowed below.
  m_handles = m_data;
  m_handles.setRange(m_bitSize, m_size * 8);
  if (since(DwgRelease::R2007)) {
    // The whole object: the data, then the strings up to the bit size, then the handles.
    const DwgStringBounds strings = dwgStringStreamBounds(m_data, m_bitSize);
    // The common data already read must end before the strings begin, otherwise the range given to
    // m_data would be reversed.
    if (dataStart > strings.from) throw DwgReadError("the data and the string stream overlap");
    m_strings = m_data;
    m_strings.setRange(strings.from, strings.to);
    m_data.setRange(dataStart, strings.from);
    m_data.setStringStream(&m_strings);
  } else {
    m_data.setRange(dataStart, m_bitSize);
  }
}

void DwgObjectReader::readExtendedData() {
  // Blocks of extended data: a size, the application's handle, the data items.
  while (true) {
    // The size is unsigned, so blocks above 32767 bytes are read correctly. A zero size ends the
    // list, and an object without extended data has just that zero.
    int size = static_cast<uint16_t>(m_data.BS());
    if (size == 0) break;
    DwgHandleRef app = m_data.H();
    // This check is outside the try block: a size that does not fit leaves no known place for the
    // next block, so the whole object fails instead of this block alone.
    m_data.require(static_cast<uint64_t>(size), 8, "extended data larger than its object");
    uint64_t end = m_data.position() + static_cast<uint64_t>(size) * 8;
    // The value-initialised iterator only gives both branches one type. It is never compared,
    // because the next line tests the map pointer first.
    auto name = m_ctx.appNames ? m_ctx.appNames->find(app.value) : decltype(m_ctx.appNames->end()){};
    bool known = m_ctx.appNames && name != m_ctx.appNames->end();
    size_t itemsBefore = m_items.size();
    // The items go to the extended data list: swap the lists while reading.
    m_items.swap(m_xdata);
    // Where this block's groups begin in the extended data list, so that a damaged block can be
    // cut off without touching the blocks before it.
    size_t mark = m_items.size();
    bool broken = false;
    // An application missing from the table still gets a name made from its handle: handle 0x2A
    // gives "ACAD_2A".
    text(1001, known ? name->second : "ACAD_" + hexOf(app.value));
    try {
      // An item needs at least its one-byte code, so the loop stops when less than a byte is left
      // before the end of the block.
      while (m_data.position() + 8 <= end) {
        int code = m_data.RC();
        switch (code) {
          case 0: {
            if (since(DwgRelease::R2007)) {
              // From R2007 the length counts UTF-16 units of 16 bits. Before, it is one byte that
              // counts bytes.
              int n = static_cast<uint16_t>(m_data.RS());
              m_data.require(static_cast<uint64_t>(n), 16, "an extended data text past its end");
              textUtf16(1000, static_cast<size_t>(n));
            } else {
              int n = m_data.RC();
              m_data.RC();  // the code page, big-endian
              m_data.RC();
              textCodePage(1000, static_cast<size_t>(n));
            }
            break;
          }
          case 2: text(1002, m_data.RC() ? "}" : "{"); break;
          case 3: {
            uint8_t b[8];
            m_data.RB(b, 8);
            uint64_t h = 0;
            for (int i = 7; i >= 0; --i) h = (h << 8) | b[i];
            auto layer = m_ctx.layerNames ? m_ctx.layerNames->find(h) : decltype(m_ctx.layerNames->end()){};
            text(1003, m_ctx.layerNames && layer != m_ctx.layerNames->end() ? layer->second : hexOf(h));
            break;
          }
          case 4: binaryBytes(1004, static_cast<size_t>(m_data.RC())); break;
          case 5: {
            uint8_t b[8];
            m_data.RB(b, 8);
            uint64_t h = 0;
            for (int i = 0; i < 8; ++i) h = (h << 8) | b[i];
            handleGroup(1005, h);
            break;
          }
          // The item code is the DXF group less 1000, so 10 becomes 1010 and, below, 40 becomes
          // 1040.
          case 10: case 11: case 12: case 13: case 14: case 15: point(1000 + code, m_data.P3RD()); break;
          case 40: case 41: case 42: real(1000 + code, m_data.RD()); break;
          case 70: integer(1070, m_data.RS()); break;
          case 71: integer(1071, m_data.RL()); break;
          default: throw DwgReadError("an extended data item of an unknown kind");
        }
      }
    } catch (const DwgReadError&) {
      // The error stays within the block: its groups are dropped and the object goes on being
      // read.
      broken = true;
    }
    if (broken || m_data.position() > end) {
      // A damaged block is left out whole; the next one starts where its size says.
      m_items.resize(mark);
    }
    // Swapped back on both paths, damaged or not, since the groups that follow belong to the
    // object itself.
    m_items.swap(m_xdata);
    (void)itemsBefore;
    // The next block is found by the stated size, whether this one was read short, read too far or
    // stopped by an error.
    m_data.seek(end);
  }
}

// A leading bit says whether there are graphics. The length is recorded before the bytes, as group
// 92 up to R2007 and 160 from R2010, where the field is also wider.
void DwgObjectReader::readGraphics() {
  if (!m_data.B()) return;
  uint64_t n = before(DwgRelease::R2010) ? static_cast<uint32_t>(m_data.RL()) : m_data.BLL();
  m_data.require(n, 8, "graphics larger than their object");
  if (before(DwgRelease::R2010)) integer(92, static_cast<int64_t>(n));
  else integer(160, static_cast<int64_t>(n));
  bytes(310, static_cast<size_t>(n));
}

// Reads the common data in file order, splits the streams, then takes the common handles. On
// return m_data is at the object's own fields and m_handles at its own references, so the field
// readers can go on from there.
void DwgObjectReader::beginObject() {
  m_isEntity = false;
  readExtendedData();
  if (before(DwgRelease::R2000)) m_bitSize = static_cast<uint32_t>(m_data.RL());
  m_reactors = m_data.BL();
  // The bit means that the dictionary is missing. Before R2004 there is no such bit: the flag
  // stays true from open and the handle is read each time, null or not.
  if (since(DwgRelease::R2004)) m_hasXdict = !m_data.B();
  if (since(DwgRelease::R2013)) m_data.B();
  setStreams(m_data.position());
  // The handles every object starts with.
  handleGroup(m_handleCode, m_handle);
  // The owner comes first in the handle stream, but its 330 group is recorded last, after the
  // reactors and the dictionary.
  m_owner = m_handles.H().absolute(m_handle);
  // A handle takes at least 8 bits, so a count the stream cannot hold is refused before the loop
  // records any groups.
  if (m_reactors < 0 || !m_handles.canHold(static_cast<uint64_t>(m_reactors), 8))
    throw DwgReadError("more reactors than the object holds");
  if (m_reactors > 0) {
    text(102, "{ACAD_REACTORS");
    for (int32_t i = 0; i < m_reactors; ++i) handleGroup(330, m_handles.H().absolute(m_handle));
    text(102, "}");
  }
  if (m_hasXdict) {
    uint64_t x = m_handles.H().absolute(m_handle);
    // A null dictionary handle has been consumed but leaves no groups, not even the brackets.
    if (x) {
      text(102, "{ACAD_XDICTIONARY");
      handleGroup(360, x);
      text(102, "}");
    }
  }
  handleGroup(330, m_owner);
}

// Works like beginObject, with the entity's flags read first and kept in members. Those flags
// decide which handles are present, so the handle reads further down depend on them and must keep
// their order.
void DwgObjectReader::beginEntity() {
  m_isEntity = true;
  readExtendedData();
  // The graphics are items of the entity section: kept aside until it starts (most entities
  // have none, and then nothing is copied).
  const size_t graphicsAt = m_items.size();
  readGraphics();
  std::vector<OdDbDxfItem> graphics;
  if (m_items.size() > graphicsAt) {
    graphics.assign(m_items.begin() + static_cast<long>(graphicsAt), m_items.end());
    m_items.resize(graphicsAt);
  }
  if (this->before(DwgRelease::R2000)) m_bitSize = static_cast<uint32_t>(m_data.RL());
  m_entMode = static_cast<DwgEntMode>(m_data.BB());
  m_reactors = m_data.BL();
  if (this->before(DwgRelease::R2000)) m_byLayerLt = m_data.B();
  if (since(DwgRelease::R2004)) m_hasXdict = !m_data.B();
  if (this->before(DwgRelease::R2004)) m_noLinks = m_data.B();
  if (since(DwgRelease::R2013)) m_data.B();
  m_data.ENC(m_color);
  double ltScale = m_data.BD();
  if (since(DwgRelease::R2000)) {
    m_ltypeFlags = m_data.BB();
    m_plotFlags = m_data.BB();
  }
  if (since(DwgRelease::R2007)) {
    m_materialFlags = m_data.BB();
    m_shadowFlags = m_data.RC();
  }
  if (since(DwgRelease::R2010)) {
    m_fullVs = m_data.B();
    m_faceVs = m_data.B();
    m_edgeVs = m_data.B();
  }
  int invisible = m_data.BS();
  int lineWeight = since(DwgRelease::R2000) ? m_data.RC() : 29;
  setStreams(m_data.position());

  // The groups of an object, then the entity section.
  handleGroup(5, m_handle);
  uint64_t owner = 0;
  // Only this mode stores an owner handle. For the two space modes the owner comes from the
  // header's handles, and it stays 0 when the context has none.
  if (m_entMode == DwgEntMode::kOwner) owner = m_handles.H().absolute(m_handle);
  if (m_reactors < 0 || !m_handles.canHold(static_cast<uint64_t>(m_reactors), 8))
    throw DwgReadError("more reactors than the entity holds");
  if (m_reactors > 0) {
    text(102, "{ACAD_REACTORS");
    for (int32_t i = 0; i < m_reactors; ++i) handleGroup(330, m_handles.H().absolute(m_handle));
    text(102, "}");
  }
  if (m_hasXdict) {
    uint64_t x = m_handles.H().absolute(m_handle);
    if (x) {
      text(102, "{ACAD_XDICTIONARY");
      handleGroup(360, x);
      text(102, "}");
    }
  }
  const DwgHeaderHandles* hh = m_ctx.handles;
  if (m_entMode == DwgEntMode::kPaperSpace && hh) owner = hh->paperSpace;
  else if (m_entMode == DwgEntMode::kModelSpace && hh) owner = hh->modelSpace;
  m_owner = owner;
  handleGroup(330, owner);
  marker("AcDbEntity");
  m_items.insert(m_items.end(), graphics.begin(), graphics.end());
  if (m_entMode == DwgEntMode::kPaperSpace) integer(67, 1);

  // Layer, line type, links and the rest of the entity's handles.
  uint64_t layer = 0, ltype = 0;
  // R13 and R14 keep the layer and line type before the entity links. From R2000 they come after
  // the links and the colour book handle, hence the second block below.
  if (this->before(DwgRelease::R2000)) {
    layer = m_handles.H().absolute(m_handle);
    if (!m_byLayerLt) ltype = m_handles.H().absolute(m_handle);
  }
  m_next = 0;
  // Chains of entities exist only up to R2000. Without stored links the next entity is the one
  // with the following handle, so handle 0x50 leads to 0x51.
  if (this->before(DwgRelease::R2004)) {
    if (!m_noLinks) {
      m_handles.H();  // the previous entity
      m_next = m_handles.H().absolute(m_handle);
    } else {
      m_next = m_handle + 1;
    }
  }
  if (since(DwgRelease::R2004) && m_color.hasBookHandle) {
    uint64_t book = m_handles.H().absolute(m_handle);
    // The entity stores only a reference to the book colour. Its RGB value and names are filled in
    // here, before the 420 and 430 groups are made from m_color.
    auto it = m_ctx.bookColors ? m_ctx.bookColors->find(book) : decltype(m_ctx.bookColors->end()){};
    if (m_ctx.bookColors && it != m_ctx.bookColors->end()) {
      m_color.hasRgb = it->second.hasRgb;
      m_color.rgb = it->second.rgb;
      m_color.colorName = it->second.colorName;
      m_color.bookName = it->second.bookName;
    }
  }
  if (since(DwgRelease::R2000)) {
    layer = m_handles.H().absolute(m_handle);
    // Only flag 3 has a handle in the stream. Flags 1 and 2 take theirs from the header, and flag
    // 0 leaves ltype null, so no group 6 is recorded.
    if (m_ltypeFlags == 3) ltype = m_handles.H().absolute(m_handle);
    else if (m_ltypeFlags == 1 && hh) ltype = hh->ltByBlock;
    else if (m_ltypeFlags == 2 && hh) ltype = hh->ltContinuous;
  }
  nameHandle(8, layer);
  if (ltype) nameHandle(6, ltype);
  // Some of these handles have no group, but they still have to be read: skipping one would make
  // each later reference take its neighbour's value.
  if (since(DwgRelease::R2007)) {
    if (m_materialFlags == 3) handleGroup(347, m_handles.H().absolute(m_handle));
    if (m_shadowFlags == 3) m_handles.H();
  }
  uint64_t plotStyle = 0;
  if (since(DwgRelease::R2000) && m_plotFlags == 3) plotStyle = m_handles.H().absolute(m_handle);
  if (since(DwgRelease::R2010)) {
    if (m_fullVs) m_handles.H();
    if (m_faceVs) m_handles.H();
    if (m_edgeVs) m_handles.H();
  }
  // Colour, line weight, scale, visibility, plot style.
  if (m_color.index != 256 || m_color.hasRgb) integer(62, m_color.index);
  if (m_color.hasRgb) integer(420, m_color.rgb);
  // A colour from a book is given as "BOOK$COLOR", and one without a book by its name alone.
  if (!m_color.colorName.empty())
    text(430, m_color.bookName.empty() ? m_color.colorName : m_color.bookName + "$" + m_color.colorName);
  if (m_color.hasTransparency && (m_color.transparency >> 24) != 0) integer(440, m_color.transparency);
  // From here values equal to the default are left out: a weight of -1, a scale of 1 and a visible
  // entity give no groups.
  int lw = dwgLineWeight(lineWeight);
  if (lw != -1) integer(370, lw);
  if (ltScale != 1.0) real(48, ltScale);
  if (invisible & 1) integer(60, 1);
  if (since(DwgRelease::R2000) && m_plotFlags != 0) {
    integer(380, m_plotFlags == 3 ? 3 : m_plotFlags);
    if (plotStyle) handleGroup(390, plotStyle);
  }
}

// Nothing is recorded and no member flag changes, so the embedding entity keeps its own owner,
// layer and colour. The flags are held in locals only to know which handles to pass. Both streams
// must end exactly after the common data, because the fields that follow are read from there.
void DwgObjectReader::skipEmbeddedEntity() {
  int mode = m_data.BB();
  int32_t reactors = m_data.BL();
  bool xdict = since(DwgRelease::R2004) ? !m_data.B() : true;
  if (since(DwgRelease::R2013)) m_data.B();
  DwgColor color = m_data.ENC();
  m_data.BD();
  int ltypeFlags = m_data.BB(), plotFlags = m_data.BB();
  int materialFlags = 0;
  if (since(DwgRelease::R2007)) {
    materialFlags = m_data.BB();
    m_data.RC();
  }
  bool vs[3] = {false, false, false};
  if (since(DwgRelease::R2010))
    for (bool& v : vs) v = m_data.B();
  m_data.BS();
  m_data.RC();
  if (mode == 0) m_handles.H();
  if (reactors < 0 || !m_handles.canHold(static_cast<uint64_t>(reactors), 8))
    throw DwgReadError("more reactors than the entity holds");
  for (int32_t i = 0; i < reactors; ++i) m_handles.H();
  if (xdict) m_handles.H();
  if (color.hasBookHandle) m_handles.H();
  m_handles.H();  // layer
  if (ltypeFlags == 3) m_handles.H();
  if (materialFlags == 3) m_handles.H();
  if (plotFlags == 3) m_handles.H();
  for (bool v : vs)
    if (v) m_handles.H();
}

// Must run once, after the last group. Until then the text of a group is a mark and not a pointer;
// a second run would take real pointers for marks, and text added later could move the buffer.
void DwgObjectReader::finish() {
  m_items.insert(m_items.end(), m_xdata.begin(), m_xdata.end());
  m_xdata.clear();
  // The texts were collected in one buffer: point the groups at them now that it is complete
  // (the groups got the object's offset as they were made).
  for (OdDbDxfItem& it : m_items)
    if (it.text) it.text = m_texts.data() + textOffset(it.text);
}

// Needs finish to have run, since it measures each text's distance from the start of m_texts. With
// 500 bytes already in the store, a text at 20 is noted at 520. The copied groups still point at
// this reader's buffer until the store's point() is called.
void DwgObjectReader::copyGroupsTo(DwgGroupStore& store) const {
  const uint64_t base = store.texts.size();
  store.texts.append(m_texts);
  store.items.insert(store.items.end(), m_items.begin(), m_items.end());
  const size_t first = store.textAt.size();
  store.textAt.resize(first + m_items.size());
  uint64_t* out = store.textAt.data() + first;
  for (size_t i = 0; i < m_items.size(); ++i)
    out[i] = m_items[i].text ? base + static_cast<uint64_t>(m_items[i].text - m_texts.data()) : DwgGroupStore::kNoText;
}

// ---- Groups ---------------------------------------------------------------------------------

OdDbDxfSub DwgObjectReader::subclassOf(std::string_view marker) {
  // Objects name their markers in the same order object after object ("AcDbEntity", then the
  // entity's own): the search starts after the last one found, where the next one usually is.
  for (size_t k = 1; k <= kRecentSubs; ++k) {
    // Starts one past the last hit and wraps: after a hit at 1 the order is 2, 3, 0, 1, so the
    // last hit is tried last.
    const size_t at = (m_recentHit + k) % kRecentSubs;
    if (m_recentSubs[at].first == marker) {
      m_recentHit = at;
      return m_recentSubs[at].second;
    }
  }
  // On a miss the marker is looked up and replaces the slot filled longest ago. Setting
  // m_recentHit to it keeps the next search in sequence.
  const OdDbDxfSub sub = OdDbDxfFiler::subclassOf(marker);
  m_recentSubs[m_recentNext] = {std::string(marker), sub};
  m_recentHit = m_recentNext;
  m_recentNext = (m_recentNext + 1) % kRecentSubs;
  return sub;
}

void DwgObjectReader::text(int code, std::string_view s) {
  OdDbDxfItem& it = push(code, OdDxfCode::kText);
  // The subclass travels in the integer field beside the text, under a tag bit, so a 100 group
  // holds both.
  if (code == 100) it.i = OdDbDxfItem::kSubclassTag | static_cast<OdInt64>(subclassOf(s));
  it.length = static_cast<OdUInt32>(s.size());
  // The mark is taken before the append, while the buffer's size is still the offset where this
  // text starts.
  it.text = textMark(m_texts.size());
  m_texts.append(s.data(), s.size());
}

// The value goes in the integer field, so the storage must be an integer kind. A code that DXF
// gives another kind, such as 40 for a real, is stored as 32-bit.
void DwgObjectReader::integer(int code, int64_t v) {
  OdDxfCode::Storage s = OdDxfCode::storage(code);
  if (s != OdDxfCode::kInt16 && s != OdDxfCode::kInt32 && s != OdDxfCode::kInt64 && s != OdDxfCode::kBool)
    s = OdDxfCode::kInt32;
  push(code, s).i = v;
}

// The group has a name's code but handle storage, so whoever reads it has to look at the storage
// and not at the code alone.
void DwgObjectReader::nameHandle(int code, uint64_t h) { handleGroup(code, h); }

void DwgObjectReader::binary(int code, const uint8_t* p, size_t n) {
  OdDbDxfItem& it = push(code, OdDxfCode::kBinary);
  it.length = static_cast<OdUInt32>(n);
  it.text = textMark(m_texts.size());
  m_texts.append(reinterpret_cast<const char*>(p), n);
}

// The length is set after the conversion, because n counts UTF-16 units and not the bytes that end
// up in the buffer.
void DwgObjectReader::textUtf16(int code, size_t n) {
  push(code, OdDxfCode::kText).text = textMark(m_texts.size());
  const size_t at = m_texts.size();
  m_data.appendUtf16(n, m_texts);
  m_items.back().length = static_cast<OdUInt32>(m_texts.size() - at);
}

void DwgObjectReader::textCodePage(int code, size_t n) {
  push(code, OdDxfCode::kText).text = textMark(m_texts.size());
  const size_t at = m_texts.size();
  // The bytes are read straight into the buffer, which is then cut to the real length. "AB", a
  // zero and "C" give a length of 2, and the buffer shrinks to match.
  m_texts.resize(at + n);
  m_data.RB(reinterpret_cast<uint8_t*>(&m_texts[at]), n);
  // Plain ASCII (up to a zero) stays as read; other bytes are converted.
  const char* p = m_texts.data() + at;
  size_t length = n;
  bool ascii = true;
  for (size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(p[i]);
    if (c == 0) { length = i; break; }
    if (c >= 0x80) { ascii = false; break; }
  }
  if (!ascii) {
    // The result needs its own string, since p points into m_texts and the resize below drops
    // those bytes.
    const std::string converted = DwgBitReader::codePageToUtf8(p, n, m_ctx.codePage);
    m_texts.resize(at);
    m_texts += converted;
    length = converted.size();
  } else {
    m_texts.resize(at + length);
  }
  m_items.back().length = static_cast<OdUInt32>(length);
}

void DwgObjectReader::binaryBytes(int code, size_t n) {
  push(code, OdDxfCode::kBinary).text = textMark(m_texts.size());
  const size_t at = m_texts.size();
  m_texts.resize(at + n);
  m_data.RB(reinterpret_cast<uint8_t*>(&m_texts[at]), n);
  m_items.back().length = static_cast<OdUInt32>(n);
}

void DwgObjectReader::insertText(size_t index, int code, std::string_view s) {
  text(code, s);
  moveLastTo(index);
}

void DwgObjectReader::insertInteger(size_t index, int code, int64_t v) {
  integer(code, v);
  moveLastTo(index);
}

// Groups from index onwards move up by one, so indexes a caller kept beyond it are no longer
// right. An index at or past the last group leaves the new one at the end.
void DwgObjectReader::moveLastTo(size_t index) {
  if (index + 1 >= m_items.size()) return;
  OdDbDxfItem it = m_items.back();
  m_items.pop_back();
  m_items.insert(m_items.begin() + static_cast<long>(index), it);
}

// With groups A B C D E, moving [1, 3) gives A D E B C. Both parts keep their inner order; an
// empty or impossible range changes nothing.
void DwgObjectReader::moveToEnd(size_t from, size_t to) {
  if (from >= to || to > m_items.size()) return;
  std::rotate(m_items.begin() + static_cast<long>(from), m_items.begin() + static_cast<long>(to), m_items.end());
}

// An index outside the list is ignored. The group must be an integer one, as the bits go straight
// into its integer field.
void DwgObjectReader::orFlags(size_t index, int64_t bits) {
  if (index < m_items.size()) m_items[index].i |= bits;
}

// ---- Fields ---------------------------------------------------------------------------------

bool DwgObjectReader::b(int code) {
  bool v = m_data.B();
  if (code) integer(code, v ? 1 : 0);
  return v;
}

int DwgObjectReader::bb(int code) {
  int v = m_data.BB();
  if (code) integer(code, v);
  return v;
}

int DwgObjectReader::b3(int code) {
  int v = m_data.B3();
  if (code) integer(code, v);
  return v;
}

int DwgObjectReader::bs(int code) {
  int v = m_data.BS();
  if (code) integer(code, v);
  return v;
}

int32_t DwgObjectReader::bl(int code) {
  int32_t v = m_data.BL();
  if (code) integer(code, v);
  return v;
}

int64_t DwgObjectReader::bll(int code) {
  int64_t v = static_cast<int64_t>(m_data.BLL());
  if (code) integer(code, v);
  return v;
}

int DwgObjectReader::rc(int code) {
  int v = m_data.RC();
  if (code) integer(code, v);
  return v;
}

int DwgObjectReader::rs(int code) {
  int v = m_data.RS();
  if (code) integer(code, v);
  return v;
}

int32_t DwgObjectReader::rl(int code) {
  int32_t v = m_data.RL();
  if (code) integer(code, v);
  return v;
}

double DwgObjectReader::bd(int code) {
  double v = m_data.BD();
  if (code) real(code, v);
  return v;
}

double DwgObjectReader::rd(int code) {
  double v = m_data.RD();
  if (code) real(code, v);
  return v;
}

double DwgObjectReader::dd(int code, double def) {
  // def is the value the file can refer to instead of storing a whole double, so a wrong one gives
  // a wrong result without an error.
  double v = m_data.DD(def);
  if (code) real(code, v);
  return v;
}

// Returns radians although the group gets degrees: a stored 1.5708 is returned as such and
// recorded as about 90. angleRD does the same.
double DwgObjectReader::angleBD(int code) {
  double v = m_data.BD();
  if (code) real(code, v * kRadToDeg);
  return v;
}

double DwgObjectReader::angleRD(int code) {
  double v = m_data.RD();
  if (code) real(code, v * kRadToDeg);
  return v;
}

DwgPoint3 DwgObjectReader::p2rd(int code) {
  DwgPoint3 p = m_data.P2RD();
  // Without Z only two groups are made: code 10 gives 10 and 20, but no 30.
  if (code) point(code, p, false);
  return p;
}

DwgPoint3 DwgObjectReader::p3rd(int code) {
  DwgPoint3 p = m_data.P3RD();
  if (code) point(code, p);
  return p;
}

DwgPoint3 DwgObjectReader::p2bd(int code) {
  DwgPoint3 p = m_data.P2BD();
  if (code) point(code, p, false);
  return p;
}

DwgPoint3 DwgObjectReader::p3bd(int code) {
  DwgPoint3 p = m_data.P3BD();
  if (code) point(code, p);
  return p;
}

DwgPoint3 DwgObjectReader::be(int code) {
  DwgPoint3 p = m_data.BE();
  // The usual extrusion (0, 0, 1) is left out of the groups but still returned. bt treats a zero
  // thickness in the same way.
  if (code && !(p.x == 0 && p.y == 0 && p.z == 1)) point(code, p);
  return p;
}

double DwgObjectReader::bt(int code) {
  double v = m_data.BT();
  if (code && v != 0) real(code, v);
  return v;
}

std::string DwgObjectReader::tv(int code) {
  std::string s = m_data.TV();
  if (code) text(code, s);
  return s;
}

// The RGB and name groups follow only code 62. With another code the index alone is recorded, and
// the caller has the rest in the returned colour.
DwgColor DwgObjectReader::cmc(int code) {
  DwgColor c = m_data.CMC();
  if (code) {
    integer(code, c.index);
    if (c.hasRgb && code == 62) integer(420, c.rgb);
    if (!c.colorName.empty() && code == 62)
      text(430, c.bookName.empty() ? c.colorName : c.bookName + "$" + c.colorName);
  }
  return c;
}

uint64_t DwgObjectReader::h(int code) {
  // Handles come from their own stream, so only the order among handle reads counts, not their
  // place between data reads. A null one is consumed too.
  uint64_t v = m_handles.H().absolute(m_handle);
  // A null reference is left out, as DXF leaves it out.
  if (code && v) handleGroup(code, v);
  return v;
}

uint64_t DwgObjectReader::hName(int code) {
  uint64_t v = m_handles.H().absolute(m_handle);
  if (code && v) nameHandle(code, v);
  return v;
}

void DwgObjectReader::bytes(int code, size_t n) {
  // Checked for the full length before the loop, so no partial run of chunks is recorded. 300
  // bytes become chunks of 127, 127 and 46; with code 0 they are only read past.
  m_data.require(n, 8, "binary data larger than their object");
  uint8_t chunk[127];
  while (n > 0) {
    size_t k = n < sizeof(chunk) ? n : sizeof(chunk);
    m_data.RB(chunk, k);
    if (code) binary(code, chunk, k);
    n -= k;
  }
}

void DwgObjectReader::keepRest() {
  // Runs to m_bitSize and not to the end of m_data, whose range stops where the strings begin.
  // This is why a separate reader over the whole object is used below.
  uint64_t from = m_data.position(), to = m_bitSize;
  // A position already past the bit size gives zero bits, where the subtraction below would
  // otherwise wrap.
  if (to > m_size * 8 || from > to) to = from;
  DwgBitReader raw(m_ctx.objects + m_start, static_cast<size_t>(m_size), m_ctx.release, m_ctx.codePage);
  raw.seek(from);
  uint64_t bits = to - from;
  integer(93, static_cast<int64_t>(bits));
  // In chunks of 127 bytes; the last bits of the last byte are its high ones.
  uint8_t chunk[127];
  for (uint64_t left = bits; left > 0;) {
    // With 1021 bits the first round takes 127 bytes and leaves 5 bits. The second takes no whole
    // byte, reads the 5 bits and shifts them up by 3 to fill the high end of one byte.
    size_t k = static_cast<size_t>(std::min<uint64_t>(left / 8, sizeof(chunk)));
    if (k > 0) raw.RB(chunk, k);
    left -= uint64_t(k) * 8;
    // A chunk below 127 bytes means that fewer than 8 bits are left, so they fit one byte and the
    // chunk has room for it.
    if (k < sizeof(chunk) && left > 0) {
      const unsigned n = static_cast<unsigned>(left);
      chunk[k++] = static_cast<uint8_t>(raw.bits(n) << (8 - n));
      left = 0;
    }
    binary(310, chunk, k);
  }
  // Marks the data as used up, as the raw reader did not move m_data.
  m_data.seek(m_data.end());
  // The handles, without the null ones that may pad the end.
  std::vector<std::pair<int, uint64_t>> refs;
  while (m_handles.bitsLeft() >= 8) {
    DwgHandleRef h = m_handles.H();
    refs.emplace_back(h.code, h.absolute(m_handle));
  }
  while (!refs.empty() && refs.back().second == 0) refs.pop_back();
  // The reference code chooses the group: 2 gives 350, 3 gives 360, 5 gives 340 and everything
  // else 330. Null references between others are kept, so the order and positions hold.
  for (const auto& [code, value] : refs)
    handleGroup(code == 2 ? 350 : code == 3 ? 360 : code == 5 ? 340 : 330, value);
  // Closes the list of handles.
  integer(94, 0);
}

void DwgObjectReader::skipBits(uint64_t n) {
  // Compared with the bits left before anything is added, so a huge n cannot wrap the position.
  if (n > m_data.bitsLeft()) throw DwgReadError("a field runs past the end of its object");
  m_data.seek(m_data.position() + n);
}

// To be called before a loop or an allocation that trusts a count from the file. For n = 1000 and
// minBits = 2, at least 2000 bits must be left.
int32_t DwgObjectReader::count(int32_t n, unsigned minBits, const char* what) {
  if (n < 0 || !m_data.canHold(static_cast<uint64_t>(n), minBits)) throw DwgReadError(what);
  return n;
}

int32_t DwgObjectReader::textCount(int32_t n, unsigned minBits, const char* what) {
  if (!since(DwgRelease::R2007)) return count(n, minBits + 2, what);
  // Also refuses a negative n, which the cast in the next check would turn into a huge number.
  count(n, minBits, what);
  if (!m_strings.canHold(static_cast<uint64_t>(n), 16)) throw DwgReadError(what);
  return n;
}
