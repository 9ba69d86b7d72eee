// The sections of a DWG file as plain bytes, whatever file organisation stored them: the layer
// between the file's pages (R13-R2000 section locators, R2004+ compressed pages, R2007 coded
// pages) and the decoding of header variables, classes, the object map and the objects.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class OdDbAuditInfo;
class DwgWorkers;

// The releases a DWG file can carry, by the six bytes that open it.
enum class DwgRelease { R13, R14, R2000, R2004, R2007, R2010, R2013, R2018 };

// "AC1012" ... "AC1032" for a release.
const char* dwgReleaseName(DwgRelease release);
// The release for the first six bytes of a file; false when they name none that is read here
// (older releases AC1.40 .. AC1009, or not a DWG file at all).
bool dwgReleaseOf(const uint8_t* head, size_t length, DwgRelease& release);

// One section as stored after un-paging and decompression. Sections of R2004 and later keep
// the name the section map gives them ("AcDb:Header", "AcDb:Preview", ...); the R13-R2000
// sections get the same names so that both families are handled alike.
struct DwgSection {
  std::string name;
  std::vector<uint8_t> data;
};

// An allocator that leaves the bytes a vector makes (vector(n), resize(n)) unset: the objects
// section of a large drawing is filled by its pages, on several threads, and zeroing it all
// first took the reading thread milliseconds (page faults included). The readers zero what no
// page fills themselves.
template <class T>
struct DwgUnsetAllocator : std::allocator<T> {
  template <class U>
  struct rebind {
    using other = DwgUnsetAllocator<U>;
  };
  DwgUnsetAllocator() = default;
  template <class U>
  DwgUnsetAllocator(const DwgUnsetAllocator<U>&) noexcept {}
  template <class U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <class U, class... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};
using DwgObjectBytes = std::vector<uint8_t, DwgUnsetAllocator<uint8_t>>;

struct DwgSections {
  DwgRelease release = DwgRelease::R2000;
  uint8_t maintenanceVersion = 0;
  uint16_t codePage = 0;  // the file header's code page number (R13-R2004 strings)
  // R2004 and later: the release and maintenance version of the program that wrote the file
  // (file header bytes 0x11 and 0x12; readers take the latter for the maintenance version too).
  // Zero when not known: the writer then gives 33 and `maintenanceVersion`.
  uint8_t writerVersion = 0;
  uint8_t writerMaintenanceVersion = 0;

  // The sections the database is read from, each byte for byte as stored (sentinels, sizes and
  // CRCs included), so that the decoder checks them the same way for every release.
  std::vector<uint8_t> header;   // "AcDb:Header": header variables
  std::vector<uint8_t> classes;  // "AcDb:Classes"
  std::vector<uint8_t> handles;  // "AcDb:Handles": the object map
  // "AcDb:AcDbObjects". For R13-R2000 this is the whole file, because there the object map
  // gives file offsets; from R2004 on it is the section, and offsets are relative to it.
  DwgObjectBytes objects;

  // Every other section (AuxHeader, Preview, SummaryInfo, AppInfo, Template, ObjFreeSpace,
  // RevHistory, FileDepList, Security, VBAProject, Signature, AcDsPrototype_1b ...), kept so that
  // nothing read is lost and a writer can store it again.
  std::vector<DwgSection> others;

  const DwgSection* find(const std::string& name) const;
};

// Splits a whole DWG file into its sections. Raises OdError naming the section (or page) and
// the file offset when the organisation is damaged. With an audit, a damaged page of a section
// other than the four above is skipped and reported, and reading goes on. The pages of a large
// section are decoded on several threads, taken from `workers` when given.
DwgSections readDwgSections(const uint8_t* data, size_t size, OdDbAuditInfo* audit = nullptr,
                            DwgWorkers* workers = nullptr);

// Writes sections as a whole DWG file in the organisation of the R2004 family (release R2004,
// R2010, R2013 or R2018; the program writes R2010 and R2018). The contents of the sections must
// suit that release; the file header takes the maintenance version and code page from
// `sections`. The same sections always give the same bytes. Raises OdError for another release
// or a section name that cannot be stored.
std::vector<uint8_t> writeDwgSections(const DwgSections& sections, DwgRelease release);

// The file organisations, one per family of releases (called by readDwgSections).
DwgSections readDwgSectionsR13(const uint8_t* data, size_t size, OdDbAuditInfo* audit);    // R13, R14, R2000
DwgSections readDwgSectionsR2004(const uint8_t* data, size_t size, OdDbAuditInfo* audit,
                                 DwgWorkers* workers = nullptr);  // R2004, R2010, R2013, R2018
DwgSections readDwgSectionsR2007(const uint8_t* data, size_t size, OdDbAuditInfo* audit,
                                 DwgWorkers* workers = nullptr);  // R2007
