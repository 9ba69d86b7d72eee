// Reading of the R2007 file organisation (AC1021): the Reed-Solomon coded file header, page map
// and section map, and the data pages, coded (interleaved or not) and compressed with the
// release's own compression, each checked by its 64-bit CRC and its checksum.
#include <emmintrin.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgBytes.h"
#include "kit/dwg/DwgChecks.h"
#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgPaging.h"
#include "kit/dwg/DwgReedSolomon.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

namespace {

constexpr size_t kFileHeaderAt = 0x80;
constexpr size_t kHeaderPageSize = 0x400;
constexpr size_t kHeaderCodedSize = 0x3D8;  // three interleaved code words, then check data
constexpr size_t kFileHeaderSize = 0x110;
constexpr uint64_t kPagesStart = 0x480;

struct PageLocation {
  uint64_t offset;
  uint64_t size;
};

struct SectionPage {
  uint64_t offset, id, size, compressedSize, checksum, crc;
};

struct SectionInfo {
  std::string name;
  uint64_t size = 0, encoding = 0;
  std::vector<SectionPage> pages;
};

// Takes the code words of `count` words stored interleaved (byte j of word w at w + j*count)
// apart, corrects each and gathers their data bytes. Returns the number of words that could not
// be corrected; `bad` marks them.
size_t decodeInterleaved(const uint8_t* coded, size_t count, const DwgReedSolomon& code, std::vector<uint8_t>& data,
                         std::vector<bool>& bad) {
  const size_t k = size_t(code.dataSize());
  data.resize(count * k);
  bad.assign(count, false);
  size_t failures = 0;
  uint8_t word[255];
  for (size_t w = 0; w < count; ++w) {
    for (size_t j = 0; j < 255; ++j) word[j] = coded[w + j * count];
    if (code.correct(word) < 0 && kDwgCheckValues) {
      bad[w] = true;
      ++failures;
    }
    std::memcpy(&data[w * k], word, k);
  }
  return failures;
}

// Transposes a block of 16 x 16 bytes: row r of the block (16 bytes at src + r * srcStride)
// becomes column r of the result (byte r of the 16 bytes at dst + c * dstStride, for each c).
void transpose16(const uint8_t* src, size_t srcStride, uint8_t* dst, size_t dstStride) {
  __m128i r[16], a[16], b[16], c[16];
  for (int i = 0; i < 16; ++i) r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * srcStride));
  // Pairs of rows interleaved byte by byte, then pairs of those two bytes at a time, and so on:
  // after four rounds each register holds one column.
  for (int i = 0; i < 8; ++i) {
    a[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
    a[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
  }
  for (int g = 0; g < 4; ++g) {  // rows 4g .. 4g+3
    const __m128i* x = a + 4 * g;
    b[4 * g] = _mm_unpacklo_epi16(x[0], x[2]);
    b[4 * g + 1] = _mm_unpackhi_epi16(x[0], x[2]);
    b[4 * g + 2] = _mm_unpacklo_epi16(x[1], x[3]);
    b[4 * g + 3] = _mm_unpackhi_epi16(x[1], x[3]);
  }
  for (int g = 0; g < 2; ++g) {  // rows 8g .. 8g+7
    const __m128i* x = b + 8 * g;
    for (int k = 0; k < 4; ++k) {
      c[8 * g + 2 * k] = _mm_unpacklo_epi32(x[k], x[k + 4]);
      c[8 * g + 2 * k + 1] = _mm_unpackhi_epi32(x[k], x[k + 4]);
    }
  }
  for (int k = 0; k < 8; ++k) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * k) * dstStride), _mm_unpacklo_epi64(c[k], c[k + 8]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * k + 1) * dstStride), _mm_unpackhi_epi64(c[k], c[k + 8]));
  }
}

// Gathers the data bytes of `count` interleaved code words without correcting them.
void deinterleave(const uint8_t* coded, size_t count, size_t k, std::vector<uint8_t>& data) {
  data.resize(count * k);
  uint8_t* out = data.data();
  if (count < 16 || k < 16) {
    for (size_t j = 0; j < k; ++j)
      for (size_t w = 0; w < count; ++w) out[w * k + j] = coded[w + j * count];
    return;
  }
  // Blocks of 16 words by 16 bytes transposed at once. The last block of each row and of each
  // column starts 16 before the end, over the blocks before it (whose bytes it writes again, the
  // same), so that no byte is left to gather one at a time.
  for (size_t w = 0; w < count; w += 16) {
    const size_t w0 = std::min(w, count - 16);
    for (size_t j = 0; j < k; j += 16) {
      const size_t j0 = std::min(j, k - 16);
      transpose16(coded + j0 * count + w0, count, out + w0 * k + j0, k);
    }
  }
}

// The most room for a page's code words made for each page thread ahead (a larger page, which a
// sound file does not have, has its room made on the thread).
constexpr uint64_t kScratchReserve = uint64_t(1) << 20;

class R2007Reader {
 public:
  R2007Reader(const uint8_t* data, size_t size, OdDbAuditInfo* audit, DwgWorkers* workers)
      : m_data(data), m_size(size), m_audit(audit), m_workers(workers), m_budget(size) {}

  DwgSections read() {
    DwgSections result;
    result.release = DwgRelease::R2007;
    if (m_size < kPagesStart) dwgDamaged("file header", 0, "the file is too short for a DWG file of this release");
    result.maintenanceVersion = m_data[0x0B];
    result.codePage = dwgGet16(m_data + 0x13);
    result.writerVersion = m_data[0x11];
    result.writerMaintenanceVersion = m_data[0x12];
    if (dwgGet32(m_data + 0x18) & 3)
      throw OdError(eUnsupportedFileFormat, OdString("password-protected (encrypted) DWG files are not supported"));

    uint8_t fh[kFileHeaderSize];
    readFileHeader(fh);
    m_crcSeed = dwgGet64(fh + 0xF0);

    const uint64_t pageMapOffset = dwgGet64(fh + 0x38);
    if (pageMapOffset > m_size) dwgDamaged("file header", kFileHeaderAt, "the page map lies outside the file");
    const std::vector<uint8_t> pageMap =
        systemPage(kPagesStart + pageMapOffset, dwgGet64(fh + 0x50), dwgGet64(fh + 0x58), dwgGet64(fh + 0x18),
                   dwgGet64(fh + 0x10), dwgGet64(fh + 0x80), "page map");
    readPageMap(pageMap, kPagesStart + pageMapOffset);

    const uint64_t sectionMapId = dwgGet64(fh + 0xC0);
    auto at = m_pages.find(sectionMapId);
    if (at == m_pages.end())
      dwgDamaged("file header", kFileHeaderAt, "the section map (page " + std::to_string(sectionMapId) + ") is not in the page map");
    m_sectionMapOffset = at->second.offset;
    const std::vector<uint8_t> sectionMap =
        systemPage(m_sectionMapOffset, dwgGet64(fh + 0xB0), dwgGet64(fh + 0xC8), dwgGet64(fh + 0xD8), dwgGet64(fh + 0xD0),
                   dwgGet64(fh + 0xA8), "section map");

    const std::vector<SectionInfo> sections = readSectionMap(sectionMap);
    std::vector<std::string> names;
    for (const SectionInfo& info : sections) names.push_back(info.name);
    dwgReadSections(
        result, names, [&](size_t i) { return readSection<std::vector<uint8_t>>(sections[i]); },
        [&](size_t i) { return readSection<DwgObjectBytes>(sections[i]); }, m_audit, m_sectionMapOffset);
    return result;
  }

 private:
  // Decodes one copy of the file header page (0x400 bytes) into the 0x110 bytes of header data.
  static bool decodeFileHeader(const uint8_t* page, uint8_t* fh, std::string& why) {
    std::vector<uint8_t> data;
    std::vector<bool> bad;
    if (decodeInterleaved(page, 3, DwgReedSolomon::systemPages(), data, bad)) {
      why = "the file header is damaged beyond repair";
      return false;
    }
    const int32_t stored = int32_t(dwgGet32(&data[24]));
    const size_t room = data.size() - 32;
    if (stored > 0) {
      if (size_t(stored) > room) {
        why = "the file header's compressed size is out of range";
        return false;
      }
      if (dwgCheckFails(dwgCrc64Normal(dwgCrc64Seed2(0, uint64_t(stored)), &data[32], size_t(stored)) == dwgGet64(&data[16]))) {
        why = "the file header does not match its check value";
        return false;
      }
      size_t produced;
      DwgCodingError error;
      if (!dwgDecompressR2007(&data[32], size_t(stored), fh, kFileHeaderSize, produced, error) || produced != kFileHeaderSize) {
        why = "the file header does not decompress";
        return false;
      }
    } else {
      const uint64_t length = uint64_t(-int64_t(stored));
      if (length < kFileHeaderSize || length > room) {
        why = "the file header's size is out of range";
        return false;
      }
      std::memcpy(fh, &data[32], kFileHeaderSize);
    }
    uint8_t zeroed[kFileHeaderSize];
    std::memcpy(zeroed, fh, kFileHeaderSize);
    dwgSet64(zeroed + 0x108, 0);
    if (dwgCheckFails(dwgCrc64Normal(dwgCrc64Seed2(0, kFileHeaderSize), zeroed, kFileHeaderSize) == dwgGet64(fh + 0x108))) {
      why = "the file header data does not match its check value";
      return false;
    }
    return true;
  }

  void readFileHeader(uint8_t* fh) {
    std::string why;
    if (decodeFileHeader(m_data + kFileHeaderAt, fh, why)) return;
    // The file ends with a copy of the header page.
    std::string ignored;
    if (m_audit && m_size >= kPagesStart + kHeaderPageSize && decodeFileHeader(m_data + m_size - kHeaderPageSize, fh, ignored)) {
      dwgReportRepair(m_audit, "file header at file offset 0x80: " + why, "its copy at the end of the file used");
      return;
    }
    dwgDamaged("file header", kFileHeaderAt, why);
  }

  // A system page (page map or section map): Reed-Solomon coded, its data stored `repeat` times
  // so that a copy the code cannot mend can be replaced by another.
  std::vector<uint8_t> systemPage(uint64_t offset, uint64_t compressedSize, uint64_t size, uint64_t repeat,
                                  uint64_t compressedCrc, uint64_t crc, const std::string& what) {
    if (offset > m_size) dwgDamaged(what, offset, "the page lies outside the file");
    if (compressedSize == 0 || compressedSize > m_size || repeat == 0 || repeat > m_size)
      dwgDamaged(what, offset, "the page's sizes are out of range");
    const uint64_t aligned = (compressedSize + 7) & ~uint64_t(7);
    const uint64_t words = (aligned * repeat + 238) / 239;
    if (words > (m_size - offset) / 255) dwgDamaged(what, offset, "the page runs past the end of the file");
    std::vector<uint8_t> data;
    std::vector<bool> bad;
    const uint8_t* chosen = nullptr;
    const uint64_t compressedSeed = dwgCrc64Seed1(m_crcSeed, compressedSize);
    // A sound page (its first copy agrees with its check value) needs no correction: the code
    // words are only taken apart. Any other is corrected word by word and its copies tried in turn.
    if (kDwgCheckValues) {
      deinterleave(m_data + offset, size_t(words), size_t(DwgReedSolomon::systemPages().dataSize()), data);
      if (dwgCrc64Mirrored(compressedSeed, data.data(), size_t(compressedSize)) == compressedCrc) chosen = data.data();
    }
    if (!chosen) decodeInterleaved(m_data + offset, size_t(words), DwgReedSolomon::systemPages(), data, bad);
    for (uint64_t copy = 0; copy < repeat && !chosen; ++copy) {
      const uint64_t begin = copy * aligned;
      bool sound = true;
      for (uint64_t w = begin / 239; w <= (begin + compressedSize - 1) / 239 && sound; ++w) sound = !bad[w];
      if (sound && !dwgCheckFails(dwgCrc64Mirrored(compressedSeed, &data[begin], compressedSize) == compressedCrc))
        chosen = &data[begin];
    }
    if (!chosen) dwgDamaged(what, offset, "every copy of the page's data is damaged beyond repair");
    m_budget.take(size, what, offset);
    std::vector<uint8_t> out(size);
    if (compressedSize < size) {
      size_t produced;
      DwgCodingError error;
      if (!dwgDecompressR2007(chosen, compressedSize, out.data(), out.size(), produced, error))
        dwgDamaged(what, offset, std::string(error.what) + " (at byte " + std::to_string(error.at) + " of the page's data)");
      if (produced != size) dwgDamaged(what, offset, "the page decompresses to " + std::to_string(produced) + " bytes instead of " + std::to_string(size));
    } else {
      std::memcpy(out.data(), chosen, size);
    }
    if (dwgCheckFails(dwgCrc64Mirrored(dwgCrc64Seed1(m_crcSeed, size), out.data(), out.size()) == crc))
      dwgDamaged(what, offset, "the page's data does not match its check value");
    return out;
  }

  void readPageMap(const std::vector<uint8_t>& map, uint64_t mapOffset) {
    uint64_t offset = kPagesStart;
    for (size_t i = 0; i + 16 <= map.size(); i += 16) {
      const uint64_t size = dwgGet64(&map[i]);
      const int64_t id = int64_t(dwgGet64(&map[i + 8]));
      if (size > m_size) dwgDamaged("page map", mapOffset, "the size of page " + std::to_string(id) + " is out of range");
      if (id > 0 && !m_pages.emplace(uint64_t(id), PageLocation{offset, size}).second)
        dwgDamaged("page map", mapOffset, "page " + std::to_string(id) + " appears twice");
      offset += size;
    }
  }

  std::vector<SectionInfo> readSectionMap(const std::vector<uint8_t>& map) {
    const std::string where = "section map";
    std::vector<SectionInfo> sections;
    size_t p = 0;
    while (p < map.size()) {
      if (map.size() - p < 64) dwgDamaged(where, m_sectionMapOffset, "a section description is cut short");
      SectionInfo info;
      info.size = dwgGet64(&map[p]);
      const uint64_t nameLength = dwgGet64(&map[p + 0x20]);
      info.encoding = dwgGet64(&map[p + 0x30]);
      const uint64_t pageCount = dwgGet64(&map[p + 0x38]);
      p += 64;
      if (nameLength > map.size() - p || nameLength % 2) dwgDamaged(where, m_sectionMapOffset, "a section name is cut short");
      for (size_t c = 0; c < nameLength; c += 2) {
        const unsigned ch = dwgGet16(&map[p + c]);
        if (ch == 0) break;
        if (ch < 0x20 || ch > 0x7E) dwgDamaged(where, m_sectionMapOffset, "a section name is not readable");
        info.name += char(ch);
      }
      p += size_t(nameLength);
      if (pageCount > (map.size() - p) / 56)
        dwgDamaged(where, m_sectionMapOffset, "the page list of section " + info.name + " is cut short");
      for (uint64_t j = 0; j < pageCount; ++j, p += 56) {
        const uint8_t* e = &map[p];
        info.pages.push_back({dwgGet64(e), dwgGet64(e + 16), dwgGet64(e + 24), dwgGet64(e + 32), dwgGet64(e + 40), dwgGet64(e + 48)});
      }
      sections.push_back(std::move(info));
    }
    return sections;
  }

  template <class Bytes>
  Bytes readSection(const SectionInfo& info) {
    const std::string where = "section " + info.name;
    if (info.encoding != 1 && info.encoding != 4)
      dwgDamaged(where, m_sectionMapOffset, "unknown page coding " + std::to_string(info.encoding));
    m_budget.take(info.size, where, m_sectionMapOffset);
    // Pages of zeros are left out of files: what no page fills is zeroed at the end.
    Bytes out(size_t(info.size));
    std::vector<std::pair<uint64_t, uint64_t>> pageFilled(info.pages.size());  // each page's place
    uint64_t filled = 0;
    // Pages that lie one after the other without overlapping are decoded on several threads,
    // each into its own place; what they raise is raised (or reported) in the pages' order, as
    // reading them in turn would.
    const unsigned threads = inOrder(info) ? dwgPageThreads(info.pages.size()) : 1;
    auto damaged = [&](size_t j, const OdError& e, uint64_t filled) -> uint64_t {
      if (!dwgLeavePageEmpty(info.name, m_audit, e)) throw;
      const SectionPage& page = info.pages[j];
      if (page.offset <= info.size) filled = std::max(filled, std::min(info.size, page.offset + page.size));
      return filled;
    };
    if (threads > 1) {
      // Each thread's room for a page's code words is made here, for the largest page (up to
      // kScratchReserve each), so that the threads allocate nothing.
      uint64_t largest = 0;
      for (const SectionPage& page : info.pages) largest = std::max(largest, page.compressedSize);
      const uint64_t words = (std::min<uint64_t>(largest, kScratchReserve) + 7 + 250) / 251;
      std::vector<std::vector<uint8_t>> scratch(threads);
      for (std::vector<uint8_t>& room : scratch) room.reserve(size_t(words * DwgReedSolomon::dataPages().dataSize()));
      dwgReadPagesParallel(
          info.pages.size(), threads, filled,
          [&](size_t j, unsigned worker) { return readPage(info, info.pages[j], out.data(), 0, scratch[worker], pageFilled[j]); },
          damaged, m_workers);
      dwgZeroUnfilled(out.data(), info.size, std::move(pageFilled));
      return out;
    }
    for (size_t j = 0; j < info.pages.size(); ++j) {
      try {
        filled = readPage(info, info.pages[j], out.data(), filled, m_coded, pageFilled[j]);
      } catch (const OdError& e) {
        filled = damaged(j, e, filled);
      }
    }
    dwgZeroUnfilled(out.data(), info.size, std::move(pageFilled));
    return out;
  }

  // Whether the pages lie in the section one after the other, each inside it.
  static bool inOrder(const SectionInfo& info) {
    uint64_t end = 0;
    for (const SectionPage& page : info.pages) {
      if (page.offset < end || page.offset > info.size || page.size > info.size - page.offset) return false;
      end = page.offset + page.size;
    }
    return true;
  }

  // Reads one page into its place in `out` (`coded`: room for its code words); returns where
  // the section is filled up to. `place` takes the part of `out` written, before the page's
  // checks that follow the writing (a page that fails them stays as it was read).
  uint64_t readPage(const SectionInfo& info, const SectionPage& page, uint8_t* out, uint64_t filled,
                    std::vector<uint8_t>& coded, std::pair<uint64_t, uint64_t>& place) const {
    // (Built only for a message: the pages are read on worker threads, which then allocate nothing.)
    const auto where = [&] { return "section " + info.name + ", page " + std::to_string(page.id); };
    auto at = m_pages.find(page.id);
    if (at == m_pages.end()) dwgDamaged(where(), m_sectionMapOffset, "the page is not in the page map");
    const uint64_t offset = at->second.offset;
    if (offset > m_size) dwgDamaged(where(), offset, "the page lies outside the file");
    if (page.offset < filled || page.offset > info.size || page.size > info.size - page.offset)
      dwgDamaged(where(), offset, "the page's place in the section is out of range");
    if (page.compressedSize == 0 || page.compressedSize > m_size - offset)
      dwgDamaged(where(), offset, "the page's data runs past the end of the file");
    const size_t compressedSize = size_t(page.compressedSize);
    const size_t aligned = (compressedSize + 7) & ~size_t(7);
    const size_t words = (aligned + 250) / 251;
    const DwgReedSolomon& code = DwgReedSolomon::dataPages();
    const uint64_t crcSeed = dwgCrc64Seed1(m_crcSeed, compressedSize);
    const uint8_t* data;
    if (info.encoding == 4) {
      if (words > (m_size - offset) / 255) dwgDamaged(where(), offset, "the page runs past the end of the file");
      // A sound page (its check value agrees) needs no correction: the code words are only
      // taken apart; a page that disagrees is corrected word by word and checked again.
      deinterleave(m_data + offset, words, size_t(code.dataSize()), coded);
      if (!kDwgCheckValues || dwgCrc64Mirrored(crcSeed, coded.data(), compressedSize) != page.crc) {
        std::vector<bool> bad;
        if (decodeInterleaved(m_data + offset, words, code, coded, bad))
          dwgDamaged(where(), offset, "the page is damaged beyond repair");
        if (dwgCheckFails(dwgCrc64Mirrored(crcSeed, coded.data(), compressedSize) == page.crc))
          dwgDamaged(where(), offset, "the page's data does not match its check value");
      }
      data = coded.data();
    } else if (kDwgCheckValues && dwgCrc64Mirrored(crcSeed, m_data + offset, compressedSize) == page.crc) {
      // Data first, then the parity of each word: a sound page is read where it lies.
      data = m_data + offset;
    } else {
      // The last word's filler is not stored, so only the full words can be corrected.
      coded.assign(m_data + offset, m_data + offset + compressedSize);
      if (aligned + words * 4 <= m_size - offset) {
        const uint8_t* parity = m_data + offset + aligned;
        uint8_t word[255];
        for (size_t w = 0; (w + 1) * 251 <= compressedSize; ++w) {
          std::memcpy(word, &coded[w * 251], 251);
          std::memcpy(word + 251, parity + w * 4, 4);
          if (dwgCheckFails(code.correct(word) >= 0)) dwgDamaged(where(), offset + w * 251, "the page is damaged beyond repair");
          std::memcpy(&coded[w * 251], word, 251);
        }
      }
      data = coded.data();
      if (dwgCheckFails(dwgCrc64Mirrored(crcSeed, data, compressedSize) == page.crc))
        dwgDamaged(where(), offset, "the page's data does not match its check value");
    }
    uint8_t* dst = out + page.offset;
    const size_t size = size_t(page.size);
    place = {page.offset, page.offset + size};
    if (compressedSize < size) {
      size_t produced = 0;
      DwgCodingError error;
      const bool decompressed = dwgDecompressR2007(data, compressedSize, dst, size, produced, error);
      // What the decompression left unwritten is zero (a page that fails keeps what it wrote).
      if (produced < size) std::memset(dst + produced, 0, size - produced);
      if (!decompressed)
        dwgDamaged(where(), offset, std::string(error.what) + " (at byte " + std::to_string(error.at) + " of the page's data)");
      if (produced != size)
        dwgDamaged(where(), offset, "the page decompresses to " + std::to_string(produced) + " bytes instead of " + std::to_string(size));
    } else {
      std::memcpy(dst, data, size);
    }
    if (dwgCheckFails(dwgR2007PageChecksum(0, dst, size) == uint32_t(page.checksum)))
      dwgDamaged(where(), offset, "the page's data does not match its checksum");
    return page.offset + size;
  }

  const uint8_t* m_data;
  size_t m_size;
  OdDbAuditInfo* m_audit;
  DwgWorkers* m_workers;  // threads for the pages of large sections (none: started for each)
  DwgOutputBudget m_budget;
  uint64_t m_crcSeed = 0;
  std::unordered_map<uint64_t, PageLocation> m_pages;
  uint64_t m_sectionMapOffset = 0;
  std::vector<uint8_t> m_coded;  // the code words of a page
};

}  // namespace

DwgSections readDwgSectionsR2007(const uint8_t* data, size_t size, OdDbAuditInfo* audit, DwgWorkers* workers) {
  return R2007Reader(data, size, audit, workers).read();
}
