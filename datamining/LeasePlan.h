// The parts of the demonstration lease-plan generator: the random draws of a run, the values
// invented for one room, the plan-view hatching of a room and the three JSON side files.
#pragma once

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "datamining/DataMiningState.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdString.h"

// The one random engine of a run; every draw is a uniform integer of a closed range.
class LeaseDraws {
 public:
  explicit LeaseDraws(std::mt19937::result_type seed) : m_engine(seed) {}
  int Draw(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_engine); }

 private:
  std::mt19937 m_engine;
};

// How a room is hatched and described: it has an "Areas" entry, a tenant from the tables, or it
// stays vacant.
enum class LeaseCase { Found, Tenant, Vacant };

// A colour-table layer with its number of entries (positions 1 to Count).
struct ColourRange {
  std::string Layer;  // upper case
  int Count = 0;
};

// A hatch of the room: colour code and layer, as the simple side file lists it.
struct HatchEntry {
  int Code = 0;
  std::string Layer;
};

// What the generator invented (or took from an "Areas" entry) for one room.
struct RoomLease {
  std::string RoomId;
  OdString Tenant;        // as the drawing shows it (before wrapping)
  OdString WrappedTenant; // wrapped for the drawing
  OdString AreaText;
  OdString SalesText;
  OdString CostsText;
  double AreaValue = 0.0;
  int Sales = 0;
  int Cost = 0;
  LeaseCase Case = LeaseCase::Vacant;
  std::string Category = "340 - All Other GAFO";
  int LeaseYear = 0;
  std::vector<HatchEntry> Hatches;
};

// The area written as text: four decimals with trailing zeros removed down to one (exponent form
// from a million on), then " m²".
OdString AreaText(double areaValue);

// ---- Plan-view hatching ---------------------------------------------------------------------------

// The colour-table layers in table order with their entry counts (names upper-cased, each once).
std::vector<ColourRange> ColourRanges(const LayerColorTable& table);

// The colour code of a tenant room on a hatch layer, from the lease year, the cost and sales
// figures and the drawn position.
int TenantColourCode(const std::string& layer, int leaseYear, int cost, int sales, int position);

// One hatch over the outline on the layer in the entry's colour, appended to the owner and
// recorded as new. A layer the drawing lacks leaves the hatch on the current layer.
void CreatePlanViewHatch(OdDbDatabase* database, const OdString& layer, const ColorItem& item,
                         OdDbBlockTableRecord* owner, const RoomOutline& outline, DataMiningState& state);

// Hatches the room for its case and fills its hatch entries (the tenant case also draws its
// lease year). The found case uses the "Areas" entry; true when it made a hatch.
bool HatchRoom(OdDbDatabase* database, OdDbBlockTableRecord* owner, DataMiningState& state, RoomLease& room,
               const RoomOutline& outline, const OdGePoint3d& textPosition, const AreaRecord* entry,
               const std::vector<ColourRange>& ranges, LeaseDraws& draws);

// ---- Side files -----------------------------------------------------------------------------------

// The texts of the three side files, built room by room and written at the end.
class LeasePlanSideFiles {
 public:
  // The names: the output name with its final extension replaced by "_detailed.json",
  // "_spaces.json" and "_simple.json".
  explicit LeasePlanSideFiles(const OdString& output);
  void WriteHeads(const OdString& propertyName, const OdString& floorName);
  // One room: its spaces and simple entries and its detailed entry (which takes the room's last
  // draws). A room is added whole.
  void AddRoom(const RoomLease& room, const OdString& propertyName, const OdString& floorName, LeaseDraws& draws);
  // Writes the tails and the three files (each whole or not at all); false after a file could not
  // be written (reported).
  bool Finish();

  const std::string& DetailedText() const { return m_detailed; }
  const std::string& SpacesText() const { return m_spaces; }
  const std::string& SimpleText() const { return m_simple; }
  OdString DetailedName, SpacesName, SimpleName;

 private:
  std::string DetailedEntry(const RoomLease& room, const OdString& propertyName, const OdString& floorName,
                            LeaseDraws& draws);
  std::string m_detailed, m_spaces, m_simple;
  bool m_firstRoom = true;
  bool m_firstDetailed = true;
  bool m_fixedReals = false;  // reals have two decimals from the first occupancy cost on
};

// Text as the body of a JSON string in ASCII: quotes, backslashes and control characters
// escaped, every other character beyond ASCII as \u and four upper-case hexadecimal digits
// (a surrogate pair beyond the basic plane).
std::string JsonAsciiText(const OdString& text);

// The room id as a URL query value: unreserved characters kept, every other byte of its UTF-8
// form as % and two hexadecimal digits.
std::string PercentEncoded(const std::string& utf8);
