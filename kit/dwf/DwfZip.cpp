// The ZIP reader of DWF packages: end record, central directory, local headers, stored and
// deflated entries, traditional encryption.
#include "kit/dwf/DwfZip.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "kit/kernel/OdError.h"

namespace {

constexpr OdUInt32 kEndSignature = 0x06054b50;
constexpr OdUInt32 kCentralSignature = 0x02014b50;
constexpr OdUInt32 kLocalSignature = 0x04034b50;

// Values are put together byte by byte, so neither the alignment of p nor the byte order of the
// machine matters. The caller checks that the bytes exist.
OdUInt16 le16(const OdUInt8* p) { return static_cast<OdUInt16>(p[0] | (p[1] << 8)); }
OdUInt32 le32(const OdUInt8* p) {
  return static_cast<OdUInt32>(p[0]) | (static_cast<OdUInt32>(p[1]) << 8) | (static_cast<OdUInt32>(p[2]) << 16) |
         (static_cast<OdUInt32>(p[3]) << 24);
}

[[noreturn]] void fail(const char* what, size_t offset) {
  OdString s;
  s.format(L"DWF package: %hs at offset %llu", what, static_cast<unsigned long long>(offset));
  throw OdError(eInvalidInput, s);
}

// The traditional PKWARE encryption: three keys stirred by every plain byte.
class ZipDecrypter {
 public:
  // The password stirs the keys before the first data byte. The object is a running state: bytes
  // must go through decrypt() once each and in stream order.
  explicit ZipDecrypter(const std::string& password) {
    for (char c : password) update(static_cast<OdUInt8>(c));
  }
  OdUInt8 decrypt(OdUInt8 c) {
    OdUInt32 t = (m_keys[2] & 0xFFFF) | 2;
    OdUInt8 plain = static_cast<OdUInt8>(c ^ ((t * (t ^ 1)) >> 8));
    // The keys advance with the plain byte, after it has been recovered with the keys as they
    // stood before.
    update(plain);
    return plain;
  }

 private:
  // One table step of the CRC without the inversions that zlib's crc32() adds at both ends, which
  // is why the table is used directly.
  static OdUInt32 crcByte(OdUInt32 crc, OdUInt8 b) {
    static const z_crc_t* table = get_crc_table();
    return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  void update(OdUInt8 c) {
    m_keys[0] = crcByte(m_keys[0], c);
    // The three updates depend on each other: key 1 uses the new key 0, and key 2 the top byte of
    // the new key 1.
    m_keys[1] = (m_keys[1] + (m_keys[0] & 0xFF)) * 134775813u + 1;
    m_keys[2] = crcByte(m_keys[2], static_cast<OdUInt8>(m_keys[1] >> 24));
  }
  OdUInt32 m_keys[3] = {0x12345678u, 0x23456789u, 0x34567890u};
};

}  // namespace

// Letter case is kept here; find() ignores it when comparing.
std::string DwfZip::normalizedName(const std::string& name) {
  std::string n = name;
  std::replace(n.begin(), n.end(), '\\', '/');
  return n;
}

DwfZip::DwfZip(const OdUInt8* data, size_t size, const Limits& limits) : m_data(data), m_size(size), m_limits(limits) {
  // 22 bytes is the end record without its comment. The test also keeps size - 22 below from
  // wrapping around.
  if (size < 22) fail("the archive is too short", 0);
  // The end record lies in the last 65557 bytes (22 bytes and a comment of up to 65535).
  size_t lowest = size > 65557 ? size - 65557 : 0;
  size_t end = size;
  // Scans backwards from size - 22 down to lowest itself, because i is decremented after the
  // comparison. For 100 bytes the first position tried is 78 and the last is 0.
  for (size_t i = size - 22 + 1; i-- > lowest;) {
    // The signature can occur by chance inside other data, so the comment length that follows must
    // also fit within the file.
    if (le32(data + i) == kEndSignature && i + 22 + le16(data + i + 20) <= size) {
      end = i;
      break;
    }
  }
  if (end == size) fail("no end of central directory record", size);
  const OdUInt8* e = data + end;
  size_t count = le16(e + 10);
  size_t cdSize = le32(e + 12), cdOffset = le32(e + 16);
  if (le16(e + 4) != 0 || le16(e + 6) != 0) fail("archives spread over several disks are not supported", end);
  if (count == 0xFFFF || cdOffset == 0xFFFFFFFFu) fail("ZIP64 archives are not supported", end);
  if (count > m_limits.maxEntries) fail("too many entries", end);
  if (cdSize > end) fail("the central directory size is out of range", end);
  // Offsets count from the archive's start; bytes before it (a package header) shift them all.
  size_t cdStart = end - cdSize;
  if (cdOffset > cdStart) fail("the central directory offset is out of range", end);
  // With a 12-byte header in front, a directory of 200 bytes and the end record at 1212, cdStart
  // is 1012. A recorded offset of 1000 then gives a shift of 12; offsets counted from the file's
  // start give 0.
  size_t shift = cdStart - cdOffset;
  size_t p = cdStart;
  m_entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    // The fixed part of 46 bytes must fit before its fields are read; the three variable lengths
    // are checked below, once they are known.
    if (p + 46 > end || le32(data + p) != kCentralSignature) fail("a central directory record is damaged", p);
    const OdUInt8* c = data + p;
    DwfZipEntry entry;
    entry.flags = le16(c + 8);
    entry.method = le16(c + 10);
    entry.time = le16(c + 12);
    entry.crc = le32(c + 16);
    entry.compressedSize = le32(c + 20);
    entry.size = le32(c + 24);
    size_t nameLength = le16(c + 28), extraLength = le16(c + 30), commentLength = le16(c + 32);
    size_t local = le32(c + 42);
    if (p + 46 + nameLength + extraLength + commentLength > end) fail("a central directory record is damaged", p);
    entry.name = normalizedName(std::string(reinterpret_cast<const char*>(c + 46), nameLength));
    if (local > cdOffset) fail("an entry's offset is out of range", p);
    // Stored as a position in m_data, so extract() needs no shift.
    entry.headerOffset = local + shift;
    m_entries.push_back(std::move(entry));
    p += 46 + nameLength + extraLength + commentLength;
  }
}

// A linear search in which the first of several equal names wins. The pointer is into m_entries,
// which does not change after construction, and is valid as long as this object.
const DwfZipEntry* DwfZip::find(const std::string& name) const {
  std::string wanted = normalizedName(name);
  // Two dots in a row are refused wherever they stand, so "a..b" is not found either.
  if (wanted.empty() || wanted[0] == '/' || wanted.find("..") != std::string::npos) return nullptr;
  auto same = [](const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
  };
  for (const DwfZipEntry& e : m_entries)
    if (same(e.name, wanted)) return &e;
  return nullptr;
}

bool DwfZip::hasEncryptedEntries() const {
  return std::any_of(m_entries.begin(), m_entries.end(), [](const DwfZipEntry& e) { return e.encrypted(); });
}

std::vector<OdUInt8> DwfZip::extract(const DwfZipEntry& entry, const std::string& password, Failure& failure) {
  failure = Failure::kNone;
  size_t h = entry.headerOffset;
  if (h + 30 > m_size || le32(m_data + h) != kLocalSignature) fail("a local header is damaged", h);
  // The name and extra lengths come from the local header because they may differ from those in
  // the central directory. The sizes and the CRC are taken from the directory.
  size_t dataStart = h + 30 + le16(m_data + h + 26) + le16(m_data + h + 28);
  // Comparing with what is left after dataStart avoids a sum that could overflow; the first half
  // of the test keeps the subtraction from going below zero.
  if (dataStart > m_size || entry.compressedSize > m_size - dataStart) fail("an entry runs past the end of the archive", h);
  if (entry.size > m_limits.maxEntryBytes) fail("an entry is larger than allowed", h);
  // The total runs over all extractions made through this object, repeated ones included. It is
  // tested before the output is allocated, and min() keeps the subtraction from wrapping.
  if (entry.size > m_limits.maxTotalBytes - std::min(m_extracted, m_limits.maxTotalBytes))
    fail("the package inflates beyond the size allowed", h);
  const OdUInt8* src = m_data + dataStart;
  size_t srcSize = entry.compressedSize;

  std::vector<OdUInt8> decrypted;
  if (entry.encrypted()) {
    if ((entry.flags & 0x40) != 0) fail("strong encryption is not supported", h);
    if (password.empty()) {
      failure = Failure::kPasswordNeeded;
      return {};
    }
    if (srcSize < 12) fail("an encrypted entry is too short", h);
    ZipDecrypter d(password);
    OdUInt8 header[12];
    // All 12 bytes have to be decrypted although one is compared, since each of them stirs the
    // keys for the data that follows.
    for (size_t i = 0; i < 12; ++i) header[i] = d.decrypt(src[i]);
    // The last header byte repeats the high byte of the CRC (or of the time when the sizes
    // follow the data).
    OdUInt8 check = (entry.flags & 8) ? static_cast<OdUInt8>(entry.time >> 8) : static_cast<OdUInt8>(entry.crc >> 24);
    // One byte matches by chance for about one wrong password in 256, so a match is not proof; the
    // CRC is compared further down.
    if (header[11] != check) {
      failure = Failure::kBadPassword;
      return {};
    }
    decrypted.resize(srcSize - 12);
    for (size_t i = 12; i < srcSize; ++i) decrypted[i - 12] = d.decrypt(src[i]);
    src = decrypted.data();
    srcSize = decrypted.size();
  }

  std::vector<OdUInt8> out;
  if (entry.method == 0) {
    // srcSize is already without the 12 encryption bytes here.
    if (srcSize != entry.size) fail("a stored entry's sizes disagree", h);
    out.assign(src, src + srcSize);
  } else if (entry.method == 8) {
    out.resize(entry.size);
    z_stream z{};
    // Negative window bits select a raw deflate stream, which is how ZIP stores it, without the
    // zlib header and checksum.
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) fail("zlib could not start", h);
    z.next_in = const_cast<Bytef*>(src);
    z.avail_in = static_cast<uInt>(srcSize);
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int rc = inflate(&z, Z_FINISH);
    // A stream that wants more room than the recorded size is not what the directory says.
    bool complete = rc == Z_STREAM_END && z.avail_out == 0;
    if (!complete && out.empty() && rc == Z_BUF_ERROR && z.total_out == 0) {
      // An empty entry: a deflate stream of no bytes still needs its end marker.
      OdUInt8 probe;
      z.next_out = &probe;
      z.avail_out = 1;
      complete = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == 0;
    }
    // The zlib state is released before fail(), which throws and would otherwise leave it
    // allocated.
    inflateEnd(&z);
    if (!complete) fail("an entry's compressed data is damaged or larger than recorded", h);
  } else {
    fail("an entry uses a compression method other than deflate", h);
  }
  if (crc32(0L, out.data(), static_cast<uInt>(out.size())) != entry.crc) {
    // After decryption a wrong checksum is reported as a bad password, because the check byte
    // above may have matched by chance.
    if (entry.encrypted()) {
      failure = Failure::kBadPassword;
      return {};
    }
    fail("an entry's checksum does not match", h);
  }
  // Counted on success only; an extraction that failed does not use up the total.
  m_extracted += out.size();
  return out;
}
