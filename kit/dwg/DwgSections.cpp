// Release recognition and the choice of file organisation for a DWG file.
#include "kit/dwg/DwgSections.h"

#include <cstring>

#include "kit/kernel/OdError.h"

namespace {

// One table pairs each release with the six bytes that open its files and serves the look-ups both
// ways; readDwgSections uses it to pick the reader for the file's family.
struct ReleaseName {
  DwgRelease release;
  const char* name;
};

constexpr ReleaseName kReleases[] = {
    {DwgRelease::R13, "AC1012"},   {DwgRelease::R14, "AC1014"},   {DwgRelease::R2000, "AC1015"},
    {DwgRelease::R2004, "AC1018"}, {DwgRelease::R2007, "AC1021"}, {DwgRelease::R2010, "AC1024"},
    {DwgRelease::R2013, "AC1027"}, {DwgRelease::R2018, "AC1032"},
};

}  // namespace

const char* dwgReleaseName(DwgRelease release) {
  for (const ReleaseName& r : kReleases)
    if (r.release == release) return r.name;
  return "";
}

bool dwgReleaseOf(const uint8_t* head, size_t length, DwgRelease& release) {
  // The comparison below reads six bytes, so shorter input is refused first.
  if (length < 6) return false;
  for (const ReleaseName& r : kReleases)
    if (std::memcmp(head, r.name, 6) == 0) {
      release = r.release;
      return true;
    }
  // `release` is left untouched here, so callers must test the result before using it.
  return false;
}

// Searches only `others`, not the four sections with fields of their own; the first of equal names
// wins, and the pointer lasts only until `others` changes.
const DwgSection* DwgSections::find(const std::string& name) const {
  for (const DwgSection& s : others)
    if (s.name == name) return &s;
  return nullptr;
}

DwgSections readDwgSections(const uint8_t* data, size_t size, OdDbAuditInfo* audit, DwgWorkers* workers) {
  DwgRelease release;
  if (!data || !dwgReleaseOf(data, size, release))
    throw OdError(eNotADrawing, L"not a DWG file of release R13 or later");
  switch (release) {
    case DwgRelease::R13:
    case DwgRelease::R14:
    case DwgRelease::R2000:
      return readDwgSectionsR13(data, size, audit);
    case DwgRelease::R2007:
      return readDwgSectionsR2007(data, size, audit, workers);
    // Takes R2004, R2010, R2013 and R2018; a release added to the enum lands here too unless given
    // its own case.
    default:
      return readDwgSectionsR2004(data, size, audit, workers);
  }
}
