/*
 * Turns typed values into groups for a file format's put functions, and weaves the groups an
 * object kept from reading back in among them. A single value passes the release filter, then the
 * text encoding or number check, and ends in one of the put calls. For an object the calls run
 * beginObject, wrKeptHeader, wrSubclass for each section with its values, then endObject.
 * m_keptDone runs parallel to the kept groups and marks those dealt with, so that whichever step
 * reaches a group first writes it and the later ones pass over it.
 */
#include "kit/db/DbDxfOutFiler.h"

#include <cmath>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/kernel/OdCharMapper.h"

// The precision is clamped to 1..17, since 17 significant digits are enough to give back a double
// exactly.
OdDbDxfOutFiler::OdDbDxfOutFiler(OdDbDatabase* database, OdDb::DwgVersion version, int precision)
    : m_db(database), m_version(version), m_precision(precision < 1 ? 1 : (precision > 17 ? 17 : precision)),
      m_r12(version <= OdDb::vAC12) {
  m_codePage = version >= OdDb::vAC21 ? CP_UTF_8 : (database ? database->getDWGCODEPAGE() : CP_ANSI_1252);
  // A database may itself name UTF-8 as its code page; for a release before AC1021 that is
  // replaced by 1252, so that encode takes the path with "\U+XXXX" escapes.
  if (m_codePage == CP_UTF_8 && version < OdDb::vAC21) m_codePage = CP_ANSI_1252;
}

OdDbDxfOutFiler::~OdDbDxfOutFiler() = default;

bool OdDbDxfOutFiler::codeInRelease(int code, OdDb::DwgVersion version) {
  if (version > OdDb::vAC12) return code >= -5 && code <= 1071;
  // For R12 a colour group 62 passes while 100, 370 and 420 do not.
  return (code >= 0 && code <= 79) || (code >= 170 && code <= 179) || (code >= 210 && code <= 239) || code == 999 ||
         (code >= 1000 && code <= 1071);
}

bool OdDbDxfOutFiler::isWritten(const OdDbStub* stub) const {
  // A stub without an object, an erased one and one of another database all count as not written,
  // so references to them come out as 0 or are left out.
  return stub && stub->database() == m_db && stub->object && !(stub->flags & OdDbStub::kErased);
}

// ---- Texts ----------------------------------------------------------------------------------

std::string OdDbDxfOutFiler::encode(const OdString& text) const {
  const OdChar* s = text.c_str();
  size_t n = static_cast<size_t>(text.getLength());
  if (m_codePage == CP_UTF_8) return OdCharMapper::wideToUtf8(s, n);
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    OdChar c = s[i];
    // A zero character fails this test as well and ends as "\U+0000", so it cannot cut the text
    // short.
    if (c > 0 && c < 0x80) {
      out += static_cast<char>(c);
      continue;
    }
    // Each distinct character is converted once; the cache is mutable because encode is const.
    auto it = m_charCache.find(c);
    if (it == m_charCache.end()) {
      // A character of the code page when it converts there and back; "\U+XXXX" otherwise.
      std::string bytes;
      OdString one(&c, 1);
      if (c != 0 && c <= 0xFFFF) {
        std::string conv = OdCharMapper::fromWide(one, m_codePage);
        if (!conv.empty() && OdCharMapper::toWide(conv.data(), conv.size(), m_codePage) == one) bytes = conv;
      }
      if (bytes.empty()) {
        char buf[32];
        if (c > 0xFFFF) {
          // A character above the 16-bit range is written as its two UTF-16 surrogates: 0x1F600
          // gives v = 0xF600, hence D83D and DE00, written "\U+D83D\U+DE00".
          unsigned v = static_cast<unsigned>(c) - 0x10000;
          std::snprintf(buf, sizeof(buf), "\\U+%04X\\U+%04X", 0xD800 + (v >> 10), 0xDC00 + (v & 0x3FF));
        } else {
          std::snprintf(buf, sizeof(buf), "\\U+%04X", static_cast<unsigned>(c));
        }
        bytes = buf;
      }
      it = m_charCache.emplace(c, std::move(bytes)).first;
    }
    out += it->second;
  }
  return out;
}

std::string OdDbDxfOutFiler::encodeUtf8(std::string_view utf8) const {
  if (m_codePage == CP_UTF_8) return std::string(utf8);
  // Pure ASCII has the same bytes in UTF-8 and in the code page, so the detour through wide
  // characters is taken only once a byte of 0x80 or more turns up.
  for (unsigned char c : utf8)
    if (c >= 0x80) return encode(OdCharMapper::utf8ToWide(utf8.data(), utf8.size()));
  return std::string(utf8);
}

// ---- Groups ---------------------------------------------------------------------------------

void OdDbDxfOutFiler::wrString(int code, const OdString& value) {
  if (!allowed(code)) return;
  std::string bytes = encode(value);
  putText(code, bytes.data(), bytes.size());
}

void OdDbDxfOutFiler::wrText(int code, std::string_view utf8) {
  if (!allowed(code)) return;
  std::string bytes = encodeUtf8(utf8);
  putText(code, bytes.data(), bytes.size());
}

void OdDbDxfOutFiler::wrEncoded(int code, std::string_view bytes) {
  if (!allowed(code)) return;
  putText(code, bytes.data(), bytes.size());
}

void OdDbDxfOutFiler::wrDouble(int code, double value) {
  if (!allowed(code)) return;
  // A value that is no number cannot be read back: 0 takes its place.
  putDouble(code, std::isfinite(value) ? value : 0.0);
}

void OdDbDxfOutFiler::wrAngle(int code, double radians) { wrDouble(code, OdaToDegree(radians)); }

void OdDbDxfOutFiler::wrInt(int code, OdInt64 value) {
  if (!allowed(code)) return;
  putInt(code, value);
}

// Each coordinate goes through wrDouble by itself, so the release filter and the replacement of
// non-finite values apply to each one: code 10 gives groups 10, 20 and 30.
void OdDbDxfOutFiler::wrPoint(int code, const OdGePoint3d& p) {
  wrDouble(code, p.x);
  wrDouble(code + 10, p.y);
  wrDouble(code + 20, p.z);
}

void OdDbDxfOutFiler::wrPoint2d(int code, const OdGePoint2d& p) {
  wrDouble(code, p.x);
  wrDouble(code + 10, p.y);
}

void OdDbDxfOutFiler::wrVector(int code, const OdGeVector3d& v) {
  wrDouble(code, v.x);
  wrDouble(code + 10, v.y);
  wrDouble(code + 20, v.z);
}

void OdDbDxfOutFiler::wrVector2d(int code, const OdGeVector2d& v) {
  wrDouble(code, v.x);
  wrDouble(code + 10, v.y);
}

void OdDbDxfOutFiler::wrNormal(const OdGeVector3d& n, int code) {
  // The comparison is exact: a normal that is off the z axis by a rounding error is still written.
  if (n.x == 0 && n.y == 0 && n.z == 1) return;
  wrVector(code, n);
}

void OdDbDxfOutFiler::wrHandle(int code, OdUInt64 handle) {
  if (!allowed(code)) return;
  putHandle(code, handle);
}

void OdDbDxfOutFiler::wrId(int code, OdDbObjectId id) {
  OdDbStub* s = id.stub();
  // The group is written even without a usable target, with handle 0, so that lists and positions
  // that count on it stay complete; wrIdOpt drops it instead.
  wrHandle(code, isWritten(s) ? s->handle.value() : 0);
}

void OdDbDxfOutFiler::wrIdOpt(int code, OdDbObjectId id) {
  if (isWritten(id.stub())) wrHandle(code, id.stub()->handle.value());
}

void OdDbDxfOutFiler::wrName(int code, OdDbObjectId recordId, const wchar_t* fallback) {
  OdDbStub* s = recordId.stub();
  // isWritten is not asked here: a record that is erased but still has its object gives its name.
  // The fallback serves a null id, a stub without an object and an object that is no symbol-table
  // record.
  if (s && s->object)
    if (auto* rec = dynamic_cast<OdDbSymbolTableRecord*>(s->object)) {
      wrString(code, rec->getName());
      return;
    }
  wrString(code, OdString(fallback));
}

void OdDbDxfOutFiler::wrBinary(int code, const void* data, size_t size) {
  if (!allowed(code)) return;
  // At most 127 bytes a group.
  const unsigned char* p = static_cast<const unsigned char*>(data);
  // The loop runs at least once, so empty data still gives one empty group. 300 bytes become
  // groups of 127, 127 and 46.
  do {
    size_t n = size > 127 ? 127 : size;
    putBinary(code, p, n);
    p += n;
    size -= n;
  } while (size > 0);
}

// Kept texts are held as UTF-8 and are encoded here for the target. A binary group goes out in one
// piece, as it was kept, without the splitting of wrBinary.
void OdDbDxfOutFiler::wrGroup(const OdDbDxfGroup& g) {
  if (!allowed(g.code)) return;
  switch (g.storage()) {
    case OdDxfCode::kDouble: putDouble(g.code, std::isfinite(g.d) ? g.d : 0.0); break;
    case OdDxfCode::kInt16: case OdDxfCode::kInt32: case OdDxfCode::kInt64: case OdDxfCode::kBool: putInt(g.code, g.i); break;
    case OdDxfCode::kHandle: putHandle(g.code, g.h); break;
    case OdDxfCode::kBinary:
      putBinary(g.code, reinterpret_cast<const unsigned char*>(g.text.data()), g.text.size());
      break;
    case OdDxfCode::kInvalid: break;
    default: {
      std::string bytes = encodeUtf8(g.text);
      putText(g.code, bytes.data(), bytes.size());
      break;
    }
  }
}

// ---- Objects --------------------------------------------------------------------------------

void OdDbDxfOutFiler::beginObject(const OdDbObject* object, const OdString& dxfName) {
  // m_kept borrows the object's own array, so the object must live, with its kept groups
  // unchanged, until endObject.
  m_object = object;
  m_kept = object ? object->dxfResidual() : nullptr;
  m_keptDone.assign(m_kept ? m_kept->size() : 0, false);
  m_written.clear();
  m_sub = OdDbDxfSub::None;
  wrString(0, dxfName);
}

void OdDbDxfOutFiler::beginObject(const OdDbObject* object, const char* dxfName) {
  beginObject(object, OdString(dxfName));
}

void OdDbDxfOutFiler::wrKept(size_t i) {
  // The mark is set even when wrGroup then drops the code for the release, so endObject does not
  // come back to the group.
  m_keptDone[i] = true;
  wrGroup((*m_kept)[i]);
}

void OdDbDxfOutFiler::flushSection(OdDbDxfSub sub) {
  // Groups from before the first section are not flushed here; they wait for wrKeptHeader,
  // wrKeptGroup or endObject.
  if (!m_kept || sub == OdDbDxfSub::None) return;
  for (size_t i = 0; i < m_kept->size(); ++i)
    if (!m_keptDone[i] && (*m_kept)[i].section == static_cast<OdUInt16>(sub)) wrKept(i);
}

void OdDbDxfOutFiler::wrSubclass(OdDbDxfSub sub) {
  // The flush must come before m_sub changes, as it needs the section that is ending.
  flushSection(m_sub);
  m_sub = sub;
  m_written.push_back(sub);
  if (!m_r12) wrText(100, OdDbDxfFiler::subclassName(sub));
}

void OdDbDxfOutFiler::wrKeptHeader() {
  if (!m_kept) return;
  // Groups in braces (102 "{APP" ... 102 "}") read before the first section.
  bool inBraces = false;
  for (size_t i = 0; i < m_kept->size(); ++i) {
    const OdDbDxfGroup& g = (*m_kept)[i];
    if (g.section != static_cast<OdUInt16>(OdDbDxfSub::None) || m_keptDone[i]) continue;
    if (g.code == 102 && !g.text.empty() && g.text[0] == '{') inBraces = true;
    // Groups of the None section outside braces stay unmarked and come out later. Of 5, 102
    // "{APP", 330, 102 "}" the last three are written here, the closing brace included.
    if (!inBraces) continue;
    wrKept(i);
    if (g.code == 102 && !g.text.empty() && g.text[0] == '}') inBraces = false;
  }
}

bool OdDbDxfOutFiler::wrKeptGroup(int code, OdDbDxfSub section) {
  if (!m_kept) return false;
  // The search takes the first group not yet marked, so repeated calls give repeated groups of one
  // code in the order read.
  for (size_t i = 0; i < m_kept->size(); ++i)
    if (!m_keptDone[i] && (*m_kept)[i].code == code && (*m_kept)[i].section == static_cast<OdUInt16>(section)) {
      wrKept(i);
      return true;
    }
  return false;
}

void OdDbDxfOutFiler::skipKeptGroup(int code, OdDbDxfSub section) {
  if (!m_kept) return;
  for (size_t i = 0; i < m_kept->size(); ++i)
    if (!m_keptDone[i] && (*m_kept)[i].code == code && (*m_kept)[i].section == static_cast<OdUInt16>(section)) {
      // Marking without writing is what keeps endObject from putting the group back.
      m_keptDone[i] = true;
      return;
    }
}

void OdDbDxfOutFiler::endObject() {
  flushSection(m_sub);
  if (m_kept) {
    // 0xFFFF lies beyond the values of OdDbDxfSub, so the first group left over also counts as the
    // start of a run.
    OdUInt16 run = 0xFFFF;
    for (size_t i = 0; i < m_kept->size(); ++i) {
      if (m_keptDone[i]) continue;
      const OdDbDxfGroup& g = (*m_kept)[i];
      if (g.section != run) {
        run = g.section;
        // A known section the class did not write: its marker first (unless kept itself).
        auto sub = static_cast<OdDbDxfSub>(run);
        bool known = sub != OdDbDxfSub::None && sub != OdDbDxfSub::Unknown && sub < OdDbDxfSub::Count;
        // When the run opens with the section's own 100 group, writing a marker here would give it
        // twice.
        bool markerKept = g.code == 100 && OdDbDxfFiler::subclassOf(g.text) == sub;
        if (known && !markerKept && !m_r12) {
          bool done = false;
          for (OdDbDxfSub w : m_written)
            if (w == sub) done = true;
          if (!done) wrText(100, OdDbDxfFiler::subclassName(sub));
        }
      }
      wrKept(i);
    }
  }
  // The extended data comes last, after the kept groups left over; its codes from 1000 to 1071
  // pass the R12 filter too.
  if (m_object)
    if (const OdDbDxfGroupArray* x = m_object->xDataGroups())
      for (const OdDbDxfGroup& g : *x) wrGroup(g);
  // With the pointers cleared, a later wrKeptHeader, wrKeptGroup or flush finds nothing to do
  // until the next beginObject.
  m_object = nullptr;
  m_kept = nullptr;
  m_keptDone.clear();
}
