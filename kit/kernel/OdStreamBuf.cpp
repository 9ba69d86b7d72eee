/*
 * Implements the byte streams and a way to write a file through a temporary one that is renamed
 * over the target. The reading stream serves its reads from one block of memory, a mapping of the
 * file or a vector, so a read after open() is a bounds check and a copy. The memory stream works
 * alike and shares the seek arithmetic, while the writing stream leaves buffering to stdio.
 * Written data is confirmed only by close(), because the destructor drops errors.
 */
#include "kit/kernel/OdStreamBuf.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "kit/kernel/OdAnsiString.h"
#include "kit/kernel/OdCharMapper.h"

ODRX_DEFINE_MEMBERS(OdStreamBuf, OdRxObject, L"")
ODRX_DEFINE_MEMBERS(OdRdFileBuf, OdStreamBuf, L"")
ODRX_DEFINE_MEMBERS(OdWrFileBuf, OdStreamBuf, L"")
ODRX_DEFINE_MEMBERS(OdMemoryStream, OdStreamBuf, L"")

std::string odFileNameBytes(const OdString& fileName) {
  // One character outside a byte switches the whole name to UTF-8, since the two forms are not
  // mixed: é alone stays the byte E9, but beside a Chinese character it becomes C3 A9.
  for (OdChar c : fileName.str())
    if (c < 0 || c > 0xFF) return OdCharMapper::wideToUtf8(fileName);
  return OdAnsiString(fileName).str();
}

namespace {

// The end itself is a valid target: at position 4 of 10, an offset of 6 from the current position
// gives 10, and 7 raises eOutOfRange. pos changes only after the check, so a failed seek leaves
// the stream where it was.
OdUInt64 seekIn(size_t& pos, size_t size, OdInt64 offset, OdDb::FilerSeekType seekType) {
  OdInt64 base = seekType == OdDb::kSeekFromStart ? 0
                 : seekType == OdDb::kSeekFromCurrent ? static_cast<OdInt64>(pos)
                                                       : static_cast<OdInt64>(size);
  OdInt64 target = base + offset;
  if (target < 0 || target > static_cast<OdInt64>(size)) throw OdError(eOutOfRange);
  pos = static_cast<size_t>(target);
  return pos;
}

}  // namespace

OdUInt8 OdStreamBuf::getByte() {
  OdUInt8 b;
  getBytes(&b, 1);
  return b;
}

OdSmartPtr<OdRdFileBuf> OdRdFileBuf::createObject(const OdString& fileName) {
  OdSmartPtr<OdRdFileBuf> p(new OdRdFileBuf);
  p->open(fileName);
  return p;
}

OdRdFileBuf::~OdRdFileBuf() { closeFile(); }

void OdRdFileBuf::closeFile() {
  // munmap needs the mapped length, so this comes before m_size is cleared.
  if (m_mapping) ::munmap(m_mapping, m_size);
  m_mapping = nullptr;
  m_read.clear();
  m_read.shrink_to_fit();
  m_bytes = nullptr;
  m_size = 0;
  m_pos = 0;
}

void OdRdFileBuf::releaseResidentPages() const {
  // Only a mapping of the file: its pages are the file's, never data of their own.
  if (m_mapping) ::madvise(m_mapping, m_size, MADV_DONTNEED);
}

void OdRdFileBuf::releaseResidentPages(size_t from, size_t to) const {
  if (!m_mapping || from >= to) return;
  const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
  to = std::min(to, m_size);
  // Rounds inwards so that bytes outside the range keep their pages: with 4096-byte pages, 5000 to
  // 13000 becomes 8192 to 12288, a single page.
  const size_t first = (from + page - 1) / page * page;
  const size_t last = to / page * page;
  if (first < last) ::madvise(static_cast<char*>(m_mapping) + first, last - first, MADV_DONTNEED);
}

void OdRdFileBuf::open(const OdString& fileName) {
  // The old file goes first, so a failed open leaves an empty stream rather than the former
  // contents.
  closeFile();
  m_name = fileName;
  std::string path = odFileNameBytes(fileName);
  // Opened without waiting (a FIFO would wait for a writer) and read only when it is a regular
  // file: devices, FIFOs and sockets never end or never begin.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) throw OdError_FileNotFound(fileName);
    throw OdError_CantOpenFile(fileName);
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    throw OdError_CantOpenFile(fileName);
  }
  // A file of known size is mapped, its pages filled in at once: no buffer to clear and no copy.
  if (st.st_size > 0) {
    void* mapping = ::mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapping != MAP_FAILED) {
      ::close(fd);
      m_mapping = mapping;
      m_bytes = static_cast<const char*>(mapping);
      m_size = static_cast<size_t>(st.st_size);
      return;
    }
  }
  // Otherwise read to its end (files whose size is not told, such as those under /proc).
  char buf[1 << 16];
  bool bad = false;
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof(buf));
    if (n > 0) {
      m_read.insert(m_read.end(), buf, buf + n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // Remembered rather than raised here, so that the descriptor is closed first.
      bad = true;
      break;
    }
  }
  ::close(fd);
  if (bad) {
    closeFile();
    throw OdError(eFileAccessErr, fileName);
  }
  // Taken only now, because growing the vector in the loop can move its bytes.
  m_bytes = m_read.data();
  m_size = m_read.size();
}

OdUInt64 OdRdFileBuf::seek(OdInt64 offset, OdDb::FilerSeekType seekType) {
  return seekIn(m_pos, m_size, offset, seekType);
}

void OdRdFileBuf::getBytes(void* buffer, OdUInt32 numBytes) {
  // m_pos never exceeds m_size, so the subtraction cannot wrap, and a request that is too long
  // copies nothing and leaves the position alone.
  if (numBytes > m_size - m_pos) throw OdError(eEndOfFile, m_name);
  // An empty file can have a null m_bytes, hence the test.
  if (numBytes) std::memcpy(buffer, m_bytes + m_pos, numBytes);
  m_pos += numBytes;
}

OdWrFileBuf::~OdWrFileBuf() {
  if (m_file) std::fclose(m_file);
}

OdSmartPtr<OdWrFileBuf> OdWrFileBuf::createObject(const OdString& fileName) {
  OdSmartPtr<OdWrFileBuf> p(new OdWrFileBuf);
  p->open(fileName);
  return p;
}

void OdWrFileBuf::open(const OdString& fileName) {
  if (m_file) close();
  m_name = fileName;
  m_pos = 0;
  m_file = std::fopen(odFileNameBytes(fileName).c_str(), "wb");
  if (!m_file) throw OdError_CantOpenFile(fileName);
}

// m_file is cleared before anything can throw, so the destructor will not close it twice. Both
// checks count: ferror recalls an earlier failed write, and fclose reports a failure in flushing
// what was still buffered.
void OdWrFileBuf::close() {
  if (!m_file) return;
  std::FILE* f = m_file;
  m_file = nullptr;
  bool bad = std::ferror(f) != 0;
  if (std::fclose(f) != 0 || bad) throw OdError(eFileWriteError, m_name);
}

OdUInt64 OdWrFileBuf::seek(OdInt64 offset, OdDb::FilerSeekType seekType) {
  if (!m_file) throw OdError(eFileAccessErr, m_name);
  int whence = seekType == OdDb::kSeekFromStart ? SEEK_SET : seekType == OdDb::kSeekFromCurrent ? SEEK_CUR : SEEK_END;
  if (std::fseek(m_file, offset, whence) != 0) throw OdError(eFileAccessErr, m_name);
  m_pos = static_cast<OdUInt64>(std::ftell(m_file));
  return m_pos;
}

void OdWrFileBuf::putBytes(const void* buffer, OdUInt32 numBytes) {
  if (!m_file) throw OdError(eFileWriteError, m_name);
  if (numBytes && std::fwrite(buffer, 1, numBytes, m_file) != numBytes) throw OdError(eFileWriteError, m_name);
  m_pos += numBytes;
}

// The position starts at 0, so writing to a stream made from "abcd" overwrites: putting "XY"
// leaves "XYcd".
OdSmartPtr<OdMemoryStream> OdMemoryStream::createObject(std::vector<char> data) {
  OdSmartPtr<OdMemoryStream> p(new OdMemoryStream);
  p->m_data = std::move(data);
  return p;
}

OdUInt64 OdMemoryStream::seek(OdInt64 offset, OdDb::FilerSeekType seekType) {
  return seekIn(m_pos, m_data.size(), offset, seekType);
}

void OdMemoryStream::getBytes(void* buffer, OdUInt32 numBytes) {
  if (numBytes > m_data.size() - m_pos) throw OdError(eEndOfFile);
  std::memcpy(buffer, m_data.data() + m_pos, numBytes);
  m_pos += numBytes;
}

void OdMemoryStream::putBytes(const void* buffer, OdUInt32 numBytes) {
  // Grows only by what passes the end: 5 bytes at position 8 of 10 give 13, while at position 2
  // the size stays 10.
  if (m_pos + numBytes > m_data.size()) m_data.resize(m_pos + numBytes);
  std::memcpy(m_data.data() + m_pos, buffer, numBytes);
  m_pos += numBytes;
}

void odWriteFileReplacing(const OdString& fileName, const std::function<void(OdStreamBuf& out)>& write) {
  if (fileName.isEmpty()) throw OdError(eInvalidInput, L"no output file name");
  static std::atomic<unsigned> counter{0};
  OdString name = fileName;
  std::string target = odFileNameBytes(fileName);
  struct stat existing {};
  // A link stays a link: the file it names is the one replaced.
  if (::lstat(target.c_str(), &existing) == 0 && S_ISLNK(existing.st_mode)) {
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
      // The temporary name is built from name, so it must follow the link as well.
      name = OdCharMapper::utf8ToWide(target);
    }
  }
  if (::stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
    // A device or a pipe (such as /dev/null) is written in place: a file renamed over it would
    // take the place of the device itself.
    OdSmartPtr<OdWrFileBuf> out = OdWrFileBuf::createObject(name);
    write(*out);
    out->close();
    return;
  }
  // Beside the target, so that the rename stays on one file system.
  int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  OdString folder = slash >= 0 ? name.left(slash + 1) : OdString();
  OdString base = slash >= 0 ? name.mid(slash + 1) : name;
  OdString suffix;
  // The process id keeps programs apart, and the counter keeps calls within one apart, threads
  // included. For /a/b.txt, process 77 starts with /a/.b.txt.77.0.kvtmp.
  suffix.format(L".%u.%u.kvtmp", static_cast<unsigned>(::getpid()), counter++);
  const OdString tmpName = folder + L"." + base + suffix;
  const std::string tmp = odFileNameBytes(tmpName);
  try {
    OdSmartPtr<OdWrFileBuf> out = OdWrFileBuf::createObject(tmpName);
    write(*out);
    // Raises if the last bytes cannot be written, so an incomplete file is not renamed.
    out->close();
    // Done before the rename, so that the mode bits are dealt with by the time the new file takes
    // the name.
    if (::stat(target.c_str(), &existing) == 0) ::chmod(tmp.c_str(), existing.st_mode & 07777);
    if (std::rename(tmp.c_str(), target.c_str()) != 0) throw OdError(eFileWriteError, OdString(std::strerror(errno)));
  } catch (...) {
    std::remove(tmp.c_str());
    throw;
  }
}
