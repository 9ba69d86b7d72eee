// Entity properties that most drawings leave at their defaults (true colour with its index, line
// type scale, transparency, thickness, normal, elevation, polyline bulges, widths and vertex
// identifiers) are written back as they were read.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "kit/db/DbDatabase.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/kernel/OdStreamBuf.h"

namespace {

using Groups = std::vector<std::pair<int, double>>;

// Writes each group as a code line and a value line. The values go in as given, so a number
// reaches the reader in the spelling the test chose, such as "-1" or "0.25".
std::string dxf(std::initializer_list<std::pair<int, std::string>> groups) {
  std::string out;
  for (const auto& g : groups) out += std::to_string(g.first) + "\n" + g.second + "\n";
  return out;
}

// The groups of the given codes of every entity of the ENTITIES section, sorted per entity.
std::vector<Groups> entityGroups(const std::string& text, const std::vector<int>& codes) {
  // Lines are trimmed so that the comparisons with "ENTITIES" and "ENDSEC" hold whatever padding
  // or line ending the writer uses.
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    while (!line.empty() && line.front() == ' ') line.erase(line.begin());
    lines.push_back(line);
    start = end + 1;
  }
  std::vector<Groups> out;
  bool inEntities = false;
  // Lines pair as code and value, so the step is two; a last line without a partner is left out. A
  // lost line would shift the pairing, and std::stoi would then throw on a value that is text.
  for (size_t i = 0; i + 1 < lines.size(); i += 2) {
    int code = std::stoi(lines[i]);
    const std::string& value = lines[i + 1];
    if (code == 2 && value == "ENTITIES") inEntities = true;
    // Cleared before the test for code 0 below, so that ENDSEC itself does not start an entity.
    if (code == 0 && value == "ENDSEC") inEntities = false;
    if (!inEntities) continue;
    // An entity gets its entry even when none of its groups is wanted, which keeps the positions
    // in step with the expected list.
    if (code == 0) {
      out.emplace_back();
      continue;
    }
    // The code is checked before std::stod runs, as values of other groups, layer names for one,
    // may be no numbers.
    if (!out.empty() && std::find(codes.begin(), codes.end(), code) != codes.end()) out.back().push_back({code, std::stod(value)});
  }
  // Pairs sort by code, then value: the writer's order of groups does not count, but how often a
  // group is written does.
  for (Groups& g : out) std::sort(g.begin(), g.end());
  return out;
}

}  // namespace

TEST(DxfRareFields, WrittenBackAsRead) {
  const std::string text = dxf({{0, "SECTION"}, {2, "ENTITIES"},
                                // A true colour after its index, a line type scale, a transparency,
                                // a thickness and a normal.
                                {0, "LINE"}, {8, "0"}, {62, "5"}, {420, "16711680"}, {48, "2.5"}, {440, "33554559"},
                                {39, "2"}, {10, "1"}, {20, "2"}, {30, "0"}, {11, "3"}, {21, "4"}, {31, "0"},
                                {210, "0"}, {220, "0"}, {230, "-1"},
                                // The index after the true colour.
                                {0, "LINE"}, {8, "0"}, {420, "255"}, {62, "7"}, {10, "0"}, {20, "0"}, {30, "0"},
                                {11, "1"}, {21, "1"}, {31, "0"},
                                // A negative index (kept as read) before a true colour.
                                {0, "LINE"}, {100, "AcDbEntity"}, {8, "0"}, {62, "-3"}, {420, "65280"}, {100, "AcDbLine"},
                                {10, "0"}, {20, "0"}, {30, "0"},
                                {11, "1"}, {21, "1"}, {31, "0"},
                                // Only an index.
                                {0, "LINE"}, {8, "0"}, {62, "4"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"},
                                {31, "0"},
                                {0, "CIRCLE"}, {8, "0"}, {39, "1.5"}, {10, "1"}, {20, "2"}, {30, "0"}, {40, "3"},
                                {210, "0"}, {220, "1"}, {230, "0"},
                                {0, "LWPOLYLINE"}, {8, "0"}, {90, "3"}, {70, "1"}, {38, "4"}, {39, "0.5"},
                                {10, "0"}, {20, "0"}, {91, "7"}, {10, "1"}, {20, "0"}, {40, "0.5"}, {41, "1"},
                                {42, "0.25"}, {10, "1"}, {20, "1"}, {210, "0"}, {220, "0"}, {230, "-1"},
                                {0, "ENDSEC"}, {0, "EOF"}});
  // Code 40 is the circle's radius and the polyline's start width at once. Points, layers and
  // handles are not in the list, so they are not compared here.
  const std::vector<int> codes = {38, 39, 40, 41, 42, 48, 62, 91, 210, 220, 230, 420, 440};
  // The lists are complete for these codes, so a default that is written, such as a normal of
  // 0,0,1 on the second line, fails the test. The polyline's three vertices each give 40, 41 and
  // 91, with zeros for the two that had none, while the bulge appears for one vertex only.
  std::vector<Groups> expected = {
      {{39, 2}, {48, 2.5}, {62, 5}, {210, 0}, {220, 0}, {230, -1}, {420, 16711680}, {440, 33554559}},
      {{62, 7}, {420, 255}},
      {{62, -3}, {420, 65280}},
      {{62, 4}},
      {{39, 1.5}, {40, 3}, {210, 0}, {220, 1}, {230, 0}},
      {{38, 4}, {39, 0.5}, {40, 0}, {40, 0}, {40, 0.5}, {41, 0}, {41, 0}, {41, 1}, {42, 0.25}, {91, 0}, {91, 0},
       {91, 7}, {210, 0}, {220, 0}, {230, -1}},
  };
  for (Groups& g : expected) std::sort(g.begin(), g.end());

  OdStaticRxObject<ExHostAppServices> services;
  std::vector<char> bytes(text.begin(), text.end());
  OdDbDatabasePtr db = services.readFile(OdMemoryStream::createObject(bytes).get());
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  db->writeFile(out.get(), OdDb::kDxf, OdDb::vAC32);
  std::string written(out->data().begin(), out->data().end());
  std::vector<Groups> got = entityGroups(written, codes);
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(got[i], expected[i]) << "entity " << i;
}
