/*
 * Reads and writes files directly through SFILE, and gathers whole documents in a buffer through
 * SMEMORYFILE. A memory document is started by Open or OpenGzip, filled by the write calls and put
 * under its name by Close, either from pieces in memory or, after StreamFromHere, from a nameless
 * file in the target's folder. Streamed documents and those of WriteRaw are written under a
 * temporary name and committed only after the earlier steps succeeded. SFILE keeps one stream, a
 * byte count, an end flag and a mark, which Open resets and its other calls share.
 */
#include "services/OutputFiles.h"
#include "common/WholeFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

// An error of 0 gives an empty reason, since strerror would otherwise describe a success.
void ReportWriteError(const std::string& name, int error) {
  CriticalError("Error writing " + name, std::string(error ? std::strerror(error) : ""));
}

// A file without a name in the folder of `target` (so that it leaves nothing behind), open for
// reading and writing; -1 when none can be made there, or when the target exists and is not a
// regular file.
int OpenNamelessFileBeside(const std::string& target) {
  struct stat info {};
  // A target that does not exist yet fails the stat and goes on; a pipe or a device is refused.
  if (::stat(target.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) return -1;
  const std::size_t slash = target.rfind('/');
  // "out/a.pdf" gives "out/", and "a.pdf" gives ".", the current folder.
  const std::string folder = slash == std::string::npos ? std::string(".") : target.substr(0, slash + 1);
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  // Not every file system supports O_TMPFILE. The fallback makes a named file and unlinks it at
  // once; the data stays reachable through the descriptor until that is closed. mkostemp replaces
  // the X's inside name, so unlink gets the real name.
  std::string name = folder + (folder.back() == '/' ? "" : "/") + ".kvstream-XXXXXX";
  fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd >= 0) ::unlink(name.c_str());
  return fd;
}

// Writes a streamed document to its file as a whole (temporary name, renamed when complete).
bool WriteStreamedFile(const std::string& target, DocumentBuffer& buffer) {
  PendingFile pending(target);
  if (!pending.IsOpen()) return false;
  const int fd = ::open(pending.TemporaryName().c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  bool ok = buffer.WriteTo(fd);
  // close can change errno, so the value left by a failed write is kept for the caller's report.
  const int saved = errno;
  // close stands first in the expression so that the descriptor is released after a failed write
  // too; its own failure also prevents the commit.
  ok = ::close(fd) == 0 && ok;
  if (!ok && saved != 0) errno = saved;
  return ok && pending.Commit();
}

}  // namespace

SFILE::SFILE() { std::memset(m_buffer, 0, sizeof(m_buffer)); }

SFILE::~SFILE() {
  if (m_open) m_stream.close();
  m_open = false;
  m_name.clear();
  m_mark = -1;
}

// Returns 0 on success and 1 on failure. Opening for writing empties an existing file.
int SFILE::Open(const std::string& fileName, int binary, int write) {
  m_count = 0;
  m_mark = -1;
  m_eof = false;
  m_writeMode = write > 0;
  if (m_stream.is_open()) m_stream.close();
  m_stream.clear();
  std::ios::openmode mode = binary ? std::ios::binary : std::ios::openmode();
  m_name = fileName;
  if (write == 0) {
    m_stream.open(fileName, std::ios::in | mode);
    if (m_stream.eof()) {
      m_open = false;
      return 1;
    }
  } else {
    m_stream.open(fileName, std::ios::out | std::ios::trunc | mode);
  }
  m_open = !m_stream.fail() && m_stream.is_open();
  return m_open ? 0 : 1;
}

// Line ends before the text are skipped, so blank lines are not returned: "ab\r\n\r\ncd" gives
// "ab", then "cd". A line longer than maxChars comes in parts: "abcdef" with 4 gives "abcd", then
// "ef". For a maxChars of 1 or more the buffer needs maxChars + 1 bytes, because of the closing
// zero.
int SFILE::ReadLine(char* buffer, int maxChars) {
  if (m_stream.eof()) {
    m_eof = true;
    return 0;
  }
  int stored = 0;
  int c = m_stream.get();
  while ((c == '\r' || c == '\n') && !m_stream.eof()) c = m_stream.get();
  if (!m_stream.eof() && c != std::char_traits<char>::eof()) {
    buffer[stored++] = static_cast<char>(c);
    ++m_count;
    while (stored < maxChars) {
      c = m_stream.get();
      if (c == std::char_traits<char>::eof()) break;
      ++m_count;
      if (c == '\r' || c == '\n') break;
      buffer[stored++] = static_cast<char>(c);
    }
  }
  // A last line without a line end also reaches the end of the stream, but m_eof stays false while
  // there is text to return; the next call returns 0 and sets it.
  if (m_stream.eof()) m_eof = stored == 0;
  buffer[stored] = '\0';
  return stored;
}

int SFILE::Close() {
  if (!m_open) return 0;
  int result = 0;
  if (m_writeMode) {
    m_stream.flush();
    if (m_stream.fail()) result = 1;
  }
  // errno is taken before the stream is cleared and closed, as both may change it. Clearing first
  // makes the later test show the outcome of close alone; a failed flush is already in result.
  int error = errno;
  m_stream.clear();
  m_stream.close();
  if (m_writeMode && m_stream.fail()) result = 1;
  m_eof = false;
  m_count = 0;
  m_open = false;
  if (result != 0) ReportWriteError(m_name, error);
  return result;
}

// A length of 0 or less means the text up to its closing zero: Write("abc", 0) writes three bytes,
// Write("abc", 2) writes "ab". A null text writes nothing, so WriteLine then writes just the line
// end.
bool SFILE::Write(const char* text, int length) {
  if (!text) return m_stream.good();
  size_t n = length > 0 ? static_cast<size_t>(length) : std::strlen(text);
  m_stream.write(text, static_cast<std::streamsize>(n));
  m_count += static_cast<int64_t>(n);
  return m_stream.good();
}

bool SFILE::WriteLine(const char* text, int length) {
  Write(text, length);
  m_stream << '\n';
  ++m_count;
  return m_stream.good();
}

void SFILE::FlushBuffer() {
  if (m_count != 0) {
    int64_t n = m_count < static_cast<int64_t>(sizeof(m_buffer)) ? m_count : static_cast<int64_t>(sizeof(m_buffer));
    m_stream.write(m_buffer, static_cast<std::streamsize>(n));
  }
  m_count = 0;
}

// True does not mean a full block: a 10-byte file read in blocks of 8 gives m_lastRead 8, then 2,
// both with true, and false on the third call. The buffer gets no closing zero.
bool SFILE::ReadBlock(char* buffer, int length) {
  if (m_stream.eof()) {
    m_eof = true;
    m_lastRead = 0;
    return false;
  }
  m_stream.read(buffer, length);
  m_count += length;
  m_lastRead = static_cast<int>(m_stream.gcount());
  return true;
}

// Only leading line ends are skipped; later ones are kept as data. "\n\nab\ncd" with length 4
// gives "ab\nc". The buffer needs length + 1 bytes.
int SFILE::ReadRawLine(char* buffer, int length) {
  if (m_stream.eof() || length <= 0) {
    m_eof = m_stream.eof();
    return 0;
  }
  int c = m_stream.get();
  while ((c == '\r' || c == '\n') && !m_stream.eof()) c = m_stream.get();
  int n = 0;
  if (c != std::char_traits<char>::eof()) {
    buffer[n++] = static_cast<char>(c);
    m_stream.read(buffer + 1, length - 1);
    n += static_cast<int>(m_stream.gcount());
  }
  buffer[n] = '\0';
  return n;
}

void SFILE::SetMark() { m_mark = m_stream.tellp(); }

void SFILE::SeekMark() {
  if (m_mark >= 0) m_stream.seekp(m_mark);
}

// Overwrites with spaces from the current position, not from the mark, to the end, then returns to
// where it was. The file keeps its length; without a mark nothing happens.
void SFILE::BlankToEnd() {
  if (m_mark < 0) return;
  std::streamoff here = m_stream.tellp();
  m_stream.seekp(0, std::ios::end);
  std::streamoff end = m_stream.tellp();
  m_stream.seekp(here);
  std::memset(m_buffer, ' ', sizeof(m_buffer));
  for (std::streamoff left = end - here; left > 0;) {
    std::streamoff n = left < static_cast<std::streamoff>(sizeof(m_buffer)) ? left : static_cast<std::streamoff>(sizeof(m_buffer));
    m_stream.write(m_buffer, static_cast<std::streamsize>(n));
    left -= n;
  }
  m_stream.seekp(here);
}

// Appends this file to the target, then copies the whole target back: with "CD" here and "AB" in
// the target, both end as "ABCD". Close comes first so that buffered text is on disk, and the
// first block's end closes the target before it is read again.
int SFILE::CopyThrough(const std::string& target) {
  Close();
  {
    std::ifstream in(m_name, std::ios::binary);
    std::ofstream out(target, std::ios::binary | std::ios::app);
    if (in.is_open() && out.is_open() && in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  }
  {
    std::ifstream in(target, std::ios::binary);
    std::ofstream out(m_name, std::ios::binary | std::ios::trunc);
    if (in.is_open() && out.is_open() && in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  }
  return 0;
}

SMEMORYFILE::SMEMORYFILE() = default;

SMEMORYFILE::~SMEMORYFILE() {
  m_open = false;
  m_fileName.clear();
  m_wideFileName.empty();
}

int SMEMORYFILE::Open(const OdString& fileName) {
  return Open(ToAsciiString(fileName, L"_u", OdString()));
}

int SMEMORYFILE::Open(const std::string& fileName) {
  m_fileName = fileName;
  m_buffer.Buffer().Reset(DocumentBuffer::Form::Plain);
  m_buffer.clear();
  m_open = true;
  return 0;
}

int SMEMORYFILE::OpenGzip(const std::string& fileName) {
  Open(fileName);
  // Open sets the plain form, so the gzip form has to be set after it.
  m_buffer.Buffer().Reset(DocumentBuffer::Form::Gzip);
  return 0;
}

int SMEMORYFILE::Close() {
  // A document kept in memory stays open and unwritten, and the result is still 0.
  if (!m_open || m_keepInMemory) return 0;
  int result = 0;
  if (!m_fileName.empty()) {
    const std::string name = m_fileName;
    int error = 0;
    // A document the memory stream could not hold whole (memory ran out) is not written. The
    // file is written under a temporary name and renamed when complete.
    DocumentBuffer& buffer = m_buffer.Buffer();
    const bool gzip = buffer.GetForm() == DocumentBuffer::Form::Gzip;
    std::vector<std::string_view> pieces;
    // For the gzip form this condition also fills pieces, which are used for the writing and for
    // the size report below.
    if (!m_buffer.good() || buffer.StreamFailed() || (gzip && !buffer.GzipPieces(pieces))) {
      error = buffer.StreamFailed() ? EIO : ENOMEM;
      result = 1;
    } else if (buffer.Streamed()) {
      if (!WriteStreamedFile(name, buffer)) {
        error = errno;
        result = 1;
      }
    } else {
      if (!gzip) pieces = buffer.PlainPieces();
      if (!WriteWholeFile(name, pieces)) {
        error = errno;
        result = 1;
      }
    }
    if (result != 0) {
      ReportWriteError(name, error);
    } else if (gzip) {
      long long written = 0;
      for (std::string_view piece : pieces) written += static_cast<long long>(piece.size());
      const long long read = static_cast<long long>(buffer.Size());
      // 1000 bytes read and 250 written give 75.00; an empty document gives 0 instead of a
      // division by zero.
      const double factor = read > 0 ? (1.0 - static_cast<double>(written) / static_cast<double>(read)) * 100.0 : 0.0;
      char line[160];
      std::snprintf(line, sizeof line, "Read %lld bytes, Wrote %lld bytes, Compression factor %4.2f%%", read,
                    written, factor);
      WriteStdoutLine(line);
    }
    m_fileName.clear();
    m_wideFileName.empty();
  } else {
    WriteStdoutLine("No file name specified for memory file");
    result = 1;
  }
  m_buffer.flush();
  m_open = false;
  return result;
}

bool SMEMORYFILE::StreamFromHere(std::string_view pinned) {
  DocumentBuffer& buffer = m_buffer.Buffer();
  if (!m_open || m_keepInMemory || m_fileName.empty() || buffer.GetForm() != DocumentBuffer::Form::Plain ||
      buffer.Streamed())
    return false;
  // Text named by pinned must still be in the plain text held in memory, otherwise streaming is
  // refused and the buffer stays as it is.
  if (!pinned.empty() && buffer.Text().find(pinned) == std::string::npos) return false;
  return buffer.StreamTo(OpenNamelessFileBeside(m_fileName));
}

std::string SMEMORYFILE::GetText() {
  std::string text = m_buffer.str();
  // The text is also printed to standard output on each call.
  WriteStdoutLine("---- " + text + " ----");
  return text;
}

bool SMEMORYFILE::Write(const std::string& text) {
  m_buffer << text;
  return m_buffer.good();
}

bool SMEMORYFILE::WriteLine(const std::string& text) {
  m_buffer << text << '\n';
  return m_buffer.good();
}

bool SMEMORYFILE::WriteRaw() {
  const std::string name = !m_fileName.empty() ? m_fileName : WideToUtf8(m_wideFileName.str());
  PendingFile pending(name);
  gzFile gz = pending.IsOpen() ? gzopen(pending.TemporaryName().c_str(), "wb") : nullptr;
  if (!gz) {
    ReportWriteError(name, errno);
    return false;
  }
  // The compressed content begins with the document's length as eight bytes in the machine's byte
  // order, so a document of 5 bytes makes 13 bytes before compression.
  uint64_t length = m_buffer.Size();
  bool ok = gzwrite(gz, &length, sizeof(length)) == static_cast<int>(sizeof(length));
  for (std::string_view piece : m_buffer.Buffer().PlainPieces())
    ok = ok && gzwrite(gz, piece.data(), static_cast<unsigned>(piece.size())) == static_cast<int>(piece.size());
  // gzclose runs whatever happened before, to release the handle, and it reports data that could
  // not be written out; the commit must therefore come after it.
  ok = gzclose(gz) == Z_OK && ok;
  ok = ok && m_buffer.good() && pending.Commit();
  if (!ok) ReportWriteError(name, errno);
  return ok;
}
