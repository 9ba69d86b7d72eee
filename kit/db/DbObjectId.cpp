/*
 * Converts handles between hexadecimal text and 64-bit numbers, and reaches objects through the
 * record an id points at. The queries test the record pointer first and then its object pointer,
 * so a null id gets an answer too. Both forms that return a pointer go through the openObject that
 * returns a result code, where the conditions for opening are checked.
 */
#include "kit/db/DbObjectId.h"

#include <bit>

#include "kit/db/DbObject.h"

const OdDbObjectId OdDbObjectId::kNull;

bool OdDbHandle::parse(const char* text, size_t length, OdUInt64& value) {
  // Cleared before any check, so a failed parse leaves the null handle to the constructors, which
  // ignore the result.
  value = 0;
  size_t i = 0;
  while (i < length && (text[i] == ' ' || text[i] == '\t')) ++i;
  while (length > i && (text[length - 1] == ' ' || text[length - 1] == '\t' || text[length - 1] == '\r')) --length;
  // Sixteen digits fill 64 bits; longer text is refused even if it only has extra leading zeros.
  if (i >= length || length - i > 16) return false;
  OdUInt64 v = 0;
  for (; i < length; ++i) {
    char c = text[i];
    unsigned d;
    if (c >= '0' && c <= '9') d = static_cast<unsigned>(c - '0');
    else if (c >= 'A' && c <= 'F') d = static_cast<unsigned>(c - 'A' + 10);
    else if (c >= 'a' && c <= 'f') d = static_cast<unsigned>(c - 'a' + 10);
    else return false;
    // "1F" gives 1, then 1 * 16 + 15 = 31.
    v = (v << 4) | d;
  }
  value = v;
  return true;
}

OdDbHandle::OdDbHandle(const OdString& hex) {
  std::string bytes;
  // A character outside ASCII becomes '?', which parse refuses; plain narrowing could turn it into
  // a digit.
  for (OdChar c : hex.str()) bytes += (c > 0 && c < 128) ? static_cast<char>(c) : '?';
  parse(bytes.data(), bytes.size(), m_value);
}

OdDbHandle::OdDbHandle(const char* hex) {
  if (hex) parse(hex, std::char_traits<char>::length(hex), m_value);
}

void OdDbHandle::getIntoAsciiBuffer(char* buffer) const {
  static const char kDigits[] = "0123456789ABCDEF";
  // The digits are written from the last one back, their count known from the highest bit set.
  OdUInt64 v = m_value;
  // For 0x1F the width is 5 bits, and (5 + 3) / 4 = 2 digits; zero has width 0 and needs its one
  // digit given.
  int n = v ? (std::bit_width(v) + 3) / 4 : 1;
  buffer[n] = 0;
  do {
    buffer[--n] = kDigits[v & 0xF];
    v >>= 4;
  } while (n > 0);
}

OdString OdDbHandle::ascii() const {
  char buf[17];
  getIntoAsciiBuffer(buf);
  return OdString(buf);
}

bool OdDbObjectId::isValid() const { return m_stub && m_stub->object; }

const OdDbHandle& OdDbObjectId::getHandle() const {
  static const OdDbHandle kNullHandle;
  return m_stub ? m_stub->handle : kNullHandle;
}

OdRxClass* OdDbObjectId::objectClass() const {
  return (m_stub && m_stub->object) ? m_stub->object->isA() : nullptr;
}

OdResult OdDbObjectId::openObject(OdDbObjectPtr& object, OdDb::OpenMode openMode, bool openErased) const {
  object = nullptr;
  if (!m_stub) return eNullObjectId;
  if (!m_stub->object) return ePermanentlyErased;
  if ((m_stub->flags & OdDbStub::kErased) && !openErased) return eWasErased;
  object = m_stub->object;
  if (openMode == OdDb::kForWrite) object->setOpenForWrite(true);
  return eOk;
}

OdDbObjectPtr OdDbObjectId::openObject(OdDb::OpenMode openMode, bool openErased) const {
  OdDbObjectPtr object;
  openObject(object, openMode, openErased);
  return object;
}

OdDbObjectPtr OdDbObjectId::safeOpenObject(OdDb::OpenMode openMode, bool openErased) const {
  OdDbObjectPtr object;
  OdResult res = openObject(object, openMode, openErased);
  if (res != eOk) {
    OdString detail;
    if (m_stub) detail = L"handle " + m_stub->handle.ascii();
    throw OdError(res, detail);
  }
  return object;
}

bool operator<(const OdDbObjectId& a, const OdDbObjectId& b) {
  // Ids of two databases can share a handle; the record's address then keeps them distinct.
  if (a.m_stub && b.m_stub && a.m_stub->handle != b.m_stub->handle)
    return a.m_stub->handle.value() < b.m_stub->handle.value();
  return a.m_stub < b.m_stub;
}
