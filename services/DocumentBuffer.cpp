// The in-memory document's blocks, and their compression into one gzip stream on worker threads.
#include "services/DocumentBuffer.h"

#include "services/DeflateJoin.h"

#include <libdeflate.h>
#include <sched.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>

#include <algorithm>
#include <climits>
#include <new>

namespace {

// The default level deflates with libdeflate's level 6: on a drawing's SVG it takes a third to
// half the time of zlib's level 6 with shortened searches, and its blocks, each deflated on its
// own (libdeflate has no preset dictionary), come out 1.5 to 7 % smaller than one zlib level-6
// stream of the whole text.
constexpr int kDefaultLibdeflateLevel = 6;

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};
// A thread's own compressor for the default level (null when it could not be made).
using Compressor = std::unique_ptr<libdeflate_compressor, FreeCompressor>;
Compressor MakeCompressor() { return Compressor(libdeflate_alloc_compressor(kDefaultLibdeflateLevel)); }

// The gzip header zlib writes for a stream without name and time (the operating system: Unix).
std::string GzipHeader(int level) {
  const char extra = level == 9 ? 2 : (level == 1 ? 4 : 0);
  return std::string{'\x1f', '\x8b', '\x08', '\0', '\0', '\0', '\0', '\0', extra, '\x03'};
}

void PutLittleEndian32(std::string& out, unsigned long value) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
}

// The processors this process may run on.
unsigned UsableProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
  return std::max(1u, std::thread::hardware_concurrency());
}

// Writes all bytes at the file's position; false when a write failed (errno tells why).
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Reads `size` bytes from `offset` of a file into `data`; false when they are not there.
bool ReadAt(int fd, std::size_t offset, std::size_t size, char* data) {
  while (size > 0) {
    const ssize_t n = ::pread(fd, data, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = EIO;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
    offset += static_cast<std::size_t>(n);
  }
  return true;
}

// Reads `size` bytes from `offset` of a file into `out` (appended); false, `out` as it was, when
// they are not there.
bool ReadAt(int fd, std::size_t offset, std::size_t size, std::string& out) {
  const std::size_t start = out.size();
  out.resize(start + size);
  if (ReadAt(fd, offset, size, out.data() + start)) return true;
  out.resize(start);
  return false;
}

// Copies `size` bytes from `offset` of one file to the position of another, in the kernel where it
// can, else through a buffer.
bool CopyRange(int from, std::size_t offset, std::size_t size, int to) {
  off_t at = static_cast<off_t>(offset);
  while (size > 0) {
    const ssize_t n = ::copy_file_range(from, &at, to, nullptr, size, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // not possible between these files (or nothing copied): the buffer does it
    size -= static_cast<std::size_t>(n);
  }
  std::string piece;
  while (size > 0) {
    const std::size_t step = std::min<std::size_t>(size, std::size_t{1} << 20);
    piece.clear();
    if (!ReadAt(from, static_cast<std::size_t>(at), step, piece) || !WriteAll(to, piece.data(), piece.size()))
      return false;
    at += static_cast<off_t>(step);
    size -= step;
  }
  return true;
}

}  // namespace

// What a thread deflates blocks with at the default level: its compressor, and the room a block
// is compressed into, kept from block to block (each piece is copied out at its own size, so that
// no block's compression takes and gives back a large buffer of its own).
struct DocumentBuffer::Deflater {
  Compressor compressor = MakeCompressor();
  std::string room;
};

std::unique_ptr<DocumentBuffer::Deflater> DocumentBuffer::NewDeflater(int level) {
  if (level != Z_DEFAULT_COMPRESSION) return nullptr;
  return std::unique_ptr<Deflater>(new (std::nothrow) Deflater());
}

DocumentBuffer::DocumentBuffer() = default;

DocumentBuffer::~DocumentBuffer() {
  StopWorkers();
  EndStreaming();
}

void DocumentBuffer::Reset(Form form) {
  WithdrawFrom(0);
  m_blocks.clear();
  setp(nullptr, nullptr);
  m_offsetOfLast = 0;
  m_form = form;
  EndStreaming();
  m_spillFailed = false;
}

std::size_t DocumentBuffer::Size() const {
  if (m_blocks.empty()) return 0;
  const std::size_t last = pbase() ? static_cast<std::size_t>(pptr() - pbase()) : Length(*m_blocks.back());
  return m_offsetOfLast + last;
}

bool DocumentBuffer::StreamTo(int fd) {
  if (m_form != Form::Plain || Streamed() || fd < 0) {
    if (fd >= 0) ::close(fd);
    return false;
  }
  Sync();
  for (const auto& block : m_blocks) block->closed = true;
  m_spillFd = fd;
  m_heldBlocks = m_blocks.size();
  m_spilledBytes = 0;
  return true;
}

void DocumentBuffer::EndStreaming() {
  if (m_spillFd >= 0) ::close(m_spillFd);
  m_spillFd = -1;
  m_heldBlocks = 0;
  m_spilledBytes = 0;
}

void DocumentBuffer::Spill(Block& block) {
  const std::size_t size = block.text.size();
  if (::lseek(m_spillFd, static_cast<off_t>(m_spilledBytes), SEEK_SET) < 0 ||
      !WriteAll(m_spillFd, block.text.data(), size)) {
    // The text stays in memory; the document is reported as not whole when it is written.
    m_spillFailed = true;
    return;
  }
  block.fileOffset = m_spilledBytes;
  block.length = size;
  block.spilled = true;
  m_spilledBytes += size;
  block.text.Free();
}

bool DocumentBuffer::Unspill(Block& block) {
  if (!block.spilled) return true;
  BlockText text;
  text.Reserve(block.length);
  if (!ReadAt(m_spillFd, block.fileOffset, block.length, text.data())) return false;
  text.SetSize(block.length);
  block.text = std::move(text);
  block.spilled = false;
  return true;
}

std::size_t DocumentBuffer::BytesInMemory() {
  Sync();
  std::size_t bytes = 0;
  for (const auto& block : m_blocks)
    if (!block->spilled) bytes += block->text.size();
  return bytes;
}

bool DocumentBuffer::WriteTo(int fd) {
  Sync();
  for (const auto& block : m_blocks) {
    const bool ok = block->spilled ? CopyRange(m_spillFd, block->fileOffset, block->length, fd)
                                   : WriteAll(fd, block->text.data(), block->text.size());
    if (!ok) return false;
  }
  return true;
}

void DocumentBuffer::Sync() {
  if (pbase() && !m_blocks.empty()) m_blocks.back()->text.SetSize(static_cast<std::size_t>(pptr() - pbase()));
  setp(nullptr, nullptr);
}

void DocumentBuffer::Reopen() {
  if (!m_blocks.empty() && !m_blocks.back()->closed && m_blocks.back()->text.size() >= kBlockSize) CloseLast();
  if (m_blocks.empty() || m_blocks.back()->closed) {
    if (!m_blocks.empty()) m_offsetOfLast += Length(*m_blocks.back());
    m_blocks.push_back(std::make_unique<Block>());
  }
  Block& last = *m_blocks.back();
  const std::size_t used = last.text.size();
  last.text.Reserve(kBlockSize);
  last.text.SetSize(kBlockSize);
  setp(last.text.data(), last.text.data() + kBlockSize);
  pbump(static_cast<int>(used));
}

void DocumentBuffer::CloseLast() {
  Block& last = *m_blocks.back();
  last.closed = true;
  Submit(m_blocks.size() - 1);
  if (Streamed() && m_blocks.size() > m_heldBlocks) Spill(last);
}

DocumentBuffer::int_type DocumentBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  try {
    Sync();
    Reopen();
  } catch (const std::bad_alloc&) {
    setp(nullptr, nullptr);
    return traits_type::eof();
  }
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

DocumentBuffer::pos_type DocumentBuffer::seekoff(off_type offset, std::ios_base::seekdir direction,
                                                 std::ios_base::openmode which) {
  // Only the position itself can be asked for: the writers cut a document back with Truncate.
  if (!(which & std::ios_base::out)) return pos_type(off_type(-1));
  const off_type size = static_cast<off_type>(Size());
  if (offset == 0 && (direction == std::ios_base::cur || direction == std::ios_base::end)) return pos_type(size);
  if (direction == std::ios_base::beg && offset == size) return pos_type(size);
  return pos_type(off_type(-1));
}

DocumentBuffer::pos_type DocumentBuffer::seekpos(pos_type position, std::ios_base::openmode which) {
  return seekoff(off_type(position), std::ios_base::beg, which);
}

void DocumentBuffer::Truncate(std::size_t size) {
  Sync();
  if (size >= Size()) return;
  std::size_t offset = 0, b = 0;
  while (b + 1 < m_blocks.size() && offset + Length(*m_blocks[b]) < size) offset += Length(*m_blocks[b++]);
  WithdrawFrom(b + 1);
  m_blocks.resize(b + 1);
  // Cut back into the kept text: nothing streamed is left, and the document is in memory again.
  if (Streamed() && b < m_heldBlocks) EndStreaming();
  Block& block = *m_blocks[b];
  const std::size_t keep = size - offset;
  if (block.spilled) {
    // The block stays in the file, shorter; later text goes into a new block after it.
    block.length = std::min(block.length, keep);
    m_spilledBytes = block.fileOffset + block.length;
    if (::ftruncate(m_spillFd, static_cast<off_t>(m_spilledBytes)) != 0) {
      // The bytes past the end are never read: the next block is written over them.
    }
  } else if (keep < block.text.size()) {
    Withdraw(block);
    block.text.SetSize(keep);
    block.closed = false;
  }
  m_offsetOfLast = offset;
}

bool DocumentBuffer::ReplaceFirst(std::string_view find, std::string_view replacement) {
  Sync();
  if (find.empty()) return false;
  // The first place: inside a block, or across the end of a block into the ones after it.
  // A streamed document is searched in the text kept in memory only.
  const std::size_t searched = Streamed() ? m_heldBlocks : m_blocks.size();
  std::size_t at = std::string::npos, offset = 0;
  for (std::size_t b = 0; b < searched && at == std::string::npos; ++b) {
    const std::string_view text = m_blocks[b]->text;
    const std::size_t inside = text.find(find);
    if (inside != std::string::npos) {
      at = offset + inside;
      break;
    }
    const std::size_t reach = find.size() - 1;
    const std::size_t start = text.size() > reach ? text.size() - reach : 0;
    std::string window(text.substr(start));
    for (std::size_t n = b + 1; n < searched && window.size() < text.size() - start + reach; ++n)
      window += std::string_view(m_blocks[n]->text).substr(0, text.size() - start + reach - window.size());
    const std::size_t across = window.find(find);
    if (across != std::string::npos) at = offset + start + across;
    offset += text.size();
  }
  if (at == std::string::npos) return false;

  // The blocks the place touches become one, and are compressed again (the next one too: its
  // dictionary came from the end of the last of them).
  std::size_t first = 0, firstOffset = 0;
  while (firstOffset + m_blocks[first]->text.size() <= at) firstOffset += m_blocks[first++]->text.size();
  std::size_t last = first, lastOffset = firstOffset;
  while (lastOffset + m_blocks[last]->text.size() < at + find.size()) lastOffset += m_blocks[last++]->text.size();
  for (std::size_t b = first; b <= last + 1 && b < m_blocks.size(); ++b) Withdraw(*m_blocks[b]);
  std::string merged(std::string_view(m_blocks[first]->text).substr(0, at - firstOffset));
  merged += replacement;
  merged.append(std::string_view(m_blocks[last]->text).substr(at + find.size() - lastOffset));
  m_blocks[first]->text.Assign(merged);
  m_blocks[first]->closed = m_blocks[last]->closed;
  m_blocks.erase(m_blocks.begin() + static_cast<std::ptrdiff_t>(first + 1),
                 m_blocks.begin() + static_cast<std::ptrdiff_t>(last + 1));
  if (Streamed()) m_heldBlocks -= last - first;
  m_offsetOfLast = 0;
  for (std::size_t b = 0; b + 1 < m_blocks.size(); ++b) m_offsetOfLast += Length(*m_blocks[b]);
  for (std::size_t b = first; b <= first + 1 && b < m_blocks.size(); ++b)
    if (m_blocks[b]->closed) Submit(b);
  return true;
}

std::string DocumentBuffer::Text() {
  Sync();
  std::string text;
  text.reserve(Size());
  for (const auto& block : m_blocks) {
    if (!block->spilled) text += std::string_view(block->text);
    else if (!ReadAt(m_spillFd, block->fileOffset, block->length, text)) m_spillFailed = true;
  }
  return text;
}

std::vector<std::string_view> DocumentBuffer::PlainPieces() {
  Sync();
  // The pieces lie in memory: a streamed document's text is read back and streaming ends.
  if (Streamed()) {
    for (const auto& block : m_blocks)
      if (!Unspill(*block)) m_spillFailed = true;
    if (!m_spillFailed) EndStreaming();
  }
  std::vector<std::string_view> pieces;
  for (const auto& block : m_blocks)
    if (!block->text.empty()) pieces.emplace_back(std::string_view(block->text));
  return pieces;
}

bool DocumentBuffer::GzipPieces(std::vector<std::string_view>& pieces) {
  Sync();
  pieces.clear();
  if (m_blocks.empty()) m_blocks.push_back(std::make_unique<Block>());
  for (std::size_t b = 0; b + 1 < m_blocks.size(); ++b) {
    m_blocks[b]->closed = true;
    bool idle;
    {
      // (A worker may be changing the state of a block it has taken.)
      std::lock_guard<std::mutex> lock(m_mutex);
      idle = m_blocks[b]->state == State::Idle;
    }
    if (idle) Submit(b);
  }
  // The last block carries the end of the stream; this thread compresses it meanwhile.
  Block& last = *m_blocks.back();
  Withdraw(last);
  last.before = m_blocks.size() > 1 ? m_blocks[m_blocks.size() - 2].get() : nullptr;
  std::unique_ptr<Deflater> deflater = NewDeflater(m_level);
  bool ok = Deflate(last, m_level, m_primed, true, deflater.get());
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_finished.wait(lock, [&] {
      for (const auto& block : m_blocks)
        if (block->state == State::Queued || block->state == State::Running) return false;
      return true;
    });
  }
  last.state = ok ? State::Done : State::Failed;
  LetWorkersGo();
  unsigned long crc = crc32(0L, Z_NULL, 0);
  unsigned long length = 0;
  for (const auto& block : m_blocks) {
    if (block->state != State::Done) return false;
    crc = crc32_combine(crc, block->crc, static_cast<z_off_t>(block->text.size()));
    length += static_cast<unsigned long>(block->text.size());
  }
  m_header = GzipHeader(m_level);
  m_trailer.clear();
  PutLittleEndian32(m_trailer, crc);
  PutLittleEndian32(m_trailer, length & 0xffffffffUL);
  pieces.emplace_back(m_header);
  for (const auto& block : m_blocks) pieces.emplace_back(block->packed);
  pieces.emplace_back(m_trailer);
  return ok;
}

bool DocumentBuffer::Deflate(Block& block, int level, bool primed, bool last, Deflater* deflater) {
  const BlockText& text = block.text;
  if (level == Z_DEFAULT_COMPRESSION && deflater && deflater->compressor) {
    // libdeflate can only finish a stream: every piece but the last is left open after its final
    // block, as a sync flush leaves it, so that the next piece's blocks follow.
    try {
      libdeflate_compressor* compressor = deflater->compressor.get();
      std::string& room = deflater->room;
      const std::size_t bound = libdeflate_deflate_compress_bound(compressor, text.size());
      if (room.capacity() < bound + 16) room.reserve(bound + 16);  // (the opened end adds a few bytes)
      room.resize(bound);
      const std::size_t size =
          libdeflate_deflate_compress(compressor, text.data(), text.size(), room.data(), room.size());
      room.resize(size);
      if (size != 0 && (last || LeaveDeflateStreamOpen(room))) {
        block.packed.assign(room);
        block.crc = libdeflate_crc32(0, text.data(), text.size());
        return true;
      }
    } catch (const std::bad_alloc&) {
      return false;
    }
    // Not expected (the compressor's own bound was too small, or its stream did not walk): zlib
    // deflates the block instead.
  }
  bool ok = false;
  z_stream stream{};
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
  // At the default level the search for matches stops sooner: on a drawing's SVG, whose lines
  // repeat the same few forms, zlib's own level 6 spends most of its time following long chains
  // of candidates that gain little. Shorter ones (good 8, lazy 16, nice 64, chain 32 instead of
  // 8, 16, 128, 128) take 10 to 45 % less time for files 0.6 to 2.7 % larger.
  if (level == Z_DEFAULT_COMPRESSION) deflateTune(&stream, 8, 16, 64, 32);
  try {
    if (block.before && primed) {
      const BlockText& before = block.before->text;
      const std::size_t n = std::min<std::size_t>(before.size(), 32768);
      deflateSetDictionary(&stream, reinterpret_cast<const Bytef*>(before.data() + before.size() - n),
                           static_cast<uInt>(n));
    }
    block.packed.resize(deflateBound(&stream, static_cast<uLong>(text.size())) + 16);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
      stream.next_out = reinterpret_cast<Bytef*>(block.packed.data() + stream.total_out);
      stream.avail_out = static_cast<uInt>(block.packed.size() - stream.total_out);
      const int result = deflate(&stream, flush);
      if (result == Z_STREAM_ERROR) break;
      const bool done = last ? result == Z_STREAM_END : (stream.avail_in == 0 && stream.avail_out != 0);
      if (done) {
        ok = true;
        break;
      }
      block.packed.resize(block.packed.size() * 2);
    }
    block.packed.resize(stream.total_out);
    block.packed.shrink_to_fit();
    block.crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  deflateEnd(&stream);
  return ok;
}

void DocumentBuffer::Submit(std::size_t index) {
  if (m_form != Form::Gzip) return;
  Block& block = *m_blocks[index];
  block.before = index > 0 ? m_blocks[index - 1].get() : nullptr;
  if (m_workers.empty()) StartWorkers();
  if (m_workers.empty()) {
    // No thread could be started: the block is compressed here.
    std::unique_ptr<Deflater> deflater = NewDeflater(m_level);
    block.state = Deflate(block, m_level, m_primed, false, deflater.get()) ? State::Done : State::Failed;
    return;
  }
  std::lock_guard<std::mutex> lock(m_mutex);
  block.state = State::Queued;
  m_queue.push_back(&block);
  m_work.notify_one();
}

void DocumentBuffer::Withdraw(Block& block) {
  std::unique_lock<std::mutex> lock(m_mutex);
  if (block.state == State::Queued) m_queue.erase(std::find(m_queue.begin(), m_queue.end(), &block));
  m_finished.wait(lock, [&] { return block.state != State::Running; });
  block.state = State::Idle;
  block.packed = std::string();
}

void DocumentBuffer::WithdrawFrom(std::size_t index) {
  for (std::size_t b = index; b < m_blocks.size(); ++b) Withdraw(*m_blocks[b]);
}

void DocumentBuffer::StartWorkers() {
  // Workers let go by an earlier document were told to end long ago.
  for (std::thread& worker : m_leaving) worker.join();
  m_leaving.clear();
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = false;
  }
  const unsigned count = std::clamp(UsableProcessors() - 1, 1u, kMaxWorkers);
  try {
    for (unsigned i = 0; i < count; ++i) m_workers.emplace_back([this] { WorkerLoop(); });
  } catch (const std::system_error&) {
    // Fewer workers than wished (or none) do the work.
  }
}

void DocumentBuffer::StopWorkers() {
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
    m_queue.clear();
  }
  m_work.notify_all();
  for (std::thread& worker : m_workers) worker.join();
  m_workers.clear();
  for (std::thread& worker : m_leaving) worker.join();
  m_leaving.clear();
}

void DocumentBuffer::LetWorkersGo() {
  if (m_workers.empty()) return;
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_stopping = true;
  }
  m_work.notify_all();
  for (std::thread& worker : m_workers) m_leaving.push_back(std::move(worker));
  m_workers.clear();
}

void DocumentBuffer::WorkerLoop() {
  std::unique_ptr<Deflater> deflater;
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    m_work.wait(lock, [&] { return m_stopping || !m_queue.empty(); });
    if (m_stopping) return;
    Block* block = m_queue.front();
    m_queue.pop_front();
    block->state = State::Running;
    const int level = m_level;
    const bool primed = m_primed;
    lock.unlock();
    if (!deflater) deflater = NewDeflater(level);
    const bool ok = Deflate(*block, level, primed, false, deflater.get());
    lock.lock();
    block->state = ok ? State::Done : State::Failed;
    m_finished.notify_all();
  }
}

void DocumentStream::str(const std::string& text) {
  m_buffer.Reset(m_buffer.GetForm());
  clear();
  write(text.data(), static_cast<std::streamsize>(text.size()));
}
