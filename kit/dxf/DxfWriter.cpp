/*
 * Writes a drawing database to a stream as DXF, ASCII or binary, in one pass. OdDxfWriter::write
 * checks its arguments and runs a DxfWriter, which first completes the database (block ends,
 * sequence ends, application records) and marks what the target release leaves out, then sends the
 * sections in file order through a DxfGroupWriter. That class turns groups into bytes in a buffer
 * and hands them to the stream in large pieces. Preparation must come first: the header already
 * states a handle seed that covers handles given out later, and the sections share one test of
 * what is written.
 */
#include "kit/dxf/DxfWriter.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbDxfOutFiler.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/db/DbUnknown.h"
#include "kit/kernel/OdCharMapper.h"

namespace {

// ---- Encoding groups ------------------------------------------------------------------------

// Groups as bytes: the ASCII form (a code line and a value line) or the binary one.
class DxfGroupWriter : public OdDbDxfOutFiler {
 public:
  // Binary files up to R12 use 1-byte group codes, later ones 2-byte codes; the version given here
  // must therefore be the one the file announces.
  DxfGroupWriter(OdDbDatabase* db, OdStreamBuf* stream, OdDb::DwgVersion version, bool binary, int precision)
      : OdDbDxfOutFiler(db, version, precision), m_stream(stream), m_binary(binary), m_byteCodes(binary && version <= OdDb::vAC12) {
    // The room beyond kChunk lets the group that crosses the flush limit fit without growing the
    // buffer, unless it is a long one.
    m_buf.reserve(kChunk + 4096);
    // The length is given because the sentinel ends in a zero byte that belongs to it: 18 letters,
    // CR, LF, 0x1A and 0 make the 22 bytes that OdDxfTokenizer::hasBinarySentinel compares.
    if (binary) m_buf.append("AutoCAD Binary DXF\r\n\x1a\0", 22);
  }

  // An object is written when the base class accepts it and markSkipped() has not put it aside.
  // The sections and the class counts use this same test, so they agree on what the file holds.
  bool isWritten(const OdDbStub* stub) const override {
    if (!OdDbDxfOutFiler::isWritten(stub)) return false;
    return !m_skipped.count(stub);
  }
  // Has to be called before the first section is written, since the header and the class counts
  // already depend on the set.
  void skip(const OdDbStub* stub) { m_skipped.insert(stub); }

  // Nothing flushes on destruction, so the owner must call this after the last group or the tail
  // of the file is lost.
  void flush() {
    if (m_buf.empty()) return;
    size_t done = 0;
    while (done < m_buf.size()) {
      // putBytes takes a 32-bit count, so a very large buffer goes out in pieces of at most 2^30
      // bytes.
      size_t n = std::min<size_t>(m_buf.size() - done, 1u << 30);
      m_stream->putBytes(m_buf.data() + done, static_cast<OdUInt32>(n));
      done += n;
    }
    m_buf.clear();
  }

 protected:
  void putText(int code, const char* bytes, size_t length) override {
    putCode(code);
    if (m_binary) {
      // A text ends at its first zero byte.
      const void* z = std::memchr(bytes, 0, length);
      // The zero byte is the terminator in the binary form; bytes after an inner zero would be
      // read as the next group's code.
      if (z) length = static_cast<size_t>(static_cast<const char*>(z) - bytes);
      m_buf.append(bytes, length);
      m_buf += '\0';
    } else {
      // Control characters as a caret and a letter, a caret as "^ ".
      for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(bytes[i]);
        // A raw line break would end the value line early and shift all code and value lines after
        // it. A tab (9) becomes "^I" since 9 + 0x40 is 'I', and a line feed (10) becomes "^J".
        if (c < 0x20) {
          m_buf += '^';
          m_buf += static_cast<char>(c + 0x40);
        } else if (c == '^') {
          // The space tells a real caret from the start of an escape, so the text "^J" is written
          // "^ J" and is not read back as a line feed.
          m_buf += "^ ";
        } else {
          m_buf += static_cast<char>(c);
        }
      }
      m_buf += "\r\n";
    }
    maybeFlush();
  }

  void putDouble(int code, double value) override {
    putCode(code);
    // Negative zero compares equal to 0, so this replaces it with positive zero in both forms.
    if (value == 0) value = 0;  // no "-0"
    if (m_binary) {
      appendLe(value);
    } else {
      char buf[64];
      // The last 4 bytes are held back from to_chars so that ".0" can still be appended.
      auto r = std::to_chars(buf, buf + sizeof(buf) - 4, value, std::chars_format::general, precision());
      char* end = r.ptr;
      // Looks for a sign that the text is already a real number: a point, an exponent, or the
      // letters of "nan" and "inf". So 2 becomes "2.0", while "0.5" and "1e+20" stay as they are.
      bool plain = true;
      for (char* p = buf; p < end; ++p)
        if (*p == '.' || *p == 'e' || *p == 'n' || *p == 'i') plain = false;
      if (plain) {
        *end++ = '.';
        *end++ = '0';
      }
      m_buf.append(buf, static_cast<size_t>(end - buf));
      m_buf += "\r\n";
    }
    maybeFlush();
  }

  void putInt(int code, OdInt64 value) override {
    putCode(code);
    if (m_binary) {
      // A binary group does not state its width; the reader derives it from the code, so the width
      // must come from the code here too. The casts keep only the low bits, so a value has to fit
      // the storage of its code.
      switch (OdDxfCode::storage(code)) {
        case OdDxfCode::kInt16: appendLe(static_cast<OdInt16>(value)); break;
        case OdDxfCode::kInt32: appendLe(static_cast<OdInt32>(value)); break;
        case OdDxfCode::kInt64: appendLe(static_cast<OdInt64>(value)); break;
        case OdDxfCode::kBool: m_buf += static_cast<char>(value ? 1 : 0); break;
        // A code with any other storage gets the number as decimal text with a zero byte at its
        // end.
        default: {
          std::string s = std::to_string(value);
          m_buf.append(s);
          m_buf += '\0';
          break;
        }
      }
    } else {
      char buf[32];
      auto r = std::to_chars(buf, buf + sizeof(buf), value);
      m_buf.append(buf, static_cast<size_t>(r.ptr - buf));
      m_buf += "\r\n";
    }
    maybeFlush();
  }

  // Splits the data into groups that repeat the same code. The loop runs at least once, so empty
  // data still gives one group with an empty value.
  void putBinary(int code, const unsigned char* data, size_t length) override {
    // A binary file gives at most 255 bytes a group; longer data takes several.
    do {
      // The length is one byte in a binary file, hence 255; in ASCII 127 bytes make a line of 254
      // hex digits. So 300 bytes become 255 + 45 in binary and 127 + 127 + 46 in ASCII.
      size_t n = std::min<size_t>(length, m_binary ? 255 : 127);
      putCode(code);
      if (m_binary) {
        m_buf += static_cast<char>(n);
        m_buf.append(reinterpret_cast<const char*>(data), n);
      } else {
        static const char kHex[] = "0123456789ABCDEF";
        for (size_t i = 0; i < n; ++i) {
          m_buf += kHex[data[i] >> 4];
          m_buf += kHex[data[i] & 15];
        }
        m_buf += "\r\n";
      }
      data += n;
      length -= n;
    } while (length > 0);
    maybeFlush();
  }

  // Handles are hexadecimal text in both forms, only the ending differs.
  void putHandle(int code, OdUInt64 handle) override {
    char buf[24];
    auto r = std::to_chars(buf, buf + sizeof(buf), handle, 16);
    // to_chars gives lower-case digits; they are raised so that 0x2af is written as "2AF".
    for (char* p = buf; p < r.ptr; ++p)
      if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    putCode(code);
    m_buf.append(buf, static_cast<size_t>(r.ptr - buf));
    m_buf += m_binary ? std::string(1, '\0') : std::string("\r\n");
    maybeFlush();
  }

 private:
  static constexpr size_t kChunk = 1 << 20;

  // The type of the argument decides how many bytes go out, so callers cast to the exact width
  // first.
  template <class T>
  void appendLe(T v) {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    m_buf.append(b, sizeof(T));
  }

  void putCode(int code) {
    if (m_binary) {
      if (m_byteCodes) {
        // Codes 0 to 254 fit in one byte. 255 is the mark that a 2-byte code follows, so code 255
        // itself takes the long way as well: 1001 (0x3E9) becomes FF E9 03.
        if (code >= 0 && code < 255) {
          m_buf += static_cast<char>(code);
        } else {
          m_buf += static_cast<char>(255);
          appendLe(static_cast<OdInt16>(code));
        }
      } else {
        appendLe(static_cast<OdInt16>(code));
      }
      return;
    }
    char buf[16];
    int n = 0;
    // Codes are right-aligned in three columns: "  0", " 10", "100". Codes of three or more digits
    // and negative ones get no padding.
    if (code >= 0 && code < 10) n = 2;
    else if (code >= 10 && code < 100) n = 1;
    m_buf.append(static_cast<size_t>(n), ' ');
    auto r = std::to_chars(buf, buf + sizeof(buf), code);
    m_buf.append(buf, static_cast<size_t>(r.ptr - buf));
    m_buf += "\r\n";
  }

  // Called once a whole value has been appended, so the buffer may pass kChunk by the size of the
  // last value before it is emptied.
  void maybeFlush() {
    if (m_buf.size() >= kChunk) flush();
  }

  // Borrowed from the caller, who must keep it alive until the last flush().
  OdStreamBuf* m_stream;
  bool m_binary, m_byteCodes;
  std::string m_buf;
  std::unordered_set<const OdDbStub*> m_skipped;
};

// ---- The file -------------------------------------------------------------------------------

// The header variables an R12 file has (later ones are left out of R12 files).
const char* const kR12HeaderVars[] = {
    "$ACADVER", "$INSBASE", "$EXTMIN", "$EXTMAX", "$LIMMIN", "$LIMMAX", "$ORTHOMODE", "$REGENMODE", "$FILLMODE",
    "$QTEXTMODE", "$MIRRTEXT", "$DRAGMODE", "$LTSCALE", "$OSMODE", "$ATTMODE", "$TEXTSIZE", "$TRACEWID",
    "$TEXTSTYLE", "$CLAYER", "$CELTYPE", "$CECOLOR", "$DIMSCALE", "$DIMASZ", "$DIMEXO", "$DIMDLI", "$DIMRND",
    "$DIMDLE", "$DIMEXE", "$DIMTP", "$DIMTM", "$DIMTXT", "$DIMCEN", "$DIMTSZ", "$DIMTOL", "$DIMLIM", "$DIMTIH",
    "$DIMTOH", "$DIMSE1", "$DIMSE2", "$DIMTAD", "$DIMZIN", "$DIMBLK", "$DIMASO", "$DIMSHO", "$DIMPOST",
    "$DIMAPOST", "$DIMALT", "$DIMALTD", "$DIMALTF", "$DIMLFAC", "$DIMTOFL", "$DIMTVP", "$DIMTIX", "$DIMSOXD",
    "$DIMSAH", "$DIMBLK1", "$DIMBLK2", "$DIMSTYLE", "$DIMCLRD", "$DIMCLRE", "$DIMCLRT", "$DIMTFAC", "$DIMGAP",
    "$LUNITS", "$LUPREC", "$SKETCHINC", "$FILLETRAD", "$AUNITS", "$AUPREC", "$MENU", "$ELEVATION",
    "$PELEVATION", "$THICKNESS", "$LIMCHECK", "$BLIPMODE", "$CHAMFERA", "$CHAMFERB", "$SKPOLY", "$TDCREATE",
    "$TDUPDATE", "$TDINDWG", "$TDUSRTIMER", "$USRTIMER", "$ANGBASE", "$ANGDIR", "$PDMODE", "$PDSIZE",
    "$PLINEWID", "$COORDS", "$SPLFRAME", "$SPLINETYPE", "$SPLINESEGS", "$ATTDIA", "$ATTREQ", "$HANDLING",
    "$HANDSEED", "$SURFTAB1", "$SURFTAB2", "$SURFTYPE", "$SURFU", "$SURFV", "$UCSNAME", "$UCSORG", "$UCSXDIR",
    "$UCSYDIR", "$PUCSNAME", "$PUCSORG", "$PUCSXDIR", "$PUCSYDIR", "$USERI1", "$USERI2", "$USERI3", "$USERI4",
    "$USERI5", "$USERR1", "$USERR2", "$USERR3", "$USERR4", "$USERR5", "$WORLDVIEW", "$SHADEDGE", "$SHADEDIF",
    "$TILEMODE", "$MAXACTVP", "$PLIMCHECK", "$PEXTMIN", "$PEXTMAX", "$PLIMMIN", "$PLIMMAX", "$UNITMODE",
    "$VISRETAIN", "$PLINEGEN", "$PSLTSCALE", "$DWGCODEPAGE"};

// The entities an R12 file can hold (a light-weight polyline is written as a POLYLINE).
const char* const kR12Entities[] = {"LINE",   "POINT",    "CIRCLE",  "ARC",    "TRACE",  "SOLID",
                                    "TEXT",   "SHAPE",    "INSERT",  "ATTDEF", "ATTRIB", "POLYLINE",
                                    "VERTEX", "SEQEND",   "3DFACE",  "VIEWPORT", "DIMENSION", "LWPOLYLINE"};

// Classes a file of R13 or later lists in its CLASSES section when it holds their objects.
struct ClassEntry {
  // The key that is matched against the DXF names of the written objects and the classes already
  // listed.
  const char* dxfName;
  const char* className;
  const char* appName;
  // Written as group 90 of the CLASS entry.
  int proxyFlags;
  bool isEntity;
};
// Classes appear in the file in the order of this table, after those the database itself brings.
// An entry is used only when an object of that DXF name is written and the name is not listed yet.
const ClassEntry kClassEntries[] = {
    {"ACDBDICTIONARYWDFLT", "AcDbDictionaryWithDefault", "ObjectDBX Classes", 0, false},
    {"ACDBPLACEHOLDER", "AcDbPlaceHolder", "ObjectDBX Classes", 0, false},
    {"LAYOUT", "AcDbLayout", "ObjectDBX Classes", 0, false},
    {"DICTIONARYVAR", "AcDbDictionaryVar", "ObjectDBX Classes", 0, false},
    {"SORTENTSTABLE", "AcDbSortentsTable", "ObjectDBX Classes", 0, false},
    {"IMAGE", "AcDbRasterImage", "ISM", 2175, true},
    {"IMAGEDEF", "AcDbRasterImageDef", "ISM", 0, false},
    {"IMAGEDEF_REACTOR", "AcDbRasterImageDefReactor", "ISM", 1, false},
    {"RASTERVARIABLES", "AcDbRasterVariables", "ISM", 0, false},
    {"WIPEOUT", "AcDbWipeout", "WipeOut", 2175, true},
    {"WIPEOUTVARIABLES", "AcDbWipeoutVariables", "WipeOut", 0, false},
    {"MESH", "AcDbSubDMesh", "ObjectDBX Classes", 0, true},
    {"ACAD_TABLE", "AcDbTable", "ObjectDBX Classes", 1025, true},
    {"MULTILEADER", "AcDbMLeader", "ACDB_MLEADER_CLASS", 1025, true},
    {"ARC_DIMENSION", "AcDbArcDimension", "ObjectDBX Classes", 1025, true},
    {"LARGE_RADIAL_DIMENSION", "AcDbRadialDimensionLarge", "ObjectDBX Classes", 1025, true},
    {"HELIX", "AcDbHelix", "ObjectDBX Classes", 4095, true},
    {"PDFUNDERLAY", "AcDbPdfReference", "ObjectDBX Classes", 4095, true},
    {"DWFUNDERLAY", "AcDbDwfReference", "ObjectDBX Classes", 4095, true},
    {"DGNUNDERLAY", "AcDbDgnReference", "ObjectDBX Classes", 4095, true},
    {"PDFDEFINITION", "AcDbPdfDefinition", "ObjectDBX Classes", 1153, false},
    {"DWFDEFINITION", "AcDbDwfDefinition", "ObjectDBX Classes", 1153, false},
    {"DGNDEFINITION", "AcDbDgnDefinition", "ObjectDBX Classes", 1153, false},
    {"MPOLYGON", "AcDbMPolygon", "AcMPolygonObj15", 3071, true},
};
// Classes built into releases before 2000 that their files list all the same.
const ClassEntry kR14ClassEntries[] = {
    {"LWPOLYLINE", "AcDbPolyline", "AutoCAD 2000", 0, true},
    {"HATCH", "AcDbHatch", "AutoCAD 2000", 0, true},
    {"XRECORD", "AcDbXrecord", "AutoCAD 2000", 0, false},
};

// Gives names as UTF-8 so that they can be compared with the plain literals in the tables above.
std::string utf8(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

// Gives null for a null stub, a stub without an object and an object of another type. Erased
// objects are returned like the others, so callers test kErased or isWritten themselves.
template <class T>
T* objectOf(const OdDbStub* s) {
  return s && s->object ? dynamic_cast<T*>(s->object) : nullptr;
}

class DxfWriter {
 public:
  // The version must already be one that writtenVersion() returns; m_r12 and the tests against
  // single releases build on it.
  DxfWriter(OdDbDatabase* db, OdStreamBuf* stream, OdDb::DwgVersion version, bool binary, bool thumbnail,
            int precision)
      : m_db(db), m_version(version), m_r12(version <= OdDb::vAC12), m_thumbnail(thumbnail),
        m_f(db, stream, version, binary, precision) {}

  // The order is that of the sections in the file, and later steps lean on earlier ones: prepare()
  // settles the handles and the skipped objects that header() and classes() count. An R12 file has
  // no CLASSES and no OBJECTS section.
  void run() {
    prepare();
    header();
    if (!m_r12) classes();
    tables();
    blocks();
    entities();
    if (!m_r12) objects();
    otherSections();
    m_f.wrText(0, "EOF");
    m_f.flush();
  }

 private:
  // ---- Preparation ----
  void prepare();
  void markSkipped();
  bool entityInRelease(const OdDbObject* obj) const;

  // ---- Sections ----
  void beginSection(const char* name) {
    m_f.wrText(0, "SECTION");
    m_f.wrText(2, name);
  }
  void endSection() { m_f.wrText(0, "ENDSEC"); }
  void header();
  void classes();
  void tables();
  void blocks();
  void entities();
  void objects();
  void otherSections();

  // ---- Objects ----
  void writeObject(const OdDbObject* obj) {
    // The fields go between beginObject and endObject, and the DXF name of the object opens its 0
    // group.
    m_f.beginObject(obj, obj->dxfName());
    obj->dxfOutFields(m_f);
    m_f.endObject();
  }
  void writeEntity(const OdDbEntity* ent);
  void writeBlockEntities(const OdDbBlockTableRecord* btr);
  void writeLwPolylineAsR12(const OdDbPolyline* pl);
  // Handles for groups that have no database object, the VERTEX and SEQEND of converted polylines.
  // header() reserves them in advance, so any new use has to be counted there as well.
  OdUInt64 newHandle() { return m_nextHandle++; }

  OdDbDatabase* m_db;
  OdDb::DwgVersion m_version;
  bool m_r12, m_thumbnail;
  DxfGroupWriter m_f;
  // The next free handle, taken from the database at the end of prepare().
  OdUInt64 m_nextHandle = 0;
  // Filled at the start of classes(), before the objects go out, with the test that later decides
  // on writing them.
  std::unordered_map<std::string, int> m_instances;  // written objects by DXF name
  // Either space may be null when the database has no such block; entities() then leaves it out.
  OdDbBlockTableRecord* m_modelSpace = nullptr;
  OdDbBlockTableRecord* m_paperSpace = nullptr;
};

// Releases after R12 take every entity here. LWPOLYLINE passes for R12 only because writeEntity()
// turns it into a POLYLINE.
bool DxfWriter::entityInRelease(const OdDbObject* obj) const {
  if (!m_r12) return true;
  std::string name = utf8(obj->dxfName());
  for (const char* n : kR12Entities)
    if (name == n) return true;
  return false;
}

// Changes the database: the missing objects are added to it for good, not just to the file.
void DxfWriter::prepare() {
  // Every block gets its BLOCK and ENDBLK, every polyline and reference with attributes its
  // SEQEND, and every application named in extended data its record.
  OdDbBlockTablePtr blocks = OdDbBlockTable::cast(m_db->getBlockTableId().openObject().get());
  if (blocks.isNull()) throw OdError(eNoDatabase, L"the drawing has no block table");
  for (OdDbStub* s : blocks->recordIds()) {
    auto* btr = objectOf<OdDbBlockTableRecord>(s);
    // Erased blocks are passed over, so they get no begin or end objects.
    if (!btr || (s->flags & OdDbStub::kErased)) continue;
    if (!btr->blockBeginId().isValid()) {
      OdDbBlockBeginPtr begin = OdDbBlockBegin::createObject();
      btr->setBlockBeginId(m_db->addOdDbObject(begin, btr->objectId()));
    }
    if (!btr->blockEndId().isValid()) {
      OdDbBlockEndPtr end = OdDbBlockEnd::createObject();
      btr->setBlockEndId(m_db->addOdDbObject(end, btr->objectId()));
    }
    for (OdDbStub* e : btr->entityIds()) {
      auto* ent = objectOf<OdDbEntity>(e);
      if (!ent || (e->flags & OdDbStub::kErased)) continue;
      std::vector<OdDbStub*> subs;
      ent->subentityIds(subs);
      // A POLYLINE needs its end mark even without vertices; other entities, such as references,
      // only when they have subentities.
      bool needsEnd = !subs.empty() || utf8(ent->dxfName()) == "POLYLINE";
      if (needsEnd && !ent->subentitySeqendId().isValid()) {
        OdDbSequenceEndPtr seqend = OdDbSequenceEnd::createObject();
        // The end mark takes over the properties of its entity.
        seqend->setPropertiesFrom(ent, false);
        OdDbObjectId id = m_db->addOdDbObject(seqend, ent->objectId());
        // Once this is attached, subentitySeqendId() is valid, so writing the same database again
        // adds no second one.
        ent->appendSubentityId(id.stub(), true);
      }
    }
  }
  // Opened for writing because records may be added below.
  OdDbRegAppTablePtr apps = OdDbRegAppTable::cast(m_db->getRegAppTableId().openObject(OdDb::kForWrite).get());
  if (!apps.isNull()) {
    // (The names are gathered first: adding records adds to what is being walked.)
    std::set<std::wstring> seen;
    std::vector<OdString> missing;
    for (const OdDbStub& s : m_db->records()) {
      if (!s.object || (s.flags & OdDbStub::kErased)) continue;
      const OdDbDxfGroupArray* x = s.object->xDataGroups();
      if (!x) continue;
      for (const OdDbDxfGroup& g : *x) {
        if (g.code != 1001) continue;
        OdString name = OdCharMapper::utf8ToWide(g.text);
        // The blank test trims a copy, so the name is kept as it was written. The set holds keys,
        // not the names, so each application is looked up once however many objects use it.
        if (OdString(name).trim().isEmpty() || !seen.insert(OdDbSymbolTable::key(name)).second) continue;
        if (apps->getAt(name).isNull()) missing.push_back(name);
      }
    }
    for (const OdString& name : missing) {
      OdDbRegAppTableRecordPtr rec = OdDbRegAppTableRecord::createObject();
      rec->setName(name);
      apps->add(rec);
    }
  }
  // The two spaces are looked up through these ids, so they are brought up to date first.
  m_db->updateWellKnownIds();
  m_modelSpace = objectOf<OdDbBlockTableRecord>(m_db->getModelSpaceId().stub());
  m_paperSpace = objectOf<OdDbBlockTableRecord>(m_db->getPaperSpaceId().stub());
  markSkipped();
  // Read last, because the objects added above may have used up handles.
  m_nextHandle = m_db->handseed().value();
}

// Fills the skip set of the group writer. The owner test holds for all releases, the rest for R12
// alone.
void DxfWriter::markSkipped() {
  // Objects whose owner is erased (an erased entity's extension dictionary ...) go with it.
  std::unordered_map<const OdDbStub*, bool> gone;
  // Climbs from an object to its owners until an erased one or the top is found. A dictionary that
  // is not erased itself but belongs to an erased entity gives true, and both answers are
  // remembered.
  std::function<bool(const OdDbStub*, int)> ownerGone = [&](const OdDbStub* s, int depth) -> bool {
    // An owner without an object in memory does not count as gone, so what it owns is kept.
    if (!s || !s->object) return false;
    auto it = gone.find(s);
    if (it != gone.end()) return it->second;
    bool g = (s->flags & OdDbStub::kErased) != 0;
    // The depth limit ends the climb if owners form a ring; at that point only the object's own
    // erased flag counts.
    if (!g && depth < 64) {
      OdDbStub* owner = s->object->ownerId().stub();
      if (owner && owner != s && owner->database() == m_db) g = ownerGone(owner, depth + 1);
    }
    // Remembering the answer keeps the walk over all records short, as many objects share the same
    // owners.
    gone[s] = g;
    return g;
  };
  for (const OdDbStub& s : m_db->records()) {
    if (!s.object) continue;
    if (ownerGone(&s, 0)) m_f.skip(&s);
    if (!m_r12) continue;
    // R12 has no objects, no block records and only the entities of its time.
    const OdDbObject* obj = s.object;
    if (obj->isKindOf(OdDbEntity::desc())) {
      // Entities are judged by DXF name, other objects by kind in the next branch.
      if (!entityInRelease(obj)) m_f.skip(&s);
    } else if (!obj->isKindOf(OdDbSymbolTableRecord::desc()) || obj->isKindOf(OdDbBlockTableRecord::desc())) {
      // Tables and their records stay, except block records; dictionaries and all other objects
      // are put aside.
      if (!obj->isKindOf(OdDbSymbolTable::desc())) m_f.skip(&s);
    }
    if (auto* lt = dynamic_cast<const OdDbLinetypeTableRecord*>(obj)) {
      OdString n = lt->getName();
      // These two names are not written as linetype records in an R12 file.
      if (n.iCompare(L"ByLayer") == 0 || n.iCompare(L"ByBlock") == 0) m_f.skip(&s);
    }
  }
}

// ---- Header ---------------------------------------------------------------------------------

void DxfWriter::header() {
  beginSection("HEADER");
  // Light-weight polylines of an R12 file become POLYLINEs with a VERTEX for each point.
  OdUInt64 extra = 0;
  // One handle for each vertex and one for the SEQEND of each polyline that will be written.
  if (m_r12)
    for (const OdDbStub& s : m_db->records())
      if (auto* pl = dynamic_cast<const OdDbPolyline*>(s.object))
        if (m_f.isWritten(&s)) extra += pl->numVerts() + 1;
  // The seed must lie above every handle in the file, including those newHandle() gives out later.
  // With m_nextHandle at 0x100 and one polyline of 4 points, the points get 100 to 103, the SEQEND
  // 104, and the seed is 105.
  OdUInt64 seed = m_nextHandle + extra;

  // Written first and from the target release; the database's own value is passed over in the loop
  // below.
  m_f.wrText(9, "$ACADVER");
  m_f.wrString(1, OdDbDatabase::versionText(m_version));
  std::set<std::string> r12;
  if (m_r12)
    for (const char* n : kR12HeaderVars) r12.insert(n);
  bool wroteSeed = false, wroteCodePage = false;
  // Writes the computed seed in place of the stored one, in R12 together with $HANDLING set to 1.
  auto writeSeed = [&] {
    if (m_r12) {
      m_f.wrText(9, "$HANDLING");
      m_f.wrInt(70, 1);
    }
    m_f.wrText(9, "$HANDSEED");
    m_f.wrHandle(5, seed);
    wroteSeed = true;
  };
  auto writeCodePage = [&] {
    // Texts are encoded as this says (from AC1021 on they are UTF-8 whatever it says).
    OdString name = m_version >= OdDb::vAC21 ? m_db->headerVars().getString("$DWGCODEPAGE", L"ANSI_1252")
                                             : OdCharMapper::codepageIdToDesc(m_f.codePage());
    if (name.isEmpty()) name = L"ANSI_1252";
    m_f.wrText(9, "$DWGCODEPAGE");
    m_f.wrString(3, name);
    wroteCodePage = true;
  };
  for (const OdDbHeaderVars::Var& v : m_db->headerVars().vars()) {
    // Both are dropped for all releases: $ACADVER has been written already, and writeSeed()
    // supplies $HANDLING where R12 needs it.
    if (v.name == "$ACADVER" || v.name == "$HANDLING") continue;
    if (m_r12 && !r12.count(v.name)) continue;
    if (v.name == "$HANDSEED") {
      writeSeed();
      continue;
    }
    if (v.name == "$DWGCODEPAGE") {
      writeCodePage();
      continue;
    }
    // The maintenance number belongs to the release the drawing came from, so it is kept only when
    // the file is written in that same release.
    if (v.name == "$ACADMAINTVER" && m_version != m_db->originalFileVersion()) continue;
    m_f.wrText(9, v.name);
    for (const OdDbDxfGroup& g : v.groups) m_f.wrGroup(g);
  }
  // A database whose variables lack the code page or the seed still gets both.
  if (!wroteCodePage) writeCodePage();
  if (!wroteSeed) writeSeed();
  endSection();
}

// ---- Classes --------------------------------------------------------------------------------

void DxfWriter::classes() {
  // The objects written, by DXF name.
  for (const OdDbStub& s : m_db->records())
    if (m_f.isWritten(&s)) ++m_instances[utf8(s.object->dxfName())];
  beginSection("CLASSES");
  // Names already written, so that the four sources below never list a class twice.
  std::set<std::string> listed;
  auto writeClass = [&](const OdString& dxfName, const OdString& className, const OdString& appName, OdInt32 flags,
                        bool wasProxy, bool isEntity) {
    std::string key = utf8(dxfName);
    listed.insert(key);
    m_f.wrText(0, "CLASS");
    m_f.wrString(1, dxfName);
    m_f.wrString(2, className);
    m_f.wrString(3, appName);
    m_f.wrInt(90, flags);
    // The count may be 0, since classes from the database are listed even when none of their
    // objects is written. The lookup through count() avoids adding an empty entry, which would
    // make add() take the class for a used one.
    if (m_version >= OdDb::vAC18) m_f.wrInt(91, m_instances.count(key) ? m_instances[key] : 0);
    m_f.wrInt(280, wasProxy ? 1 : 0);
    m_f.wrInt(281, isEntity ? 1 : 0);
  };
  // The drawing's own classes go first, so their flags and application names win over the built-in
  // tables.
  for (const OdDbDxfClassInfo& c : m_db->dxfClasses())
    writeClass(c.dxfName, c.className, c.appName, c.proxyFlags, c.wasAProxy, c.isEntity);
  auto add = [&](const ClassEntry& e) {
    if (listed.count(e.dxfName) || !m_instances.count(e.dxfName)) return;
    writeClass(OdString(e.dxfName), OdString(e.className), OdString(e.appName), e.proxyFlags, false, e.isEntity);
  };
  for (const ClassEntry& e : kClassEntries) add(e);
  if (m_version < OdDb::vAC15)
    for (const ClassEntry& e : kR14ClassEntries) add(e);
  // Objects of classes the kit does not know carry their class.
  for (const OdDbStub& s : m_db->records()) {
    if (!m_f.isWritten(&s)) continue;
    const OdDbObject* obj = s.object;
    if (!obj->isKindOf(OdDbUnknownEntity::desc()) && !obj->isKindOf(OdDbUnknownObject::desc())) continue;
    OdRxClass* cls = obj->isA();
    std::string key = utf8(cls->dxfName());
    // Unknown objects named TABLE are left out by objects(), so they need no class either.
    if (listed.count(key) || key.empty() || key == "TABLE") continue;
    writeClass(cls->dxfName(), cls->name(), cls->appName(), 0, false, obj->isKindOf(OdDbEntity::desc()));
  }
  endSection();
}

// ---- Tables ---------------------------------------------------------------------------------

void DxfWriter::tables() {
  beginSection("TABLES");
  OdDbObjectId ids[] = {m_db->getViewportTableId(), m_db->getLinetypeTableId(), m_db->getLayerTableId(),
                        m_db->getTextStyleTableId(), m_db->getViewTableId(), m_db->getUCSTableId(),
                        m_db->getRegAppTableId(), m_db->getDimStyleTableId(), m_db->getBlockTableId()};
  for (const OdDbObjectId& id : ids) {
    auto* table = objectOf<OdDbSymbolTable>(id.stub());
    if (!table) continue;
    // R12 has no block records; its blocks appear in the BLOCKS section alone.
    if (m_r12 && table->isKindOf(OdDbBlockTable::desc())) continue;
    // The group name is "TABLE" for all tables; the kind follows in group 2, and the records come
    // after the table's own fields.
    m_f.beginObject(table, "TABLE");
    m_f.wrText(2, table->tableName());
    table->dxfOutFields(m_f);
    m_f.endObject();
    for (OdDbStub* r : table->recordIds())
      if (m_f.isWritten(r)) writeObject(r->object);
    m_f.wrText(0, "ENDTAB");
  }
  endSection();
}

// ---- Blocks and entities --------------------------------------------------------------------

void DxfWriter::writeEntity(const OdDbEntity* ent) {
  if (m_r12)
    if (auto* pl = dynamic_cast<const OdDbPolyline*>(ent)) {
      writeLwPolylineAsR12(pl);
      return;
    }
  // The order is fixed: the entity, then its vertices or attributes, then the SEQEND that closes
  // them.
  writeObject(ent);
  std::vector<OdDbStub*> subs;
  ent->subentityIds(subs);
  OdDbObjectId seqend = ent->subentitySeqendId();
  bool wroteSub = false;
  for (OdDbStub* s : subs)
    if (m_f.isWritten(s)) {
      writeObject(s->object);
      wroteSub = true;
    }
  bool polyline = utf8(ent->dxfName()) == "POLYLINE";
  // A reference whose attributes were all left out gets no SEQEND, as nothing was opened that it
  // could close; a POLYLINE gets one regardless.
  if ((wroteSub || polyline) && m_f.isWritten(seqend.stub())) writeObject(seqend.stub()->object);
}

// Must use exactly numVerts() + 1 new handles, the number header() has reserved.
void DxfWriter::writeLwPolylineAsR12(const OdDbPolyline* pl) {
  // The polyline keeps its handle, layer and properties; its vertices get new handles.
  m_f.beginObject(pl, "POLYLINE");
  // The qualified call writes just the fields common to entities; the virtual one would bring in
  // those of the light-weight polyline.
  pl->OdDbEntity::dxfOutFields(m_f);
  m_f.wrInt(66, 1);
  // Only z counts here: it carries the elevation, while x and y are 0.
  m_f.wrPoint(10, OdGePoint3d(0, 0, pl->elevation()));
  // 1 means closed and 128 a linetype pattern that runs on through the vertices, so a closed
  // polyline with both has 129.
  OdInt16 flags = static_cast<OdInt16>((pl->isClosed() ? 1 : 0) | (pl->hasPlinegen() ? 128 : 0));
  m_f.wrInt(70, flags);
  // A positive value is a width for the whole polyline, a negative one means the widths are given
  // by vertex (see below), and 0 writes no width.
  double cw = pl->getConstantWidth();
  if (cw > 0) {
    m_f.wrDouble(40, cw);
    m_f.wrDouble(41, cw);
  }
  if (pl->thickness() != 0) m_f.wrDouble(39, pl->thickness());
  m_f.wrNormal(pl->normal());
  m_f.endObject();
  // The groups that VERTEX and SEQEND share. There is no database object behind them, so the
  // handle, the paper space mark and the layer are written by hand.
  auto common = [&](const char* type) {
    m_f.beginObject(nullptr, type);
    m_f.wrHandle(5, newHandle());
    if (pl->isInPaperSpace()) m_f.wrInt(67, 1);
    m_f.wrName(8, pl->layerId(), L"0");
  };
  for (unsigned i = 0; i < pl->numVerts(); ++i) {
    common("VERTEX");
    OdGePoint2d p;
    pl->getPointAt(i, p);
    m_f.wrPoint(10, OdGePoint3d(p.x, p.y, pl->elevation()));
    double sw = 0, ew = 0;
    pl->getWidthsAt(i, sw, ew);
    // Widths by vertex are written only without a constant width, and only when one of the two is
    // not 0.
    if (cw < 0 && (sw != 0 || ew != 0)) {
      m_f.wrDouble(40, sw);
      m_f.wrDouble(41, ew);
    }
    double bulge = pl->getBulgeAt(i);
    if (bulge != 0) m_f.wrDouble(42, bulge);
    m_f.wrInt(70, 0);
    m_f.endObject();
  }
  common("SEQEND");
  m_f.endObject();
}

// Keeps the order in which the block lists its entities. Subentities are not handled here,
// writeEntity() brings them along.
void DxfWriter::writeBlockEntities(const OdDbBlockTableRecord* btr) {
  for (OdDbStub* s : btr->entityIds()) {
    if (!m_f.isWritten(s)) continue;
    auto* ent = dynamic_cast<const OdDbEntity*>(s->object);
    if (ent) writeEntity(ent);
  }
}

void DxfWriter::blocks() {
  beginSection("BLOCKS");
  OdDbBlockTablePtr table = OdDbBlockTable::cast(m_db->getBlockTableId().openObject().get());
  for (OdDbStub* s : table->recordIds()) {
    auto* btr = objectOf<OdDbBlockTableRecord>(s);
    // Tests the erased flag and not isWritten(), because markSkipped() puts aside all block
    // records in R12 while their blocks are still needed.
    if (!btr || (s->flags & OdDbStub::kErased)) continue;
    bool space = btr == m_modelSpace || btr == m_paperSpace;
    // R12 has one paper space; the other layouts' blocks are left out.
    if (m_r12 && !space && btr->isLayout()) continue;
    auto* begin = objectOf<OdDbBlockBegin>(btr->blockBeginId().stub());
    auto* end = objectOf<OdDbBlockEnd>(btr->blockEndId().stub());
    if (begin) writeObject(begin);
    // Model space and the current paper space appear here as empty blocks; their entities follow
    // in ENTITIES and would otherwise be in the file twice. Other layouts keep theirs inside the
    // block.
    if (!space) writeBlockEntities(btr);
    if (end) writeObject(end);
  }
  endSection();
}

void DxfWriter::entities() {
  beginSection("ENTITIES");
  // Model space comes before paper space; a block that was not found is passed over.
  if (m_modelSpace) writeBlockEntities(m_modelSpace);
  if (m_paperSpace) writeBlockEntities(m_paperSpace);
  endSection();
}

// ---- Objects --------------------------------------------------------------------------------

void DxfWriter::objects() {
  beginSection("OBJECTS");
  // The named object dictionary is the root of the other objects and opens the section; the loop
  // then passes over it so that it is not written again.
  OdDbStub* nod = m_db->getNamedObjectsDictionaryId().stub();
  if (m_f.isWritten(nod)) writeObject(nod->object);
  for (const OdDbStub& s : m_db->records()) {
    if (&s == nod || !m_f.isWritten(&s)) continue;
    const OdDbObject* obj = s.object;
    // These are left to the TABLES, BLOCKS and ENTITIES sections.
    if (obj->isKindOf(OdDbEntity::desc()) || obj->isKindOf(OdDbSymbolTable::desc()) ||
        obj->isKindOf(OdDbSymbolTableRecord::desc()))
      continue;
    // (Tables of a kind the kit does not know were read as objects; they are not written.)
    if (obj->isKindOf(OdDbUnknownObject::desc()) && obj->dxfName() == L"TABLE") continue;
    writeObject(obj);
  }
  endSection();
}

void DxfWriter::otherSections() {
  if (m_r12) return;
  for (const OdDbDxfSection& sec : m_db->otherSections()) {
    // The preview picture is written only when the caller asked for it.
    if (sec.name == "THUMBNAILIMAGE" && !m_thumbnail) continue;
    // The modeller data of solids is that of 2013 and later.
    if (sec.name == "ACDSDATA" && m_version < OdDb::vAC27) continue;
    beginSection(sec.name.c_str());
    // The groups go out as the database holds them, without any change for the target release.
    for (const OdDbDxfGroup& g : sec.groups) m_f.wrGroup(g);
    endSection();
  }
}

}  // namespace

// ---- Entry points ---------------------------------------------------------------------------

OdDb::DwgVersion OdDxfWriter::writtenVersion(OdDb::DwgVersion v) {
  // Everything up to R12 is written as R12; a later release becomes the newest one in the list
  // that is not above it.
  if (v <= OdDb::vAC12) return OdDb::vAC12;
  const OdDb::DwgVersion known[] = {OdDb::vAC13, OdDb::vAC14, OdDb::vAC15, OdDb::vAC18,
                                    OdDb::vAC21, OdDb::vAC24, OdDb::vAC27, OdDb::vAC32};
  OdDb::DwgVersion best = OdDb::vAC12;
  // The last match wins, so the list must stay in rising order. A value between vAC15 and vAC18
  // gives vAC15.
  for (OdDb::DwgVersion k : known)
    if (k <= v) best = k;
  return best;
}

// Checks the arguments before a byte is written, and raises OdError for a null database, a null
// stream or a release that is unknown or too new. The release is tested as requested, then brought
// to one that can be written.
void OdDxfWriter::write(OdDbDatabase* database, OdStreamBuf* stream, OdDb::DwgVersion version, bool binary,
                        bool saveThumbnail, int precision) {
  if (!database) throw OdError(eNoDatabase);
  if (!stream) throw OdError(eNullObjectPointer, L"no output stream");
  if (version == OdDb::kDHL_Unknown || version > OdDb::kDHL_CURRENT)
    throw OdError(eInvalidInput, OdString().format(L"DXF files of release %d cannot be written", static_cast<int>(version)));
  DxfWriter writer(database, stream, writtenVersion(version), binary, saveThumbnail, precision);
  writer.run();
}
