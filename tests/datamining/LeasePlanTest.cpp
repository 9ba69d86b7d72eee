// The parts of the lease-plan generator that need no drawing: the tenant tables, the colour
// codes of the plan views, the area text and escaping, and the three side files written for
// rooms whose values are given, with the draws of a fixed seed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "common/StringUtils.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "datamining/LeasePlan.h"
#include "datamining/TenantTables.h"

namespace {

namespace fs = std::filesystem;

// ---- Tenant tables -------------------------------------------------------------------------------

TEST(TenantTables, SizesAndNames) {
  // The tables are checked as the constructor leaves them. RemoveRepeats has not run, so these
  // sizes still include the repeated names.
  const TenantTables tables;
  EXPECT_EQ(tables.Table1.size(), 483u);
  EXPECT_EQ(tables.Table2.size(), 204u);
  EXPECT_EQ(tables.Table3.size(), 96u);
  EXPECT_EQ(tables.Table4.size(), 103u);
  for (const auto* table : {&tables.Table1, &tables.Table2, &tables.Table3, &tables.Table4})
    for (const std::string& name : *table) {
      EXPECT_GE(name.size(), 2u) << name;
      // The lower bound counts UTF-8 bytes, the upper one OdString characters: a letter such as é
      // is two bytes but counts once towards the 25.
      EXPECT_LE(Utf8ToOdString(name).getLength(), 25) << name;
    }
  // Alphabetical, a handful out of order.
  int outOfOrder = 0;
  // The comparison goes by byte value, so a lower-case or accented letter sorts after any capital.
  // That alone can make a neighbouring pair count as out of order, hence a limit instead of zero.
  for (size_t i = 1; i < tables.Table1.size(); ++i) outOfOrder += tables.Table1[i] < tables.Table1[i - 1];
  EXPECT_LT(outOfOrder, 10);
  EXPECT_EQ(FoodCourtRoomIds().size(), 24u);
  // The match is on the whole id and respects case: the letter suffix belongs to the number, and
  // "2533a" is a different room from "2533A".
  EXPECT_TRUE(IsFoodCourtRoom("2533A"));
  EXPECT_TRUE(IsFoodCourtRoom("2522"));
  EXPECT_FALSE(IsFoodCourtRoom("2533a"));
  EXPECT_FALSE(IsFoodCourtRoom("2534"));
}

// A name that has been taken leaves an empty string behind and the vector keeps its length, so the
// names still available have to be counted and cannot be read from size().
int Present(const std::vector<std::string>& table) {
  return static_cast<int>(std::count_if(table.begin(), table.end(), [](const std::string& n) { return !n.empty(); }));
}

// Ignores letter case. Emptied slots are passed over, so they cannot count as a name that the
// table holds.
bool Holds(const std::vector<std::string>& table, const std::string& name) {
  for (const std::string& other : table)
    if (!other.empty() && EqualsNoCase(other, name)) return true;
  return false;
}

// After the repeats are gone no name of the first two tables can be given twice, and a name
// shared with the large-format table stays there only.
TEST(TenantTables, RepeatsAreRemoved) {
  TenantTables tables;
  // Copies from before the removal. The large-format table is the one that keeps a shared name, so
  // it has to come through unchanged, and so does the fourth.
  const std::vector<std::string> table3 = tables.Table3, table4 = tables.Table4;
  tables.RemoveRepeats();
  // Strictly less: the built-in tables do contain repeats. If nothing were removed, the counters
  // below could agree and still prove nothing about the removal.
  EXPECT_LT(tables.Remaining1, TenantTable1Size);
  EXPECT_LT(tables.Remaining2, TenantTable2Size);
  // The counters are stored apart from the vectors, so they must be lowered with each name that is
  // emptied. A counter that is too high would promise names that are no longer there.
  EXPECT_EQ(tables.Remaining1, Present(tables.Table1));
  EXPECT_EQ(tables.Remaining2, Present(tables.Table2));
  EXPECT_EQ(tables.Table3, table3);
  EXPECT_EQ(tables.Table4, table4);
  for (size_t i = 0; i < tables.Table1.size(); ++i) {
    const std::string& name = tables.Table1[i];
    if (name.empty()) continue;
    // Starting at i + 1 compares each pair once and keeps a name from matching itself. Emptied
    // slots further on need no test, since name is not empty here.
    for (size_t j = i + 1; j < tables.Table1.size(); ++j) EXPECT_FALSE(EqualsNoCase(name, tables.Table1[j])) << name;
    EXPECT_FALSE(Holds(tables.Table2, name)) << name;
    EXPECT_FALSE(Holds(tables.Table3, name)) << name;
  }
  // Table2 against Table1 needs no second pass: the loop above already looked up the names of
  // Table1 in Table2.
  for (const std::string& name : tables.Table2)
    if (!name.empty()) EXPECT_FALSE(Holds(tables.Table3, name)) << name;
}

TEST(TenantTables, TakingANameEmptiesItAndWalksOn) {
  std::vector<std::string> table{"A", "", "C"};
  // Positions count from 1. Position 2 is the empty slot, so the walk moves on to "C" and empties
  // it. Position 3 is then empty as well, and the walk wraps round to "A".
  EXPECT_EQ(TakeTenantName(table, 2), "C");
  EXPECT_EQ(table, (std::vector<std::string>{"A", "", ""}));
  // From the last entry the walk goes on at the start.
  EXPECT_EQ(TakeTenantName(table, 3), "A");
  // With every slot empty the walk has to stop after one round and give an empty string. A table
  // without entries gives the same answer, with no slot to start from.
  EXPECT_EQ(TakeTenantName(table, 1), "");
  std::vector<std::string> none;
  EXPECT_EQ(TakeTenantName(none, 1), "");
}

// ---- Plan views ----------------------------------------------------------------------------------

TEST(PlanViews, TenantColourCodes) {
  // Layer names match in any letter case. The expiry view counts years from 2024, so 2028 gives 4
  // and 2029 gives 5. The cost view goes by cost / sales: 100 / 1000 is 10 % and gives 1, 150 /
  // 1000 is 15 % and gives 2, so both limits belong to the higher code. Those rows pass position
  // 9, which no cost code equals, so a fall back to the drawn position would show. The sales view
  // returns the position itself.
  struct Case {
    const char* layer;
    int year, cost, sales, position, code;
  } cases[] = {
      {"VIEW_BUDGET_PLAN", 2025, 100, 1000, 3, 1},
      {"view_budget_plan", 2026, 100, 1000, 3, 2},
      {"VIEW_BUDGET_PLAN", 2027, 100, 1000, 3, 0},
      {"VIEW-BUDGET-PLAN", 2025, 100, 1000, 3, 3},  // words joined by minus signs: the drawn position
      {"VIEW-STANDARD-PLAN", 2027, 100, 1000, 1, 3},
      {"VIEW-STATUS-PLAN", 2028, 100, 1000, 1, 0},
      {"VIEW-DEEP-DIVE-LEASE-PLAN", 2028, 100, 1000, 1, 0},
      {"VIEW-EXPIRATIONS-LEASE-PLAN", 2028, 100, 1000, 1, 4},
      {"VIEW-EXPIRATIONS-LEASE-PLAN", 2029, 100, 1000, 1, 5},
      {"VIEW-OCCUPANCY-COST-PLAN", 2025, 100, 2500, 9, 0},  // 4 %
      {"VIEW-OCCUPANCY-COST-PLAN", 2025, 100, 1000, 9, 1},  // exactly 10 %
      {"VIEW-OCCUPANCY-COST-PLAN", 2025, 150, 1000, 9, 2},  // exactly 15 %
      {"VIEW-OCCUPANCY-COST-PLAN", 2025, 200, 1000, 9, 3},
      {"VIEW-OCCUPANCY-COST-PLAN", 2025, 450, 800, 9, 4},   // 56.25 %
      {"VIEW-SALES-PRODUCTIVITY-PLAN", 2025, 100, 1000, 2, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TenantColourCode(c.layer, c.year, c.cost, c.sales, c.position), c.code) << c.layer << " " << c.year;
}

TEST(PlanViews, ColourRangesPerLayer) {
  LayerColorTable table(3);
  table[0].Layer = "View-A";
  // The colour entries stay at their defaults, because just their number goes into a range.
  table[0].Colors.resize(4);
  table[1].Layer = "VIEW-B";
  table[1].Colors.resize(2);
  table[2].Layer = "view-a";  // the same layer in other letters: its entries count with the first
  table[2].Colors.resize(1);
  const std::vector<ColourRange> ranges = ColourRanges(table);
  ASSERT_EQ(ranges.size(), 2u);
  // Ranges come in the order in which layers first appear, with upper-case names. "View-A" has 4
  // entries and "view-a" adds 1, so the first range counts 5 and the table's three rows give two
  // ranges.
  EXPECT_EQ(ranges[0].Layer, "VIEW-A");
  EXPECT_EQ(ranges[0].Count, 5);
  EXPECT_EQ(ranges[1].Layer, "VIEW-B");
  EXPECT_EQ(ranges[1].Count, 2);
}

// ---- Texts ---------------------------------------------------------------------------------------

TEST(LeaseTexts, AreaEscapesAndLinks) {
  // Up to four digits follow the point. Trailing zeros go, but one digit stays, so 125 becomes
  // "125.0". A value in exponent form has its mantissa rounded the same way: 1.234567 becomes
  // 1.2346. The bytes C2 B2 are the superscript two in UTF-8.
  EXPECT_EQ(OdStringToUtf8(AreaText(125.0)), "125.0 m\xC2\xB2");
  EXPECT_EQ(OdStringToUtf8(AreaText(123.4)), "123.4 m\xC2\xB2");
  EXPECT_EQ(OdStringToUtf8(AreaText(123.4567)), "123.4567 m\xC2\xB2");
  EXPECT_EQ(OdStringToUtf8(AreaText(0.0)), "0.0 m\xC2\xB2");
  EXPECT_EQ(OdStringToUtf8(AreaText(1234567.0)), "1.2346e+06 m\xC2\xB2");
  EXPECT_EQ(JsonAsciiText(Utf8ToOdString("123.4 m\xC2\xB2")), "123.4 m\\u00B2");
  EXPECT_EQ(JsonAsciiText(Utf8ToOdString("A \"B\" \\ C\tD")), "A \\\"B\\\" \\\\ C\\u0009D");
  // A character above U+FFFF needs a surrogate pair. U+1F600 less 0x10000 is 0xF600; its upper ten
  // bits, 0x3D, give D83D and its lower ten, 0x200, give DE00.
  EXPECT_EQ(JsonAsciiText(Utf8ToOdString("\xF0\x9F\x98\x80")), "\\uD83D\\uDE00");
  EXPECT_EQ(PercentEncoded("2533A"), "2533A");
  // Encoding works on UTF-8 bytes, so ü yields two escapes. The ampersand must be encoded because
  // the id ends up as a query value in the room's link, where a bare one would begin another
  // parameter.
  EXPECT_EQ(PercentEncoded("1 0&4/x?\"\xC3\xBC"), "1%200%264%2Fx%3F%22%C3%BC");
}

// ---- Side files ----------------------------------------------------------------------------------

class SideFiles : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place and returns a pointer into the same buffer, so the pattern
    // must be a writable string. A folder per test keeps parallel runs apart.
    std::string pattern = (fs::temp_directory_path() / "kvside-XXXXXX").string();
    if (char* made = ::mkdtemp(pattern.data())) folder_ = made;
  }
  void TearDown() override {
    // The overload with an error code does not throw when the removal fails, so a leftover folder
    // does not fail the test.
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  // The drawing's name serves as the base for the side file names; no drawing is created here.
  OdString Output() const { return Utf8ToOdString(folder_ + "/plan.dxf"); }
  // Binary mode keeps the bytes as written. A file that cannot be opened reads as an empty string,
  // so a comparison with expected text fails instead of the test stopping.
  std::string Read(const std::string& name) const {
    std::ifstream in(folder_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string folder_;
};

TEST_F(SideFiles, WithoutRooms) {
  LeasePlanSideFiles files(Output());
  files.WriteHeads(OdString(L"Sample Property"), OdString(L"Sample Floor"));
  // The files object is still alive when the texts are read back, so Finish itself must write the
  // closing lines and bring the contents to disk, not the destructor.
  ASSERT_TRUE(files.Finish());
  EXPECT_EQ(Read("plan_spaces.json"), "{\n\t\t\"spaces\" : [\n\n\t]\n}");
  EXPECT_EQ(Read("plan_simple.json"), "{\n\t\"Areas\": [\n\n\t]\n}\n");
  // The detailed list closes straight after its head. The other two files put a line break before
  // the closing bracket even without rooms, which gives their blank line; here that break appears
  // only after a room, as the expected text with three rooms shows.
  EXPECT_EQ(Read("plan_detailed.json"),
            "{\n\t\"data\" : {\n\t\t\"planType\" : \"Lease Plan\",\n\t\t\"propertyNumber\" : \"Sample Property\",\n"
            "\t\t\"planName\" : \"Sample Floor\",\n\t\t\"spaces\" : [\n\t\t]\n\t}\n}\n");
  EXPECT_FALSE(fs::exists(folder_ + "/plan.dxf"));
}

TEST_F(SideFiles, NamesFromTheFinalExtension) {
  // The extension is matched in any letter case and just at the end, so the ".dwg" inside the
  // folder name stays. A name without an extension gets the suffix appended.
  EXPECT_EQ(LeasePlanSideFiles(OdString(L"a.dwg.d/plan.DXF")).SpacesName, OdString(L"a.dwg.d/plan_spaces.json"));
  EXPECT_EQ(LeasePlanSideFiles(OdString(L"plan.dwg")).DetailedName, OdString(L"plan_detailed.json"));
  EXPECT_EQ(LeasePlanSideFiles(OdString(L"plan")).SimpleName, OdString(L"plan_simple.json"));
}

TEST_F(SideFiles, UnwritableFileIsAFailure) {
  // A folder with the file's name makes opening it for writing fail even for the root user, whom
  // file permissions would not stop.
  fs::create_directory(folder_ + "/plan_simple.json");
  LeasePlanSideFiles files(Output());
  files.WriteHeads(OdString(L"P"), OdString(L"F"));
  // One file that fails turns the whole result to false, but the other two must still be written.
  EXPECT_FALSE(files.Finish());
  EXPECT_FALSE(Read("plan_spaces.json").empty());
  EXPECT_FALSE(Read("plan_detailed.json").empty());
}

std::string Real2(double value) {
  char buffer[64];
  std::snprintf(buffer, sizeof(buffer), "%.2f", value);
  return buffer;
}

// Division by four is enough for the years asked for here, 2018 to 2029, as no century year lies
// among them.
int DaysIn(int month, int year) {
  if (month == 2) return year % 4 == 0 ? 29 : 28;
  return month == 4 || month == 6 || month == 9 || month == 11 ? 30 : 31;
}

// Three rooms: a tenant (the first room that is not vacant writes its first reals in general
// notation), a vacant room and a room with an "Areas" entry. The draws of each room's detailed
// entry are replayed here from the same seed.
TEST_F(SideFiles, ExactTextOnAFixedSeed) {
  // A seed whose first room gets a future-tenant tab (future-tenant draw of 8 or less).
  std::uint32_t seed = 1;
  // Each try starts a new generator and repeats the first three draws of a leased room in their
  // order: start year, start month, future tenant. About one seed in eleven passes (9 of 101
  // values). A draw added before the third in the generator must be added here too.
  for (;; ++seed) {
    std::mt19937 probe(seed);
    auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(probe); };
    draw(0, 4);
    draw(1, 12);
    if (draw(0, 100) <= 8) break;
  }
  // Started again from the seed, since the probe is already three draws ahead. The standard does
  // not fix what uniform_int_distribution returns for a given engine state, so the expected values
  // are drawn at run time and not written down as constants.
  std::mt19937 replay(seed);
  auto draw = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(replay); };

  RoomLease tenant;
  tenant.RoomId = "2533A";
  tenant.Tenant = Utf8ToOdString("Caf\xC3\xA9 \"Ost\" Kiosk");
  // \P is the line break of multi-line text. The side files must show it as a blank, while the
  // accent and the quotes test the escaping.
  tenant.WrappedTenant = Utf8ToOdString("Caf\xC3\xA9 \"Ost\"\\PKiosk");
  tenant.AreaValue = 10.0;
  tenant.AreaText = AreaText(10.0);
  tenant.Sales = 1000;
  tenant.Cost = 333;
  tenant.SalesText = L"$1000";
  tenant.CostsText = L"$333";
  tenant.Case = LeaseCase::Tenant;
  tenant.Category = "350 - Food Court";
  tenant.LeaseYear = 2028;
  tenant.Hatches = {{4, "VIEW-EXPIRATIONS-LEASE-PLAN"}, {4, "VIEW-OCCUPANCY-COST-PLAN"}};
  // Sales and costs texts are left empty and must appear as empty values in the simple file.
  RoomLease vacant;
  vacant.RoomId = "102";
  vacant.Tenant = vacant.WrappedTenant = L"Vacant";
  vacant.AreaValue = 123.4;
  vacant.AreaText = AreaText(123.4);
  vacant.Case = LeaseCase::Vacant;
  vacant.Hatches = {{3, "VIEW-BUDGET-PLAN"}, {5, "VIEW-DEEP-DIVE-LEASE-PLAN"}, {6, "VIEW-EXPIRATIONS-LEASE-PLAN"},
                    {6, "VIEW-STANDARD-PLAN"}, {4, "VIEW-STATUS-PLAN"}};
  RoomLease found;
  found.RoomId = "103";
  found.Tenant = found.WrappedTenant = L"Found Ltd";
  found.AreaValue = 50.0;
  // Given text is passed through as it stands, not formed from AreaValue, which still enters the
  // rent and sales products.
  found.AreaText = L"50 sq";
  found.Sales = 2000;
  found.Cost = 100;
  found.SalesText = L"$2,000";
  found.CostsText = L"$100";
  // Category and LeaseYear keep their defaults: the expected text takes the category from this
  // struct, and the missing year is worked out from the start year.
  found.Case = LeaseCase::Found;
  found.Hatches = {{2, "VIEW-EXPIRATIONS-LEASE-PLAN"}};

  LeasePlanSideFiles files(Output());
  // One draw sequence serves all three rooms, so the order of the AddRoom calls decides which
  // numbers a room gets. The replay below has to go through the rooms in the same order.
  LeaseDraws draws(seed);
  files.WriteHeads(OdString(L"Mall"), OdString(L"Level 2"));
  files.AddRoom(tenant, OdString(L"Mall"), OdString(L"Level 2"), draws);
  files.AddRoom(vacant, OdString(L"Mall"), OdString(L"Level 2"), draws);
  files.AddRoom(found, OdString(L"Mall"), OdString(L"Level 2"), draws);
  ASSERT_TRUE(files.Finish());

  // ---- The spaces file: the names unwrapped, quotes escaped.
  EXPECT_EQ(Read("plan_spaces.json"),
            "{\n\t\t\"spaces\" : [\n"
            "\t\t{\n\t\t\t\"spaceHeader\": \"Caf\xC3\xA9 \\\"Ost\\\" Kiosk\",\n\t\t\t\"spaceNumber\": \"2533A\"\n\t\t},\n"
            "\t\t{\n\t\t\t\"spaceHeader\": \"Vacant\",\n\t\t\t\"spaceNumber\": \"102\"\n\t\t},\n"
            "\t\t{\n\t\t\t\"spaceHeader\": \"Found Ltd\",\n\t\t\t\"spaceNumber\": \"103\"\n\t\t}\n\t]\n}");

  // ---- The simple file.
  auto texts = [](const std::string& area, const std::string& name, const std::string& costs,
                  const std::string& sales) {
    // Costs come before sales in this file. The last entry has no comma.
    return "\t\t\t\"Text\" : [\n"
           "\t\t\t\t{\n\t\t\t\t\t\"Layer\": \"Lumisift_Area\",\n\t\t\t\t\t\"Value\" : \"" + area + "\"\n\t\t\t\t},\n"
           "\t\t\t\t{\n\t\t\t\t\t\"Layer\": \"Lumisift_Name\",\n\t\t\t\t\t\"Value\" : \"" + name + "\"\n\t\t\t\t},\n"
           "\t\t\t\t{\n\t\t\t\t\t\"Layer\": \"Lumisift_Costs\",\n\t\t\t\t\t\"Value\" : \"" + costs + "\"\n\t\t\t\t},\n"
           "\t\t\t\t{\n\t\t\t\t\t\"Layer\": \"Lumisift_Sales\",\n\t\t\t\t\t\"Value\" : \"" + sales + "\"\n\t\t\t\t}\n"
           "\t\t\t],\n";
  };
  // Ends without comma or line break, so that the caller can join entries with ",\n" and close the
  // list after the last one.
  auto hatch = [](int code, const std::string& layer) {
    return "\t\t\t\t{\n\t\t\t\t\t\"ColorCode\": \"" + std::to_string(code) + "\",\n\t\t\t\t\t\"Layer\": \"" + layer +
           "\"\n\t\t\t\t}";
  };
  const std::string simple =
      "{\n\t\"Areas\": [\n"
      "\t\t{\n\t\t\t\"RoomId\": \"2533A\",\n" +
      texts("10.0 m\xC2\xB2", "Caf\xC3\xA9 \\\"Ost\\\" Kiosk", "$333", "$1000") + "\t\t\t\"Areas\": [\n" +
      hatch(4, "VIEW-EXPIRATIONS-LEASE-PLAN") + ",\n" + hatch(4, "VIEW-OCCUPANCY-COST-PLAN") +
      "\n\t\t\t]\n\t\t},\n"
      "\t\t{\n\t\t\t\"RoomId\": \"102\",\n" +
      texts("123.4 m\xC2\xB2", "Vacant", "", "") + "\t\t\t\"Areas\": [\n" + hatch(3, "VIEW-BUDGET-PLAN") + ",\n" +
      hatch(5, "VIEW-DEEP-DIVE-LEASE-PLAN") + ",\n" + hatch(6, "VIEW-EXPIRATIONS-LEASE-PLAN") + ",\n" +
      hatch(6, "VIEW-STANDARD-PLAN") + ",\n" + hatch(4, "VIEW-STATUS-PLAN") + "\n\t\t\t]\n\t\t},\n"
      "\t\t{\n\t\t\t\"RoomId\": \"103\",\n" +
      texts("50 sq", "Found Ltd", "$100", "$2,000") + "\t\t\t\"Areas\": [\n" + hatch(2, "VIEW-EXPIRATIONS-LEASE-PLAN") +
      "\n\t\t\t]\n\t\t}\n\t]\n}\n";
  EXPECT_EQ(Read("plan_simple.json"), simple);

  // ---- The detailed file.
  const std::string n = "Caf\\u00E9 \\\"Ost\\\" Kiosk";  // wrapped name with the break as a blank
  // The lambdas below append to this string and some also advance the replay, so their calls must
  // follow the order of the file.
  std::string d =
      "{\n\t\"data\" : {\n\t\t\"planType\" : \"Lease Plan\",\n\t\t\"propertyNumber\" : \"Mall\",\n"
      "\t\t\"planName\" : \"Level 2\",\n\t\t\"spaces\" : [\n";
  auto head = [&](const std::string& id, const std::string& name, const std::string& area) {
    // Leaves the summary object open: the caller adds the lease dates and closes it.
    d += "\t\t\t{\n\t\t\t\"spaceNumber\": \"" + id + "\", \n\t\t\t\"spaceHeader\": \"" + name +
         "\", \n\t\t\t\"summary\": {\n\t\t\t\t\"GLA\": \"" + area + "\",\n\t\t\t\t\"Actual Footprint SF\" : \"" + area +
         "\",\n";
  };
  auto line = [&](int tabs, const std::string& text) { d += std::string(static_cast<size_t>(tabs), '\t') + text + "\n"; };
  auto date = [](int m, int day, int y) { return std::to_string(m) + "/" + std::to_string(day) + "/" + std::to_string(y); };
  // A room that is not vacant; general reals until the first occupancy cost.
  auto leased = [&](const RoomLease& room, const std::string& name, const std::string& area, int leaseYear0,
                    bool generalReals) {
    head(room.RoomId, name, area);
    // Declarators in one declaration are evaluated from left to right, so the year (2020 to 2024)
    // is drawn before the month.
    const int y0 = 2024 - draw(0, 4), m0 = draw(1, 12);
    // The lease ends on the last day of the month before the start month: a start in month 3 ends
    // in month 2, on day 29 if the lease year is 2028.
    const int m1 = m0 == 1 ? 12 : m0 - 1;
    const int leaseYear = leaseYear0 ? leaseYear0 : y0 + 5;
    const int d1 = DaysIn(m1, leaseYear);
    // Both values are used much further down but drawn here, because the generator draws them
    // before the lease id. Moving them would shift the numbers that follow.
    const int f = draw(0, 100), m2 = draw(1, 12);
    // As doubles, so that c / s is not an integer division: 333 / 1000 would give 0.
    const double c = room.Cost, s = room.Sales, a = room.AreaValue;
    const std::string start = date(m0, 1, y0), end = date(m1, d1, leaseYear);
    line(4, "\"Lease Start Date\" : \"01/01/2016\",");
    // The summary shows the last day of the lease year, while the detail tab below shows the end
    // date worked out from the drawn month.
    line(4, "\"Lease End Date\" : \"12/31/" + std::to_string(leaseYear) + "\"");
    line(4, "},");
    line(3, "\"detailTabs\": [{");
    line(5, "\"caption\": \"Tenant Information (" + name + ")\",");
    line(5, "\"detail\" : {");
    line(6, "\"Mall Name\" : \"Mall\",");
    line(6, "\"Property #\" : \"Level 2\",");
    line(6, "\"DBA\": \"" + name + "\",");
    line(6, "\"Space #\": \"" + room.RoomId + "\",");
    line(6, "\"GLA\": \"" + area + "\",");
    line(6, "\"Lease Start Date\" : \"" + start + "\",");
    line(6, "\"Lease End Date\" : \"" + end + "\",");
    line(6, "\"Rent Expiration Date\" : \"" + end + "\",");
    line(6, "\"Actual Footprint SF\" : \"" + area + "\",");
    if (generalReals) {
      // 0.9 x 333 x 10, 0.9 x 333 and 1000 x 10 in general notation.
      line(6, "\"Total Rent\": \"$2997\",");
      line(6, "\"Total Rent PSF\" : \"$299.7\",");
      line(6, "\"Sales R12\": \"$10000\",");
    } else {
      line(6, "\"Total Rent\": \"$" + Real2(0.9 * c * a) + "\",");
      line(6, "\"Total Rent PSF\" : \"$" + Real2(0.9 * c) + "\",");
      line(6, "\"Sales R12\": \"$" + Real2(s * a) + "\",");
    }
    line(6, "\"Sales R12 PSF\" : \"$" + std::to_string(room.Sales) + "\",");
    // 33.30% for the tenant, the first figure with two decimals. The format then stays in force
    // for later rooms, which is why the third room is built with generalReals false.
    line(6, "\"Occupancy Cost\": \"" + Real2(c / s * 100.0) + "%\",");
    line(6, "\"Occupancy Cost PSF\" : \"$" + std::to_string(room.Cost) + "\",");
    line(6, "\"Deal Type\": \"REN\",");
    // Two separate declarators fix the order of the draws; inside one string expression the order
    // of the two calls would not be guaranteed.
    const int leaseId = draw(1000000, 9999999), suffix = draw(0, 9);
    line(6, "\"Lease ID\" : \"" + std::to_string(leaseId) + "-" + std::to_string(suffix) + "\",");
    line(6, "\"Lease Type\" : \"Retail\",");
    line(6, "\"Lease Status\" : \"Open\",");
    line(6, "\"Deal ID\" : \"S" + std::to_string(draw(1000000, 9999999)) + "\",");
    line(6, "\"Deal Stage\" : \"Executed\",");
    line(6, "\"Deal Record Type\" : \"Permanent\",");
    line(6, "\"Date of Possession (Mutually Agreed)\" : \"" + start + "\",");
    line(6, "\"Date of Possession (Projected Per TC)\" : \"" + start + "\",");
    line(6, "\"Store Opening (Projected Per TC)\" : \"" + start + "\",");
    // Two years before the lease start, on the last day of the month drawn earlier as m2.
    line(6, "\"Executed Date\": \"" + date(m2, DaysIn(m2, y0 - 2), y0 - 2) + "\",");
    line(6, "\"Merchandise Category\" : \"" + room.Category + "\",");
    // 7, 8 and 9 give "Yes", three draws in ten.
    line(6, std::string("\"Kickout Y/N (within 24 months)\": \"") + (draw(0, 9) > 6 ? "Yes" : "No") + "\"");
    line(6, "}");
    if (f <= 8) {
      const int term = draw(1, 4);
      // Factors from 0.80 to 1.20, the rent's drawn before the sales'.
      const double gr = 1 + draw(-20, 20) / 100.0, gs = 1 + draw(-20, 20) / 100.0;
      // The new tenant begins in the month after the old lease ends; December rolls over to
      // January of the next year.
      const int m3 = m1 == 12 ? 1 : m1 + 1, y3 = m1 == 12 ? leaseYear + 1 : leaseYear;
      line(5, "},");
      line(5, "{");
      line(5, "\"caption\": \"Future Tenant Information (" + name + ")\",");
      line(5, "\"detail\" : {");
      line(6, "\"Property #\": \"" + room.RoomId + "\",");
      line(6, "\"GLA\": \"" + area + "\",");
      line(6, "\"Actual Footprint SF\" : \"" + area + "\",");
      line(6, "\"DBA\": \"" + name + "\",");
      // The scaled cost is formed first, then multiplied. Floating-point products depend on the
      // grouping, and another one could round a borderline figure to a different cent.
      line(6, "\"Total Rent\": \"$" + Real2(0.9 * (c * gr) * a) + "\",");
      line(6, "\"Total Rent PSF\" : \"$" + Real2(0.9 * (c * gr)) + "\",");
      line(6, "\"Sales R12\": \"$" + Real2((s * gs) * a) + "\",");
      line(6, "\"Sales R12 PSF\" : \"$" + Real2(s * gs) + "\",");
      line(6, "\"Occupancy Cost\": \"" + Real2((c * gr) / (s * gs) * 100.0) + "%\",");
      line(6, "\"Occupancy Cost PSF\" : \"$" + Real2(c * gr) + "\",");
      line(6, "\"Term (Months)\": \"" + std::to_string(12 * term) + "\",");
      line(6, "\"Projected Rent Commencement Date\": \"" + std::to_string(m3) + "/01/" + std::to_string(y3) + "\",");
      line(6, "\"Rent Expiration Date\" : \"" + date(m1, d1, leaseYear + term) + "\",");
      line(6, "\"Deal Rent Type\": \"Standard\"");
      line(6, "}");
    }
    line(5, "}");
    line(4, "]");
    d += "\t\t\t}";
    // Returned so that the caller can check that the future-tenant branch was taken.
    return f;
  };
  // Confirms that the replay meets the same third draw as the seed search, so the future-tenant
  // tab really is covered. The macro evaluates its argument once, so the text is appended once.
  EXPECT_LE(leased(tenant, n, "10.0 m\\u00B2", 2028, true), 8);
  d += ",\n";
  // The vacant room draws its start year and month only.
  head("102", "Vacant", "123.4 m\\u00B2");
  // The results are dropped, but the draws must be made: without them the third room would be
  // replayed two numbers too early.
  draw(0, 4);
  draw(1, 12);
  // A shorter tab than a leased room's: it has no rent, lease id or deal lines, and dates and
  // sales figures are empty strings.
  for (const char* text :
       {"\t\t\t\t\"Lease Start Date\" : \"\",", "\t\t\t\t\"Lease End Date\" : \"\"", "\t\t\t\t},",
        "\t\t\t\"detailTabs\": [{", "\t\t\t\t\t\"caption\": \"Tenant Information (Vacant)\",",
        "\t\t\t\t\t\"detail\" : {", "\t\t\t\t\t\t\"Mall Name\" : \"Mall\",", "\t\t\t\t\t\t\"Property #\" : \"Level 2\",",
        "\t\t\t\t\t\t\"DBA\": \"Vacant\",", "\t\t\t\t\t\t\"Space #\": \"102\",",
        "\t\t\t\t\t\t\"GLA\": \"123.4 m\\u00B2\",", "\t\t\t\t\t\t\"Lease Start Date\" : \"\",",
        "\t\t\t\t\t\t\"Lease End Date\" : \"\",", "\t\t\t\t\t\t\"Actual Footprint SF\" : \"123.4 m\\u00B2\",",
        "\t\t\t\t\t\t\"Sales R12\": \"\",", "\t\t\t\t\t\t\"Sales R12 PSF\" : \"\",",
        "\t\t\t\t\t\t\"Occupancy Cost\": \"\",", "\t\t\t\t\t\t\"Occupancy Cost PSF\" : \"\"", "\t\t\t\t\t\t}",
        "\t\t\t\t\t}", "\t\t\t\t]"})
    d += std::string(text) + "\n";
  d += "\t\t\t},\n";
  // The room with an "Areas" entry: its lease runs five years from its start; two decimals now.
  leased(found, "Found Ltd", "50 sq", 0, false);
  // The last room ends without a line break, so the break comes first here.
  d += "\n\t\t]\n\t}\n}\n";
  // Compared as one string, so a draw taken out of order in the generator shows up as different
  // dates, ids or figures.
  EXPECT_EQ(Read("plan_detailed.json"), d);
}

}  // namespace
