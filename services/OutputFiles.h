// The program's text output files: SFILE, a buffered disk file stream (also read line by line),
// and SMEMORYFILE, a document kept in memory (or, past its head, streamed to a nameless file beside
// the output) and written to its named file in one piece when it is closed, as it is or as a gzip
// file compressed while it was written. A failed create or write
// is reported as the critical error "Error writing <name>" and returned, so that the writers can
// pass it on.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "kit/kernel/OdString.h"
#include "services/DocumentBuffer.h"

class SFILE {
 public:
  SFILE();
  ~SFILE();
  SFILE(const SFILE&) = delete;
  SFILE& operator=(const SFILE&) = delete;

  // 0 when the file is open, 1 when it is not. Writing creates or truncates the file.
  int Open(const std::string& fileName, int binary, int write);
  // One line without its line end; empty lines are skipped. The number of characters stored
  // (at most maxChars; the buffer holds maxChars + 1). A longer line comes in pieces.
  int ReadLine(char* buffer, int maxChars);
  std::fstream& GetStream() { return m_stream; }
  // 0 when everything written reached the file; 1 (after the critical error) when it did not.
  int Close();
  bool IsOpen() const { return m_open; }
  bool IsEof() const { return m_eof; }

  bool Write(const char* text, int length);
  bool WriteLine(const char* text, int length);
  void FlushBuffer();
  bool ReadBlock(char* buffer, int length);
  int GetReadCount() const { return m_lastRead; }
  void SetReadCount(int count) { m_lastRead = count; }
  int ReadRawLine(char* buffer, int length);
  int64_t GetBytesWritten() const { return m_open ? m_count : 0; }
  void SetMark();
  void SeekMark();
  void BlankToEnd();
  // Appends this file to the target, then rewrites this file with the whole target; always 0.
  int CopyThrough(const std::string& target);

 private:
  char m_buffer[5008];
  std::fstream m_stream;
  int64_t m_count = 0;
  bool m_eof = false;
  bool m_open = false;
  bool m_writeMode = false;
  int m_lastRead = 0;
  std::streamoff m_mark = -1;
  std::string m_name;  // the name as opened, for messages and CopyThrough
};

class SMEMORYFILE {
 public:
  SMEMORYFILE();
  ~SMEMORYFILE();
  SMEMORYFILE(const SMEMORYFILE&) = delete;
  SMEMORYFILE& operator=(const SMEMORYFILE&) = delete;

  // The OdString form names the file in the "_u" escaped form (an ASCII file name).
  int Open(const OdString& fileName);
  int Open(const std::string& fileName);
  // Opens a document that is written as a gzip file under the name (compressed while it is
  // written, on worker threads).
  int OpenGzip(const std::string& fileName);
  DocumentStream& GetStream() { return m_buffer; }
  // Writes the document (from the blocks it was built in). 0 when written (or kept in memory),
  // 1 when no name was given or the file could not be created or written (a partial file is
  // removed). A gzip document also prints its sizes and compression factor.
  int Close();
  std::string GetText();
  // Streams the rest of a plain document to a nameless file beside the output while it is written,
  // instead of holding it in memory; the text written so far stays in memory, where ReplaceFirst
  // can still change it, and must hold `pinned` (the text a writer replaces at the end). The
  // output is still made whole when the document is closed. False (nothing changes) for a gzip
  // or kept document, or when no such file can be made.
  bool StreamFromHere(std::string_view pinned);
  void SetKeepInMemory() { m_keepInMemory = true; }
  void ClearKeepInMemory() { m_keepInMemory = false; }
  bool IsOpen() const { return m_open; }
  const std::string& FileName() const { return m_fileName; }

  bool Write(const std::string& text);
  bool WriteLine(const std::string& text);
  // A gzip file holding an 8-byte length (host byte order) and the buffered text.
  bool WriteRaw();

 private:
  DocumentStream m_buffer;
  std::string m_fileName;
  OdString m_wideFileName;
  bool m_open = false;
  bool m_keepInMemory = false;
};
