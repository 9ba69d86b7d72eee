// The JSON parameter document: reading and parsing it, the dispatch to its sections and the
// readers of the sections "General", "Blocks", "Layers" and "Variables".
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "common/CommonRoutines.h"
#include "common/FileRoutines.h"
#include "common/JsonRoutines.h"
#include "common/ParseCommandLine.h"
#include "common/WorkspaceVariables.h"

namespace {

// Chooses the branch taken in ReadSection. Data stands for the sections with no reader method of
// their own here; they go through DataSectionReader, which gets the section name to tell them
// apart.
enum class SectionReader { Data, General, Blocks, Layers, Variables };

// One row ties the spellings of a section name to its reader, so both document forms share one
// table. A new section needs a row here and, unless it is a Data section, an enumerator and a case
// in ReadSection.
struct Section {
  // Also passed to DataSectionReader as the section's name, in the object form too, so a change of
  // spelling here reaches that reader.
  const char* arrayName;   // compared without regard to case in the array form
  const char* objectName;  // looked up with FindJsonMember in the object form
  SectionReader reader;
};

// The sections, in the order in which they are tested (array form) and read (object form).
const Section kSections[] = {
    {"Parameters", "Parameters", SectionReader::Data},
    {"General", "General", SectionReader::General},
    {"Blocks", "Blocks", SectionReader::Blocks},
    {"Layers", "Layers", SectionReader::Layers},
    {"Variables", "Variables", SectionReader::Variables},
    {"XData_Codes", "XDATA_Codes", SectionReader::Data},
    {"Room_Data_Codes", "Room_Data_Codes", SectionReader::Data},
    {"Room_Type_Codes", "Room_Type_Codes", SectionReader::Data},
    {"OE_Codes", "OE_Codes", SectionReader::Data},
    {"XDATA_DEFAULTS", "XDATA_DEFAULTS", SectionReader::Data},
};

// Copies the name up to its first NUL character, since the string is built from a plain C pointer.
std::string NameOf(const JsonMember& member) { return member.name.GetString(); }

void PrintLine(const std::string& line) { std::cout << line << std::endl; }

// Both document forms end up here. The switch has no default, so an enumerator added without a
// case would do nothing at run time.
void ReadSection(CParseCommandLine& store, const Section& section, const JsonMember& member) {
  switch (section.reader) {
    case SectionReader::General: store.ReadGeneral(member); break;
    case SectionReader::Blocks: store.ReadBlocks(member); break;
    case SectionReader::Layers: store.ReadLayers(member); break;
    case SectionReader::Variables: store.ReadVariables(member); break;
    case SectionReader::Data:
      // DataSectionReader is tested before the call because it may be unset; the data sections are
      // then passed over without a message and the rest of the document is still read.
      if (DataSectionReader) DataSectionReader(section.arrayName, member, store);
      break;
  }
}

}  // namespace

// ---- The document --------------------------------------------------------------------------------

bool CParseCommandLine::ReadJsonParameters() {
  std::string text = GetJsonParameters();
  // Having no JSON parameters is a normal run: nothing is changed and the result is success.
  if (text.empty()) return true;

  // Used only in error messages, to say where the text came from; replaced by the path once the
  // text turns out to be a file name.
  std::string source = "inline parameters";
  // The very first character decides: an opening bracket or brace means the JSON itself, anything
  // else a file name. Even one blank before the brace makes the whole text a path.
  if (text[0] != '[' && text[0] != '{') {
    // The name of a file; the option's text is held in its escaped form.
    std::string path = DecodeToUtf8(OdString(text));
    source = path;
    // With "?" among the options, a document that does not exist yet is the file that is to
    // receive the parameter table.
    if (HelpRequested && !fileExists(path)) return true;
    std::string content;
    // Directories and other things that are not regular files are turned away before any read. A
    // read that returns 0 and yields no content counts as unreadable too, so an empty file is
    // reported here and not as a parse error.
    if (!IsRegularFile(path) || (ReadWholeFile(path, content) == 0 && content.empty())) {
      PrintMessage("Unable to read JSON parameter file", path);
      return false;
    }
    // Only one closing NUL is dropped; any other stays in the text for the checks that follow.
    if (!content.empty() && content.back() == '\0') content.pop_back();
    // Recorded once the content is in hand but before it is parsed, so the list also holds files
    // whose JSON is later rejected.
    JsonFilesRead.push_back(path);
    text = std::move(content);
  }
  // A UTF-8 byte-order mark is not part of the document.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);

  // From here on this string, not text, is measured and parsed. When CheckJsonText returns false,
  // this method stops without adding a message of its own.
  std::string document;
  if (!CheckJsonText(text, document)) return false;

  // Nesting is bounded before the document is parsed (and the parse keeps its own stack), so
  // that a document of nested arrays cannot exhaust the program's stack.
  if (JsonNestingDepth(document) > kJsonNestingLimit) {
    PrintMessage(("Error in JSON parameters (" + source + ")").c_str(),
                 "nested more than " + std::to_string(kJsonNestingLimit) + " levels deep");
    return false;
  }
  rapidjson::Document root;
  root.Parse<rapidjson::kParseIterativeFlag>(document.data(), document.size());
  // The printed offset counts within the parsed string, not within the file: a byte-order mark
  // removed above, for one, is not included in it.
  if (root.HasParseError()) {
    PrintMessage(("Error in JSON parameters (" + source + ")").c_str(),
                 std::string(rapidjson::GetParseError_En(root.GetParseError())) + " Offset " +
                     std::to_string(root.GetErrorOffset()));
    return false;
  }

  // The two forms differ in order. An array is applied as written, and a section that occurs twice
  // is read twice. An object is applied in table order. With handle layers set in both "General"
  // and "Layers", the object form lets "Layers" win because its row comes later, while in the
  // array form the one written last wins.
  if (root.IsArray()) {
    for (const rapidjson::Value& element : root.GetArray()) {
      // Elements that are not objects are passed over without a message; only unknown section
      // names inside an object are reported.
      if (!element.IsObject()) continue;
      for (const JsonMember& member : element.GetObject()) {
        std::string name = NameOf(member);
        PrintLine("Name: " + name);
        // Stays null when no row matches, which is what leads to the "Unexpected data type" line
        // below.
        const Section* found = nullptr;
        for (const Section& section : kSections) {
          if (EqualsNoCase(name, section.arrayName)) {
            found = &section;
            break;
          }
        }
        if (found)
          ReadSection(*this, *found, member);
        else
          PrintLine("** Unexpected data type ** " + name);
      }
    }
  } else if (root.IsObject()) {
    // The table drives the lookup here, so a member whose name is in no row is never visited and
    // draws no message, unlike in the array form.
    for (const Section& section : kSections) {
      rapidjson::Value::ConstMemberIterator member;
      if (FindJsonMember(root, section.objectName, member)) ReadSection(*this, section, *member);
    }
  } else {
    // Reached by valid JSON whose root is a single value, such as 42 or "text" in a parameter
    // file.
    PrintMessage("JSON parameters must be an object or an array", source);
    return false;
  }
  // True means the document could be read and dispatched. Single values that were rejected with a
  // message on the way do not change the result.
  return true;
}

// ---- "Blocks" ------------------------------------------------------------------------------------

void CParseCommandLine::ReadBlocks(const JsonMember& member) {
  if (!member.value.IsObject()) return;
  // The names of the entries are not used: the block's name comes from the "Blockname" field
  // inside each object. Entries of other types are skipped.
  for (const JsonMember& entry : member.value.GetObject())
    if (entry.value.IsObject()) ReadBlock(entry);
}

// Fields are taken in document order and attributes are stored as soon as they are met, so
// "Blockname" and "Handle" have to stand before "Attributes". A handle that comes later is not
// applied to attributes already added.
void CParseCommandLine::ReadBlock(const JsonMember& member) {
  if (!member.value.IsObject()) return;
  std::string blockName;
  std::string handle;
  for (const JsonMember& field : member.value.GetObject()) {
    std::string key = NameOf(field);
    if (EqualsNoCase(key, "Blockname")) {
      if (field.value.IsString()) blockName = field.value.GetString();
    } else if (EqualsNoCase(key, "Handle")) {
      if (field.value.IsString()) handle = field.value.GetString();
    } else if (EqualsNoCase(key, "Attributes")) {
      // Without a block name there is nothing to file the attributes under, so the whole group is
      // skipped, with no second pass once a name turns up.
      if (blockName.empty() || !field.value.IsObject()) continue;
      // Two notations are accepted: {"x": {"tag": "T", "value": "V"}}, where the outer name x is
      // ignored, and the short {"T": "V"}. Both give tag T with value V.
      for (const JsonMember& attribute : field.value.GetObject()) {
        std::string tag;
        std::string value;
        if (attribute.value.IsObject()) {
          for (const JsonMember& part : attribute.value.GetObject()) {
            if (!part.value.IsString()) continue;
            if (EqualsNoCase(NameOf(part), "tag"))
              tag = part.value.GetString();
            else if (EqualsNoCase(NameOf(part), "value"))
              value = part.value.GetString();
          }
        } else if (attribute.value.IsString()) {
          tag = NameOf(attribute);
          value = attribute.value.GetString();
        }
        // Both parts are required, so an entry with an empty value is dropped and cannot be used
        // to blank an attribute.
        if (!tag.empty() && !value.empty()) BlockAttributes.AddAttribute(blockName, handle, tag, value);
      }
    }
  }
}

// ---- "Layers" ------------------------------------------------------------------------------------

void CParseCommandLine::ReadLayers(const JsonMember& member) {
  if (!member.value.IsObject()) return;
  for (const JsonMember& entry : member.value.GetObject()) {
    std::string key = NameOf(entry);
    // Both notations are brought to one text with semicolons: ["A", "B"] and "A;B" give the same
    // setting. An empty array gives an empty list, which still replaces the earlier setting.
    std::string list;
    if (entry.value.IsArray()) {
      // Cleared only by an element that was really added, so skipped elements leave no stray
      // separator: [1, "A", "B"] gives "A;B".
      bool first = true;
      for (const rapidjson::Value& element : entry.value.GetArray()) {
        if (!element.IsString()) continue;
        if (!first) list += ";";
        list += element.GetString();
        first = false;
      }
    } else if (entry.value.IsString()) {
      list = entry.value.GetString();
    } else {
      // Numbers, booleans, objects and null leave the settings untouched. This holds for "HLALL"
      // as well, which ignores its text but still needs a string or an array to get past this
      // point.
      continue;
    }
    OdString layers = ToWide(list);
    auto is = [&](std::initializer_list<const char*> keys) {
      for (const char* k : keys)
        if (EqualsNoCase(key, k)) return true;
      return false;
    };
    // The first matching group takes the entry, and the list replaces the old one rather than
    // adding to it, so of two entries for the same setting the later wins. A key that matches no
    // group is ignored without a message.
    if (is({"LayersOff", "Off"})) {
      OffLayers = layers;
    } else if (is({"LayersOn", "On"})) {
      OnLayers = layers;
    } else if (is({"PartOff"})) {
      PartOffLayers = layers;
    } else if (is({"PartOn"})) {
      PartOnLayers = layers;
    } else if (is({"RoomLayer", "RL"})) {
      RLayers = layers;
    } else if (is({"ExtraAreaLayer", "EA"})) {
      ExtraAreaLayers = layers;
    } else if (is({"TextLayer", "TL"})) {
      TLayers = layers;
    } else if (is({"BlockLayer", "BL"})) {
      BLayers = layers;
    } else if (is({"AttributeLayer", "KL"})) {
      ALayers = layers;
    } else if (is({"HatchLayer", "HT"})) {
      HLayers = layers;
    } else if (is({"HLALL"})) {
      HandleAllLayers = true;
      // On an OdString, empty() clears the text; it is not a test. The flag and the list are kept
      // in step: when all layers are meant, no list remains beside the flag.
      HandleLayers.empty();
    } else if (is({"HL"}) || (entry.value.IsString() && is({"handlelayer", "handlelayers", "hlayers"}))) {
      // The mark has to be the entire list, in any letter case. ["*ALL*", "X"] becomes "*ALL*;X"
      // and is stored as an ordinary list.
      if (layers.iCompare(L"*ALL*") == 0) {
        HandleAllLayers = true;
        HandleLayers.empty();
      } else {
        // Takes back an earlier request for all layers; otherwise the flag would stay set beside
        // the new list.
        HandleAllLayers = false;
        HandleLayers = layers;
      }
    }
  }
}

// ---- "Variables" ---------------------------------------------------------------------------------

void CParseCommandLine::ReadVariables(const JsonMember& member) {
  if (!member.value.IsObject()) return;
  for (const JsonMember& entry : member.value.GetObject()) {
    // A fresh object for each entry, so that a prefix or number from one variable cannot carry
    // over to the next.
    WorkspaceVariable variable;
    variable.name = NameOf(entry);
    if (entry.value.IsString()) {
      variable.value = entry.value.GetString();
    } else if (entry.value.IsObject()) {
      // Text fields are told apart by name, but a number is taken from a field of any name, and
      // the last one wins. Whole numbers outside the int range match neither test and are skipped.
      for (const JsonMember& field : entry.value.GetObject()) {
        if (field.value.IsString()) {
          if (EqualsNoCase(NameOf(field), "prefix"))
            variable.prefix = field.value.GetString();
          else if (EqualsNoCase(NameOf(field), "value"))
            variable.value = field.value.GetString();
        } else if (field.value.IsDouble()) {
          variable.number = field.value.GetDouble();
        } else if (field.value.IsInt()) {
          variable.number = field.value.GetInt();
        }
      }
    }
    // Called for each entry, even when its value was of another type such as null or a boolean;
    // the variable then carries only its name.
    variable.SetWorkspaceVariable();
  }
}

// ---- "General" -----------------------------------------------------------------------------------

namespace {

// Key and word matching: whole text, without regard to letter case.
struct Keys {
  // A reference, not a copy: the string has to outlive this object. The callers build it from
  // their own parameters, for the key and also for the words of a value.
  const std::string& key;
  bool operator()(std::initializer_list<const char*> keys) const {
    for (const char* k : keys)
      if (EqualsNoCase(key, k)) return true;
    return false;
  }
  // Serves the word lists held in tables, such as those for languages and units. A braced list
  // written in the call itself takes the overload above.
  bool operator()(const std::vector<const char*>& keys) const {
    for (const char* k : keys)
      if (EqualsNoCase(key, k)) return true;
    return false;
  }
};

// A real number in fixed notation with six decimals.
std::string FixedSix(double x) {
  // Enough for usual values: 0.5 gives "0.500000". A value such as 1e300 needs over 300
  // characters; snprintf then returns the full length and the text is printed again into a string
  // of that size.
  char buffer[32];
  int length = std::snprintf(buffer, sizeof(buffer), "%f", x);
  if (length >= 0 && static_cast<size_t>(length) < sizeof(buffer)) return buffer;
  // One place more than the length for the closing NUL that snprintf writes; it is removed again
  // afterwards so that size() matches the visible text.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  std::snprintf(text.data(), text.size(), "%f", x);
  text.pop_back();
  return text;
}

void InvalidValue(const std::string& key, const std::string& value) {
  PrintMessage(("Invalid value for JSON parameter " + key).c_str(), value);
}

// The integer at the start of the text (leading blanks and a sign allowed, the rest ignored).
bool LeadingInteger(const std::string& key, const std::string& text, int& value) {
  // strtoll sets errno on overflow but does not clear it on success, so an old ERANGE would
  // otherwise reject a good number.
  errno = 0;
  char* end = nullptr;
  long long result = std::strtoll(text.c_str(), &end, 10);
  // Three failures are caught: no digits at all ("abc"), beyond long long, and beyond int
  // ("3000000000"). "12mm" passes as 12. On failure value keeps its old content, so callers assign
  // their setting only on true.
  if (end == text.c_str() || errno == ERANGE || result < INT_MIN || result > INT_MAX) {
    InvalidValue(key, text);
    return false;
  }
  value = static_cast<int>(result);
  return true;
}

// The number at the start of the text (fraction and exponent allowed, the rest ignored).
bool LeadingNumber(const std::string& key, const std::string& text, double& value) {
  errno = 0;
  char* end = nullptr;
  double result = std::strtod(text.c_str(), &end);
  // The test for a finite result is needed because strtod also accepts "inf" and "nan" without an
  // error. "1e400" is caught by ERANGE.
  if (end == text.c_str() || errno == ERANGE || !std::isfinite(result)) {
    InvalidValue(key, text);
    return false;
  }
  value = result;
  return true;
}

// A real number cut toward zero to an int.
bool TruncatedInteger(const std::string& key, double x, int& value) {
  double t = std::trunc(x);
  // Written as a negated range test so that NaN, for which each comparison is false, is rejected
  // as well. The check has to come before the cast, which is undefined for values that do not fit.
  // -2.7 gives -2.
  if (!(t >= INT_MIN && t <= INT_MAX)) {
    InvalidValue(key, std::to_string(x));
    return false;
  }
  value = static_cast<int>(t);
  return true;
}

bool IsOnWord(const std::string& v) {
  return EqualsNoCase(v, "true") || EqualsNoCase(v, "on") || EqualsNoCase(v, "yes");
}
// "ignore" counts as off. A word in neither list leaves the setting as it was where these two
// tests are used together.
bool IsOffWord(const std::string& v) {
  return EqualsNoCase(v, "false") || EqualsNoCase(v, "ignore") || EqualsNoCase(v, "off") ||
         EqualsNoCase(v, "no");
}

// "CSV" rule: the empty text or "true" gives true, "false" false, anything else no change.
void SetByTrueFalse(bool& target, const std::string& v) {
  if (v.empty() || EqualsNoCase(v, "true"))
    target = true;
  else if (EqualsNoCase(v, "false"))
    target = false;
}

// "Blocks" rule: the empty text or an on word gives true, an off word false.
void SetByOnOff(bool& target, const std::string& v) {
  if (v.empty() || IsOnWord(v))
    target = true;
  else if (IsOffWord(v))
    target = false;
}

}  // namespace

void CParseCommandLine::ReadGeneral(const JsonMember& member) {
  if (!member.value.IsObject()) return;
  for (const JsonMember& entry : member.value.GetObject()) {
    std::string key = NameOf(entry);
    const rapidjson::Value& value = entry.value;
    // The JSON type, not the key, picks the handler, and each handler knows its own set of keys:
    // "Margin" goes to the text handler as "5", to the integer one as 5 and to the real one as
    // 5.0. A key unknown to its handler is ignored without a message.
    if (value.IsArray())
      ProcessGeneralArray(key, value);
    else if (value.IsString())
      ProcessGeneralText(key, value.GetString());
    else if (value.IsInt())
      ProcessGeneralInt(key, value.GetInt());
    else if (value.IsDouble())
      ProcessGeneralReal(key, value.GetDouble());
    else if (value.IsBool())
      ProcessGeneralBool(key, value.GetBool());
    else
      PrintLine("** Unexpected data type ** " + key);
  }
}

// The first matching key takes the entry. For a number of keys its presence is enough and the text
// is not looked at, for example "BW", "Portrait" or "TextOnly". Numbers go through LeadingInteger
// or LeadingNumber, which report bad text and leave the setting alone.
void CParseCommandLine::ProcessGeneralText(const std::string& key, const std::string& v) {
  Keys is{key};
  OdString wide = ToWide(v);
  Keys word{v};
  int n = 0;
  double x = 0.0;

  if (is({"InputFile"})) {
    InputFile = wide;
  } else if (is({"OutputFile"})) {
    OutputFile = wide;
  } else if (is({"WorkspaceFile"})) {
    WorkspaceFileName = wide;
  } else if (is({"Format"})) {
    if (word({"SVG"})) {
      OutputFormat = FileFormat::Svg;
      FormatExt = L"svg";
      // Overwrites a minimum set earlier: "LWMIN" before "Format": "SVG" ends as 0.6, while
      // "LWMIN" after it stands.
      LineWeightMinimum = 0.6;
      if (RasterRequested) {
        RasterSvg = true;
        // PNG is only the fallback; a raster type that is already chosen is kept.
        if (RasterImageType == FileFormat::None) RasterImageType = FileFormat::Png;
      }
    } else if (word({"SVGZ"})) {
      OutputFormat = FileFormat::Svgz;
      FormatExt = L"svgz";
      LineWeightMinimum = 0.6;
      if (RasterRequested) {
        RasterSvgz = true;
        if (RasterImageType == FileFormat::None) RasterImageType = FileFormat::Png;
      }
    } else if (word({"SSVG", "SIMPLESVG"})) {
      OutputFormat = FileFormat::SimpleSvg;
      LineWeightMinimum = 0.6;
    } else if (word({"EXT"})) {
      OutputFormat = FileFormat::ExtentsReport;
    } else if (word({"PDF"})) {
      OutputFormat = FileFormat::Pdf;
    } else if (word({"GIF"})) {
      OutputFormat = FileFormat::Gif;
    } else if (word({"PNG"})) {
      OutputFormat = FileFormat::Png;
    } else if (word({"JPG", "JPEG"})) {
      OutputFormat = FileFormat::Jpeg;
    } else if (word({"TIFF"})) {
      OutputFormat = FileFormat::Tiff;
    } else if (word({"TIFFG4", "CCITT"})) {
      OutputFormat = FileFormat::Ccitt;
    }
  } else if (is({"Fontpath", "FPath"})) {
    FontPath = wide;
  } else if (is({"XrefPath", "XPath"})) {
    XrefPath = wide;
  } else if (is({"ServerPath", "SPath"})) {
    ServerPath = wide;
  } else if (is({"WorkSpace", "WKSP"})) {
    WorkspaceFileName = wide;
  } else if (is({"RasterPath", "RPath"})) {
    RasterPath = wide;
    NormalizeDirectory(RasterPath);
  } else if (is({"RasterServerPath", "RSPath"})) {
    RasterServerPath = wide;
    NormalizeDirectory(RasterServerPath);
  } else if (is({"Layout"})) {
    LayoutName = wide;
    // Removes the marker from the name: "Layout1 (Uninitialized)" is stored as "Layout1".
    LayoutName.replace(L" (Uninitialized)", L"");
  } else if (is({"View"})) {
    ViewName = wide;
    // A plain name is put between asterisks, so "Plan" becomes "*Plan*". Text that already starts
    // with an asterisk, such as "*ALL*", is kept as given.
    if (ViewName.getAt(0) != L'*') ViewName = OdString(L"*") + ViewName + OdString(L"*");
  } else if (is({"HLALL"})) {
    HandleAllLayers = true;
    HandleLayers.empty();
  } else if (is({"handlelayer", "handlelayers"})) {
    if (wide.iCompare(L"*ALL*") == 0) {
      HandleAllLayers = true;
      HandleLayers.empty();
    } else {
      // The same pairing of flag and list as in ReadLayers; the short key "HL" is accepted only
      // there.
      HandleAllLayers = false;
      HandleLayers = wide;
    }
  } else if (is({"background", "b", "bgd"})) {
    struct Colour {
      const char* word;
      int index;
    };
    static const Colour colours[] = {{"BLACK", 0},   {"RED", 1},    {"YELLOW", 2},
                                     {"GREEN", 3},   {"CYAN", 4},   {"BLUE", 5},
                                     {"MAGENTA", 6}, {"GRAY", 254}, {"GREY", 254},
                                     {"WHITE", 255}};
    bool named = false;
    for (const Colour& colour : colours) {
      if (EqualsNoCase(v, colour.word)) {
        Background = colour.index;
        named = true;
      }
    }
    // Names are tried first and only other text is read as a number: "red" gives 1, "30" gives 30,
    // and "purple" is reported and leaves the background as it was.
    if (!named && LeadingInteger(key, v, n)) Background = n;
  } else if (is({"BATTR", "BLANKATTRIBUTES"})) {
    // The marker keeps the setting from being empty, so the key given with an empty text differs
    // from an empty setting.
    BlankAttributes = v.empty() ? OdString(L"**EMPTY**") : wide;
  } else if (is({"INVISIBLE_ATTRIBUTES", "ALL_ATTRIBUTES", "ia"})) {
    InvisibleAttributes = true;
  } else if (is({"BLACKWHITE", "FORCEBLACK", "BW", "MONO"})) {
    ColorMode = 1;
  } else if (is({"GRAY", "GREY", "GRAYSCALE", "GREYSCALE"})) {
    ColorMode = 2;
  } else if (is({"SolidHatch", "SH"})) {
    SolidHatch = wide;
  } else if (is({"BLOCKNAME"})) {
    BlockName = wide;
  } else if (is({"ATTRIBUTEKEY"})) {
    AttributeKey = wide;
  } else if (is({"BLOCKNAMELAYER", "BNL"})) {
    BlockNameLayer = wide;
  } else if (is({"AttributeName", "BNA", "TLTAG", "TAG"})) {
    AttributeName = wide;
  } else if (is({"CodePage", "CP"})) {
    CodePage = v;
  } else if (is({"CSV"})) {
    SetByTrueFalse(CSVOutput, v);
  } else if (is({"savedxf"})) {
    SetByTrueFalse(SaveDxf, v);
  } else if (is({"savedwg"})) {
    SetByTrueFalse(SaveDwg, v);
  } else if (is({"language"})) {
    struct Language {
      std::vector<const char*> words;
      int code;
    };
    // The empty word in the first row makes an empty text select code 1. A word found in no row
    // leaves the language unchanged.
    static const Language languages[] = {{{"", "en", "english"}, 1},
                                         {{"ch", "chinese"}, 2},
                                         {{"ja", "jp", "japanese"}, 3},
                                         {{"ko", "kr", "korean"}, 4},
                                         {{"he", "hb", "hebrew"}, 5},
                                         {{"ge", "de", "german"}, 6},
                                         {{"fr", "french"}, 7},
                                         {{"es", "sp", "spanish"}, 8}};
    for (const Language& language : languages) {
      if (word(language.words)) {
        SetLanguage(language.code);
        break;
      }
    }
  } else if (is({"DefaultFont", "Font"})) {
    DefaultFont = wide;
  } else if (is({"DefaultItalicFont", "ITALIC"})) {
    DefaultItalicFont = wide;
  } else if (is({"A0", "A1", "A2", "A3", "A4", "A5"})) {
    // The size is read from the key and the value is ignored: "A3" gives 6 + 3 = 9. The key test
    // guarantees that the second character is a digit from 0 to 5.
    PaperSize = 6 + (key[1] - '0');
    PaperMode = 1;
  } else if (is({"UA", "UB", "UCA", "UD", "UE"})) {
    static const char* const sizes[] = {"UA", "UB", "UCA", "UD", "UE"};
    for (int i = 0; i < 5; ++i)
      if (EqualsNoCase(key, sizes[i])) PaperSize = 1 + i;
    PaperMode = 0;
  } else if (is({"DIN"})) {
    PaperMode = 1;
    static const char* const sizes[] = {"A0", "A1", "A2", "A3", "A4", "A5"};
    // Set first as the fallback, so an unknown name ends as A0. "A4" gives 6 + 4 = 10.
    PaperSize = 6;
    for (int i = 0; i < 6; ++i)
      if (EqualsNoCase(v, sizes[i])) PaperSize = 6 + i;
  } else if (is({"ANSI", "ARCH"})) {
    PaperMode = 0;
    // The size numbers form separate runs: 1 to 5 for ANSI and the U keys, 6 to 11 for DIN, 12 to
    // 16 for ARCH, then 17. "C" is thus 3 under ANSI and 14 under ARCH; an unknown letter gives
    // the first size of its run.
    int base = is({"ANSI"}) ? 1 : 12;
    static const char* const sizes[] = {"A", "B", "C", "D", "E"};
    PaperSize = base;
    for (int i = 0; i < 5; ++i)
      if (EqualsNoCase(v, sizes[i])) PaperSize = base + i;
  } else if (is({"ZEFRA"})) {
    PaperMode = 0;
    PaperSize = 17;
  } else if (is({"EXT", "EXTENTS"})) {
    ZoomExtents = !EqualsNoCase(v, "false");
  } else if (is({"RWD", "WIDTH"})) {
    if (LeadingInteger(key, v, n)) {
      // Cleared only once a number was read, so a bad value leaves the default size in force.
      DefaultSize = false;
      Width = n;
    }
  } else if (is({"RHT", "HEIGHT"})) {
    if (LeadingInteger(key, v, n)) {
      DefaultSize = false;
      Height = n;
    }
  } else if (is({"RSZ", "SIZE"})) {
    if (LeadingInteger(key, v, n)) {
      DefaultSize = false;
      Height = Width = MaxOutputSize = n;
    }
  } else if (is({"BREAKBYLAYER", "XL"})) {
    BreakByLayer = true;
  } else if (is({"HANDLEBASED", "HB"})) {
    SetHandleBased(true);
  } else if (is({"QUIET", "Q"})) {
    Quiet = 1;
  } else if (is({"NOEXTENTS"})) {
    ZoomExtents = false;
  } else if (is({"HIGHPRECISION", "HIGHRES", "HIRES"})) {
    HighResolution = true;
  } else if (is({"MinimumLineWidth", "LWMIN", "ML"})) {
    if (LeadingNumber(key, v, x)) LineWeightMinimum = x;
  } else if (is({"LineTypeDivisor", "LTD"})) {
    if (LeadingNumber(key, v, x)) LineTypeDivisor = x;
  } else if (is({"LineWidthScale", "LWS", "LW"})) {
    if (LeadingNumber(key, v, x)) LineWidthScale = x;
  } else if (is({"Margin", "MA"})) {
    if (LeadingInteger(key, v, n)) Margin = n;
  } else if (is({"Orientation", "ORNT"})) {
    // Everything except "-1", "0" and "Portrait" gives 1, unknown words included.
    if (v == "-1")
      Orientation = -1;
    else if (v == "0" || EqualsNoCase(v, "Portrait"))
      Orientation = 0;
    else
      Orientation = 1;
  } else if (is({"Portrait"})) {
    Orientation = 0;
  } else if (is({"Landscape"})) {
    Orientation = 1;
  } else if (is({"Rotation", "Rot"})) {
    // An angle other than the four is ignored without a message; only text with no usable number
    // is reported.
    if (LeadingInteger(key, v, n) && (n == 0 || n == 90 || n == 180 || n == 270)) Rotation = n;
  } else if (is({"SpaceMode", "SP"})) {
    struct Mode {
      std::vector<const char*> words;
      const OdChar* view;  // null: the view name is emptied
      int mode;
    };
    // An empty text selects the first row. View name and mode are always written together, so this
    // entry also replaces a name set by an earlier "View".
    static const Mode modes[] = {{{""}, L"*ALL*", 3},
                                 {{"LAST"}, nullptr, 0},
                                 {{"PAPER"}, nullptr, 2},
                                 {{"MODEL"}, nullptr, 1},
                                 {{"NOLAST"}, L"*NOLAST*", 8},
                                 {{"MODELONLY"}, L"*MODELONLY*", 11},
                                 {{"BASIC"}, L"*BASIC*", 9},
                                 {{"ALLPAPER"}, L"*ALLPAPER*", 4},
                                 {{"ALLMODEL"}, L"*ALLMODEL*", 5},
                                 {{"LAYOUTSONLY", "ONLYLAYOUTS"}, L"*LAYOUTSONLY*", 6},
                                 {{"FIRSTLAYOUT", "FIRSTSHEET", "FIRST"}, L"*FIRSTLAYOUT*", 10},
                                 {{"VIEWSONLY", "ONLYVIEWS"}, L"*VIEWSONLY*", 7}};
    // The result for a word found in no row, the same pair as for "MODELONLY".
    const OdChar* view = L"*MODELONLY*";
    int mode = 11;
    for (const Mode& m : modes) {
      if (word(m.words)) {
        view = m.view;
        mode = m.mode;
        break;
      }
    }
    if (view)
      ViewName = view;
    else
      ViewName.empty();
    SpaceMode = mode;
  } else if (is({"TREATRGB"})) {
    TreatRGB = true;
  } else if (is({"TREATAS"})) {
    FileFormat code = FileFormat::None;
    if (word({"DGN", "PCF"}))
      code = FileFormat::Dgn;
    else if (word({"DWF"}))
      code = FileFormat::Dwf;
    else if (word({"DWG"}))
      code = FileFormat::Dwg;
    else if (word({"DXF"}))
      code = FileFormat::Dxf;
    // Called for unknown words too, with None, so such a word replaces an earlier choice instead
    // of leaving it.
    SetTreatAs(code);
  } else if (is({"UNIT", "UNITS"})) {
    struct Unit {
      std::vector<const char*> words;
      int units;
    };
    static const Unit units[] = {{{"IN", "INCH", "INCHES"}, 1},  {{"FT", "FOOT", "FEET"}, 2},
                                 {{"Y", "YD", "YARD", "YARDS"}, 3}, {{"MI", "MILE", "MILES"}, 4},
                                 {{"MM"}, 5},                     {{"CM"}, 6},
                                 {{"DM"}, 7},                     {{"M", "MT", "METER", "METRE"}, 8}};
    // An unknown unit word therefore gives 0 rather than keeping the earlier unit. The integer
    // handler differs: it ignores a number out of range.
    Units = 0;
    for (const Unit& unit : units) {
      if (word(unit.words)) {
        Units = unit.units;
        break;
      }
    }
  } else if (is({"SAMPLE_DATA"})) {
    SampleData = wide;
  } else if (is({"OutputList", "OL"})) {
    SetByTrueFalse(OutputList, v);
  } else if (is({"IGNOREBLOCK", "IGNOREBLOCKS", "IB"})) {
    BlocksOff = wide;
  } else if (is({"ListArea", "LA"})) {
    ListArea = true;
  } else if (is({"TLPOSTFIX"})) {
    TextLayerPostfix = v;
  } else if (is({"POSTFIX"})) {
    Postfix = true;
  } else if (is({"StrokeText"})) {
    StrokeText = true;
  } else if (is({"StrokeAllShx"})) {
    StrokeAllShx = true;
    // Tightened only while the tolerance is exactly 0.005. Another value is left alone, and a
    // second occurrence of the key does not halve it again.
    if (SvgTolerance == 0.005) SvgTolerance = 0.0025;
  } else if (is({"KeepDgnText"})) {
    KeepDgnText = true;
  } else if (is({"NoBlocks"})) {
    BlocksOn = false;
  } else if (is({"Clean"})) {
    // Not done with SetByOnOff, which would take an empty text as on; here an empty text changes
    // nothing.
    if (IsOnWord(v))
      CleanMode = true;
    else if (IsOffWord(v))
      CleanMode = false;
  } else if (is({"CreateBlocks", "T2M"})) {
    CreateBlocksFlag = true;
  } else if (is({"Blocks"})) {
    SetByOnOff(BlocksOn, v);
  } else if (is({"ToolTip"})) {
    Tooltips = true;
  } else if (is({"CheckClosed"})) {
    CheckClosed = true;
  } else if (is({"TextOnly"})) {
    TextOnly = true;
  } else if (is({"Brightness"})) {
    if (LeadingNumber(key, v, x)) {
      Brightness = x;
      // Records that a value was supplied, which the number alone could not show if it equals the
      // initial one.
      BrightnessGiven = true;
    }
  } else if (is({"Author"})) {
    Author = v;
  } else if (is({"Deny"})) {
    DenyPermissions(v);
  } else if (is({"SUBJECT"})) {
    Subject = v;
  } else if (is({"KEYWORDS"})) {
    Keywords = v;
  } else if (is({"TITLE"})) {
    Title = v;
  } else if (is({"VERSION", "VER"})) {
    if (LeadingInteger(key, v, n)) Version = n;
  } else if (is({"PageNumber"})) {
    if (LeadingInteger(key, v, n)) PageNumber = n;
  } else if (is({"Autotrim", "AU"})) {
    SetByOnOff(AutoTrim, v);
  } else if (is({"Log"})) {
    Logging = true;
    LogFileName = wide;
  } else if (is({"Regex"})) {
    Regex = v;
  } else if (is({"AllLayers"})) {
    SetByOnOff(IncludeAllLayers, v);
  } else if (is({"NOTEXTSCALE"})) {
    SetByOnOff(NoTextScaling, v);
  } else if (is({"NETWORK"})) {
    SetByOnOff(Network, v);
  } else if (is({"WM_Content", "WM_Contents"})) {
    WatermarkContents = wide;
  } else if (is({"WM_XPos", "WM_X"})) {
    WatermarkX = v;
  } else if (is({"WM_YPos", "WM_Y"})) {
    WatermarkY = v;
  } else if (is({"WM_Angle"})) {
    // A letter d in the text makes the number be multiplied by the factor: "90d" gives 1.57077.
    // Without it the number is stored as it stands, so "1.57" stays 1.57.
    if (LeadingNumber(key, v, x)) WatermarkAngle = v.find('d') != std::string::npos ? x * 0.017453 : x;
  } else if (is({"WM_Anchor"})) {
    WatermarkAnchor = v;
  } else if (is({"WM_Layout"})) {
    WatermarkLayout = v;
  } else if (is({"WM_Font", "WM_TextStyle"})) {
    WatermarkTextStyle = v;
  } else if (is({"WM_RGB"})) {
    WatermarkRGB = v;
  } else if (is({"WM_Color"})) {
    if (LeadingInteger(key, v, n)) WatermarkColor = n;
  } else if (is({"WM_Height"})) {
    if (LeadingNumber(key, v, x)) WatermarkSize = x;
  }
}

void CParseCommandLine::ProcessGeneralInt(const std::string& key, int n) {
  Keys is{key};
  if (is({"WM_Color"})) {
    WatermarkColor = n;
  } else if (is({"WM_Height"})) {
    WatermarkSize = n;
  } else if (is({"WM_XPos", "WM_X"})) {
    // The position is held as text, because the text handler stores it unparsed; numbers are
    // turned into text to fit the same member.
    WatermarkX = std::to_string(n);
  } else if (is({"WM_YPos", "WM_Y"})) {
    WatermarkY = std::to_string(n);
  } else if (is({"WM_Angle"})) {
    WatermarkAngle = n;
  } else if (is({"CodePage", "CP"})) {
    CodePage = std::to_string(n).c_str();
  } else if (is({"Background"})) {
    Background = n;
  } else if (is({"A", "DIN"})) {
    // Guards the addition below, which would overflow a signed int. With 4 the size becomes 10,
    // the same as "A4" in the text handler.
    if (n > INT_MAX - 6) {
      InvalidValue(key, std::to_string(n));
      return;
    }
    PaperSize = n + 6;
    PaperMode = 1;
  } else if (is({"MinimumLineWidth", "LWMIN", "ML"})) {
    LineWeightMinimum = n;
  } else if (is({"LineTypeDivisor", "LTD"})) {
    LineTypeDivisor = n;
  } else if (is({"LineWidthScale", "LWS", "LW"})) {
    LineWidthScale = n;
  } else if (is({"Margin", "MA"})) {
    Margin = n;
  } else if (is({"Orientation", "ORNT"})) {
    Orientation = n == -1 ? -1 : (n == 0 ? 0 : 1);
  } else if (is({"Rotation", "Rot"})) {
    if (n == 0 || n == 90 || n == 180 || n == 270) Rotation = n;
  } else if (is({"UNIT", "UNITS"})) {
    if (n >= 0 && n <= 10) Units = n;
  } else if (is({"VIEW"})) {
    // A number is stored without asterisks, unlike a name in the text handler: 5 gives "5". The
    // mode 13 set with it goes only with this numeric form.
    ViewName = OdString(std::to_string(n).c_str());
    SpaceMode = 13;
  } else if (is({"RWD", "WIDTH"})) {
    DefaultSize = false;
    Width = n;
  } else if (is({"RHT", "HEIGHT"})) {
    DefaultSize = false;
    Height = n;
  } else if (is({"RSZ", "SIZE"})) {
    DefaultSize = false;
    Height = Width = n;
  } else if (is({"BRIGHTNESS"})) {
    Brightness = n;
    BrightnessGiven = true;
  } else if (is({"PAGENUMBER"})) {
    PageNumber = n;
  } else if (is({"VERSION", "VER"})) {
    Version = n;
  }
}

// Settings held as int are cut toward zero, so a width of 100.9 becomes 100, and one that does not
// fit is reported and dropped. Keys not listed here, such as "Rotation", ignore a real number even
// when it is whole, as in 90.0.
void CParseCommandLine::ProcessGeneralReal(const std::string& key, double x) {
  Keys is{key};
  int n = 0;
  if (is({"WM_Height"})) {
    WatermarkSize = x;
  } else if (is({"WM_XPos", "WM_X"})) {
    // Kept as text with six decimals: 0.1 is stored as "0.100000".
    WatermarkX = FixedSix(x);
  } else if (is({"WM_YPos", "WM_Y"})) {
    WatermarkY = FixedSix(x);
  } else if (is({"WM_Angle"})) {
    WatermarkAngle = x;
  } else if (is({"LineTypeDivisor", "LTD"})) {
    LineTypeDivisor = x;
  } else if (is({"MinimumLineWidth", "LWMIN", "ML"})) {
    LineWeightMinimum = x;
  } else if (is({"LineWidthScale", "LWS", "LW"})) {
    LineWidthScale = x;
  } else if (is({"Margin", "MA"})) {
    if (TruncatedInteger(key, x, n)) Margin = n;
  } else if (is({"RWD", "WIDTH"})) {
    if (TruncatedInteger(key, x, n)) {
      DefaultSize = false;
      Width = n;
    }
  } else if (is({"RHT", "HEIGHT"})) {
    if (TruncatedInteger(key, x, n)) {
      DefaultSize = false;
      Height = n;
    }
  } else if (is({"RSZ", "SIZE"})) {
    if (TruncatedInteger(key, x, n)) {
      DefaultSize = false;
      Height = Width = n;
    }
  }
}

void CParseCommandLine::ProcessGeneralBool(const std::string& key, bool b) {
  Keys is{key};
  if (is({"EXT", "EXTENTS"})) {
    ZoomExtents = b;
  } else if (is({"OutputList", "OL"})) {
    OutputList = b;
  } else if (is({"BREAKBYLAYER", "XL"})) {
    BreakByLayer = b;
  } else if (is({"HANDLEBASED", "HB"})) {
    // Only true acts; false does not undo a handle-based mode that was set before.
    if (b) SetHandleBased(true);
  } else if (is({"INVISIBLE_ATTRIBUTES", "ALL_ATTRIBUTES", "ia"})) {
    InvisibleAttributes = b;
  } else if (is({"BLACKWHITE", "FORCEBLACK", "BW"})) {
    // False sets the mode back to 0, which also cancels an earlier grey setting.
    ColorMode = b ? 1 : 0;
  } else if (is({"GRAY", "GREY", "GRAYSCALE", "GREYSCALE"})) {
    // False is ignored here because the mode is shared: {"BW": true, "GRAY": false} has to stay at
    // 1.
    if (b) ColorMode = 2;
  } else if (is({"ListArea", "LA"})) {
    ListArea = b;
  } else if (is({"CSV"})) {
    CSVOutput = b;
  } else if (is({"HIGHPRECISION", "HIGHRES", "HIRES"})) {
    HighResolution = b;
  } else if (is({"QUIET", "Q"})) {
    Quiet = b ? 1 : 0;
  } else if (is({"savedxf"})) {
    SaveDxf = b;
  } else if (is({"savedwg"})) {
    SaveDwg = b;
  } else if (is({"CreateBlocks", "Blocks"})) {
    BlocksOn = b;
  } else if (is({"POSTFIX"})) {
    Postfix = b;
  } else if (is({"StrokeText"})) {
    StrokeText = b;
  } else if (is({"StrokeAllShx"})) {
    StrokeAllShx = b;
    if (SvgTolerance == 0.005) SvgTolerance = 0.0025;
  } else if (is({"KeepDgnText"})) {
    KeepDgnText = b;
  } else if (is({"ToolTip"})) {
    Tooltips = b;
  } else if (is({"CheckClosed"})) {
    CheckClosed = true;
  } else if (is({"TextOnly"})) {
    TextOnly = true;
  } else if (is({"PreventEdit"})) {
    // The Prevent flags are written directly, so false can lift a restriction set earlier, while
    // the "Deny" array only ever adds to them.
    PreventEdit = b;
  } else if (is({"PreventCopy"})) {
    PreventCopy = b;
  } else if (is({"PreventPrint"})) {
    PreventPrint = b;
  } else if (is({"PreventAnnotate"})) {
    PreventAnnotate = b;
  } else if (is({"PreventAssembly"})) {
    PreventAssembly = b;
  } else if (is({"PreventHiResPrint"})) {
    PreventHiResPrint = b;
  } else if (is({"PreventDocOpen"})) {
    PreventDocOpen = b;
  } else if (is({"PreventDocSecure"})) {
    PreventDocSecure = b;
  } else if (is({"PreventFillForms"})) {
    PreventFillForms = b;
  } else if (is({"PreventAccessSupport"})) {
    PreventAccessSupport = b;
  } else if (is({"Autotrim"})) {
    AutoTrim = b;
  } else if (is({"AllLayers"})) {
    IncludeAllLayers = b;
  } else if (is({"NoTextScale"})) {
    NoTextScaling = b;
  } else if (is({"Network"})) {
    Network = b;
  }
}

void CParseCommandLine::ProcessGeneralArray(const std::string& key, const rapidjson::Value& value) {
  // An array under another key is ignored without a message, even where the same key would accept
  // a string.
  if (!EqualsNoCase(key, "Deny")) return;
  // Each element is a permission code as a whole ("Ed", "Co", ...).
  for (const rapidjson::Value& element : value.GetArray()) {
    if (!element.IsString()) continue;
    // PermissionFlag returns a pointer to the flag that belongs to the code, or null for a code it
    // does not know; such a code is skipped and the rest of the array is still applied.
    if (bool* flag = PermissionFlag(element.GetString())) *flag = true;
  }
}
