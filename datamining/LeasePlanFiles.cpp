// The three JSON side files of a demonstration lease plan: the detailed file (lease summary and
// detail tabs per space), the spaces file (space number and header) and the simple file (texts
// and hatch colour codes per room). Their layout is fixed line by line; each file is written
// whole at the end.
#include <cmath>
#include <cstdio>
#include <iomanip>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "datamining/HatchOutline.h"
#include "datamining/JsonReport.h"
#include "datamining/LeasePlan.h"
#include "log/Messages.h"

namespace {

std::string Tabs(int n) { return std::string(static_cast<size_t>(n), '\t'); }

// A line of n tabs, the text and a line feed.
void Line(std::string& out, int tabs, const std::string& text) { out += Tabs(tabs) + text + "\n"; }

std::string Json(const OdString& text) { return EscapeJsonText(OdStringToUtf8(text)); }
std::string Json(const std::string& text) { return EscapeJsonText(text); }

// A text block of the simple file's "Text" list.
void TextBlock(std::string& out, const char* layer, const OdString& value, bool last) {
  Line(out, 4, "{");
  Line(out, 5, std::string("\"Layer\": \"") + layer + "\",");
  Line(out, 5, "\"Value\" : \"" + Json(value) + "\"");
  Line(out, 4, last ? "}" : "},");
}

// Month and day are not padded: 3, 1, 2022 gives "3/1/2022".
std::string Date(int month, int day, int year) {
  return std::to_string(month) + "/" + std::to_string(day) + "/" + std::to_string(year);
}

}  // namespace

std::string JsonAsciiText(const OdString& text) {
  std::string out;
  char buffer[8];
  // Six characters and the terminator fit the buffer of eight. The mask keeps the value to four
  // digits.
  auto unit = [&](unsigned value) {
    std::snprintf(buffer, sizeof(buffer), "\\u%04X", value & 0xFFFFu);
    out += buffer;
  };
  for (int i = 0; i < text.getLength(); ++i) {
    const unsigned c = static_cast<unsigned>(text[i]);
    if (c == '"') out += "\\\"";
    else if (c == '\\') out += "\\\\";
    else if (c < 0x20 || (c > 0x7F && c <= 0xFFFF)) unit(c);
    else if (c > 0xFFFF && c <= 0x10FFFF) {
      // A character beyond the basic plane becomes a surrogate pair: U+1F600 leaves v = 0xF600,
      // whose upper bits give D83D and whose lower ten bits give DE00. Halves already stored as
      // separate units take the branch above and are escaped one by one.
      const unsigned v = c - 0x10000;
      unit(0xD800 + (v >> 10));
      unit(0xDC00 + (v & 0x3FF));
    } else if (c > 0x10FFFF) unit(0xFFFD);
    else out += static_cast<char>(c);
  }
  return out;
}

std::string PercentEncoded(const std::string& utf8) {
  static const char* const hex = "0123456789ABCDEF";
  std::string out;
  // Works on bytes, not characters, so "é" (C3 A9 in UTF-8) becomes "%C3%A9". The unsigned type
  // keeps the shifted value within the 16 hexadecimal digits.
  for (unsigned char c : utf8) {
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

OdString AreaText(double areaValue) {
  char buffer[64];
  std::string text;
  // The exponent form keeps its four decimals: 1250000 gives "1.2500e+06". Its zeros must not be
  // trimmed, as they could belong to the exponent.
  if (std::fabs(areaValue) >= 1000000.0) {
    std::snprintf(buffer, sizeof(buffer), "%.4e", areaValue);
    text = buffer;
  } else {
    // 1234.5 is printed as "1234.5000" and trimmed to "1234.5"; 100 stops at "100.0", because the
    // zero right after the point is kept.
    std::snprintf(buffer, sizeof(buffer), "%.4f", areaValue);
    text = buffer;
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
  }
  return Utf8ToOdString(text + " m\xC2\xB2");
}

LeasePlanSideFiles::LeasePlanSideFiles(const OdString& output)
    : DetailedName(ReplaceFinalExtension(output, OdString(L"_detailed.json"))),
      SpacesName(ReplaceFinalExtension(output, OdString(L"_spaces.json"))),
      SimpleName(ReplaceFinalExtension(output, OdString(L"_simple.json"))) {}

// Opens the "spaces" and "Areas" lists that AddRoom fills and Finish closes, so it has to run
// once, before the first room.
void LeasePlanSideFiles::WriteHeads(const OdString& propertyName, const OdString& floorName) {
  Line(m_detailed, 0, "{");
  Line(m_detailed, 1, "\"data\" : {");
  Line(m_detailed, 2, "\"planType\" : \"Lease Plan\",");
  Line(m_detailed, 2, "\"propertyNumber\" : \"" + JsonAsciiText(propertyName) + "\",");
  Line(m_detailed, 2, "\"planName\" : \"" + JsonAsciiText(floorName) + "\",");
  Line(m_detailed, 2, "\"spaces\" : [");
  Line(m_spaces, 0, "{");
  Line(m_spaces, 2, "\"spaces\" : [");
  Line(m_simple, 0, "{");
  Line(m_simple, 1, "\"Areas\": [");
}

void LeasePlanSideFiles::AddRoom(const RoomLease& room, const OdString& propertyName, const OdString& floorName,
                                 LeaseDraws& draws) {
  // The detailed entry first: it takes the room's last draws, and a room is listed whole.
  const std::string detailed = DetailedEntry(room, propertyName, floorName, draws);

  // The separator goes before each room but the first, so no comma follows the last one. For this
  // to work an entry ends at its closing brace without a line feed; the separator or Finish
  // supplies it.
  if (!m_firstRoom) {
    m_spaces += ",\n";
    m_simple += ",\n";
  }
  m_firstRoom = false;
  Line(m_spaces, 2, "{");
  Line(m_spaces, 3, "\"spaceHeader\": \"" + Json(room.Tenant) + "\",");
  Line(m_spaces, 3, "\"spaceNumber\": \"" + Json(room.RoomId) + "\"");
  m_spaces += Tabs(2) + "}";

  Line(m_simple, 2, "{");
  Line(m_simple, 3, "\"RoomId\": \"" + Json(room.RoomId) + "\",");
  Line(m_simple, 3, "\"Text\" : [");
  TextBlock(m_simple, "Lumisift_Area", room.AreaText, false);
  TextBlock(m_simple, "Lumisift_Name", room.Tenant, false);
  TextBlock(m_simple, "Lumisift_Costs", room.CostsText, false);
  TextBlock(m_simple, "Lumisift_Sales", room.SalesText, true);
  Line(m_simple, 3, "],");
  Line(m_simple, 3, "\"Areas\": [");
  for (size_t i = 0; i < room.Hatches.size(); ++i) {
    if (i) m_simple += ",\n";
    Line(m_simple, 4, "{");
    Line(m_simple, 5, "\"ColorCode\": \"" + std::to_string(room.Hatches[i].Code) + "\",");
    Line(m_simple, 5, "\"Layer\": \"" + Json(room.Hatches[i].Layer) + "\"");
    m_simple += Tabs(4) + "}";
  }
  // Ends the line of the last hatch. A room without hatches gets an empty line between the
  // brackets, which is still valid JSON.
  m_simple += "\n";
  Line(m_simple, 3, "]");
  m_simple += Tabs(2) + "}";

  if (!m_firstDetailed) m_detailed += ",\n";
  m_firstDetailed = false;
  m_detailed += detailed;
}

// The order and number of draws are part of the result: all rooms share one engine, so a draw
// added, removed or moved changes everything invented after it. A vacant room takes two draws,
// another room eight, or eleven when it gets a future tenant.
std::string LeasePlanSideFiles::DetailedEntry(const RoomLease& room, const OdString& propertyName,
                                              const OdString& floorName, LeaseDraws& draws) {
  OdString shown = room.WrappedTenant;
  // "\P" is the paragraph break of the wrapped drawing text; the JSON shows the name on one line.
  shown.replace(L"\\P", L" ");
  const std::string name = JsonAsciiText(shown);
  const std::string area = JsonAsciiText(room.AreaText);
  const std::string id = Json(room.RoomId);
  const std::string mall = JsonAsciiText(propertyName);
  const std::string floor = JsonAsciiText(floorName);

  std::ostringstream reals;  // reals in the file's current notation
  // The notation carries over between rooms through the member flag, since each call builds its
  // own stream.
  if (m_fixedReals) reals << std::fixed << std::setprecision(2);
  auto real = [&](double value) {
    // Emptying the text leaves the stream's format flags in place, so the notation survives from
    // one value to the next.
    reals.str(std::string());
    reals << value;
    return reals.str();
  };

  std::string out;
  Line(out, 3, "{");
  Line(out, 3, "\"spaceNumber\": \"" + id + "\", ");
  Line(out, 3, "\"spaceHeader\": \"" + name + "\", ");
  Line(out, 3, "\"summary\": {");
  Line(out, 4, "\"GLA\": \"" + area + "\",");
  Line(out, 4, "\"Actual Footprint SF\" : \"" + area + "\",");
  const int startYear = 2024 - draws.Draw(0, 4);
  const int startMonth = draws.Draw(1, 12);
  // The lease ends in the month before its start month: a start in March ends in February, a start
  // in January ends in December.
  const int endMonth = startMonth - 1 == 0 ? 12 : startMonth - 1;
  // A room with an "Areas" entry draws no lease year: its lease runs five years from its start.
  const int leaseYear = room.Case == LeaseCase::Found ? startYear + 5 : room.LeaseYear;
  // The year is passed along because February's length depends on it.
  const int endDay = GetDaysInMonth(endMonth, leaseYear);
  const std::string start = Date(startMonth, 1, startYear);

  // Returns before the remaining draws and without writing a real, so a vacant room leaves the
  // notation of later rooms as it was.
  if (room.Case == LeaseCase::Vacant) {
    Line(out, 4, "\"Lease Start Date\" : \"\",");
    Line(out, 4, "\"Lease End Date\" : \"\"");
    Line(out, 4, "},");
    Line(out, 3, "\"detailTabs\": [{");
    Line(out, 5, "\"caption\": \"Tenant Information (Vacant)\",");
    Line(out, 5, "\"detail\" : {");
    Line(out, 6, "\"Mall Name\" : \"" + mall + "\",");
    Line(out, 6, "\"Property #\" : \"" + floor + "\",");
    Line(out, 6, "\"DBA\": \"Vacant\",");
    Line(out, 6, "\"Space #\": \"" + id + "\",");
    Line(out, 6, "\"GLA\": \"" + area + "\",");
    Line(out, 6, "\"Lease Start Date\" : \"\",");
    Line(out, 6, "\"Lease End Date\" : \"\",");
    Line(out, 6, "\"Actual Footprint SF\" : \"" + area + "\",");
    Line(out, 6, "\"Sales R12\": \"\",");
    Line(out, 6, "\"Sales R12 PSF\" : \"\",");
    Line(out, 6, "\"Occupancy Cost\": \"\",");
    Line(out, 6, "\"Occupancy Cost PSF\" : \"\"");
    Line(out, 6, "}");
    Line(out, 5, "}");
    Line(out, 4, "]");
    out += Tabs(3) + "}";
    return out;
  }

  // Decides on the future tenant tab further down: 0 to 8 out of 0 to 100, about 9 % of the rooms.
  // It is drawn here to hold its place in the sequence.
  const int future = draws.Draw(0, 100);
  const int executedMonth = draws.Draw(1, 12);
  const int executedDay = GetDaysInMonth(executedMonth, startYear - 2);
  // As doubles, the products below cannot overflow an int and the cost ratio is not cut to a whole
  // number.
  const double c = room.Cost, s = room.Sales, a = room.AreaValue;
  const std::string end = Date(endMonth, endDay, leaseYear);
  Line(out, 4, "\"Lease Start Date\" : \"01/01/2016\",");
  Line(out, 4, "\"Lease End Date\" : \"12/31/" + std::to_string(leaseYear) + "\"");
  Line(out, 4, "},");
  Line(out, 3, "\"detailTabs\": [{");
  Line(out, 5, "\"caption\": \"Tenant Information (" + name + ")\",");
  Line(out, 5, "\"detail\" : {");
  Line(out, 6, "\"Mall Name\" : \"" + mall + "\",");
  Line(out, 6, "\"Property #\" : \"" + floor + "\",");
  Line(out, 6, "\"DBA\": \"" + name + "\",");
  Line(out, 6, "\"Space #\": \"" + id + "\",");
  Line(out, 6, "\"GLA\": \"" + area + "\",");
  Line(out, 6, "\"Lease Start Date\" : \"" + start + "\",");
  Line(out, 6, "\"Lease End Date\" : \"" + end + "\",");
  Line(out, 6, "\"Rent Expiration Date\" : \"" + end + "\",");
  Line(out, 6, "\"Actual Footprint SF\" : \"" + area + "\",");
  // Cost and sales are per area unit, and rent is taken as 90 % of cost: cost 50 on area 100 gives
  // a total of 4500 and 45 per unit. In the first such room these still print in default notation,
  // where 1234567 appears as 1.23457e+06.
  Line(out, 6, "\"Total Rent\": \"$" + real(0.9 * c * a) + "\",");
  Line(out, 6, "\"Total Rent PSF\" : \"$" + real(0.9 * c) + "\",");
  Line(out, 6, "\"Sales R12\": \"$" + real(s * a) + "\",");
  Line(out, 6, "\"Sales R12 PSF\" : \"$" + std::to_string(room.Sales) + "\",");
  // From here on every real of the file has two decimals.
  m_fixedReals = true;
  // The flag just set is read only when a stream is built, so the stream already in use has to be
  // switched as well.
  reals << std::fixed << std::setprecision(2);
  Line(out, 6, "\"Occupancy Cost\": \"" + real(c / s * 100.0) + "%\",");
  Line(out, 6, "\"Occupancy Cost PSF\" : \"$" + std::to_string(room.Cost) + "\",");
  Line(out, 6, "\"Deal Type\": \"REN\",");
  // Each draw has its own statement because the operands of a chain of + may be evaluated in
  // varying order, which would mix up the numbers.
  const int leaseId = draws.Draw(1000000, 9999999);
  const int leaseSuffix = draws.Draw(0, 9);
  Line(out, 6, "\"Lease ID\" : \"" + std::to_string(leaseId) + "-" + std::to_string(leaseSuffix) + "\",");
  Line(out, 6, "\"Lease Type\" : \"Retail\",");
  Line(out, 6, "\"Lease Status\" : \"Open\",");
  const int dealId = draws.Draw(1000000, 9999999);
  Line(out, 6, "\"Deal ID\" : \"S" + std::to_string(dealId) + "\",");
  Line(out, 6, "\"Deal Stage\" : \"Executed\",");
  Line(out, 6, "\"Deal Record Type\" : \"Permanent\",");
  Line(out, 6, "\"Date of Possession (Mutually Agreed)\" : \"" + start + "\",");
  Line(out, 6, "\"Date of Possession (Projected Per TC)\" : \"" + start + "\",");
  Line(out, 6, "\"Store Opening (Projected Per TC)\" : \"" + start + "\",");
  Line(out, 6, "\"Executed Date\": \"" + Date(executedMonth, executedDay, startYear - 2) + "\",");
  Line(out, 6, "\"Merchandise Category\" : \"" + Json(room.Category) + "\",");
  // Values 7, 8 and 9 of ten give "Yes", so 30 % of the rooms.
  const bool kickout = draws.Draw(0, 9) > 6;
  Line(out, 6, std::string("\"Kickout Y/N (within 24 months)\": \"") + (kickout ? "Yes" : "No") + "\"");
  // Closes the "detail" object only. The tab around it is closed either by the "}," that leads
  // into the future tab or by the shared "}" at the end.
  Line(out, 6, "}");

  if (future <= 8) {
    const int term = draws.Draw(1, 4);
    // A factor from 0.80 to 1.20; dividing by 100.0 rather than 100 keeps the fraction.
    const double rentGrowth = 1 + draws.Draw(-20, 20) / 100.0;
    const double salesGrowth = 1 + draws.Draw(-20, 20) / 100.0;
    // The new tenant starts in the month after the old lease ends: an end in December 2026 gives
    // 1/2027.
    int commencementMonth = endMonth + 1, commencementYear = leaseYear;
    if (commencementMonth > 12) {
      commencementMonth = 1;
      ++commencementYear;
    }
    Line(out, 5, "},");
    Line(out, 5, "{");
    Line(out, 5, "\"caption\": \"Future Tenant Information (" + name + ")\",");
    Line(out, 5, "\"detail\" : {");
    Line(out, 6, "\"Property #\": \"" + id + "\",");
    Line(out, 6, "\"GLA\": \"" + area + "\",");
    Line(out, 6, "\"Actual Footprint SF\" : \"" + area + "\",");
    Line(out, 6, "\"DBA\": \"" + name + "\",");
    Line(out, 6, "\"Total Rent\": \"$" + real(0.9 * (c * rentGrowth) * a) + "\",");
    Line(out, 6, "\"Total Rent PSF\" : \"$" + real(0.9 * (c * rentGrowth)) + "\",");
    Line(out, 6, "\"Sales R12\": \"$" + real((s * salesGrowth) * a) + "\",");
    Line(out, 6, "\"Sales R12 PSF\" : \"$" + real(s * salesGrowth) + "\",");
    // Both growth factors enter the ratio: cost 10 times 1.1 over sales 100 times 0.8 is 11 / 80,
    // written as "13.75%".
    Line(out, 6, "\"Occupancy Cost\": \"" + real((c * rentGrowth) / (s * salesGrowth) * 100.0) + "%\",");
    Line(out, 6, "\"Occupancy Cost PSF\" : \"$" + real(c * rentGrowth) + "\",");
    Line(out, 6, "\"Term (Months)\": \"" + std::to_string(12 * term) + "\",");
    Line(out, 6, "\"Projected Rent Commencement Date\": \"" + std::to_string(commencementMonth) + "/01/" +
                     std::to_string(commencementYear) + "\",");
    Line(out, 6, "\"Rent Expiration Date\" : \"" + Date(endMonth, endDay, leaseYear + term) + "\",");
    Line(out, 6, "\"Deal Rent Type\": \"Standard\"");
    Line(out, 6, "}");
  }
  // Closes the last tab, whether that is the current tenant's or the future one.
  Line(out, 5, "}");
  Line(out, 4, "]");
  out += Tabs(3) + "}";
  return out;
}

// Appends the tails to the member texts, so it may run only once, after the last room. The
// accessors return complete JSON only from then on.
bool LeasePlanSideFiles::Finish() {
  m_spaces += "\n" + Tabs(1) + "]\n}";
  m_simple += "\n" + Tabs(1) + "]\n}\n";
  // With no room added, the head already ended in a line feed and no entry is waiting for one.
  if (!m_firstDetailed) m_detailed += "\n";
  Line(m_detailed, 2, "]");
  Line(m_detailed, 1, "}");
  Line(m_detailed, 0, "}");
  bool written = WriteReportFile(SpacesName, m_spaces);
  // The call stands before "&& written" so that a failure of one file does not keep the others
  // from being written.
  written = WriteReportFile(SimpleName, m_simple) && written;
  written = WriteReportFile(DetailedName, m_detailed) && written;
  return written;
}
