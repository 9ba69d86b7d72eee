// Reading the ZIP archive inside a DWF 6 package, from bytes in memory: the central directory,
// and the entries inflated with zlib, with every size bounded before anything is allocated and
// the traditional ZIP encryption undone when a password is given. Nothing is written to disk:
// entries are looked up by name, so no entry name can reach a file outside the archive.
#pragma once

#include <string>
#include <vector>

#include "kit/kernel/OdaCommon.h"

struct DwfZipEntry {
  std::string name;      // as stored, with "\" turned into "/"
  OdUInt16 flags = 0, method = 0;
  OdUInt32 crc = 0, compressedSize = 0, size = 0;
  OdUInt16 time = 0;
  size_t headerOffset = 0;  // of the local header, from the start of the bytes
  bool encrypted() const { return (flags & 1) != 0; }
};

struct DwfZipLimits {
  size_t maxEntries = 65535;
  size_t maxEntryBytes = size_t(512) << 20;   // one entry, inflated
  size_t maxTotalBytes = size_t(1) << 30;     // all entries extracted through one archive
};

class DwfZip {
 public:
  using Limits = DwfZipLimits;

  // Reads the central directory of the archive held in the bytes (which may begin with other
  // data, as a DWF package's header). Raises OdError(eInvalidInput) naming what is wrong.
  DwfZip(const OdUInt8* data, size_t size, const Limits& limits = Limits());

  const std::vector<DwfZipEntry>& entries() const { return m_entries; }
  // The entry of that name ("\" and "/" alike, letter case ignored), or null. Names that climb out
  // of the archive ("..", a leading "/") are never found.
  const DwfZipEntry* find(const std::string& name) const;
  bool hasEncryptedEntries() const;

  enum class Failure { kNone, kPasswordNeeded, kBadPassword };
  // The entry's bytes, checked against its size and CRC. An encrypted entry needs the password;
  // without it, or with a wrong one, failure says which and the result is empty. Damaged data
  // raises OdError(eInvalidInput).
  std::vector<OdUInt8> extract(const DwfZipEntry& entry, const std::string& password, Failure& failure);

  static std::string normalizedName(const std::string& name);

 private:
  const OdUInt8* m_data;
  size_t m_size;
  Limits m_limits;
  size_t m_extracted = 0;
  std::vector<DwfZipEntry> m_entries;
};
