// Plan-view hatching of the demonstration lease plans: every room is hatched on the plan-view
// layers in the colour whose position encodes one property of its lease (expiry year,
// occupancy-cost band and the like).
#include <cmath>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "common/StringUtils.h"
#include "datamining/AreaHatches.h"
#include "datamining/LeasePlan.h"
#include "datamining/LayerColorTable.h"
#include "kit/db/DbHatch.h"
#include "kit/kernel/OdError.h"

namespace {

// The code is a 1-based position in the layer's colour row, as GetColorItem takes it.
struct VacantHatch {
  const char* Layer;
  int Code;
};
// A vacant room is hatched on these layers, whatever the hatch layers are.
const VacantHatch kVacantHatches[] = {{"VIEW-BUDGET-PLAN", 3},
                                      {"VIEW-DEEP-DIVE-LEASE-PLAN", 5},
                                      {"VIEW-EXPIRATIONS-LEASE-PLAN", 6},
                                      {"VIEW-STANDARD-PLAN", 6},
                                      {"VIEW-STATUS-PLAN", 4}};

// The hatch of a code on a layer, when the layer's row has an entry at that position; a hatch
// without a colour entry is not made. The entry is listed either way.
void HatchWithCode(OdDbDatabase* database, OdDbBlockTableRecord* owner, DataMiningState& state, RoomLease& room,
                   const RoomOutline& outline, const std::string& layer, int code) {
  ColorItem item;
  // A failed lookup leaves the item at its defaults, which would draw a black pattern hatch with
  // zero spacing; hence the test.
  if (GetColorItem(state.ColorTable, layer, code, item))
    CreatePlanViewHatch(database, Utf8ToOdString(layer), item, owner, outline, state);
  room.Hatches.push_back(HatchEntry{code, layer});
}

}  // namespace

std::vector<ColourRange> ColourRanges(const LayerColorTable& table) {
  std::vector<ColourRange> ranges;
  for (const LayerColors& row : table) {
    std::string name = row.Layer;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    bool listed = false;
    // Compares upper-cased names, so rows that differ only in case share one range. Their entries
    // are added up in the second pass.
    for (const ColourRange& range : ranges) listed = listed || range.Layer == name;
    if (!listed) ranges.push_back(ColourRange{name, 0});
  }
  for (const LayerColors& row : table)
    for (ColourRange& range : ranges)
      if (EqualsNoCase(row.Layer, range.Layer)) range.Count += static_cast<int>(row.Colors.size());
  return ranges;
}

// Gives a 1-based position in the layer's colour row, or 0 for "no hatch", which HatchRoom skips.
// The drawn position matters only for layers not named here.
int TenantColourCode(const std::string& layer, int leaseYear, int cost, int sales, int position) {
  if (EqualsNoCase(layer, "VIEW_BUDGET_PLAN")) return leaseYear == 2025 ? 1 : leaseYear == 2026 ? 2 : 0;
  if (EqualsNoCase(layer, "VIEW-DEEP-DIVE-LEASE-PLAN") || EqualsNoCase(layer, "VIEW-STANDARD-PLAN") ||
      EqualsNoCase(layer, "VIEW-STATUS-PLAN"))
    return leaseYear >= 2025 && leaseYear <= 2027 ? leaseYear - 2024 : 0;
  // HatchRoom draws years from 2025 to 2029, so the codes run from 1 to 5.
  if (EqualsNoCase(layer, "VIEW-EXPIRATIONS-LEASE-PLAN")) return leaseYear - 2024;
  if (EqualsNoCase(layer, "VIEW-OCCUPANCY-COST-PLAN")) {
    // Cost as a percentage of sales; the casts avoid integer division. Cost 12 on sales 100 is 12
    // %, which gives code 2. An upper limit belongs to its band, so exactly 10 % still gives 1,
    // while below 5 % there is no hatch.
    const double ratio = static_cast<double>(cost) / static_cast<double>(sales) * 100.0;
    if (ratio < 5) return 0;
    if (ratio <= 10) return 1;
    if (ratio <= 15) return 2;
    if (ratio <= 20) return 3;
    return 4;
  }
  return position;
}

void CreatePlanViewHatch(OdDbDatabase* database, const OdString& layer, const ColorItem& item,
                         OdDbBlockTableRecord* owner, const RoomOutline& outline, DataMiningState& state) {
  OdDbHatchPtr hatch = OdDbHatch::createObject();
  // Comes before layer and colour are set, as it would overwrite them with the database's current
  // settings.
  hatch->setDatabaseDefaults(database);
  try {
    hatch->setLayer(layer);
  } catch (const OdError&) {
    // The drawing has no such layer: the hatch stays on the current layer.
  }
  OdCmColor color;
  color.setRGB(static_cast<OdUInt8>(item.Red), static_cast<OdUInt8>(item.Green), static_cast<OdUInt8>(item.Blue));
  hatch->setColor(color);
  hatch->setAssociative(true);
  if (item.Solid) {
    hatch->setPattern(OdDbHatch::kPreDefined, OdString(L"SOLID"));
  } else {
    hatch->setPattern(OdDbHatch::kUserDefined, OdString(L"U"));
    // The table holds degrees, the hatch takes radians: 45 becomes about 0.785. The -1 of a solid
    // entry never gets here.
    hatch->setPatternAngle(item.Angle * OdaPI / 180.0);
    hatch->setPatternSpace(item.Spacing);
  }
  hatch->setHatchStyle(OdDbHatch::kNormal);
  state.NewHatchIds.push_back(owner->appendOdDbEntity(hatch.get()));
  OdGePoint2dArray vertices;
  OdGeDoubleArray bulges;
  for (unsigned i = 0; i < outline.Points.size(); ++i) {
    vertices.push_back(OdGePoint2d(outline.Points[i].x, outline.Points[i].y));
    // The loop needs one bulge per vertex, so missing ones are filled with 0, a straight segment.
    bulges.push_back(i < outline.Bulges.size() ? outline.Bulges[i] : 0.0);
  }
  hatch->appendLoop(OdDbHatch::kExternal | OdDbHatch::kPolyline, vertices, bulges);
}

bool HatchRoom(OdDbDatabase* database, OdDbBlockTableRecord* owner, DataMiningState& state, RoomLease& room,
               const RoomOutline& outline, const OdGePoint3d& textPosition, const AreaRecord* entry,
               const std::vector<ColourRange>& ranges, LeaseDraws& draws) {
  bool made = false;
  switch (room.Case) {
    case LeaseCase::Found:
      // The index n pairs the hatch layer with the entry's colour codes, so both lists must keep
      // the same order.
      for (unsigned n = 0; n < state.HatchLayerList.size(); ++n) {
        const OdString& layer = state.HatchLayerList[n];
        // Done before looking at the codes, so a layer for which the entry has none also loses its
        // old hatches.
        RemoveExistingHatches(database, layer, textPosition, state);
        if (!entry || n >= entry->ColorCodes.size() || entry->ColorCodes[n].empty()) continue;
        const std::vector<int>& codes = entry->ColorCodes[n];
        if (SetAreaColor(database, owner, codes, outline, layer, state) > 0) made = true;
        // Only the first code is listed, and it is listed even when SetAreaColor made no hatch.
        room.Hatches.push_back(HatchEntry{codes.front(), OdStringToUtf8(layer)});
      }
      break;
    case LeaseCase::Tenant:
      // Gives 2025 to 2029. It has to be set before AddRoom, which builds the lease dates of a
      // tenant room from it.
      room.LeaseYear = 2025 + draws.Draw(0, 4);
      for (unsigned n = 0; n < state.HatchLayerList.size(); ++n) {
        const std::string layer = OdStringToUtf8(state.HatchLayerList[n]);
        // A hatch layer beyond the colour-table layers has no range to draw from.
        int position = 0;
        // The draw is made even for layers whose code ignores the position, so it counts in the
        // run's sequence. The count test keeps an empty range, 1 to 0, from the distribution,
        // which requires low <= high.
        if (n < ranges.size() && ranges[n].Count >= 1) position = draws.Draw(1, ranges[n].Count);
        const int code = TenantColourCode(layer, room.LeaseYear, room.Cost, room.Sales, position);
        if (code > 0) HatchWithCode(database, owner, state, room, outline, layer, code);
      }
      break;
    case LeaseCase::Vacant:
      // Takes no draws and leaves the result false, as the tenant case does: only the found case
      // reports a hatch made.
      for (const VacantHatch& hatch : kVacantHatches)
        HatchWithCode(database, owner, state, room, outline, hatch.Layer, hatch.Code);
      break;
  }
  return made;
}
