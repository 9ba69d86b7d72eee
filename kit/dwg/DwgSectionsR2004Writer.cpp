// Writing of sections as a whole file in the file organisation of the R2004 family (the releases
// AC1018, AC1024, AC1027, AC1032): data pages of at most 0x7400 bytes, compressed where the
// section is, each behind a masked page header with its checksums; then the section map and the
// section page map as compressed system pages, and the masked file header at the start with its
// copy at the end. Pages start on 0x20-byte boundaries, the gaps filled from the mask sequence as
// the CAD program does. The same sections always give the same bytes.
#include <algorithm>
#include <cstring>
#include <map>
#include <span>

#include "kit/dwg/DwgBytes.h"
#include "kit/dwg/DwgChecks.h"
#include "kit/dwg/DwgCompression.h"
#include "kit/dwg/DwgPaging.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

namespace {

using namespace dwg2004;

constexpr uint32_t kCompressedPageSize = 0x7400;

// How a section is stored: its place in the stream, whether it is compressed, and the value of
// its encryption field. Sections not listed are compressed and placed as kUnknownPlace says.
struct SectionKind {
  const char* name;
  bool compressed;
  uint32_t encrypted;
};

// In the order of the pages in the file.
constexpr SectionKind kStreamOrder[] = {
    {"AcDb:SummaryInfo", false, 0}, {"AcDb:Preview", false, 0},         {"AcDb:VBAProject", false, 0},
    {"AcDb:AppInfo", false, 0},     {"AcDb:AppInfoHistory", false, 0},  {"AcDb:FileDepList", false, 2},
    {"AcDb:Security", false, 0},    {"AcDb:AcDsPrototype_1b", true, 0}, {"AcDb:RevHistory", true, 0},
    {"AcDb:AcDbObjects", true, 0},  {"AcDb:ObjFreeSpace", true, 0},     {"AcDb:Template", true, 0},
    {"AcDb:Handles", true, 0},      {"AcDb:Classes", true, 0},          {"AcDb:AuxHeader", true, 0},
    {"AcDb:Header", true, 0},
};
constexpr size_t kUnknownPlace = 8;  // unknown sections go in the stream before AcDb:RevHistory

// The order of the section map (section ids count down from it): the optional sections first,
// then the ones every drawing has, AcDb:Header last with id 1.
constexpr const char* kMapOrder[] = {
    "AcDb:AcDsPrototype_1b", "AcDb:AppInfoHistory", "AcDb:Security", "AcDb:FileDepList", "AcDb:VBAProject",
    "AcDb:AppInfo",          "AcDb:Preview",        "AcDb:SummaryInfo", "AcDb:RevHistory", "AcDb:AcDbObjects",
    "AcDb:ObjFreeSpace",     "AcDb:Template",       "AcDb:Handles",     "AcDb:Classes",    "AcDb:AuxHeader",
    "AcDb:Header",
};

struct Section {
  std::string name;
  std::span<const uint8_t> data;
  bool compressed = true;
  uint32_t encrypted = 0;
  uint32_t id = 0;
  uint32_t maxPageSize = kCompressedPageSize;
  struct Page {
    uint32_t number, dataSize;
    uint64_t start;
  };
  std::vector<Page> pages;
};

const char* releaseName(DwgRelease release) {
  switch (release) {
    case DwgRelease::R2004: return "AC1018";
    case DwgRelease::R2010: return "AC1024";
    case DwgRelease::R2013: return "AC1027";
    default: return "AC1032";
  }
}

inline size_t align32(size_t n) { return (n + 0x1F) & ~size_t(0x1F); }

class R2004Writer {
 public:
  R2004Writer(const DwgSections& sections, DwgRelease release) : m_in(sections), m_release(release) {}

  std::vector<uint8_t> write() {
    collect();
    m_out.assign(kPagesStart, 0);  // the file header is filled in last
    uint32_t number = 0;
    for (Section* s : m_streamOrder) writeSection(*s, number);
    // The system pages are numbered after a gap of one.
    const uint32_t sectionMapId = number + 2, pageMapId = number + 3;
    std::vector<uint8_t> map = sectionMap();
    m_pages.push_back({sectionMapId, uint32_t(systemPage(kSectionMapType, map, 0))});
    // The page map lists itself: it is given room for the worst its compression can do.
    const uint64_t pageMapAt = m_out.size();
    const size_t entries = m_pages.size() + 1;
    const size_t room = align32(20 + entries * 8 + entries + 64 + 20);
    m_pages.push_back({pageMapId, uint32_t(room)});
    std::vector<uint8_t> pageMap;
    for (const auto& p : m_pages) {
      dwgPut32(pageMap, p.first);
      dwgPut32(pageMap, p.second);
    }
    systemPage(kPageMapType, pageMap, room);

    // The file header data, masked, at 0x80 and again at the end of the file.
    uint8_t h[kFileHeaderSize] = {};
    std::memcpy(h, "AcFssFcAJMB", 12);
    dwgSet32(h + 0x10, 0x6C);
    dwgSet32(h + 0x14, 4);
    dwgSet32(h + 0x24, 1);
    dwgSet32(h + 0x28, pageMapId);
    dwgSet64(h + 0x2C, pageMapAt + room - kPagesStart);
    dwgSet64(h + 0x34, m_out.size());
    dwgSet32(h + 0x40, uint32_t(m_pages.size()));
    dwgSet32(h + 0x44, 0x20);
    dwgSet32(h + 0x48, 0x80);
    dwgSet32(h + 0x4C, 0x40);
    dwgSet32(h + 0x50, pageMapId);
    dwgSet64(h + 0x54, pageMapAt - kPagesStart);
    dwgSet32(h + 0x5C, sectionMapId);
    dwgSet32(h + 0x60, pageMapId);
    dwgSet32(h + 0x68, dwgCrc32(0, h, kFileHeaderSize));
    const uint8_t* mask = dwgMaskSequence();
    for (size_t i = 0; i < kFileHeaderSize; ++i) h[i] ^= mask[i];
    m_out.insert(m_out.end(), h, h + kFileHeaderSize);

    uint8_t* f = m_out.data();
    std::memcpy(f, releaseName(m_release), 6);
    f[0x0B] = m_in.maintenanceVersion;
    f[0x0C] = 3;
    dwgSet32(f + 0x0D, addressOf("AcDb:Preview"));
    // The program that wrote the file; readers take its maintenance version for the file's.
    f[0x11] = m_in.writerVersion ? m_in.writerVersion : 33;
    f[0x12] = m_in.writerVersion ? m_in.writerMaintenanceVersion : m_in.maintenanceVersion;
    f[0x13] = uint8_t(m_in.codePage);
    f[0x14] = uint8_t(m_in.codePage >> 8);
    dwgSet32(f + 0x20, addressOf("AcDb:SummaryInfo"));
    dwgSet32(f + 0x24, addressOf("AcDb:VBAProject"));
    dwgSet32(f + 0x28, 0x80);
    dwgSet32(f + 0x2C, addressOf("AcDb:AppInfo"));
    std::memcpy(f + 0x80, h, kFileHeaderSize);
    std::memcpy(f + 0x80 + kFileHeaderSize, mask + 0x80 + kFileHeaderSize, kPagesStart - 0x80 - kFileHeaderSize);
    return std::move(m_out);
  }

 private:
  void collect() {
    auto add = [&](const std::string& name, std::span<const uint8_t> data) {
      if (name.empty() || name.size() > 63)
        throw OdError(eInvalidInput, OdString("a DWG section name must have 1 to 63 characters: \"" + name + "\""));
      for (char c : name)
        if (c < 0x20 || c > 0x7E) throw OdError(eInvalidInput, OdString("a DWG section name must be plain ASCII"));
      for (const Section& s : m_sections)
        if (s.name == name) throw OdError(eInvalidInput, OdString("the DWG section " + name + " is given twice"));
      Section s;
      s.name = name;
      s.data = data;
      m_sections.push_back(s);
    };
    add("AcDb:Header", m_in.header);
    add("AcDb:Classes", m_in.classes);
    add("AcDb:Handles", m_in.handles);
    add("AcDb:AcDbObjects", m_in.objects);
    for (const DwgSection& o : m_in.others) add(o.name, o.data);

    // Stream order: the known sections in their places, unknown ones before AcDb:RevHistory.
    for (size_t k = 0; k <= std::size(kStreamOrder); ++k) {
      if (k == kUnknownPlace)
        for (Section& s : m_sections)
          if (!known(s.name)) m_streamOrder.push_back(&s);
      if (k == std::size(kStreamOrder)) break;
      for (Section& s : m_sections)
        if (s.name == kStreamOrder[k].name) {
          s.compressed = kStreamOrder[k].compressed;
          s.encrypted = kStreamOrder[k].encrypted;
          m_streamOrder.push_back(&s);
        }
    }
    // Map order: unknown sections first, then the known ones; ids count down to 1.
    for (Section& s : m_sections)
      if (!known(s.name)) m_mapOrder.push_back(&s);
    for (const char* name : kMapOrder)
      for (Section& s : m_sections)
        if (s.name == name) m_mapOrder.push_back(&s);
    uint32_t id = uint32_t(m_mapOrder.size());
    for (Section* s : m_mapOrder) s->id = id--;
    for (Section& s : m_sections)
      if (!s.compressed) s.maxPageSize = uint32_t(std::max<size_t>(0x80, (s.data.size() + 0x7F) & ~size_t(0x7F)));
  }

  static bool known(const std::string& name) {
    for (const SectionKind& k : kStreamOrder)
      if (name == k.name) return true;
    return false;
  }

  // The address a file header field gives for a section: its first page's data, or 0.
  uint32_t addressOf(const char* name) const {
    for (const Section& s : m_sections)
      if (s.name == name && !s.pages.empty()) return uint32_t(m_pageAddress.at(s.pages[0].number) + 0x20);
    return 0;
  }

  void pad() {
    const size_t gap = align32(m_out.size()) - m_out.size();
    m_out.insert(m_out.end(), dwgMaskSequence(), dwgMaskSequence() + gap);
  }

  void writeSection(Section& s, uint32_t& number) {
    const std::span<const uint8_t> data = s.data;
    for (uint64_t start = 0; start < data.size(); start += s.maxPageSize) {
      const size_t length = size_t(std::min<uint64_t>(s.maxPageSize, data.size() - start));
      m_page.clear();
      if (s.compressed) {
        // Every compressed page holds a whole page, the last one filled up with zeros, as the
        // CAD program writes them (the zeros cost a few bytes).
        m_whole.assign(data.begin() + long(start), data.begin() + long(start + length));
        m_whole.resize(s.maxPageSize, 0);
        dwgCompressR2004(m_whole.data(), m_whole.size(), m_page);
      } else {
        m_page.assign(data.begin() + long(start), data.begin() + long(start + length));
        m_page.resize(s.maxPageSize, 0);
      }
      const uint64_t address = m_out.size();
      const uint32_t pageSize = uint32_t(align32(32 + m_page.size()));
      uint32_t h[8] = {kDataPageType, s.id, uint32_t(m_page.size()), pageSize, uint32_t(start), 0, 0,
                       dwgPageChecksum(0, m_page.data(), m_page.size())};
      uint8_t head[32];
      for (int k = 0; k < 8; ++k) dwgSet32(head + 4 * k, h[k]);
      h[6] = dwgPageChecksum(h[7], head, 32);
      const uint32_t mask = kDataPageMask ^ uint32_t(address);
      for (int k = 0; k < 8; ++k) dwgSet32(head + 4 * k, h[k] ^ mask);
      m_out.insert(m_out.end(), head, head + 32);
      m_out.insert(m_out.end(), m_page.begin(), m_page.end());
      pad();
      ++number;
      s.pages.push_back({number, uint32_t(m_page.size()), start});
      m_pages.push_back({number, pageSize});
      m_pageAddress[number] = address;
    }
  }

  std::vector<uint8_t> sectionMap() const {
    std::vector<uint8_t> map;
    dwgPut32(map, uint32_t(m_mapOrder.size() + 1));
    dwgPut32(map, 2);
    dwgPut32(map, kCompressedPageSize);
    dwgPut32(map, 0);
    dwgPut32(map, uint32_t(m_mapOrder.size() + 1));
    auto describe = [&](const std::string& name, uint64_t size, const std::vector<Section::Page>& pages, uint32_t maxPage,
                        bool compressed, uint32_t id, uint32_t encrypted) {
      dwgPut64(map, size);
      dwgPut32(map, uint32_t(pages.size()));
      dwgPut32(map, maxPage);
      dwgPut32(map, 1);
      dwgPut32(map, compressed ? 2 : 1);
      dwgPut32(map, id);
      dwgPut32(map, encrypted);
      char fixed[64] = {};
      std::memcpy(fixed, name.data(), name.size());
      map.insert(map.end(), fixed, fixed + 64);
      for (const Section::Page& p : pages) {
        dwgPut32(map, p.number);
        dwgPut32(map, p.dataSize);
        dwgPut64(map, p.start);
      }
    };
    describe("", 0, {}, kCompressedPageSize, true, 0, 0);  // the empty first section
    for (const Section* s : m_mapOrder) describe(s->name, s->data.size(), s->pages, s->maxPageSize, s->compressed, s->id, s->encrypted);
    return map;
  }

  // Writes a system page; returns its size (at least `room`).
  size_t systemPage(uint32_t type, const std::vector<uint8_t>& data, size_t room) {
    std::vector<uint8_t> compressed;
    dwgCompressR2004(data.data(), data.size(), compressed);
    uint8_t head[20];
    dwgSet32(head, type);
    dwgSet32(head + 4, uint32_t(data.size()));
    dwgSet32(head + 8, uint32_t(compressed.size()));
    dwgSet32(head + 12, 2);
    dwgSet32(head + 16, 0);
    dwgSet32(head + 16, dwgPageChecksum(dwgPageChecksum(0, head, 20), compressed.data(), compressed.size()));
    const size_t start = m_out.size();
    m_out.insert(m_out.end(), head, head + 20);
    m_out.insert(m_out.end(), compressed.begin(), compressed.end());
    // A second header follows with the sizes and the checksum zero.
    uint8_t tail[20] = {};
    dwgSet32(tail, type);
    dwgSet32(tail + 12, 2);
    m_out.insert(m_out.end(), tail, tail + 20);
    const size_t size = align32(m_out.size() - start);
    if (room) {
      if (size > room) throw OdError(eOutOfRange, OdString("the DWG section page map outgrew its room"));
      return room;  // the last page: the file ends after it
    }
    pad();
    return size;
  }

  const DwgSections& m_in;
  DwgRelease m_release;
  std::vector<Section> m_sections;
  std::vector<Section*> m_streamOrder, m_mapOrder;
  std::vector<std::pair<uint32_t, uint32_t>> m_pages;  // number, size, in file order
  std::map<uint32_t, uint64_t> m_pageAddress;
  std::vector<uint8_t> m_page, m_whole;
  std::vector<uint8_t> m_out;
};

}  // namespace

std::vector<uint8_t> writeDwgSections(const DwgSections& sections, DwgRelease release) {
  switch (release) {
    case DwgRelease::R2004:
    case DwgRelease::R2010:
    case DwgRelease::R2013:
    case DwgRelease::R2018:
      return R2004Writer(sections, release).write();
    default:
      throw OdError(eNotApplicable, OdString("DWG files are written in the organisation of AC1018, AC1024, AC1027 or AC1032 only"));
  }
}
