// The drawing text of the compare tests and the editing of groups.
#include "tests/compare/CompareDrawings.h"

#include <stdexcept>

#include "kit/kernel/OdStreamBuf.h"
#include "services/HostServices.h"

namespace cmptest {

namespace {

void Put(std::string& out, const Groups& groups) {
  for (const Group& g : groups) out += std::to_string(g.code) + "\n" + g.value + "\n";
}

// A table record: the table's name, its handle, subclass and name groups, then the rest.
Groups Record(const std::string& type, const std::string& handle, const std::string& subclass, const std::string& name,
              const Groups& rest = {}) {
  Groups g = {{0, type}, {5, handle}, {100, "AcDbSymbolTableRecord"}, {100, subclass}, {2, name}};
  g.insert(g.end(), rest.begin(), rest.end());
  return g;
}

Groups Table(const std::string& name, const std::string& handle, const std::vector<Groups>& records) {
  // Group 70 is derived from the records passed in, so adding a record to a table in Drawing needs
  // no other change to the count.
  Groups g = {{0, "TABLE"}, {2, name}, {5, handle}, {100, "AcDbSymbolTable"}, {70, std::to_string(records.size())}};
  for (const Groups& r : records) g.insert(g.end(), r.begin(), r.end());
  g.push_back({0, "ENDTAB"});
  return g;
}

// The record argument is the handle of the block's BLOCK_RECORD entry, written as the owner in
// group 330. It has to equal the handle given to that entry in Drawing, or the block and its
// record no longer belong together.
Groups Block(const std::string& name, const std::string& record, const std::string& beginHandle, int flags,
             const Groups& entities) {
  Groups g = {{0, "BLOCK"}, {5, beginHandle}, {330, record}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockBegin"},
              {2, name}, {70, std::to_string(flags)}, {10, "0"}, {20, "0"}, {30, "0"}, {3, name}};
  g.insert(g.end(), entities.begin(), entities.end());
  Groups end = {{0, "ENDBLK"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbBlockEnd"}};
  g.insert(g.end(), end.begin(), end.end());
  return g;
}

// A line from (0,0) to (1,1), the shared content of both arrow blocks and both *D blocks. It has
// no handle group, so repeating it cannot produce duplicate handles.
const Groups kLineInBlock = {{0, "LINE"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbLine"}, {10, "0"}, {20, "0"},
                             {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}};

// Counts from zero among the groups with this code; seen advances only on a match because && stops
// early. In kLineInBlock, code 100 with nth 1 is index 3. A missing group throws, so an edit that
// no longer fits its entity fails the test instead of silently changing nothing.
size_t Position(const Groups& groups, int code, int nth) {
  int seen = 0;
  for (size_t i = 0; i < groups.size(); ++i)
    if (groups[i].code == code && seen++ == nth) return i;
  throw std::runtime_error("no group " + std::to_string(code) + " #" + std::to_string(nth));
}

}  // namespace

// Builds a complete text DXF around the caller's entities. The tables and blocks supply the names
// and handles those entities can refer to, such as the DASHED line type, the second text style,
// the arrow blocks and DOOR.
std::string Drawing(const Groups& entities) {
  std::string out;
  // AC1015 selects the AutoCAD 2000 format. The handle seed is the next free handle, so it must
  // stay above the handles written below.
  Put(out, {{0, "SECTION"}, {2, "HEADER"}, {9, "$ACADVER"}, {1, "AC1015"}, {9, "$HANDSEED"}, {5, "FFFF"},
            {0, "ENDSEC"}});
  Put(out, {{0, "SECTION"}, {2, "TABLES"}});
  // Group 73 counts the dash elements and 40 is the pattern length, which must agree with the 49
  // entries: DASHED has two, 0.5 drawn and 0.25 gap, making 0.75. The other three have no
  // elements.
  Put(out, Table("LTYPE", "5", {Record("LTYPE", "14", "AcDbLinetypeTableRecord", "ByBlock", {{70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}}),
                                Record("LTYPE", "15", "AcDbLinetypeTableRecord", "ByLayer", {{70, "0"}, {3, ""}, {72, "65"}, {73, "0"}, {40, "0"}}),
                                Record("LTYPE", "16", "AcDbLinetypeTableRecord", "Continuous", {{70, "0"}, {3, "Solid line"}, {72, "65"}, {73, "0"}, {40, "0"}}),
                                Record("LTYPE", kDashed, "AcDbLinetypeTableRecord", "DASHED",
                                       {{70, "0"}, {3, "Dashed"}, {72, "65"}, {73, "2"}, {40, "0.75"}, {49, "0.5"}, {74, "0"}, {49, "-0.25"}, {74, "0"}})}));
  Put(out, Table("STYLE", "3", {Record("STYLE", "11", "AcDbTextStyleTableRecord", "Standard", {{70, "0"}, {40, "0"}, {41, "1"}, {3, "txt"}}),
                                Record("STYLE", kOtherText, "AcDbTextStyleTableRecord", "Other", {{70, "0"}, {40, "0"}, {41, "1"}, {3, "txt"}})}));
  // Extended data may name only registered applications, so an application passed to AppSetting
  // needs a record here. DimVarOverride relies on the ACAD record.
  Put(out, Table("APPID", "9", {Record("APPID", "12", "AcDbRegAppTableRecord", "ACAD", {{70, "0"}}),
                                Record("APPID", "D0", "AcDbRegAppTableRecord", "ACAD_DSTYLE_DIMJAG", {{70, "0"}}),
                                Record("APPID", "D1", "AcDbRegAppTableRecord", "ACAD_DSTYLE_DIMJAG_POSITION", {{70, "0"}}),
                                Record("APPID", "D2", "AcDbRegAppTableRecord", "ACAD_DSTYLE_DIMTALN", {{70, "0"}}),
                                Record("APPID", "D3", "AcDbRegAppTableRecord", "ACAD_DSTYLE_DIMEXT_ENABLED", {{70, "0"}})}));
  Put(out, Table("DIMSTYLE", "A", {Record("DIMSTYLE", "27", "AcDbDimStyleTableRecord", "Standard", {{70, "0"}}),
                                   Record("DIMSTYLE", "E0", "AcDbDimStyleTableRecord", "Other", {{70, "0"}})}));
  // These handles are repeated as the record argument of the Block calls below; change both
  // together.
  Put(out, Table("BLOCK_RECORD", "1", {Record("BLOCK_RECORD", "1F", "AcDbBlockTableRecord", "*Model_Space"),
                                       Record("BLOCK_RECORD", "1B", "AcDbBlockTableRecord", "*Paper_Space"),
                                       Record("BLOCK_RECORD", kArrowA, "AcDbBlockTableRecord", "ARROW_A"),
                                       Record("BLOCK_RECORD", kArrowB, "AcDbBlockTableRecord", "ARROW_B"),
                                       Record("BLOCK_RECORD", "A2", "AcDbBlockTableRecord", "DOOR"),
                                       Record("BLOCK_RECORD", "A3", "AcDbBlockTableRecord", "*D1"),
                                       Record("BLOCK_RECORD", "A4", "AcDbBlockTableRecord", "*D2")}));
  Put(out, {{0, "ENDSEC"}});

  Put(out, {{0, "SECTION"}, {2, "BLOCKS"}});
  Put(out, Block("*Model_Space", "1F", "90", 0, {}));
  Put(out, Block("*Paper_Space", "1B", "91", 0, {}));
  Put(out, Block("ARROW_A", kArrowA, "92", 0, kLineInBlock));
  Put(out, Block("ARROW_B", kArrowB, "93", 0, kLineInBlock));
  // Flag 2 says that the block contains attribute definitions, here NUMBER. The door itself is a
  // quarter arc of radius 9 from 0 to 90 degrees.
  Put(out, Block("DOOR", "A2", "94", 2,
                 {{0, "ARC"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbCircle"}, {10, "0"}, {20, "0"}, {30, "0"},
                  {40, "9"}, {100, "AcDbArc"}, {50, "0"}, {51, "90"},
                  {0, "ATTDEF"}, {100, "AcDbEntity"}, {8, "0"}, {100, "AcDbText"}, {10, "0"}, {20, "-2"}, {30, "0"},
                  {40, "1"}, {1, ""}, {100, "AcDbAttributeDefinition"}, {3, "Number"}, {2, "NUMBER"}, {70, "0"}}));
  // Flag 1 marks an anonymous block, as the names starting with *D require.
  Put(out, Block("*D1", "A3", "95", 1, kLineInBlock));
  Put(out, Block("*D2", "A4", "96", 1, kLineInBlock));
  Put(out, {{0, "ENDSEC"}});

  Put(out, {{0, "SECTION"}, {2, "ENTITIES"}});
  Put(out, entities);
  Put(out, {{0, "ENDSEC"}, {0, "EOF"}});
  return out;
}

// The text is copied into a byte vector to create the stream, so the drawing passes through the
// library's own file reader without a file on disk.
OdDbDatabasePtr ReadDrawing(const std::string& text) {
  std::vector<char> bytes(text.begin(), text.end());
  OdSmartPtr<OdMemoryStream> stream = OdMemoryStream::createObject(bytes);
  return AppServices.readFile(stream.get());
}

// Works on a copy and returns it, as the other editing functions do, so calls can be nested and a
// shared base entity stays unchanged. The code of the group is kept; a missing group throws from
// Position.
Groups Set(Groups groups, int code, const std::string& value, int nth) {
  groups[Position(groups, code, nth)].value = value;
  return groups;
}

// The position is found before the insertion, so nth refers to the groups as passed in, even if
// the inserted ones have the same code.
Groups InsertBefore(Groups groups, int code, const Groups& inserted, int nth) {
  const size_t at = Position(groups, code, nth);
  groups.insert(groups.begin() + static_cast<long>(at), inserted.begin(), inserted.end());
  return groups;
}

// Extended data has to follow an entity's ordinary groups, so this is the place for the results of
// DimVarOverride and AppSetting.
Groups Append(Groups groups, const Groups& appended) {
  groups.insert(groups.end(), appended.begin(), appended.end());
  return groups;
}

// Takes out a single group; later ones with the same code move down by one, so removing nth 0
// twice drops the first two.
Groups Remove(Groups groups, int code, int nth) {
  groups.erase(groups.begin() + static_cast<long>(Position(groups, code, nth)));
  return groups;
}

// Dimension overrides are stored as extended data of ACAD: a DSTYLE marker, then pairs of variable
// code and value between braces. For example, 40, 1040 and "2" give 1070/40 followed by 1040/2.
// The value code must be an extended data code that fits the variable's type.
Groups DimVarOverride(int variableCode, int valueCode, const std::string& value) {
  return {{1001, "ACAD"}, {1000, "DSTYLE"}, {1002, "{"}, {1070, std::to_string(variableCode)}, {valueCode, value},
          {1002, "}"}};
}

// The same pair of variable code and value, but directly under the application's name, without the
// DSTYLE marker and braces.
Groups AppSetting(const std::string& application, int variableCode, int valueCode, const std::string& value) {
  return {{1001, application}, {1070, std::to_string(variableCode)}, {valueCode, value}};
}

}  // namespace cmptest
