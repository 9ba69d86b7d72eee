/*
 * Reads the groups of one object and turns them into text, bytes, object ids and stored groups. A
 * caller starts each object with begin(), which resets the position and subclass state, while the
 * caches of markers and names carry on to later objects. Text passes through caret removal (ASCII
 * files only) and then escape and code page decoding. References are resolved by handle or by name
 * through the database, or by handle alone through a finder, which gives up with an exception when
 * it cannot answer. Groups without a typed field are packed with the last recognised subclass and
 * handed to the object.
 */
#include "kit/db/DbDxfFiler.h"

#include <array>
#include <cstring>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

struct SubName {
  const char* name;
  OdDbDxfSub sub;
};

// Serves both directions: subTable() indexes it by name, and subclassName() scans it by value. The
// names are string literals, so views of them stay valid for the whole run.
const SubName kSubNames[] = {
    {"AcDbEntity", OdDbDxfSub::Entity},
    {"AcDbSymbolTable", OdDbDxfSub::SymbolTable},
    {"AcDbSymbolTableRecord", OdDbDxfSub::SymbolTableRecord},
    {"AcDbLayerTableRecord", OdDbDxfSub::LayerRecord},
    {"AcDbLinetypeTableRecord", OdDbDxfSub::LinetypeRecord},
    {"AcDbTextStyleTableRecord", OdDbDxfSub::TextStyleRecord},
    {"AcDbViewTableRecord", OdDbDxfSub::ViewRecord},
    {"AcDbViewportTableRecord", OdDbDxfSub::ViewportRecord},
    {"AcDbUCSTableRecord", OdDbDxfSub::UCSRecord},
    {"AcDbRegAppTableRecord", OdDbDxfSub::RegAppRecord},
    {"AcDbDimStyleTableRecord", OdDbDxfSub::DimStyleRecord},
    {"AcDbBlockTableRecord", OdDbDxfSub::BlockRecord},
    {"AcDbDimStyleTable", OdDbDxfSub::DimStyleTable},
    {"AcDbBlockBegin", OdDbDxfSub::BlockBegin},
    {"AcDbBlockEnd", OdDbDxfSub::BlockEnd},
    {"AcDbLine", OdDbDxfSub::Line},
    {"AcDbPoint", OdDbDxfSub::Point},
    {"AcDbCircle", OdDbDxfSub::Circle},
    {"AcDbArc", OdDbDxfSub::Arc},
    {"AcDbEllipse", OdDbDxfSub::Ellipse},
    {"AcDbPolyline", OdDbDxfSub::LwPolyline},
    {"AcDb2dPolyline", OdDbDxfSub::Polyline2d},
    {"AcDb3dPolyline", OdDbDxfSub::Polyline3d},
    {"AcDbPolyFaceMesh", OdDbDxfSub::PolyFaceMesh},
    {"AcDbPolygonMesh", OdDbDxfSub::PolygonMesh},
    {"AcDbVertex", OdDbDxfSub::Vertex},
    {"AcDb2dVertex", OdDbDxfSub::Vertex2d},
    {"AcDb3dPolylineVertex", OdDbDxfSub::Vertex3d},
    {"AcDbPolyFaceMeshVertex", OdDbDxfSub::PolyFaceMeshVertex},
    {"AcDbFaceRecord", OdDbDxfSub::FaceRecord},
    {"AcDbPolygonMeshVertex", OdDbDxfSub::PolygonMeshVertex},
    {"AcDbSequenceEnd", OdDbDxfSub::SequenceEnd},
    {"AcDbCurve", OdDbDxfSub::Curve},
    {"AcDbSpline", OdDbDxfSub::Spline},
    {"AcDbHelix", OdDbDxfSub::Helix},
    {"AcDbText", OdDbDxfSub::Text},
    {"AcDbMText", OdDbDxfSub::MText},
    {"AcDbAttributeDefinition", OdDbDxfSub::AttributeDefinition},
    {"AcDbAttribute", OdDbDxfSub::Attribute},
    {"AcDbXrecord", OdDbDxfSub::Xrecord},
    {"AcDbBlockReference", OdDbDxfSub::BlockReference},
    {"AcDbMInsertBlock", OdDbDxfSub::MInsertBlock},
    {"AcDbDimension", OdDbDxfSub::Dimension},
    {"AcDbAlignedDimension", OdDbDxfSub::AlignedDimension},
    {"AcDbRotatedDimension", OdDbDxfSub::RotatedDimension},
    {"AcDb3PointAngularDimension", OdDbDxfSub::Angular3Pt},
    {"AcDb2LineAngularDimension", OdDbDxfSub::Angular2Line},
    {"AcDbDiametricDimension", OdDbDxfSub::Diametric},
    {"AcDbRadialDimension", OdDbDxfSub::Radial},
    {"AcDbOrdinateDimension", OdDbDxfSub::Ordinate},
    {"AcDbArcDimension", OdDbDxfSub::ArcDimension},
    {"AcDbRadialDimensionLarge", OdDbDxfSub::RadialLarge},
    {"AcDbLeader", OdDbDxfSub::Leader},
    {"AcDbMLeader", OdDbDxfSub::MLeader},
    {"AcDbHatch", OdDbDxfSub::Hatch},
    {"AcDbMPolygon", OdDbDxfSub::MPolygon},
    {"AcDbTrace", OdDbDxfSub::Trace},
    {"AcDbFace", OdDbDxfSub::Face},
    {"AcDbXline", OdDbDxfSub::Xline},
    {"AcDbRay", OdDbDxfSub::Ray},
    {"AcDbViewport", OdDbDxfSub::Viewport},
    {"AcDbRasterImage", OdDbDxfSub::RasterImage},
    {"AcDbWipeout", OdDbDxfSub::Wipeout},
    {"AcDbOleFrame", OdDbDxfSub::OleFrame},
    {"AcDbOle2Frame", OdDbDxfSub::Ole2Frame},
    {"AcDbShape", OdDbDxfSub::Shape},
    {"AcDbTable", OdDbDxfSub::Table},
    {"AcDbMline", OdDbDxfSub::Mline},
    {"AcDbFcf", OdDbDxfSub::Fcf},
    {"AcDbSubDMesh", OdDbDxfSub::SubDMesh},
    {"AcDbModelerGeometry", OdDbDxfSub::ModelerGeometry},
    {"AcDb3dSolid", OdDbDxfSub::Solid3d},
    {"AcDbProxyEntity", OdDbDxfSub::ProxyEntity},
    {"AcDbProxyObject", OdDbDxfSub::ProxyObject},
    {"AcDbUnderlayReference", OdDbDxfSub::UnderlayReference},
    {"AcDbDictionary", OdDbDxfSub::Dictionary},
    {"AcDbDictionaryWithDefault", OdDbDxfSub::DictionaryWithDefault},
    {"AcDbPlotSettings", OdDbDxfSub::PlotSettings},
    {"AcDbLayout", OdDbDxfSub::Layout},
    {"AcDbSortentsTable", OdDbDxfSub::SortentsTable},
    {"AcDbRasterImageDef", OdDbDxfSub::RasterImageDef},
    {"AcDbRasterImageDefReactor", OdDbDxfSub::RasterImageDefReactor},
    {"AcDbRasterVariables", OdDbDxfSub::RasterVariables},
    {"AcDbWipeoutVariables", OdDbDxfSub::WipeoutVariables},
    {"AcDbGroup", OdDbDxfSub::Group},
    {"AcDbMlineStyle", OdDbDxfSub::MlineStyle},
    {"AcDbUnderlayDefinition", OdDbDxfSub::UnderlayDefinition},
    {"DictionaryVariables", OdDbDxfSub::DictionaryVar},
};

// Built once, on the first call. The keys are views into kSubNames and own no text.
const std::unordered_map<std::string_view, OdDbDxfSub>& subTable() {
  static const std::unordered_map<std::string_view, OdDbDxfSub> table = [] {
    std::unordered_map<std::string_view, OdDbDxfSub> t;
    for (const SubName& s : kSubNames) t.emplace(s.name, s.sub);
    return t;
  }();
  return table;
}

// Returns -1 for anything that is not a hexadecimal digit, so callers must test the sign before
// using the value.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Hexadecimal text to bytes, up to the first pair that is not two hex digits; returns the bytes
// written (at most length / 2).
size_t decodeHex(const char* text, size_t length, OdUInt8* out) {
  static const auto table = [] {
    std::array<signed char, 256> t{};
    t.fill(-1);
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<signed char>(c - '0');
    // Adding 32 to an ASCII capital gives its small letter, so both cases are filled in one pass.
    for (int c = 'A'; c <= 'F'; ++c) t[c] = t[c + 32] = static_cast<signed char>(c - 'A' + 10);
    return t;
  }();
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  size_t n = length / 2;
  for (size_t i = 0; i < n; ++i) {
    int a = table[p[2 * i]], b = table[p[2 * i + 1]];
    // A bad digit is -1, with its sign bit set, so the OR is negative when either digit is bad.
    // One test covers the pair.
    if ((a | b) < 0) return i;
    out[i] = static_cast<OdUInt8>(a * 16 + b);
  }
  return n;
}

// The code pages of the "\M+n" escape: n = 1..5.
OdCodePageId mifCodePage(int n) {
  switch (n) {
    case 1: return CP_ANSI_932;
    case 2: return CP_ANSI_950;
    case 3: return CP_ANSI_949;
    case 4: return CP_ANSI_1361;
    case 5: return CP_ANSI_936;
    // Any other character after "\M+" ends up here, and decodeText() then leaves the escape in the
    // text as it stands.
    default: return CP_UNDEFINED;
  }
}

}  // namespace

OdDbDxfFiler::OdDbDxfFiler(OdDbDatabase* database) : m_db(database) {}
OdDbDxfFiler::~OdDbDxfFiler() = default;

// Must run before the groups of each object are read. A subclass or section count left from the
// previous object would otherwise be applied to this one. The recent markers and the name caches
// are deliberately left alone, since they hold for the next object too.
void OdDbDxfFiler::begin(OdDbObject* object, const OdDbDxfItem* items, size_t count) {
  m_object = object;
  m_items = items;
  m_count = count;
  m_pos = 0;
  m_sub = OdDbDxfSub::None;
  m_lastKnown = OdDbDxfSub::None;
  m_section = 0;
  m_handle = 0;
}

// Trailing blanks and carriage returns are dropped before the lookup, so "AcDbLine \r" finds Line.
// The comparison is case sensitive, and a marker that is not listed gives Unknown.
OdDbDxfSub OdDbDxfFiler::subclassOf(std::string_view marker) {
  while (!marker.empty() && (marker.back() == ' ' || marker.back() == '\r')) marker.remove_suffix(1);
  auto it = subTable().find(marker);
  return it == subTable().end() ? OdDbDxfSub::Unknown : it->second;
}

// Gives an empty string, not null, for a value without a name, which includes None and Unknown.
const char* OdDbDxfFiler::subclassName(OdDbDxfSub sub) {
  for (const SubName& s : kSubNames)
    if (s.sub == sub) return s.name;
  return "";
}

void OdDbDxfFiler::enterSubclass(const OdDbDxfItem& item) {
  // A marker may arrive already resolved: the bits above the low 16 then equal the tag, and the
  // low 16 hold the subclass value. Anything else is treated as marker text.
  if ((item.i & ~OdInt64{0xFFFF}) == OdDbDxfItem::kSubclassTag) {
    m_sub = static_cast<OdDbDxfSub>(item.i & 0xFFFF);
    // An unknown marker changes m_sub but not m_lastKnown, so group() files the groups below it
    // under the last subclass that was recognised. The section counter still advances, because it
    // counts markers of either sort.
    if (m_sub != OdDbDxfSub::Unknown) m_lastKnown = m_sub;
    ++m_section;
    return;
  }
  // The same few markers come object after object: the last ones are remembered.
  std::string_view v = item.view();
  for (const auto& c : m_recentSubs)
    if (c.first == v) {
      m_sub = c.second;
      if (m_sub != OdDbDxfSub::Unknown) m_lastKnown = m_sub;
      ++m_section;
      return;
    }
  m_sub = subclassOf(v);
  if (m_sub != OdDbDxfSub::Unknown) m_lastKnown = m_sub;
  // The array works as a ring in which the newest marker replaces the oldest. The text is copied,
  // since the view belongs to the item, and it is kept untrimmed because the search above compares
  // the raw text. Unknown results are remembered too.
  m_recentSubs[m_recentNext] = {std::string(v), m_sub};
  m_recentNext = (m_recentNext + 1) % kRecentSubs;
  ++m_section;
}

// Converts raw bytes to wide text. Bytes between escapes are gathered into runs and converted
// together, so a multibyte character is not split by a byte-by-byte conversion. Null or empty
// input gives an empty string.
OdString OdDbDxfFiler::decodeText(const char* bytes, size_t n, OdCodePageId codePage) {
  if (!bytes || n == 0) return OdString();
  // Plain ASCII without escapes: widen directly.
  bool simple = true;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    if (c >= 0x80 || c == '\\') { simple = false; break; }
  }
  if (simple) {
    std::wstring w(n, L'\0');
    for (size_t i = 0; i < n; ++i) w[i] = static_cast<unsigned char>(bytes[i]);
    return OdString(std::move(w));
  }
  std::wstring out;
  out.reserve(n);
  // Start of the bytes not yet written to the output. It moves only when an escape is accepted, so
  // a malformed escape stays in the run and comes out as ordinary text.
  size_t runStart = 0;
  auto flush = [&](size_t end) {
    if (end > runStart) out += OdCharMapper::toWide(bytes + runStart, end - runStart, codePage).str();
  };
  for (size_t i = 0; i < n; ++i) {
    // A backslash in the last position cannot begin an escape and remains literal.
    if (bytes[i] != '\\' || i + 1 >= n) continue;
    char kind = bytes[i + 1];
    if ((kind == 'U' || kind == 'u') && i + 2 < n && bytes[i + 2] == '+') {
      // "\U+XXXX": a Unicode character (four hexadecimal digits, five when more follow).
      size_t j = i + 3;
      unsigned value = 0;
      int digits = 0;
      while (j < n && digits < 4) {
        int d = hexDigit(bytes[j]);
        if (d < 0) break;
        value = value * 16 + static_cast<unsigned>(d);
        ++j;
        ++digits;
      }
      // For "\U+00E9" the digits add up to 233, the run before the backslash is written first to
      // keep the order, and the next run starts 7 bytes after the backslash. With fewer than four
      // digits nothing is written here.
      if (digits == 4) {
        flush(i);
        out += static_cast<OdChar>(value);
        runStart = j;
        // The loop adds one itself, so stopping at j - 1 resumes exactly at j.
        i = j - 1;
      }
      continue;
    }
    // The escape takes eight characters, so index i + 7 must exist before the digits are read.
    if ((kind == 'M' || kind == 'm') && i + 7 < n && bytes[i + 2] == '+') {
      // "\M+nXXXX": a double-byte character of the code page numbered n.
      OdCodePageId cp = mifCodePage(bytes[i + 3] - '0');
      int a = hexDigit(bytes[i + 4]), b = hexDigit(bytes[i + 5]), c = hexDigit(bytes[i + 6]), d = hexDigit(bytes[i + 7]);
      if (cp != CP_UNDEFINED && a >= 0 && b >= 0 && c >= 0 && d >= 0) {
        // "\M+182A0" selects code page 932 and yields the bytes 0x82 and 0xA0, which are converted
        // as one character. The escape's own code page applies here, not the one passed in.
        char pair[2] = {static_cast<char>(a * 16 + b), static_cast<char>(c * 16 + d)};
        flush(i);
        out += OdCharMapper::toWide(pair, 2, cp).str();
        runStart = i + 8;
        i += 7;
      }
      continue;
    }
  }
  // Writes what follows the last escape, or the whole text if no escape was accepted.
  flush(n);
  return OdString(std::move(out));
}

namespace {
// ASCII files write control characters as a caret and a letter ("^J" a line feed, "^I" a
// tab) and a caret as "^ ". Returns false when the text holds no caret.
bool uncaret(const char* s, size_t n, std::string& out) {
  // When this returns false, out is left untouched and the caller uses the original bytes, which
  // saves a copy for the common text without carets.
  if (!s || !std::memchr(s, '^', n)) return false;
  out.clear();
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char c = s[i];
    if (c == '^' && i + 1 < n) {
      char next = s[i + 1];
      if (next == ' ') { out += '^'; ++i; continue; }
      // The range '@' to '_' maps onto control codes 0 to 31: "^J" is 0x4A - 0x40 = 10. A caret
      // before any other character, or at the very end, is copied unchanged.
      if (next >= '@' && next <= '_') { out += static_cast<char>(next - '@'); ++i; continue; }
    }
    out += c;
  }
  return true;
}
}  // namespace

// Carets are undone before decodeText() looks for escapes, as they belong to the ASCII file's
// outer encoding. Binary files skip that step, so a caret there is an ordinary character.
OdString OdDbDxfFiler::string(const OdDbDxfItem& item) const {
  std::string plain;
  if (!m_binary && uncaret(item.text, item.length, plain)) return decodeText(plain.data(), plain.size(), m_codePage);
  return decodeText(item.text, item.length, m_codePage);
}

// Gives the text as UTF-8 for storing in a group. Unlike string(), it leaves "\U+" and "\M+"
// escapes in the text and converts only the code page.
std::string OdDbDxfFiler::utf8(const OdDbDxfItem& item) const {
  std::string plain;
  if (!m_binary && uncaret(item.text, item.length, plain)) {
    OdDbDxfItem copy = item;
    copy.text = plain.data();
    copy.length = static_cast<OdUInt32>(plain.size());
    OdDbDxfFiler& self = const_cast<OdDbDxfFiler&>(*this);
    bool binary = m_binary;
    // The call below runs on text whose carets are already undone. Without the flag, a real caret
    // produced from "^ " could be interpreted a second time. The copy points into plain, which
    // outlives the call.
    self.m_binary = true;  // the carets are gone
    std::string out = utf8(copy);
    self.m_binary = binary;
    return out;
  }
  // UTF-8 needs no conversion, nor does ASCII in any code page.
  const auto ascii = [&] {
    for (OdUInt32 i = 0; i < item.length; ++i)
      if (static_cast<unsigned char>(item.text[i]) >= 0x80) return false;
    return true;
  };
  if (m_codePage == CP_UTF_8 || ascii()) return std::string(item.text ? item.text : "", item.length);
  return OdCharMapper::wideToUtf8(OdCharMapper::toWide(item.text, item.length, m_codePage));
}

OdBinaryData OdDbDxfFiler::binary(const OdDbDxfItem& item) const {
  OdBinaryData out;
  if (!item.hexText) {
    out.vector().assign(item.text, item.text + item.length);
    return out;
  }
  // Sized for the most bytes the text can give, then cut to the number decoded. "4142ZZ" reserves
  // 3 bytes, stops at the third pair and leaves 2. An odd last digit is ignored.
  out.resize(item.length / 2);
  out.resize(decodeHex(item.text, item.length, out.asArrayPtr()));
  return out;
}

// Handle 0 means no reference and gives a null id in either mode. With a finder set, m_found must
// be set as well, because each stub found is recorded there.
OdDbObjectId OdDbDxfFiler::id(const OdDbDxfItem& item) const {
  if (item.h == 0) return OdDbObjectId();
  if (m_finder) {
    OdDbStub* s = m_finder->find(item.h);
    // A finder only looks up handles, so one it does not know cannot be settled here. The
    // exception tells the caller that the database is needed.
    if (!s) throw OdDbDxfNeedsDatabase();
    m_found->push_back(s);
    return OdDbObjectId(s);
  }
  return m_db->getOdDbObjectId(OdDbHandle(item.h), true);
}

// Resolves a name in three stages: a slot of recent names, a map of the names seen so far, and at
// last the symbol table. The first two are keyed by the raw bytes, so a repeated name is not
// decoded again.
OdDbObjectId OdDbDxfFiler::named(NameKind kind, const OdDbDxfItem& item) {
  // A format that names records by handle (DWG) gives the handle itself.
  if (item.storage == OdDxfCode::kHandle) return id(item);
  if (m_finder) throw OdDbDxfNeedsDatabase();
  // The same few layers (line types ...) come object after object: names seen lately are
  // checked first, in a slot chosen by their length and last byte.
  const std::string_view text = item.view();
  // Different names can share a slot, so it is only a hint, and the full text is compared below
  // before it is used.
  const size_t slot = text.empty() ? 0 : (text.size() * 7 + static_cast<unsigned char>(text.back())) % kRecentNames;
  LastName& last = m_recentNames[kind][slot];
  if (last.name && last.name->size() == text.size() && std::memcmp(last.name->data(), text.data(), text.size()) == 0)
    return OdDbObjectId(last.stub);
  auto it = m_names[kind].find(text);
  if (it == m_names[kind].end()) {
    // Reached once for each distinct spelling. The resulting stub is cached even if it is null or
    // pending, so later uses of the name give the same answer.
    OdDbObjectId id = named(kind, string(item));
    it = m_names[kind].emplace(std::string(text), id.stub()).first;
  }
  // The slot points at the map's own key, not at a copy. The map entry must therefore stay in
  // place for as long as the slot refers to it.
  last = {&it->first, it->second};
  return OdDbObjectId(it->second);
}

// Looks the name up in the table for its kind and, failing that, registers a placeholder so that a
// reference may come before its record. Gives a null id when the table is not available.
OdDbObjectId OdDbDxfFiler::named(NameKind kind, const OdString& name) {
  if (m_finder) throw OdDbDxfNeedsDatabase();
  OdDbObjectId tableId;
  switch (kind) {
    case kLayer: tableId = m_db->getLayerTableId(); break;
    case kLinetype: tableId = m_db->getLinetypeTableId(); break;
    case kTextStyle: tableId = m_db->getTextStyleTableId(); break;
    case kDimStyle: tableId = m_db->getDimStyleTableId(); break;
    case kBlock: tableId = m_db->getBlockTableId(); break;
    default: break;
  }
  OdDbSymbolTable* table = tableId.isValid() ? static_cast<OdDbSymbolTable*>(tableId.stub()->object) : nullptr;
  if (!table) return OdDbObjectId();
  OdDbObjectId id = table->getAt(name, true);
  if (!id.isNull()) return id;
  // Not (yet) in the table: a pending record, resolved when reading ends.
  OdString trimmed(name);
  trimmed.trimRight();
  // A name made only of blanks refers to nothing and must not create a pending record. The trimmed
  // copy serves this test alone; the record is appended under the name as given.
  if (trimmed.isEmpty()) return OdDbObjectId();
  OdDbStub* pending = m_db->newPendingStub();
  table->appendPending(pending, name);
  return OdDbObjectId(pending);
}

// These overloads take a raw item, so they use the name caches and also accept a handle in place
// of a name.
OdDbObjectId OdDbDxfFiler::layer(const OdDbDxfItem& item) { return named(kLayer, item); }
OdDbObjectId OdDbDxfFiler::linetype(const OdDbDxfItem& item) { return named(kLinetype, item); }
OdDbObjectId OdDbDxfFiler::textStyle(const OdDbDxfItem& item) { return named(kTextStyle, item); }
OdDbObjectId OdDbDxfFiler::dimStyle(const OdDbDxfItem& item) { return named(kDimStyle, item); }
OdDbObjectId OdDbDxfFiler::block(const OdDbDxfItem& item) { return named(kBlock, item); }
// Already decoded names bypass the caches and go to the symbol table on each call.
OdDbObjectId OdDbDxfFiler::layer(const OdString& name) { return named(kLayer, name); }
OdDbObjectId OdDbDxfFiler::linetype(const OdString& name) { return named(kLinetype, name); }
OdDbObjectId OdDbDxfFiler::textStyle(const OdString& name) { return named(kTextStyle, name); }
OdDbObjectId OdDbDxfFiler::dimStyle(const OdString& name) { return named(kDimStyle, name); }
OdDbObjectId OdDbDxfFiler::block(const OdString& name) { return named(kBlock, name); }

// Packs an item into a form that owns its text, so it can outlive the input. The item's storage
// decides which union member is set, and a reader must choose the member by the same rule.
OdDbDxfGroup OdDbDxfFiler::group(const OdDbDxfItem& item) const {
  OdDbDxfGroup g;
  g.code = item.code;
  g.section = static_cast<OdUInt16>(m_lastKnown);
  switch (item.storage) {
    case OdDxfCode::kDouble: g.d = item.d; break;
    case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: g.i = item.i; break;
    case OdDxfCode::kHandle:
      g.h = item.h;
      // The handle is kept both as a number and as the text it was read from.
      g.text.assign(item.text ? item.text : "", item.length);
      break;
    case OdDxfCode::kBinary:
      if (!item.hexText) {
        g.text.assign(item.text ? item.text : "", item.length);
      } else {
        g.text.resize(item.length / 2);
        g.text.resize(decodeHex(item.text, item.length, reinterpret_cast<OdUInt8*>(&g.text[0])));
      }
      break;
    default: g.text = utf8(item); break;
  }
  return g;
}

// Without a current object the group is dropped.
void OdDbDxfFiler::keep(const OdDbDxfItem& item) {
  if (m_object) m_object->keepDxfGroup(group(item));
}

// The caller has already taken the first group, so it is passed in and stored before the rest are
// read.
void OdDbDxfFiler::readXData(const OdDbDxfItem& first) {
  if (!m_object) return;
  // Extended data runs to the end of the object; a group outside 1000..1071 ends it early (a
  // file with groups after the extended data keeps those as ordinary groups).
  OdDbDxfGroupArray& x = m_object->xDataGroupsForWrite();
  x.push_back(group(first));
  while (const OdDbDxfItem* it = peek()) {
    // The group is only peeked at before this test, so one outside the range stays unread for the
    // caller's ordinary handling.
    if (it->code < 1000 || it->code > 1071) break;
    x.push_back(group(*next()));
  }
}

// The same field holds a byte offset in binary files and a line number in ASCII files.
OdString OdDbDxfFiler::where(const OdDbDxfItem& item) const {
  OdString s;
  if (m_binary) s.format(L"byte offset %llu", static_cast<unsigned long long>(item.where));
  else s.format(L"line %llu", static_cast<unsigned long long>(item.where));
  return s;
}

void OdDbDxfFiler::error(const OdDbDxfItem& item, const OdString& what) const {
  throw OdError(eDxfSyntaxError, what + L" (" + where(item) + L")");
}
