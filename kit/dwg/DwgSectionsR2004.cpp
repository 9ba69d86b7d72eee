// Reading of the file organisation of the R2004 family (AC1018, AC1024, AC1027, AC1032): the
// masked file header, the section page map and the section map (both compressed system pages),
// and the data pages with their masked headers, checksums and LZ77 compression.
#include <algorithm>
#include <cstring>
#include <exception>
#include <unordered_map>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgBytes.h"
#include "kit/dwg/DwgChecks.h"
#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgPaging.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

namespace {

using namespace dwg2004;

constexpr char kFileId[12] = "AcFssFcAJMB";

// Most bytes one compressed byte can stand for (a zero byte in a run length counts 0xFF).
inline uint64_t mostDecompressed(uint64_t compressed) { return compressed * 256 + 64; }

struct PageLocation {
  uint64_t address;
  uint32_t size;
};

struct SectionPage {
  int32_t number;
  uint32_t dataSize;
  uint64_t start;
};

struct SectionInfo {
  std::string name;
  uint64_t size = 0;
  uint32_t maxPageSize = 0;
  uint32_t compressed = 0;
  uint32_t id = 0;
  uint32_t encrypted = 0;
  std::vector<SectionPage> pages;
};

class R2004Reader {
 public:
  R2004Reader(const uint8_t* data, size_t size, OdDbAuditInfo* audit, DwgWorkers* workers)
      : m_data(data), m_size(size), m_audit(audit), m_workers(workers), m_budget(size) {}

  DwgSections read() {
    DwgSections result;
    if (m_size < kPagesStart) dwgDamaged("file header", 0, "the file is too short for a DWG file of this release");
    result.release = releaseOf(m_data);
    result.maintenanceVersion = m_data[0x0B];
    result.codePage = dwgGet16(m_data + 0x13);
    result.writerVersion = m_data[0x11];
    result.writerMaintenanceVersion = m_data[0x12];
    if (dwgGet32(m_data + 0x18) & 3)
      throw OdError(eUnsupportedFileFormat, OdString("password-protected (encrypted) DWG files are not supported"));

    uint8_t header[kFileHeaderSize];
    readFileHeader(header);
    const uint32_t pageMapId = dwgGet32(header + 0x50);
    const uint64_t pageMapAddress = dwgGet64(header + 0x54) + kPagesStart;
    const uint32_t sectionMapId = dwgGet32(header + 0x5C);
    readPageMap(systemPage(pageMapAddress, kPageMapType, "section page map"), pageMapAddress);
    auto self = m_pages.find(int32_t(pageMapId));
    if (self != m_pages.end() && self->second.address != pageMapAddress)
      dwgDamaged("section page map", pageMapAddress, "the map places itself at " + dwgHex(self->second.address));
    auto at = m_pages.find(int32_t(sectionMapId));
    if (at == m_pages.end())
      dwgDamaged("file header", kFileHeaderAt, "the section map (page " + std::to_string(sectionMapId) + ") is not in the page map");
    m_sectionMapAddress = at->second.address;
    std::vector<SectionInfo> sections = readSectionMap(systemPage(m_sectionMapAddress, kSectionMapType, "section map"));

    std::vector<std::string> names;
    for (const SectionInfo& info : sections) names.push_back(info.name);
    dwgReadSections(
        result, names, [&](size_t i) { return readSection<std::vector<uint8_t>>(sections[i]); },
        [&](size_t i) { return readSection<DwgObjectBytes>(sections[i]); }, m_audit, m_sectionMapAddress);
    return result;
  }

 private:
  static DwgRelease releaseOf(const uint8_t* head) {
    if (std::memcmp(head, "AC1018", 6) == 0) return DwgRelease::R2004;
    if (std::memcmp(head, "AC1024", 6) == 0) return DwgRelease::R2010;
    if (std::memcmp(head, "AC1027", 6) == 0) return DwgRelease::R2013;
    if (std::memcmp(head, "AC1032", 6) == 0) return DwgRelease::R2018;
    throw OdError(eInvalidFileVersion, OdString("not a DWG file of the R2004 family"));
  }


  // Unmasks a copy of the file header data and checks it.
  static bool decodeFileHeader(const uint8_t* masked, uint8_t* plain) {
    const uint8_t* mask = dwgMaskSequence();
    for (size_t i = 0; i < kFileHeaderSize; ++i) plain[i] = masked[i] ^ mask[i];
    if (std::memcmp(plain, kFileId, sizeof kFileId) != 0) return false;
    uint8_t zeroed[kFileHeaderSize];
    std::memcpy(zeroed, plain, kFileHeaderSize);
    dwgSet32(zeroed + 0x68, 0);
    return !dwgCheckFails(dwgCrc32(0, zeroed, kFileHeaderSize) == dwgGet32(plain + 0x68));
  }

  void readFileHeader(uint8_t* header) {
    if (decodeFileHeader(m_data + kFileHeaderAt, header)) return;
    // The file ends with a second copy of the header data.
    if (m_audit && m_size >= kPagesStart + kFileHeaderSize && decodeFileHeader(m_data + m_size - kFileHeaderSize, header)) {
      dwgReportRepair(m_audit, "file header at file offset 0x80 damaged", "its copy at the end of the file used");
      return;
    }
    dwgDamaged("file header", kFileHeaderAt, "the header data does not match its check value");
  }

  // A system page (section page map or section map), decompressed.
  std::vector<uint8_t> systemPage(uint64_t address, uint32_t type, const std::string& what) {
    if (address > m_size || m_size - address < 20) dwgDamaged(what, address, "the page lies outside the file");
    const uint8_t* p = m_data + address;
    if (dwgGet32(p) != type) dwgDamaged(what, address, "the page is not a " + what + " (page type " + dwgHex(dwgGet32(p)) + ")");
    const uint32_t decompressed = dwgGet32(p + 4), compressed = dwgGet32(p + 8);
    if (dwgGet32(p + 12) != 2) dwgDamaged(what, address, "unknown compression type " + std::to_string(dwgGet32(p + 12)));
    if (compressed > m_size - address - 20) dwgDamaged(what, address, "the page's data runs past the end of the file");
    uint8_t head[20];
    std::memcpy(head, p, 20);
    dwgSet32(head + 16, 0);
    if (dwgCheckFails(dwgPageChecksum(dwgPageChecksum(0, head, 20), p + 20, compressed) == dwgGet32(p + 16)))
      dwgDamaged(what, address, "the page does not match its checksum");
    if (decompressed > mostDecompressed(compressed))
      dwgDamaged(what, address, "the decompressed size " + std::to_string(decompressed) + " cannot come from " +
                                    std::to_string(compressed) + " bytes");
    m_budget.take(decompressed, what, address);
    std::vector<uint8_t> out(decompressed);
    size_t produced;
    DwgCodingError error;
    if (!dwgDecompressR2004(p + 20, compressed, out.data(), out.size(), produced, error))
      dwgDamaged(what, address + 20 + error.at, error.what);
    if (produced != decompressed)
      dwgDamaged(what, address, "the page decompresses to " + std::to_string(produced) + " bytes instead of " +
                                    std::to_string(decompressed));
    return out;
  }

  void readPageMap(const std::vector<uint8_t>& map, uint64_t mapAddress) {
    uint64_t address = kPagesStart;
    for (size_t i = 0; i + 8 <= map.size();) {
      const int32_t number = int32_t(dwgGet32(&map[i]));
      const uint32_t size = dwgGet32(&map[i + 4]);
      i += 8;
      if (number < 0) {
        i += 16;  // a gap: parent, left, right and a zero follow
      } else if (!m_pages.emplace(number, PageLocation{address, size}).second) {
        dwgDamaged("section page map", mapAddress, "page " + std::to_string(number) + " appears twice");
      }
      address += size;
    }
  }

  std::vector<SectionInfo> readSectionMap(const std::vector<uint8_t>& map) {
    const std::string where = "section map";
    if (map.size() < 20) dwgDamaged(where, m_sectionMapAddress, "the map is too short");
    const uint32_t count = dwgGet32(&map[0]);
    std::vector<SectionInfo> sections;
    size_t p = 20;
    for (uint32_t k = 0; k < count; ++k) {
      if (map.size() - p < 96)
        dwgDamaged(where, m_sectionMapAddress, "the description of section " + std::to_string(k) + " is cut short");
      SectionInfo info;
      info.size = dwgGet64(&map[p]);
      const uint32_t pageCount = dwgGet32(&map[p + 8]);
      info.maxPageSize = dwgGet32(&map[p + 12]);
      info.compressed = dwgGet32(&map[p + 20]);
      info.id = dwgGet32(&map[p + 24]);
      info.encrypted = dwgGet32(&map[p + 28]);
      for (size_t c = 0; c < 64 && map[p + 32 + c]; ++c) {
        const uint8_t ch = map[p + 32 + c];
        if (ch < 0x20 || ch > 0x7E)
          dwgDamaged(where, m_sectionMapAddress, "the name of section " + std::to_string(k) + " is not readable");
        info.name += char(ch);
      }
      p += 96;
      if (pageCount > (map.size() - p) / 16)
        dwgDamaged(where, m_sectionMapAddress, "the page list of section " + info.name + " is cut short");
      info.pages.reserve(pageCount);
      for (uint32_t j = 0; j < pageCount; ++j, p += 16)
        info.pages.push_back({int32_t(dwgGet32(&map[p])), dwgGet32(&map[p + 4]), dwgGet64(&map[p + 8])});
      sections.push_back(std::move(info));
    }
    return sections;
  }

  template <class Bytes>
  Bytes readSection(const SectionInfo& info) {
    const std::string where = "section " + info.name;
    if (info.compressed != 1 && info.compressed != 2)
      dwgDamaged(where, m_sectionMapAddress, "unknown compression " + std::to_string(info.compressed));
    if (!info.pages.empty() && info.maxPageSize == 0) dwgDamaged(where, m_sectionMapAddress, "the page size is zero");
    m_budget.take(info.size, where, m_sectionMapAddress);
    // Pages of zeros are left out of files: what no page fills is zeroed at the end.
    Bytes out(info.size);
    std::vector<std::pair<uint64_t, uint64_t>> pageFilled(info.pages.size());  // each page's place
    auto read = [&](size_t j, uint64_t filled) {
      const uint64_t end = readPage(info, info.pages[j], out.data(), filled);
      pageFilled[j] = {info.pages[j].start, end};
      return end;
    };
    uint64_t filled = 0;
    size_t j0 = 0;
    // Compressed pages that lie a page size apart, in order, are decompressed on several threads,
    // each into its own place, all but the last (which may need the scratch buffer); what they
    // raise is raised (or reported) in the pages' order, as reading them in turn would.
    const unsigned threads = info.compressed == 2 && inOrder(info) ? dwgPageThreads(info.pages.size()) : 1;
    // In a recovery, a damaged page of the objects leaves a hole of zeros: the objects of the
    // other pages can still be read.
    auto damaged = [&](size_t j, const OdError& e, uint64_t filled) -> uint64_t {
      if (!dwgLeavePageEmpty(info.name, m_audit, e)) throw;
      const SectionPage& page = info.pages[j];
      if (page.start <= info.size) filled = std::max<uint64_t>(filled, std::min<uint64_t>(info.size, page.start + info.maxPageSize));
      return filled;
    };
    if (threads > 1) {
      j0 = info.pages.size() - 1;
      filled = dwgReadPagesParallel(
          j0, threads, filled, [&](size_t j, unsigned) { return read(j, 0); }, damaged, m_workers);
    }
    for (size_t j = j0; j < info.pages.size(); ++j) {
      try {
        filled = read(j, filled);
      } catch (const OdError& e) {
        filled = damaged(j, e, filled);
      }
    }
    dwgZeroUnfilled(out.data(), info.size, std::move(pageFilled));
    return out;
  }

  // Whether each page starts at least a page size after the one before and the last one starts
  // inside the section: then every page but the last decompresses in its own place.
  static bool inOrder(const SectionInfo& info) {
    for (size_t j = 1; j < info.pages.size(); ++j)
      if (info.pages[j].start < info.pages[j - 1].start || info.pages[j].start - info.pages[j - 1].start < info.maxPageSize)
        return false;
    return !info.pages.empty() && info.pages.back().start <= info.size;
  }

  // Reads one data page into its place in `out`; returns where the section is filled up to.
  // Pages but the last of a section in order (see inOrder) touch nothing but their place.
  uint64_t readPage(const SectionInfo& info, const SectionPage& page, uint8_t* out, uint64_t filled) {
    // (Built only for a message: the pages are read on worker threads, which then allocate nothing.)
    const auto where = [&] { return "section " + info.name + ", page " + std::to_string(page.number); };
    auto at = m_pages.find(page.number);
    if (at == m_pages.end()) dwgDamaged(where(), m_sectionMapAddress, "the page is not in the page map");
    const uint64_t address = at->second.address;
    if (address > m_size || m_size - address < 32) dwgDamaged(where(), address, "the page lies outside the file");
    uint32_t h[8];
    const uint32_t mask = kDataPageMask ^ uint32_t(address);
    for (int k = 0; k < 8; ++k) h[k] = dwgGet32(m_data + address + 4 * k) ^ mask;
    if (h[0] != kDataPageType) dwgDamaged(where(), address, "the page header is damaged (page type " + dwgHex(h[0]) + ")");
    if (h[1] != info.id) dwgDamaged(where(), address, "the page belongs to section " + std::to_string(h[1]));
    const uint32_t dataSize = h[2];
    if (dataSize > m_size - address - 32) dwgDamaged(where(), address, "the page's data runs past the end of the file");
    const uint8_t* data = m_data + address + 32;
    if (dwgCheckFails(dwgPageChecksum(0, data, dataSize) == h[7])) dwgDamaged(where(), address, "the page's data does not match its checksum");
    uint8_t head[32];
    for (int k = 0; k < 8; ++k) dwgSet32(head + 4 * k, k == 6 ? 0 : h[k]);
    if (dwgCheckFails(dwgPageChecksum(h[7], head, 32) == h[6])) dwgDamaged(where(), address, "the page header does not match its checksum");
    if (page.start < filled || page.start > info.size)
      dwgDamaged(where(), address, "the page's place in the section (" + dwgHex(page.start) + ") is not after the previous page");
    const uint64_t room = info.size - page.start;
    size_t length;
    if (info.compressed == 2) {
      // Pages may decompress to more than the section still needs (the CAD program's own do):
      // the room is the page size, bounded by what the page's bytes can produce.
      const size_t capacity = size_t(std::min<uint64_t>(info.maxPageSize, mostDecompressed(dataSize)));
      DwgCodingError error;
      if (capacity <= room) {
        // The page fits in the rest of the section: decompressed in its place. A page that fails
        // leaves zeros where it went (readSection zeroes what no page filled).
        if (!dwgDecompressR2004(data, dataSize, out + page.start, capacity, length, error)) {
          dwgDamaged(where(), address + 32 + error.at, error.what);
        }
        return page.start + length;
      }
      if (m_scratch.size() < capacity) {
        m_budget.take(capacity - m_scratch.size(), where(), address);
        m_scratch.resize(capacity);
      }
      if (!dwgDecompressR2004(data, dataSize, m_scratch.data(), capacity, length, error))
        dwgDamaged(where(), address + 32 + error.at, error.what);
      length = size_t(std::min<uint64_t>(length, room));
      std::memcpy(out + page.start, m_scratch.data(), length);
    } else {
      length = size_t(std::min<uint64_t>(dataSize, room));
      std::memcpy(out + page.start, data, length);
    }
    return page.start + length;
  }

  const uint8_t* m_data;
  size_t m_size;
  OdDbAuditInfo* m_audit;
  DwgWorkers* m_workers;  // threads for the pages of large sections (none: started for each)
  DwgOutputBudget m_budget;
  std::unordered_map<int32_t, PageLocation> m_pages;
  uint64_t m_sectionMapAddress = 0;
  std::vector<uint8_t> m_scratch;
};

}  // namespace

DwgSections readDwgSectionsR2004(const uint8_t* data, size_t size, OdDbAuditInfo* audit, DwgWorkers* workers) {
  return R2004Reader(data, size, audit, workers).read();
}
