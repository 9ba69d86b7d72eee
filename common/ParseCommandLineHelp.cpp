// The parameter table (option "?"), printed as text or written as a JSON file, and the
// program history (option HISTORY).
#include <fcntl.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>

#include "common/CommonRoutines.h"
#include "common/ParseCommandLine.h"

namespace {

// The parameter help table: token, type, limit and comment per row, in display order. A row
// with an empty token is a section heading; the row with token "Z" is the last one shown.
struct HelpTableRow {
  // Three kinds of value occur: an empty string for a section heading, one or two blanks for a row
  // that continues the comment of the row before it, and otherwise an option. Only the empty
  // string is tested for, so blank tokens pass through both outputs as ordinary rows. Square
  // brackets, as in "ASC[II]", are plain characters to this code and are output as they stand.
  std::string Token;
  // Free text for display. Headings and continuation rows hold three blanks here, and nothing
  // compares the value with anything.
  std::string Type;
  // Holds "*R" on the rows for raster output and blanks elsewhere. HelpText does not pad it, so
  // its length shifts the start of the comment on the printed line.
  std::string Limit;
  // For a heading row this is the section title, and its length sets the length of the underline.
  std::string Comment;
};

// Both output forms walk this one table from top to bottom, so a new option needs a single row
// here, placed under its heading. It must come before "Z", because both loops stop after that row.
// A continuation row has to stay directly below the row whose text it carries on. As a
// namespace-scope object the table is built during static initialization, so constructors of
// static objects in other source files must not rely on it.
const std::vector<HelpTableRow> HelpTable = {
    {"", "   ", "   ", "Input/Output Parameters"},
    {"I", "String", "   ", "Input File"},
    {"O", "String", "   ", "Output File"},
    {"ID", "String", "   ", "Input Directory"},
    {"OD", "String", "   ", "Output Directory"},
    {"SUB", "Integer/String", "   ", "Process SubDirectories  (0:No (Default)  1:Yes)"},
    {"XPATH", "String", "   ", "External Reference Search Path"},
    {"LOG", "String", "   ", "Write a Log File (optional name)"},
    {"FONTPATH", "String", "   ", "Font Search Path"},
    {"XP", "String", "   ", "Alias for XPATH"},
    {"LT", "String", "   ", "Layer Table File"},
    {"LAYERS_OFF", "String", "   ", "Turn a given layer(s) off, all others on"},
    {"LAYER_OFF", "String", "   ", "Alias for LAYERS_OFF"},
    {"LOFF", "String", "   ", "Alias for LAYERS_OFF"},
    {"PARTIAL_OFF", "String", "   ", "Turn a given layer off"},
    {"PART_OFF", "String", "   ", "Alias for PARTIAL_OFF"},
    {"PARTOFF", "String", "   ", "Alias for PARTIAL_OFF"},
    {"LAYERS_ON", "String", "   ", "Turn a given layer(s) on, all others off"},
    {"LAYER_ON", "String", "   ", "Alias for LAYERS_ON"},
    {"LON", "String", "   ", "Alias for LAYERS_ON"},
    {"PARTIAL_ON", "String", "   ", "Turn a given layer on"},
    {"PART_ON", "String", "   ", "Alias for PARTIAL_ON"},
    {"PARTON", "String", "   ", "Alias for PARTIAL_ON"},
    {"CW", "String", "   ", "Color to Width Table File"},
    {"LANG", "String", "   ", "Default Unicode Language (EN, CH, JA, KO, HE, DE, FR, ES)"},
    {"", "   ", "   ", "Color Parameters"},
    {"B", "Integer", "   ", "Background  (0:Black   255:White - Default    254:Grey)"},
    {"BW", "None", "   ", "Black and White Output"},
    {"BAC", "Integer", "   ", "Alias for Background  (-B)"},
    {"BGD", "Integer", "   ", "Alias for Background  (-B)"},
    {"BLACK", "None", "   ", "Alias for Background  (-B=0)"},
    {"WHITE", "None", "   ", "Alias for Background  (-B=255)"},
    {"GREY", "None", "   ", "Alias for Background  (-B=254)"},
    {"MONO", "None", "   ", "Alias for Black and White Output (-BW)"},
    {"GREYSCALE", "None", "   ", "Greyscale Output"},
    {"", "   ", "   ", "Output Encoding Parameters"},
    {"EN", "Integer", "   ", "Encoding (1:Text  2:Binary  3:Compressed)"},
    {"ASC[II]", "None", "   ", "Alias for Text Encoding (-EN=1)"},
    {"TEX[T]", "None", "   ", "Alias for Text Encoding (-EN=1)"},
    {"BIN[ARY]", "None", "   ", "Alias for Binary Encoding (-EN=2)"},
    {"COM[PRESSED]", "None", "   ", "Alias for Compressed Encoding (-EN=3)"},
    {"MA", "Integer", "   ", "Include Margin    (0:No   1:Yes - Default)"},
    {" ", "   ", "   ", "For raster output, margin value is pixel width"},
    {"PREC", "Integer", "   ", "Number of Decimals of Precision (1:Default)"},
    {"LOW", "None", "   ", "Alias for Number of Decimals of Precision (-PP=0)"},
    {"MEDIUM", "None", "   ", "Alias for Number of Decimals of Precision (-PP=1)"},
    {"HIGH", "None", "   ", "Alias for Number of Decimals of Precision (-PP=2)"},
    {"DRAWSZ", "Integer", "   ", "Drawing Size Mode (0: ANSI   1: DIN  2: PTS)"},
    {"ANSI", "None", "   ", "Alias for Drawing Size Mode ANSI (-DRAWSZ=0)"},
    {"DIN", "None", "   ", "Alias for Drawing Size Mode DIN (-DRAWSZ=1)"},
    {"PTS", "None", "   ", "Alias for Drawing Size Mode Points (-DRAWSZ=2)"},
    {"LIST", "None", "   ", "List Views, Layers (\"LA\") or Block Hierarchy (\"HI\")"},
    {"A", "Integer", "   ", "DIN Paper Size (0:A0 ... 5:A5)"},
    {"U[S]", "None", "   ", "US Paper Size (A, B, C, D, E)"},
    {"U[S]A", "None", "   ", "ANSI A 8.5x11"},
    {"U[S]B", "None", "   ", "ANSI B 11x17"},
    {"U[S]C", "None", "   ", "ANSI C 17x22"},
    {"U[S]D", "None", "   ", "ANSI D 22x34"},
    {"U[S]E", "None", "   ", "ANSI E 34x44"},
    {"ARCHA", "None", "   ", "ARCH A 9x12"},
    {"ARCHB", "None", "   ", "ARCH B 12x18"},
    {"ARCHC", "None", "   ", "ARCH C 18x24"},
    {"ARCHD", "None", "   ", "ARCH D 24x36"},
    {"ARCHE", "None", "   ", "ARCH E 36x48"},
    {"A0", "None", "   ", "DIN A0 841x1189"},
    {"A1", "None", "   ", "DIN A1 594x841"},
    {"A2", "None", "   ", "DIN A2 420x594"},
    {"A3", "None", "   ", "DIN A3 297x420"},
    {"A4", "None", "   ", "DIN A4 210x297"},
    {"A5", "None", "   ", "DIN A5 148x210"},
    {"DIN0", "None", "   ", "Alias for DIN A0"},
    {"DIN1", "None", "   ", "Alias for DIN A1"},
    {"DIN2", "None", "   ", "Alias for DIN A2"},
    {"DIN3", "None", "   ", "Alias for DIN A3"},
    {"DIN4", "None", "   ", "Alias for DIN A4"},
    {"DIN5", "None", "   ", "Alias for DIN A5"},
    {"LETTER", "None", "   ", "ANSI 8.5x11"},
    {"LEGAL", "None", "   ", "ANSI 11x14"},
    {"TABLOID", "None", "   ", "ANSI 11x17"},
    {"LEDGER", "None", "   ", "ANSI 17x11"},
    {"", "   ", "   ", "Output Format Parameters"},
    {"F", "String", "   ", "Output Format (Default: SVG)"},
    {"F=?", "String", "   ", "List Output Formats"},
    {"CADKEY", "None", "   ", "CADKEY Output"},
    {"CGM", "None", "   ", "CGM Output"},
    {"DXF", "None", "   ", "DXF Output"},
    {"DXFB", "None", "   ", "Binary DXF Output"},
    {"DWF", "None", "   ", "DWF Output"},
    {"DWG", "None", "   ", "DWG Output"},
    {"EPS", "None", "   ", "Encapsulated PostScript Output"},
    {"HPGL", "None", "   ", "HPGL Output"},
    {"PLT", "None", "   ", "Alias for HPGL Output"},
    {"PGL", "None", "   ", "Alias for HPGL Output"},
    {"HPP", "None", "   ", "Alias for HPGL Output"},
    {"HPGL2", "None", "   ", "HPGL/2 Output"},
    {"HP2", "None", "   ", "Alias for HPGL/2 Output"},
    {"HGL", "None", "   ", "Alias for HPGL/2 Output"},
    {"IGES", "None", "   ", "IGES Output"},
    {"IGS", "None", "   ", "Alias for IGES Output"},
    {"JS", "None", "   ", "PlanWright JS Output"},
    {"PDF", "None", "   ", "Acrobat PDF Output"},
    {"PS", "None", "   ", "PostScript Output"},
    {"SVF", "None", "   ", "Simple Vector Format Output"},
    {"SVG", "None", "   ", "Scalable Vector Graphics Output"},
    {"TXT", "None", "   ", "Text Output"},
    {"TEXT", "None", "   ", "Alias for Text Output"},
    {"WMF", "None", "   ", "Windows Metafile Output"},
    {"JPG", "None", "*R", "JPEG Output"},
    {"JPEG", "None", "*R", "Alias for JPEG Output"},
    {"JPG0", "None", "*R", "Alias for Low Quality JPEG Output (-F=JPG, -RQL=2)"},
    {"TIF", "None", "*R", "TIFF Output"},
    {"TIFF", "None", "*R", "Alias for TIFF Output"},
    {"CCITT", "None", "*R", "TIFF Group IV Output"},
    {"RPDF", "None", "*R", "Raster PDF Output"},
    {"GIF", "None", "*R", "GIF Output"},
    {"PNG", "None", "*R", "Portable Network Graphics Output"},
    {"JSR", "None", "*R", "PlanWright Raster Output"},
    {"", "   ", "   ", "View and Size Processing Parameters"},
    {"SP", "Integer", "   ", "Space Mode (0:Last Saved View  1:ModelSpace (Default))"},
    {"  ", "   ", "   ", "            2:Paperspace)"},
    {"VN", "String", "   ", "View Name to convert"},
    {"VIEW", "String", "   ", "Alias for View Name"},
    {"LAY[OUT]", "String", "   ", "Layout to convert"},
    {"EXT[ENTS]", "None", "   ", "Zoom to Extents"},
    {"NOEXTENTS", "None", "   ", "Do not Zoom to Extents"},
    {"HI[GH]RES", "None", "   ", "High Precision Output"},
    {"HP", "None", "   ", "Alias for High Precision Output"},
    {"WIDTH", "Integer", "   ", "Output Width"},
    {"HEIGHT", "Integer", "   ", "Output Height"},
    {"SIZE", "Integer", "   ", "Output Width and Height"},
    {"VN=*ALL*", "None", "   ", "Convert all views"},
    {"VN=*BASIC*", "None", "   ", "Convert Modelspace and all layouts"},
    {"VN=*NOLAST*", "None", "   ", "Convert all views except Last Saved View"},
    {"VN=*ALLPAPER*", "None", "   ", "Convert paperspace and all layouts"},
    {"VN=*ALLMODEL*", "None", "   ", "Convert modelspace and all views"},
    {"VN=*VIEWSONLY*", "None", "   ", "Only convert all views (no modelspace view)"},
    {"VN=*LAYOUTSONLY*", "None", "   ", "Only convert all layouts (no paperspace view)"},
    {"ALL", "None", "   ", "Alias for VN=*ALL*"},
    {"NOLAST", "None", "   ", "Alias for VN=*NOLAST*"},
    {"VIEW=?", "None", "   ", "List View Names"},
    {"LAST", "None", "   ", "Alias for Last Saved View (-SP=0)"},
    {"MODEL", "None", "   ", "Alias for ModelSpace (-SP=1)"},
    {"PAPER", "None", "   ", "Alias for Paperspace (-SP=2)"},
    {"BASIC", "None", "   ", "Alias for VN=*BASIC*"},
    {"ALLPAPER", "None", "   ", "Alias for VN=*ALLPAPER*"},
    {"ALLMODEL", "None", "   ", "Alias for VN=*ALLMODEL*"},
    {"VIEWSONLY", "None", "   ", "Alias for VN=*VIEWSONLY*"},
    {"LAYOUTSONLY", "None", "   ", "Alias for VN=*LAYOUTSONLY*"},
    {"ORNT", "None", "   ", "Orientation (-1: Calculate  0: Portrait  1: Landscape)"},
    {"LANDSCAPE", "None", "   ", "Alias for Landscape Orientation (-ORNT=1)"},
    {"PORTRAIT", "None", "   ", "Alias for Portrait Orientation (-ORNT=0)"},
    {"R", "None", "   ", "Alias for Orientation (-ORNT)"},
    {"RO[T]", "Integer", "   ", "Rotation (0/90/180/270 - HPGL and PDF only)"},
    {"", "   ", "   ", "Raster Output Parameters"},
    {"AU[TOTRIM]", "None", "*R ", "Trim White Space from Raster Output"},
    {"RCC", "Integer", "*R ", "CCITT Compression (0:Group III 1D; 2:Group IV"},
    {"RFC", "Integer", "*R ", "Fax Compression (0:Group III 1D; 2:Group IV"},
    {"RWD", "Integer", "*R ", "Raster Width in Pixels"},
    {"RHT", "Integer", "*R ", "Raster Height in Pixels"},
    {"RSZ", "Integer", "*R ", "Raster Width and Height in Pixels"},
    {"RQL", "Integer", "*R ", "JPEG Quality  0:Coarse  100:Lossless"},
    {"RBP", "Integer", "*R ", "Bits Per Pixel (1,2,4,8,16,24,32)"},
    {"RBE", "Integer", "*R ", "Raster Byte Order"},
    {"RTE", "Integer", "*R ", "Raster Tile Extent"},
    {"RDM", "None", "*R ", "Raster Dithering"},
    {"REM", "None", "*R ", "Raster Emulation Mode"},
    {"RMM", "None", "*R ", "Raster Monochrome Mode"},
    {"RMT", "Integer", "*R ", "Raster Mapping Threshold"},
    {"RTF", "None", "*R ", "Raster Transparency"},
    {"RDPI", "Integer", "*R ", "Raster Resolution in Dots per Inch"},
    {"DPI", "Integer", "*R ", "Alias for Raster Resolution (-RDPI)"},
    {"SH", "Double", "*R ", "Sharpen Raster Output"},
    {"", "   ", "   ", "Unit Parameters"},
    {"UN[ITS]", "Integer", "   ", "Input file units (1:Inch 2:Feet 3:Yards 4:Miles"},
    {"  ", "   ", "   ", "                  5:MM  6:CM  7:Metres)"},
    {"INCH[ES]", "None", "   ", "Alias for Inch Units (-UN=1)"},
    {"FEET", "None", "   ", "Alias for Feet Units (-UN=2)"},
    {"FOOT", "None", "   ", "Alias for Feet Units (-UN=2)"},
    {"YARD[S]", "None", "   ", "Alias for Yard Units (-UN=3)"},
    {"MILE[S]", "None", "   ", "Alias for Mile Units (-UN=4)"},
    {"MM", "None", "   ", "Alias for Millimetre Units (-UN=5)"},
    {"CM", "None", "   ", "Alias for Centimetre Units (-UN=6)"},
    {"METER[S]", "None", "   ", "Alias for Metre Units"},
    {"METRE[S]", "None", "   ", "Alias for Metre Units"},
    {"NOUNINIT", "None", "   ", "Do not convert Uninitialized Layouts"},
    {"NUI", "None", "   ", "Alias for NOUNINIT"},
    {"", "   ", "   ", "PDF Output Parameters"},
    {"DENY", "String", "   ", "Prevent PDF actions (Can be seperated by commas)"},
    {"DENY=Ed", "String", "   ", "Prevent PDF Editing"},
    {"DENY=Co", "String", "   ", "Prevent PDF Copying"},
    {"DENY=Pr", "String", "   ", "Prevent PDF Printing"},
    {"DENY=An", "String", "   ", "Prevent PDF Annotation"},
    {"DENY=As", "String", "   ", "Prevent PDF Assembly"},
    {"DENY=Hi", "String", "   ", "Prevent PDF HiRes Printing"},
    {"DENY=Op", "String", "   ", "Prevent PDF Document Open"},
    {"DENY=Se", "String", "   ", "Prevent PDF Document Security"},
    {"DENY=Fi", "String", "   ", "Prevent PDF Form Filling"},
    {"DENY=Ac", "String", "   ", "Prevent PDF Access Support"},
    {"AUTHOR", "String", "   ", "PDF Document Author"},
    {"SUBJECT", "String", "   ", "PDF Document Subject"},
    {"KEYWORDS", "String", "   ", "PDF Document Keywords"},
    {"TITLE", "String", "   ", "PDF Document Title"},
    {"UP", "String", "   ", "PDF User Password"},
    {"MP", "String", "   ", "PDF Master Password"},
    {"", "   ", "   ", "PlanWright JS Parameters"},
    {"BLDG", "String", "   ", "Building Name"},
    {"BUILDING", "String", "   ", "Alias for Building Name"},
    {"FL[OO]R", "String", "   ", "Floor Name"},
    {"THUMBSIZE", "Integer", "   ", "Thumbnail Size"},
    {"LWMIN", "Double", "   ", "Minimum Line Width"},
    {"LWTMIN", "Double", "   ", "Minimum Thumbnail Line Width"},
    {"", "   ", "   ", "Lumi Sift Parameters"},
    {"TL", "String", "   ", "Text Layers"},
    {"RL", "String", "   ", "Room Layers"},
    {"RA", "String", "   ", "Room Attribute Layers"},
    {"SHORT", "None", "   ", "Perform specialized processing [user specific]"},
    {"", "   ", "   ", "Font and Text Processing"},
    {"STROKE", "None", "   ", "Stroke out Text"},
    {"ST", "None", "   ", "Alias for Stroke out Text"},
    {"FONT", "String", "   ", "Default Font"},
    {"DF", "String", "   ", "Alias for Default Font"},
    {"ITALIC", "String", "   ", "Default Italic Font"},
    {"DI", "String", "   ", "Alias for Default Italic Font"},
    {"LS", "String", "   ", "Line Spacing"},
    {"", "   ", "   ", "Line Width and Style Processing"},
    {"CTB", "String", "   ", "Plot Style Table File"},
    {"LTB", "Double", "   ", "Line Type Base"},
    {"MD", "Double", "   ", "Maximum Dash Size"},
    {"MG", "Double", "   ", "Maximum Gap Size"},
    {"ML", "Double", "   ", "Minimum Line Weight"},
    {"LW", "Double", "   ", "Line Width Scale"},
    {"PW", "Double", "   ", "Pen Width Scale (in percent)"},
    {"HS", "Double", "   ", "Hatch Scale"},
    {"HATCHSCALE", "Double", "   ", "Alias for Hatch Scale"},
    {"", "   ", "   ", "Stamp Parameters"},
    {"STAMP", "String", "   ", "Stamp File"},
    {"STSZ", "Integer", "   ", "Stamp Size"},
    {"STX", "Integer", "   ", "Stamp Horizontal Location"},
    {"STY", "Integer", "   ", "Stamp Vertical Location"},
    {"", "   ", "   ", "Miscellaneous Parameters"},
    {"HATCH", "String", "   ", "Default Hatch Pattern"},
    {"IP", "None", "   ", "Ignore Points"},
    {"DG", "None", "   ", "Process Groups"},
    {"BL", "None", "   ", "Block Layers"},
    {"MA[RGIN]", "Integer", "   ", "Margin"},
    {"TS", "Integer", "   ", "Text Scale"},
    {"OM", "None", "   ", "Overwrite Mode"},
    {"Q[UIET]", "None", "   ", "Quiet Mode"},
    {"TOL", "Double", "   ", "Tolerance"},
    {"SVGTOL", "Double", "   ", "SVG Tolerance"},
    {"VER", "Integer", "   ", "Output Version"},
    {"WM_CON[TENTS]", "String", "   ", "Watermark Text"},
    {"WM_SIZE", "Integer", "   ", "Watermark Height"},
    {"WM_HEIGHT", "Integer", "   ", "Alias for Watermark Height"},
    {"WM_COL[OUR]", "Integer", "   ", "Watermark Color Index"},
    {"WM_RGB", "String", "   ", "Watermark Color as R,G,B"},
    {"WM_X", "Integer", "   ", "Watermark Horizontal Position"},
    {"WM_Y", "Integer", "   ", "Watermark Vertical Position"},
    {"WM_ANC[HOR]", "String", "   ", "Watermark Anchor Entity Handle"},
    {"WM_LAY[OUT]", "String", "   ", "Watermark Layout"},
    {"WM_TEXTSTYLE", "String", "   ", "Watermark Text Style"},
    {"WM_ANGLE", "Double, String", "   ", "Watermark Angle in Radians (Degrees if 'd' at end of string)"},
    {"MAXPRIMITIVES", "Integer", "   ", "Maximum Primitives Drawn per Run"},
    {"MAXOUTPUTSIZE", "Integer", "   ", "Maximum Output Size in Bytes"},
    {"HIS[TORY]", "None", "   ", "Program History"},
    {"Z", "   ", "   ", "Reset All Parameters"},
};

// Parentheses matter here: with braces the two values would be taken as a list of two characters
// instead of a count and a fill character.
const std::string kRule(75, '=');

// The text form of the table, with the license notices after it.
std::string HelpText() {
  // Everything is collected in memory and nothing is printed here, so the caller decides when and
  // where the text goes out.
  std::ostringstream out;
  out << std::string(24, ' ') << "Parameters\n" << kRule << "\n";
  for (const HelpTableRow& row : HelpTable) {
    // This test has to come first, since a heading has no token to pad and its Type and Limit are
    // not shown.
    if (row.Token.empty()) {
      // The underline is as long as the title, but at most 78 dashes: "Color Parameters" has 16
      // characters and gets 16 dashes. The explicit size_t lets std::min take both the string size
      // and the int literal 78, whose types differ.
      out << "\n"
          << std::string(24, ' ') << row.Comment << "\n"
          << std::string(24, ' ') << std::string(std::min<size_t>(row.Comment.size(), 78), '-') << "\n";
      // Moves on to the next row, so a heading never reaches the token column or the test for the
      // last row.
      continue;
    }
    // MakeUpper works on the variable it is given and the table is const, so a copy is needed. The
    // copy serves only the printed column; the JSON form takes its tokens directly from the table.
    std::string token = row.Token;
    MakeUpper(token);
    // Only the token column is padded, to 19 characters: "XPATH" has 5 and gets 14 spaces, while
    // the longest token in the table, "VN=*LAYOUTSONLY*", has 16 and gets 3. The size test also
    // guards the subtraction, which is unsigned: for a longer token it would wrap round to a huge
    // count. The other branch puts two spaces after such a token instead.
    if (token.size() < 19)
      out << token << std::string(19 - token.size(), ' ') << row.Type << row.Limit << "  " << row.Comment << "\n";
    else
      out << token << "  " << row.Type << "  " << row.Limit << "  " << row.Comment << "\n";
    // The test comes after the output, so the last row is itself printed. It looks at the token as
    // stored in the table, not at the copy changed by MakeUpper.
    if (row.Token == "Z") {
      // Together with the newline that opens the notices, this leaves three blank lines below the
      // last row.
      out << "\n\n";
      break;
    }
  }
  // The notices stand outside the loop, so they follow whatever rows the table holds. They belong
  // to the text form alone; the JSON form carries the table and nothing else.
  out << "\n"
      << std::string(28, ' ') << "License Notices\n"
      << kRule << "\n"
      << "This software uses the FreeImage open source image library.\n"
      << "See http://freeimage.sourceforge.net for details.\n"
      << "FreeImage is used under the FreeImage Public License, version 1.0.\n"
      << "\n"
      << "Portions of this software are copyright (C) The FreeType Project\n"
      << "(www.freetype.org). All rights reserved.\n"
      << kRule << "\n"
      << "\n";
  return out.str();
}

// The table as a JSON array of objects with the members Token, Type, Limit and Comment.
std::string HelpJson() {
  // The writer keeps referring to this buffer, so the buffer is declared first and outlives it.
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  // Nested levels are indented by three spaces each. The setting affects only what is written
  // afterwards, so it precedes the first element.
  writer.SetIndent(' ', 3);
  writer.StartArray();
  for (const HelpTableRow& row : HelpTable) {
    // Headings are left out, so the JSON is one flat list without sections. Continuation rows are
    // kept, because their token is blank but not empty; a reader of the file meets them as objects
    // whose Token is one or two spaces and whose Comment continues the object before.
    if (!row.Token.empty()) {
      writer.StartObject();
      // Within an object the writer expects a key and then its value, in turn. The calls below
      // must stay paired, and their order is the order of the members in the file.
      writer.Key("Token");
      // The length is passed along, so the string is not measured again; the cast is there because
      // SizeType may be narrower than size_t. The writer does the escaping, so table text needs
      // none for JSON: the quotes around LA in the comment of "LIST" come out as \"LA\".
      writer.String(row.Token.c_str(), static_cast<rapidjson::SizeType>(row.Token.size()));
      writer.Key("Type");
      writer.String(row.Type.c_str(), static_cast<rapidjson::SizeType>(row.Type.size()));
      writer.Key("Limit");
      writer.String(row.Limit.c_str(), static_cast<rapidjson::SizeType>(row.Limit.size()));
      writer.Key("Comment");
      writer.String(row.Comment.c_str(), static_cast<rapidjson::SizeType>(row.Comment.size()));
      // Each object is closed before the loop can end, so the array is again the innermost open
      // level when EndArray is called.
      writer.EndObject();
    }
    // As in HelpText, the row is output first and the loop ends afterwards, so both forms end with
    // the same row.
    if (row.Token == "Z") break;
  }
  // Closes the array on both ways out of the loop, the break and the end of the table; without it
  // the text would not be complete JSON.
  writer.EndArray();
  // The result is copied into a string because the buffer ends with this function. The added
  // newline ends the last line of the file.
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

// Writes the text to a file that does not exist yet; an existing file is never replaced.
bool WriteNewFile(const std::string& path, const std::string& text, int& error) {
  // O_CREAT with O_EXCL makes the existence check and the creation one step, so no other process
  // can slip a file in between. If the name is taken, open fails with EEXIST, which PrintHelp
  // tells apart from other errors. The mode 0666 is reduced by the process umask, and O_CLOEXEC
  // keeps the descriptor from programs started through exec.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    // The error output is set only on failure; after success it keeps the value the caller gave
    // it.
    error = errno;
    return false;
  }
  // A single write may accept only part of the data, so this counts the bytes already taken. With
  // 10000 bytes of text and a first result of 4096, the next call starts at offset 4096 and asks
  // for 5904. Empty text skips the loop and leaves an empty file.
  size_t written = 0;
  while (written < text.size()) {
    ssize_t n = ::write(fd, text.data() + written, text.size() - written);
    // A signal arrived before any byte was transferred, so the same range is tried again. This
    // check must precede the general failure test, which would otherwise give up and delete the
    // file.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, since repeating a call that makes no progress could loop
    // forever.
    if (n <= 0) {
      // Saved before close and unlink, either of which may change errno. The partial file is then
      // removed; left in place, it would make the next attempt fail with EEXIST. Because open
      // succeeded with O_EXCL, the file was created by this call and is not an earlier one.
      error = errno;
      ::close(fd);
      ::unlink(path.c_str());
      return false;
    }
    written += static_cast<size_t>(n);
  }
  // Some file systems report a write error only at close, so the file counts as written only once
  // this succeeds. After a failure close is not repeated, because on Linux the descriptor has
  // already been released.
  if (::close(fd) != 0) {
    error = errno;
    ::unlink(path.c_str());
    return false;
  }
  return true;
}

}  // namespace

// Chooses between the two forms of the table. With a file name in JsonParameters it tries to write
// the JSON form and prints nothing to standard output if that works; in every other case,
// including a failed write, the text form is printed. The result is 0 on each path, so a caller
// sees a failed write only through the message.
int CParseCommandLine::PrintHelp() const {
  // The field can hold either a file name or the parameter document itself, and the first
  // character alone decides. A value such as table.json is a name, while one starting with "{" or
  // "[" is a document, so a file whose name starts with either character cannot be chosen as it
  // stands. The test for an empty string comes before the character is read.
  const std::string& target = JsonParameters;
  // An inline parameter document names no file: the table is printed instead.
  if (!target.empty() && target[0] != '[' && target[0] != '{') {
    // Converted once, so that the open call and both messages use the same form of the name.
    std::string path = DecodeToUtf8(OdString(target));
    int error = 0;
    // The JSON is built completely as an argument before WriteNewFile starts, so no file exists
    // yet while the table is being formatted.
    if (WriteNewFile(path, HelpJson(), error)) return 0;
    // An existing file gets its own message, because it is a refusal to overwrite and not a system
    // fault; other errors are shown with the system's text for the code. Neither branch returns,
    // so the user still gets the table on screen.
    if (error == EEXIST)
      PrintMessage("Parameter table not written, the file exists", path);
    else
      PrintMessage("Unable to write the parameter table", path + ": " + std::strerror(error));
  }
  // Reached with no target, with an inline document, or after a failed write.
  std::cout << HelpText();
  // The text ends in a plain newline, which need not empty the stream buffer, so the flush hands
  // the output over before the caller goes on.
  std::cout.flush();
  return 0;
}

// Takes its lines from a text list compiled into the program, so no file is needed at run time to
// show them.
void PrintProgramHistory() {
  // The included text forms the initializer of this array, so it must consist of comma-separated
  // string literals, with at least one entry. The array has no stated size, so lines can be added
  // there without a change here.
  static const char* const kHistory[] = {
#include "common/ProgramHistory.inc"
  };
  // The newline is added here, so entries need none of their own; one that ended in a newline
  // would be followed by a blank line. Lines appear in the order of the list.
  for (const char* line : kHistory) std::cout << line << "\n";
  // One flush after the loop is enough, in place of one for each line.
  std::cout.flush();
}
