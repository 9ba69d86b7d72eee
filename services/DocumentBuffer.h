// The text of a document that is built in memory and written to disk in one piece: a stream
// buffer that keeps the text in a list of blocks, so that growing it never copies what is already
// written and the file is written from the blocks themselves. A document that becomes a gzip file
// is compressed while it is written: every block that fills is deflated on a worker thread as an
// independent piece of one gzip stream (each piece ends byte-aligned as after a sync flush, the
// last one with the final block; the check sums are combined), so that only the last block is
// left to compress when the document is finished.
//
// A plain document can also be streamed: from a point the writer chooses (the end of its head),
// every block that fills is written to a nameless file beside the output and leaves memory; the
// text before that point stays in memory, where the writer can still change it. The output is
// then made from the kept text and the streamed file when the document is finished.
#pragma once

#include <charconv>
#include <concepts>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <locale>
#include <deque>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

class DocumentBuffer : public std::streambuf {
 public:
  // How the finished document is stored.
  enum class Form { Plain, Gzip };

  // The bytes a block holds before the next one begins.
  static constexpr std::size_t kBlockSize = 128 * 1024;
  // The most worker threads a gzip document uses. The text of a large drawing's SVG comes in a
  // few tens of milliseconds and takes five to ten times as long to deflate on one thread: with
  // fewer workers more of it is left to compress after the writing has ended.
  static constexpr unsigned kMaxWorkers = 16;

  DocumentBuffer();
  ~DocumentBuffer() override;
  DocumentBuffer(const DocumentBuffer&) = delete;
  DocumentBuffer& operator=(const DocumentBuffer&) = delete;

  // Empties the document and chooses how it will be stored.
  void Reset(Form form);
  Form GetForm() const { return m_form; }
  // The level of a gzip document. Until set, the default: libdeflate's level 6, each block
  // deflated on its own. 1 to 9 are zlib's own levels.
  void SetLevel(int level) { m_level = level; }
  int GetLevel() const { return m_level; }
  // At zlib's levels, whether a block's compression starts from the last 32 KiB of the block
  // before it (smaller, as a single stream would be) or from nothing.
  void SetPrimed(bool primed) { m_primed = primed; }

  std::size_t Size() const;
  // Cuts the document back to its first `size` bytes (nothing happens to a shorter one).
  void Truncate(std::size_t size);
  // Replaces the first place where `find` occurs (the whole document is searched); false when it
  // does not occur.
  bool ReplaceFirst(std::string_view find, std::string_view replacement);
  // A copy of the whole text.
  std::string Text();

  // Streams the plain document from here on into the open file `fd` (read and write; the buffer
  // owns it from now on and closes it): the text written so far stays in memory, and ReplaceFirst
  // searches only that text. False (the descriptor closed, nothing else changed) for a gzip
  // document or one already streamed.
  bool StreamTo(int fd);
  bool Streamed() const { return m_spillFd >= 0; }
  // Whether a block could not be written to the streamed file (the document is not whole).
  bool StreamFailed() const { return m_spillFailed; }
  // The bytes of text held in memory (all of them unless streamed).
  std::size_t BytesInMemory();
  // Writes the whole plain document, in order, to the file `fd` (the streamed part copied from its
  // file); false when a write failed (errno tells why).
  bool WriteTo(int fd);

  // The plain text as it lies in the blocks, in order (valid until the document changes).
  std::vector<std::string_view> PlainPieces();
  // Finishes the gzip form: the pieces of the whole gzip file, in order (valid until the
  // document changes). False when a block could not be compressed (memory ran out).
  bool GzipPieces(std::vector<std::string_view>& pieces);

  // Copies the bytes into the open block when they fit there (false, nothing written, when they
  // do not): the writers' short pieces go in without a call to the stream machinery.
  bool TryAppend(const char* text, std::size_t size) {
    if (size == 0) return true;
    if (static_cast<std::size_t>(epptr() - pptr()) < size) return false;
    std::memcpy(pptr(), text, size);
    pbump(static_cast<int>(size));
    return true;
  }

 protected:
  int_type overflow(int_type c) override;
  pos_type seekoff(off_type offset, std::ios_base::seekdir direction, std::ios_base::openmode which) override;
  pos_type seekpos(pos_type position, std::ios_base::openmode which) override;

 private:
  enum class State { Idle, Queued, Running, Done, Failed };
  // A block's text: a string whose room grows without being filled first (the put area is
  // written before it is read, so the zeros a string would write there are never seen).
  class BlockText {
   public:
    const char* data() const { return m_data.get(); }
    char* data() { return m_data.get(); }
    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    operator std::string_view() const { return {m_data.get(), m_size}; }
    // Makes room for `room` bytes, keeping the text; the bytes past it are left unset.
    void Reserve(std::size_t room) {
      if (room <= m_room) return;
      auto bigger = std::make_unique_for_overwrite<char[]>(room);
      if (m_size != 0) std::memcpy(bigger.get(), m_data.get(), m_size);
      m_data = std::move(bigger);
      m_room = room;
    }
    // Sets the length within the room (the bytes up to it are the writer's).
    void SetSize(std::size_t size) { m_size = size; }
    void Assign(std::string_view text) {
      Free();
      Reserve(text.size());
      if (!text.empty()) std::memcpy(m_data.get(), text.data(), text.size());
      m_size = text.size();
    }
    void Free() {
      m_data.reset();
      m_size = m_room = 0;
    }

   private:
    std::unique_ptr<char[]> m_data;
    std::size_t m_size = 0;
    std::size_t m_room = 0;
  };
  struct Block {
    BlockText text;        // the open block is sized to kBlockSize; its used part ends at pptr
    bool closed = false;   // complete: the next bytes go into a later block
    State state = State::Idle;
    std::string packed;    // the deflated piece, once Done
    unsigned long crc = 0;  // the check sum of the text, once Done
    const Block* before = nullptr;  // the block whose end primes the dictionary
    bool spilled = false;       // the text lies in the streamed file, from fileOffset on
    std::size_t length = 0;     // the text's length once spilled
    std::size_t fileOffset = 0;
  };
  // The length of a block's text, in memory or spilled.
  static std::size_t Length(const Block& block) { return block.spilled ? block.length : block.text.size(); }
  // Writes a closed block to the streamed file and frees its text.
  void Spill(Block& block);
  // Reads a spilled block's text back into memory.
  bool Unspill(Block& block);
  // Ends streaming: the file is closed (what it held must be dropped or read back before).
  void EndStreaming();

  // Makes the last block's size its used size (before the blocks are read or changed).
  void Sync();
  // Gives the put area to the last block, or to a new one when the last is closed.
  void Reopen();
  // Closes the last block and, for a gzip document, hands it to the workers.
  void CloseLast();
  void Submit(std::size_t index);
  // Takes a block back from the workers (waiting while one compresses it).
  void Withdraw(Block& block);
  void WithdrawFrom(std::size_t index);
  void StartWorkers();
  void StopWorkers();
  // Tells the workers to end once a document is finished, without waiting for them. While they
  // live, every page the process gives back to the system (the run frees the drawing's memory
  // after the document is written) has its address translations flushed on the processors they
  // ran on, which costs the thread giving it back each time. They are joined when workers are
  // next started, or when the buffer goes.
  void LetWorkersGo();
  void WorkerLoop();
  // Deflates one block as a piece of the gzip stream; the last piece carries the final block.
  // `deflater` is the calling thread's own for the default level (without a compressor in it,
  // zlib deflates the block).
  struct Deflater;
  static bool Deflate(Block& block, int level, bool primed, bool last, Deflater* deflater);
  // A thread's deflater for the level (none but for the default level, or when memory ran out).
  static std::unique_ptr<Deflater> NewDeflater(int level);

  std::vector<std::unique_ptr<Block>> m_blocks;
  Form m_form = Form::Plain;
  int m_level = -1;
  bool m_primed = true;
  std::size_t m_offsetOfLast = 0;  // the bytes in the blocks before the last
  std::string m_header, m_trailer;
  // Streaming: the file, how many leading blocks stay in memory, how much the file holds.
  int m_spillFd = -1;
  std::size_t m_heldBlocks = 0;
  std::size_t m_spilledBytes = 0;
  bool m_spillFailed = false;

  std::mutex m_mutex;
  std::condition_variable m_work, m_finished;
  std::deque<Block*> m_queue;
  std::vector<std::thread> m_workers;
  std::vector<std::thread> m_leaving;  // workers told to end, not yet joined
  bool m_stopping = false;
};

// The output stream of an in-memory document, with the operations of a string stream that the
// writers and their tests use.
class DocumentStream : public std::ostream {
 public:
  DocumentStream() : std::ostream(nullptr) { rdbuf(&m_buffer); }
  DocumentBuffer& Buffer() { return m_buffer; }
  std::size_t Size() const { return m_buffer.Size(); }
  // A copy of the text.
  std::string str() { return m_buffer.Text(); }
  // Replaces the text (and clears the error state).
  void str(const std::string& text);
  void Truncate(std::size_t size) { m_buffer.Truncate(size); }
  bool ReplaceFirst(std::string_view find, std::string_view replacement) {
    return m_buffer.ReplaceFirst(find, replacement);
  }
  // Writes the bytes as write() does, straight into the open block when the stream is good and
  // they fit there.
  DocumentStream& Put(std::string_view text) {
    if (rdstate() != goodbit || !m_buffer.TryAppend(text.data(), text.size()))
      write(text.data(), static_cast<std::streamsize>(text.size()));
    return *this;
  }
  // The position tellp() reports, without the call through the stream buffer.
  std::streamoff Position() const { return fail() ? std::streamoff(-1) : static_cast<std::streamoff>(Size()); }

 private:
  DocumentBuffer m_buffer;
};

// Inserting text and whole numbers into a document stream writes what the inserters of
// std::ostream write; with no field width set the bytes go straight into the open block (an
// inserter with a field width pads, and is left to the stream).
inline DocumentStream& operator<<(DocumentStream& os, std::string_view text) {
  if (os.width() != 0) {
    static_cast<std::ostream&>(os) << text;
    return os;
  }
  return os.Put(text);
}
inline DocumentStream& operator<<(DocumentStream& os, const char* text) { return os << std::string_view(text); }
inline DocumentStream& operator<<(DocumentStream& os, const std::string& text) { return os << std::string_view(text); }
// (A template, so that no other type converts to char to reach it.)
template <std::same_as<char> Char>
DocumentStream& operator<<(DocumentStream& os, Char c) {
  return os << std::string_view(&c, 1);
}
// Whole numbers in decimals without a sign flag, in the classic locale, as their digits.
template <class Integer>
  requires(std::same_as<Integer, int> || std::same_as<Integer, long> || std::same_as<Integer, long long> ||
           std::same_as<Integer, unsigned> || std::same_as<Integer, unsigned long> ||
           std::same_as<Integer, unsigned long long>)
DocumentStream& operator<<(DocumentStream& os, Integer value) {
  const std::ios_base::fmtflags flags = os.flags();
  const std::ios_base::fmtflags base = flags & std::ios_base::basefield;
  if ((base == std::ios_base::dec || base == std::ios_base::fmtflags()) && (flags & std::ios_base::showpos) == 0 &&
      os.width() == 0 && os.getloc() == std::locale::classic()) {
    char digits[24];
    return os.Put(std::string_view(digits, static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, value).ptr - digits)));
  }
  static_cast<std::ostream&>(os) << value;
  return os;
}
