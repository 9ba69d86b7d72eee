// The file organisation of R13, R14 and R2000 DWG files: a file header whose section locators
// give the place and size of the header variables, the classes, the object map and a few small
// sections; the objects lie in the file where the object map says.
#include <cstring>

#include "kit/db/DbHostAppServices.h"
#include "kit/dwg/DwgBitReader.h"
#include "kit/dwg/DwgSections.h"
#include "kit/kernel/OdError.h"

namespace {

const uint8_t kFileHeaderEnd[16] = {0x95, 0xA0, 0x4E, 0x28, 0x99, 0x82, 0x1A, 0xE5,
                                    0x5E, 0x41, 0xE0, 0x5F, 0x9D, 0x3A, 0x4D, 0x00};
const uint8_t kPreviewStart[16] = {0x1F, 0x25, 0x6D, 0x07, 0xD4, 0x36, 0x28, 0x28,
                                   0x9D, 0x57, 0xCA, 0x3F, 0x9D, 0x44, 0x10, 0x2B};
const uint8_t kSecondHeaderStart[16] = {0xD4, 0x7B, 0x21, 0xCE, 0x28, 0x93, 0x9F, 0xBF,
                                        0x53, 0x24, 0x40, 0x09, 0x12, 0x3C, 0xAA, 0x01};
const uint8_t kSecondHeaderEnd[16] = {0x2B, 0x84, 0xDE, 0x31, 0xD7, 0x6C, 0x60, 0x40,
                                      0xAC, 0xDB, 0xBF, 0xF6, 0xED, 0xC3, 0x55, 0xFE};

uint32_t le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

OdString hex(uint64_t v) {
  OdString s;
  s.format(L"0x%llX", static_cast<unsigned long long>(v));
  return s;
}

class R13Organisation {
 public:
  R13Organisation(const uint8_t* data, size_t size, OdDbAuditInfo* audit) : m_data(data), m_size(size), m_audit(audit) {}

  DwgSections read() {
    DwgSections out;
    dwgReleaseOf(m_data, m_size, out.release);
    if (m_size < 0x19) fail(L"the file header", 0, L"the file is shorter than its header");
    out.maintenanceVersion = m_data[0x0B];
    out.codePage = static_cast<uint16_t>(m_data[0x13] | (m_data[0x14] << 8));
    uint32_t records = le32(m_data + 0x15);
    // Files hold three to six locators; more would not fit the header the format describes.
    if (records < 3 || records > 16) fail(L"the file header", 0x15, L"an impossible number of section locators");
    size_t locEnd = 0x19 + static_cast<size_t>(records) * 9;
    if (locEnd + 2 + 16 > m_size) fail(L"the file header", 0x15, L"the section locators run past the end of the file");
    // The CRC of the header so far, mixed with a constant that depends on the number of records.
    uint16_t stored = static_cast<uint16_t>(m_data[locEnd] | (m_data[locEnd + 1] << 8));
    uint16_t crc = DwgBitReader::crc8(0, m_data, locEnd);
    static const uint16_t kMix[] = {0, 0, 0, 0xA598, 0x8101, 0x3CC4, 0x8461};
    if (records < 7) crc ^= kMix[records];
    if (records < 7 && crc != stored) problem(L"the file header", locEnd, L"its CRC does not match");
    if (std::memcmp(m_data + locEnd + 2, kFileHeaderEnd, 16) != 0)
      problem(L"the file header", locEnd + 2, L"its end sentinel is damaged");
    out.others.push_back({"AcDb:FileHeader", std::vector<uint8_t>(m_data, m_data + locEnd + 18)});

    for (uint32_t r = 0; r < records; ++r) {
      const uint8_t* rec = m_data + 0x19 + r * 9;
      uint8_t number = rec[0];
      uint32_t seeker = le32(rec + 1), length = le32(rec + 5);
      if (length == 0) continue;
      const wchar_t* name = sectionName(number);
      if (seeker > m_size || length > m_size - seeker) {
        // The four sections the drawing is read from cannot be done without.
        if (number <= 2) fail(name, 0x19 + r * 9, L"its locator points outside the file");
        problem(name, 0x19 + r * 9, L"its locator points outside the file");
        continue;
      }
      std::vector<uint8_t> bytes(m_data + seeker, m_data + seeker + length);
      switch (number) {
        case 0: out.header = std::move(bytes); break;
        case 1: out.classes = std::move(bytes); break;
        case 2: out.handles = std::move(bytes); break;
        case 3: out.others.push_back({"AcDb:ObjFreeSpace", std::move(bytes)}); break;
        case 4: out.others.push_back({"AcDb:Template", std::move(bytes)}); break;
        case 5: out.others.push_back({"AcDb:AuxHeader", std::move(bytes)}); break;
        default: out.others.push_back({"AcDb:Record" + std::to_string(number), std::move(bytes)}); break;
      }
    }
    if (out.header.empty()) fail(L"the header variables", 0x19, L"the file has no header section");
    if (out.classes.empty() && out.release != DwgRelease::R13) problem(L"the classes", 0x19, L"the file has no classes section");
    if (out.handles.empty()) fail(L"the object map", 0x19, L"the file has no object map");

    readPreview(out);
    readSecondHeader(out);
    // The objects are read from the file's own bytes: made room for without zeroing and copied
    // whole (an element-wise assign through the allocator's construct would copy byte by byte).
    out.objects.resize(m_size);
    if (m_size) std::memcpy(out.objects.data(), m_data, m_size);
    return out;
  }

 private:
  static const wchar_t* sectionName(uint8_t number) {
    switch (number) {
      case 0: return L"the header variables";
      case 1: return L"the classes";
      case 2: return L"the object map";
      case 3: return L"the object free space";
      case 4: return L"the template";
      case 5: return L"the auxiliary header";
      default: return L"a section";
    }
  }

  [[noreturn]] void fail(const wchar_t* section, size_t offset, const wchar_t* what) const {
    throw OdError(eCorruptedFile, OdString(section) + L" (file offset " + hex(offset) + L"): " + what);
  }

  // A damage that reading can go past: raised for plain reading, reported when recovering.
  void problem(const wchar_t* section, size_t offset, const wchar_t* what) {
    if (!m_audit) fail(section, offset, what);
    m_audit->errorsFound(1);
    m_audit->printError(OdString(section) + L": " + what, L"file offset " + hex(offset), OdString(), L"ignored");
    m_audit->errorsFixed(1);
  }

  // The preview image: at the seeker of offset 0x0D, a sentinel, its size and the images.
  void readPreview(DwgSections& out) {
    uint32_t at = le32(m_data + 0x0D);
    if (at == 0 || at > m_size || m_size - at < 16 + 4) return;
    if (std::memcmp(m_data + at, kPreviewStart, 16) != 0) {
      problem(L"the preview", at, L"its start sentinel is damaged");
      return;
    }
    uint32_t overall = le32(m_data + at + 16);
    // The area: sentinel, size, the images, end sentinel.
    uint64_t total = 16 + 4 + static_cast<uint64_t>(overall) + 16;
    if (total > m_size - at) {
      problem(L"the preview", at, L"its size runs past the end of the file");
      return;
    }
    out.others.push_back({"AcDb:Preview", std::vector<uint8_t>(m_data + at, m_data + at + total)});
  }

  // The second file header follows the object map: kept as it is.
  void readSecondHeader(DwgSections& out) {
    // The object map's locator tells where it ends; the second header starts there.
    uint32_t records = le32(m_data + 0x15);
    for (uint32_t r = 0; r < records; ++r) {
      const uint8_t* rec = m_data + 0x19 + r * 9;
      if (rec[0] != 2) continue;
      uint64_t at = static_cast<uint64_t>(le32(rec + 1)) + le32(rec + 5);
      if (at + 16 + 4 > m_size || std::memcmp(m_data + at, kSecondHeaderStart, 16) != 0) return;
      uint64_t length = le32(m_data + at + 16);
      // The size counts itself and the data; the end sentinel follows.
      uint64_t total = 16 + length + 16;
      if (total > m_size - at || std::memcmp(m_data + at + 16 + length, kSecondHeaderEnd, 16) != 0) return;
      out.others.push_back({"AcDb:SecondHeader", std::vector<uint8_t>(m_data + at, m_data + at + total)});
      return;
    }
  }

  const uint8_t* m_data;
  size_t m_size;
  OdDbAuditInfo* m_audit;
};

}  // namespace

DwgSections readDwgSectionsR13(const uint8_t* data, size_t size, OdDbAuditInfo* audit) {
  if (!data) throw OdError(eNotADrawing, L"no data");
  return R13Organisation(data, size, audit).read();
}
