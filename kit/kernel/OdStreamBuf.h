// Byte streams: the base class and the file and memory streams.
#pragma once

#include <cstdio>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "kit/kernel/RxObject.h"

namespace OdDb {
enum FilerSeekType { kSeekFromStart = 0, kSeekFromCurrent = 1, kSeekFromEnd = 2 };
}

// The bytes of a file name as handed to the operating system: a name whose characters all lie in
// 0..255 keeps them as bytes (the kit's default conversion, so UTF-8 names round-trip), any other
// name is encoded as UTF-8.
std::string odFileNameBytes(const OdString& fileName);

class OdStreamBuf : public OdRxObject {
 public:
  ODRX_DECLARE_MEMBERS(OdStreamBuf)
  virtual OdString fileName() { return OdString(); }
  virtual bool isEof() = 0;
  virtual OdUInt64 tell() = 0;
  virtual OdUInt64 length() = 0;
  virtual OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType seekType) = 0;
  // Reads exactly numBytes or raises OdError(eEndOfFile).
  virtual void getBytes(void* buffer, OdUInt32 numBytes) = 0;
  virtual OdUInt8 getByte();
  virtual void putBytes(const void* buffer, OdUInt32 numBytes) = 0;
  virtual void putByte(OdUInt8 value) { putBytes(&value, 1); }
  virtual void rewind() { seek(0, OdDb::kSeekFromStart); }
  virtual void truncate() {}
};
using OdStreamBufPtr = OdSmartPtr<OdStreamBuf>;

// A stream over a whole file: the file mapped into memory (no copy of its bytes is made), or,
// where it cannot be mapped (a file whose size the system does not tell), read into memory. The
// bytes are those of the file when it was opened; a mapped file that another program shortens
// while it is read ends the process with SIGBUS.
class OdRdFileBuf : public OdStreamBuf {
 public:
  ODRX_DECLARE_MEMBERS(OdRdFileBuf)
  ~OdRdFileBuf() override;
  // Raises OdError_FileNotFound / OdError_CantOpenFile.
  static OdSmartPtr<OdRdFileBuf> createObject(const OdString& fileName);
  void open(const OdString& fileName);
  OdString fileName() override { return m_name; }
  bool isEof() override { return m_pos >= m_size; }
  OdUInt64 tell() override { return m_pos; }
  OdUInt64 length() override { return m_size; }
  OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType seekType) override;
  void getBytes(void* buffer, OdUInt32 numBytes) override;
  void putBytes(const void*, OdUInt32) override { throw OdError(eNotApplicable); }
  std::span<const char> data() const { return {m_bytes, m_size}; }
  // Lets the system take back the memory of the mapped file's pages read so far (a reader that
  // has copied out what it needs): pages touched again are read again from the file. A file
  // read into memory keeps its bytes.
  void releaseResidentPages() const;
  // The same for the whole pages within bytes [from, to) only (a reader past them).
  void releaseResidentPages(size_t from, size_t to) const;

 private:
  void closeFile();
  OdString m_name;
  const char* m_bytes = nullptr;
  size_t m_size = 0;
  void* m_mapping = nullptr;  // the mapped file, when it is mapped
  std::vector<char> m_read;   // the bytes read, when it is not
  size_t m_pos = 0;
};

// A stream that writes a file, replacing one that exists. Every failure raises OdError.
class OdWrFileBuf : public OdStreamBuf {
 public:
  ODRX_DECLARE_MEMBERS(OdWrFileBuf)
  ~OdWrFileBuf() override;
  static OdSmartPtr<OdWrFileBuf> createObject(const OdString& fileName);
  void open(const OdString& fileName);
  // Flushes and closes; raises OdError(eFileWriteError) when the data did not reach the disk.
  void close();
  OdString fileName() override { return m_name; }
  bool isEof() override { return true; }
  OdUInt64 tell() override { return m_pos; }
  OdUInt64 length() override { return m_pos; }
  OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType seekType) override;
  void getBytes(void*, OdUInt32) override { throw OdError(eNotApplicable); }
  void putBytes(const void* buffer, OdUInt32 numBytes) override;

 private:
  OdString m_name;
  std::FILE* m_file = nullptr;
  OdUInt64 m_pos = 0;
};

// A stream kept in memory, for reading and writing.
class OdMemoryStream : public OdStreamBuf {
 public:
  ODRX_DECLARE_MEMBERS(OdMemoryStream)
  static OdSmartPtr<OdMemoryStream> createObject(std::vector<char> data);
  bool isEof() override { return m_pos >= m_data.size(); }
  OdUInt64 tell() override { return m_pos; }
  OdUInt64 length() override { return m_data.size(); }
  OdUInt64 seek(OdInt64 offset, OdDb::FilerSeekType seekType) override;
  void getBytes(void* buffer, OdUInt32 numBytes) override;
  void putBytes(const void* buffer, OdUInt32 numBytes) override;
  void truncate() override { m_data.resize(m_pos); }
  const std::vector<char>& data() const { return m_data; }
  std::vector<char>& data() { return m_data; }

 private:
  std::vector<char> m_data;
  size_t m_pos = 0;
};

// Writes a file so that it is whole or absent: write() fills a stream on a temporary file beside
// fileName, which then replaces fileName (keeping the permissions of a file it replaces). When
// write() throws, or the file cannot be written or renamed, the temporary file is removed and
// OdError is raised; fileName is left as it was.
void odWriteFileReplacing(const OdString& fileName, const std::function<void(OdStreamBuf& out)>& write);
