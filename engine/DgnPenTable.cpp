// DGN pen tables: a text file of sections mapping design-file colours, weights and pens to
// output pens. Only one conclusion is drawn: a table that maps every colour to colour 0 makes
// the output black and white. At debug level 0 the sections are echoed.
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "engine/Kv2017.h"
#include "common/FileRoutines.h"
#include "common/StringUtils.h"
#include "log/Messages.h"

namespace {

// The section the reader is in. Global is skipped just like None; of the others, only NewMap can
// change a setting, the rest are read for the echo.
enum class PenSection { None, Global, Strings, NewMap, WeightMap, PenMap };

// Every run of three blanks becomes one, then every run of two (scanning on after each
// replacement).
std::string CollapseBlanks(std::string text) {
  // Six blanks become two in the first pass and one in the second. Fields splits at single blanks,
  // so the field positions used below depend on this step.
  ReplaceString(text, "   ", " ");
  ReplaceString(text, "  ", " ");
  return text;
}

// "key = value" as two trimmed pieces; false unless the line splits into exactly two.
bool KeyValue(const std::string& line, std::string& key, std::string& value) {
  std::vector<std::string> pieces;
  SplitByChar(line, pieces, '=');
  // "IN_COLOR = 0-255" passes; a line with a second '=' is refused, as is one without any.
  if (pieces.size() != 2) return false;
  key = pieces[0];
  value = pieces[1];
  Trim(key);
  Trim(value);
  return true;
}

std::vector<std::string> Fields(const std::string& text) {
  std::vector<std::string> fields;
  SplitByChar(text, fields, ' ');
  return fields;
}

}  // namespace

void CKv2017::ImportDGNPenTable(const std::string& fileName) {
  TraceScope trace("ImportDGNPenTable");
  PrintMessage("ImportDGNPenTable");
  // The name is logged before the file is looked for, so a missing file still leaves its name in
  // the log, although the return itself is silent.
  PrintMessage("ImportDGNPenTable", fileName);
  if (!fileExists(fileName, false)) return;
  std::ifstream file(fileName);
  const bool echo = IsDebugLevel(0);
  PenSection section = PenSection::None;
  int blackAndWhite = 0;
  std::string line;
  auto title = [&](const char* name) {
    if (echo) std::cout << "\n" << name << "\n\n";
  };
  while (std::getline(file, line)) {
    Trim(line);
    if (line.empty()) continue;
    // Markers are tested before any section's content, so a BEGIN line switches the section even
    // when the one before it was not ended.
    if (EqualsNoCase(line, std::string("BEGIN_GLOBAL"))) {
      section = PenSection::Global;
      continue;
    }
    if (EqualsNoCase(line, std::string("BEGIN_STRINGS"))) {
      section = PenSection::Strings;
      title("Strings");
      continue;
    }
    if (EqualsNoCase(line, std::string("BEGIN NEW"))) {
      section = PenSection::NewMap;
      title("New Map");
      continue;
    }
    if (EqualsNoCase(line, std::string("BEGIN_WEIGHTMAP"))) {
      section = PenSection::WeightMap;
      title("Weight Map");
      continue;
    }
    if (EqualsNoCase(line, std::string("BEGIN_PENMAP"))) {
      section = PenSection::PenMap;
      title("Pen Map");
      continue;
    }
    // An end marker closes whichever section is open; it is not matched with its beginning.
    if (EqualsNoCase(line, std::string("END_GLOBAL")) || EqualsNoCase(line, std::string("END_STRINGS")) ||
        EqualsNoCase(line, std::string("END")) || EqualsNoCase(line, std::string("END_WEIGHTMAP")) ||
        EqualsNoCase(line, std::string("END_PENMAP"))) {
      section = PenSection::None;
      continue;
    }
    if (section == PenSection::None || section == PenSection::Global) continue;
    line = CollapseBlanks(line);
    std::string key, value;
    switch (section) {
      case PenSection::Strings:
        if (KeyValue(line, key, value) && echo) std::cout << key << " " << value << "\n";
        break;
      case PenSection::NewMap:
        if (!KeyValue(line, key, value)) break;
        if (echo) std::cout << key << " " << value << "\n";
        // Each half of the mapping adds one: all input colours (0-255) and output colour 0
        // together make the 2 tested at the end.
        if ((EqualsNoCase(key, std::string("IN_COLOR")) && EqualsNoCase(value, std::string("0-255"))) ||
            (EqualsNoCase(key, std::string("OUT_COLOR")) && EqualsNoCase(value, std::string("0"))))
          ++blackAndWhite;
        break;
      case PenSection::WeightMap: {
        const std::vector<std::string> fields = Fields(line);
        // Of a line with four fields, the first and the last are shown; a line with another count
        // is passed over.
        if (fields.size() == 4 && echo) std::cout << fields[0] << " " << fields[3] << "\n";
        break;
      }
      case PenSection::PenMap: {
        // Split at the first '=' instead of by KeyValue, so that a further '=' stays in the value
        // and does not discard the line.
        const size_t equals = line.find('=');
        if (equals == std::string::npos) break;
        std::string pen = line.substr(0, equals), rest = line.substr(equals + 1);
        Trim(pen);
        Trim(rest);
        const std::vector<std::string> fields = Fields(CollapseBlanks(rest));
        if (!echo) break;
        // With ten fields, the third to fifth are shown as red, green and blue. Any other count is
        // echoed field by field, as the positions are then not known.
        if (fields.size() == 10) {
          std::cout << "Pen #" << pen << "   red: " << fields[2] << " green: " << fields[3] << " blue: " << fields[4]
                    << "\n";
        } else {
          for (const std::string& field : fields) std::cout << field << "\n";
        }
        break;
      }
      default:
        break;
    }
  }
  if (echo) std::cout.flush();
  // Without both halves the black and white setting keeps the value it had before the import.
  if (blackAndWhite == 2) SetBlackWhite(1);
}
