// The drawing pair of the compare tests (tests/data/compare, written by make_fixtures.py) and
// the handles of its entities by name.
#pragma once

#include <fstream>
#include <map>
#include <string>

namespace cmptest {

inline std::string Fixture(const std::string& name) { return std::string(KV_TEST_DATA_DIR) + "/compare/" + name; }

// handles.txt: "name handle" per line.
inline std::map<std::string, std::string> FixtureHandles() {
  std::map<std::string, std::string> handles;
  std::ifstream in(Fixture("handles.txt"));
  std::string name, handle;
  while (in >> name >> handle) handles[name] = handle;
  return handles;
}

}  // namespace cmptest
