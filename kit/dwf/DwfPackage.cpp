// Reading the manifest and the page descriptors of a DWF package.
#include "kit/dwf/DwfPackage.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>

#include "kit/kernel/OdError.h"

namespace {

// Element and attribute names without their namespace prefix.
const char* localName(const char* name) {
  // The last colon decides, so "dwf:Section" gives "Section" and a name without a colon comes back
  // unchanged. The result points into the argument.
  const char* colon = std::strrchr(name, ':');
  return colon ? colon + 1 : name;
}

bool named(const pugi::xml_node& node, const char* name) { return std::strcmp(localName(node.name()), name) == 0; }

// The first match wins. When there is none the empty attribute returned still answers value() with
// "" and as_double() with its default, which is why callers chain on it without a test.
pugi::xml_attribute attribute(const pugi::xml_node& node, const char* name) {
  for (pugi::xml_attribute a : node.attributes())
    if (std::strcmp(localName(a.name()), name) == 0) return a;
  return pugi::xml_attribute();
}

// Decodes UTF-8 and keeps each byte of a malformed sequence as one character. For 0xC3 0xA9, n is
// 1, the lead byte leaves 3, and (3 << 6) | 0x29 gives 0xE9.
std::wstring widen(const char* utf8) {
  std::wstring out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    unsigned c = *s;
    int n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : -1;
    if (n < 0) {
      out.push_back(static_cast<wchar_t>(c));
      ++s;
      continue;
    }
    unsigned cp = n == 0 ? c : c & (0x3Fu >> n);
    int k = 1;
    // The terminating zero is not a continuation byte, so a sequence cut off at the end of the
    // text stops here instead of reading past it.
    for (; k <= n && (s[k] & 0xC0) == 0x80; ++k) cp = (cp << 6) | (s[k] & 0x3F);
    if (k <= n) {
      out.push_back(static_cast<wchar_t>(c));
      ++s;
      continue;
    }
    out.push_back(static_cast<wchar_t>(cp));
    s += n + 1;
  }
  return out;
}

// Reading stops at the first text that is not a number, or after 32 values. The classic locale
// keeps "." as the decimal sign whatever the program's locale is.
std::vector<double> numbers(const char* text) {
  std::vector<double> values;
  std::istringstream in(text ? text : "");
  in.imbue(std::locale::classic());
  double v;
  while (values.size() < 32 && in >> v) values.push_back(v);
  return values;
}

// The characters of s are lowered and those of the suffix are not, so the suffix must be given in
// lower case.
bool endsWithNoCase(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
  return true;
}

bool parse(pugi::xml_document& doc, const std::vector<OdUInt8>& bytes) {
  return !bytes.empty() && doc.load_buffer(bytes.data(), bytes.size(), pugi::parse_default, pugi::encoding_auto);
}

}  // namespace

bool DwfPackage::isDwf(const OdUInt8* data, size_t size) { return size >= 6 && std::memcmp(data, "(DWF V", 6) == 0; }

DwfPackage::DwfPackage(const OdUInt8* data, size_t size, const std::string& password)
    : m_data(data), m_size(size), m_password(password) {
  // The digits and the bracket are read up to index 11, hence the 12 bytes required before they
  // are looked at.
  if (!isDwf(data, size) || size < 12) throw OdError(eInvalidInput, L"DWF file: the header \"(DWF V\" is missing");
  // "(DWF Vmm.nn)"
  const char* h = reinterpret_cast<const char*>(data);
  if (!std::isdigit(static_cast<unsigned char>(h[6])) || !std::isdigit(static_cast<unsigned char>(h[7])) || h[8] != '.' ||
      !std::isdigit(static_cast<unsigned char>(h[9])) || !std::isdigit(static_cast<unsigned char>(h[10])) || h[11] != ')')
    throw OdError(eInvalidInput, L"DWF file: the version in the header is malformed");
  // Two digits on each side of the point: "06.20" gives 6 * 100 + 20 = 620 and "00.55" gives 55.
  m_version = ((h[6] - '0') * 10 + (h[7] - '0')) * 100 + (h[9] - '0') * 10 + (h[10] - '0');
  if (m_version < 600) {
    m_kind = Kind::kClassic;
    DwfPage page;
    page.title = L"DWF";
    // The empty name only holds the place of a stream, since graphics() returns the whole file for
    // a classic DWF. m_zip stays null in this branch, so entryBytes() must not be reached from it.
    page.graphics.push_back(std::string());
    page.transforms.emplace_back();
    page.hasTransform.push_back(false);
    m_pages.push_back(page);
    return;
  }
  m_kind = Kind::kPackage;
  // The archive gets the whole file with the 12-byte header in front; DwfZip works out by how much
  // the offsets are shifted.
  m_zip = std::make_unique<DwfZip>(data, size);
  readManifest();
}

// A missing entry gives empty bytes with kNone, so callers have to test for emptiness too. Damage
// in the archive is raised by extract() and passes through. Each call inflates the entry again and
// counts again towards the archive's total limit.
std::vector<OdUInt8> DwfPackage::entryBytes(const std::string& name, Failure& failure) {
  failure = Failure::kNone;
  const DwfZipEntry* entry = m_zip->find(name);
  if (!entry) return {};
  DwfZip::Failure f = DwfZip::Failure::kNone;
  std::vector<OdUInt8> bytes = m_zip->extract(*entry, m_password, f);
  if (f == DwfZip::Failure::kPasswordNeeded) failure = Failure::kPasswordNeeded;
  if (f == DwfZip::Failure::kBadPassword) failure = Failure::kBadPassword;
  return bytes;
}

void DwfPackage::readManifest() {
  Failure failure = Failure::kNone;
  std::vector<OdUInt8> bytes = entryBytes("manifest.xml", failure);
  if (failure != Failure::kNone) {
    // A password problem is recorded instead of raised: the package is constructed with no pages,
    // and manifestFailure() tells the caller why.
    m_manifestFailure = failure;
    return;
  }
  pugi::xml_document doc;
  if (!parse(doc, bytes)) {
    // Without a manifest every W2D stream of the archive is a page.
    for (const DwfZipEntry& e : m_zip->entries()) {
      if (endsWithNoCase(e.name, ".w3d")) ++m_modelSections;
      if (!endsWithNoCase(e.name, ".w2d")) continue;
      DwfPage page;
      page.title = widen(e.name.c_str());
      page.graphics.push_back(e.name);
      page.transforms.emplace_back();
      page.hasTransform.push_back(false);
      // Pages are numbered 0, 1, 2 in archive order, so they are already sorted when this branch
      // returns.
      page.plotOrder = static_cast<double>(m_pages.size());
      m_pages.push_back(page);
    }
    return;
  }
  // The default parse options drop the XML declaration, comments and the document type, so the
  // first child is the root element.
  pugi::xml_node manifest = doc.first_child();
  for (pugi::xml_node sections : manifest.children()) {
    if (!named(sections, "Sections")) continue;
    for (pugi::xml_node section : sections.children()) {
      if (!named(section, "Section")) continue;
      std::string type = attribute(section, "type").value();
      bool sheet = type == "com.autodesk.dwf.ePlot";
      bool model = type == "com.autodesk.dwf.eModel";
      std::string descriptor;
      std::vector<std::string> w2d;
      for (pugi::xml_node toc : section.children()) {
        if (!named(toc, "Toc")) continue;
        for (pugi::xml_node r : toc.children()) {
          if (!named(r, "Resource")) continue;
          std::string role = attribute(r, "role").value(), mime = attribute(r, "mime").value();
          std::string href = attribute(r, "href").value();
          if (role == "descriptor") descriptor = href;
          if (mime == "application/x-w2d") w2d.push_back(href);
          if (mime == "application/x-w3d") model = true;
        }
      }
      // A W3D resource marks a section as a model even when its type is something else, but a
      // section typed as a sheet stays a sheet.
      if (model && !sheet) {
        ++m_modelSections;
        continue;
      }
      if (!sheet) continue;
      DwfPage page;
      page.title = widen(attribute(section, "title").value());
      // The place among the pages accepted so far, from 1, stands in until a descriptor gives a
      // plot order.
      page.plotOrder = static_cast<double>(m_pages.size() + 1);
      // The descriptor goes first because its streams come with transforms; the manifest's list
      // then adds the remaining ones without.
      if (!descriptor.empty()) readDescriptor(page, descriptor);
      // Streams the descriptor does not name come from the manifest's list.
      for (const std::string& href : w2d) {
        std::string n = DwfZip::normalizedName(href);
        if (std::find(page.graphics.begin(), page.graphics.end(), n) == page.graphics.end()) {
          page.graphics.push_back(n);
          page.transforms.emplace_back();
          page.hasTransform.push_back(false);
        }
      }
      // A sheet for which neither source names a stream is dropped.
      if (!page.graphics.empty()) m_pages.push_back(page);
    }
  }
  // Pages with equal plot order keep the manifest's order, which an unstable sort would not
  // promise.
  std::stable_sort(m_pages.begin(), m_pages.end(),
                   [](const DwfPage& a, const DwfPage& b) { return a.plotOrder < b.plotOrder; });
}

void DwfPackage::readDescriptor(DwfPage& page, const std::string& entry) {
  // A descriptor that is missing, locked or not readable as XML leaves the page as the manifest
  // described it.
  Failure failure = Failure::kNone;
  std::vector<OdUInt8> bytes = entryBytes(entry, failure);
  pugi::xml_document doc;
  if (failure != Failure::kNone || !parse(doc, bytes)) return;
  pugi::xml_node root = doc.first_child();
  if (!named(root, "Page")) return;
  if (page.title.empty()) page.title = widen(attribute(root, "name").value());
  if (pugi::xml_attribute order = attribute(root, "plotOrder")) {
    double v = order.as_double(page.plotOrder);
    // A NaN would break the ordering that the sort in readManifest() relies on.
    if (std::isfinite(v)) page.plotOrder = v;
  }
  for (pugi::xml_node child : root.children()) {
    if (named(child, "Paper")) {
      double w = attribute(child, "width").as_double(0), h = attribute(child, "height").as_double(0);
      if (std::isfinite(w) && std::isfinite(h) && w > 0 && h > 0 && w < 1e6 && h < 1e6) {
        page.hasPaper = true;
        page.paperWidth = w;
        page.paperHeight = h;
        page.paperInMillimetres = std::strcmp(attribute(child, "units").value(), "mm") == 0;
      }
      std::vector<double> c = numbers(attribute(child, "color").value());
      if (c.size() >= 3) {
        page.hasPaperColor = true;
        // Clamping comes before the cast because a double outside the byte's range has no defined
        // conversion: "300 -5 12.7" becomes 300 -> 255, -5 -> 0, 12.7 -> 12.
        for (int i = 0; i < 3; ++i) page.paperColor[i] = static_cast<OdUInt8>(std::clamp(c[i], 0.0, 255.0));
      }
    } else if (named(child, "Resources")) {
      for (pugi::xml_node r : child.children()) {
        if (!named(r, "GraphicResource")) continue;
        if (std::strcmp(attribute(r, "mime").value(), "application/x-w2d") != 0) continue;
        std::string n = DwfZip::normalizedName(attribute(r, "href").value());
        if (n.empty() || std::find(page.graphics.begin(), page.graphics.end(), n) != page.graphics.end()) continue;
        std::vector<double> m = numbers(attribute(r, "transform").value());
        std::array<double, 16> t{};
        // Exactly 16 finite numbers make a transform. Otherwise zeros are stored with hasTransform
        // false, so that graphics, transforms and hasTransform keep one element per stream.
        bool ok = m.size() == 16 && std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
        if (ok) std::copy(m.begin(), m.end(), t.begin());
        page.graphics.push_back(n);
        page.transforms.push_back(t);
        page.hasTransform.push_back(ok);
      }
    }
  }
}

std::vector<OdUInt8> DwfPackage::graphics(const DwfPage& page, size_t index, Failure& failure) {
  failure = Failure::kNone;
  // For a classic DWF neither page nor index is looked at. For a package, an index past the last
  // stream gives empty bytes with kNone.
  if (m_kind == Kind::kClassic) return std::vector<OdUInt8>(m_data, m_data + m_size);
  if (index >= page.graphics.size()) return {};
  return entryBytes(page.graphics[index], failure);
}
