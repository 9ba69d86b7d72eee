// Drawings for the compare tests, written as DXF text and read by the kit: one drawing with the
// records the cases refer to (text styles, line types, dimension styles, blocks, applications)
// and the entities of a case, and the editing of an entity's groups for "one property changed".
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "kit/db/DbDatabase.h"

namespace cmptest {

struct Group {
  int code;
  std::string value;
};
using Groups = std::vector<Group>;

// The text of a whole drawing holding the entities (their groups as given) in model space.
std::string Drawing(const Groups& entities);
// Reads DXF text into a new database.
OdDbDatabasePtr ReadDrawing(const std::string& text);

// Handles of the records the drawing holds, for handle groups (1005 in extended data).
constexpr const char* kArrowA = "A0";     // block ARROW_A
constexpr const char* kArrowB = "A1";     // block ARROW_B
constexpr const char* kDashed = "B0";     // line type DASHED
constexpr const char* kOtherText = "C1";  // text style Other

// Editing groups: the nth group (0-based) of the code gets the value; a group inserted before
// the nth group of a code, or appended; the nth group of a code removed.
Groups Set(Groups groups, int code, const std::string& value, int nth = 0);
Groups InsertBefore(Groups groups, int code, const Groups& inserted, int nth = 0);
Groups Append(Groups groups, const Groups& appended);
Groups Remove(Groups groups, int code, int nth = 0);

// Extended data of the dimension-variable override kind: "ACAD", "DSTYLE", "{", the variable's
// code (1070), the value group, "}".
Groups DimVarOverride(int variableCode, int valueCode, const std::string& value);
// Extended data of one application in the dimension-setting form: the variable's code (1070),
// then its value.
Groups AppSetting(const std::string& application, int variableCode, int valueCode, const std::string& value);

}  // namespace cmptest
