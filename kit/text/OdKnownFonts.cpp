// The table of well-known font files and of the metric-compatible fonts that stand in for them.
#include "kit/text/OdKnownFonts.h"

#include "kit/gi/GiTextStyle.h"

namespace {

// Stems are written in lower case and without extension, because odKnownFontFile lowers the name
// it is given and then compares it for equality with these. A row with a capital letter in its
// stem would not be found. The look-up hands out pointers to these rows, so the table has to stay
// in static storage.
const OdKnownFontFile kFiles[] = {
    {L"arial", L"Arial", false, false},
    {L"arialbd", L"Arial", true, false},
    {L"ariali", L"Arial", false, true},
    {L"arialbi", L"Arial", true, true},
    {L"ariblk", L"Arial Black", false, false},
    {L"arialn", L"Arial Narrow", false, false},
    {L"arialnb", L"Arial Narrow", true, false},
    {L"arialni", L"Arial Narrow", false, true},
    {L"arialnbi", L"Arial Narrow", true, true},
    {L"times", L"Times New Roman", false, false},
    {L"timesbd", L"Times New Roman", true, false},
    {L"timesi", L"Times New Roman", false, true},
    {L"timesbi", L"Times New Roman", true, true},
    {L"cour", L"Courier New", false, false},
    {L"courbd", L"Courier New", true, false},
    {L"couri", L"Courier New", false, true},
    {L"courbi", L"Courier New", true, true},
    {L"calibri", L"Calibri", false, false},
    {L"calibrib", L"Calibri", true, false},
    {L"calibrii", L"Calibri", false, true},
    {L"calibriz", L"Calibri", true, true},
    {L"cambria", L"Cambria", false, false},
    {L"cambriab", L"Cambria", true, false},
    {L"cambriai", L"Cambria", false, true},
    {L"cambriaz", L"Cambria", true, true},
    {L"consola", L"Consolas", false, false},
    {L"consolab", L"Consolas", true, false},
    {L"consolai", L"Consolas", false, true},
    {L"consolaz", L"Consolas", true, true},
    {L"verdana", L"Verdana", false, false},
    {L"verdanab", L"Verdana", true, false},
    {L"verdanai", L"Verdana", false, true},
    {L"verdanaz", L"Verdana", true, true},
    {L"tahoma", L"Tahoma", false, false},
    {L"tahomabd", L"Tahoma", true, false},
    {L"georgia", L"Georgia", false, false},
    {L"georgiab", L"Georgia", true, false},
    {L"georgiai", L"Georgia", false, true},
    {L"georgiaz", L"Georgia", true, true},
    {L"trebuc", L"Trebuchet MS", false, false},
    {L"trebucbd", L"Trebuchet MS", true, false},
    {L"trebucit", L"Trebuchet MS", false, true},
    {L"trebucbi", L"Trebuchet MS", true, true},
    {L"segoeui", L"Segoe UI", false, false},
    {L"segoeuib", L"Segoe UI", true, false},
    {L"segoeuii", L"Segoe UI", false, true},
    {L"segoeuiz", L"Segoe UI", true, true},
    {L"gothic", L"Century Gothic", false, false},
    {L"gothicb", L"Century Gothic", true, false},
    {L"gothici", L"Century Gothic", false, true},
    {L"gothicbi", L"Century Gothic", true, true},
    {L"comic", L"Comic Sans MS", false, false},
    {L"comicbd", L"Comic Sans MS", true, false},
    {L"lucon", L"Lucida Console", false, false},
    {L"l_10646", L"Lucida Sans Unicode", false, false},
    {L"micross", L"Microsoft Sans Serif", false, false},
    {L"impact", L"Impact", false, false},
};

// A family with metric-compatible stand-ins, and its capitals in font units of its em of 2048
// (OS/2 sCapHeight of the fonts that ship with Windows) for regular, bold, italic, bold italic.
struct StandIns {
  // Compared without regard to case, and the first row with the family decides, so a family
  // belongs in one row.
  const wchar_t* family;
  // Both places have to be filled: the search runs over the whole array and passes each name to
  // iCompare.
  const wchar_t* standIns[2];
  // Indexed by bold as 1 plus italic as 2, so bold alone is place 1, italic alone place 2 and both
  // together place 3.
  int capHeight[4];
};
const StandIns kStandIns[] = {
    {L"Arial", {L"Liberation Sans", L"Arimo"}, {1467, 1466, 1466, 1465}},
    {L"Times New Roman", {L"Liberation Serif", L"Tinos"}, {1356, 1356, 1356, 1356}},
    {L"Courier New", {L"Liberation Mono", L"Cousine"}, {1170, 1212, 1170, 1212}},
};
// A double, so that dividing the integer heights by it keeps the fraction: 1467 / 2048 gives about
// 0.716, where integer division would give 0.
constexpr double kEm = 2048;

}  // namespace

const OdKnownFontFile* odKnownFontFile(const OdString& fileName) {
  OdString stem = odFontFileStem(fileName);
  OdString ext = odFontFileExtension(fileName);
  // A name without extension passes, so "arialbd" is found as well as "arialbd.ttf". Another
  // extension ends the search here, which keeps "arial.shx" from being taken for the TrueType
  // Arial.
  if (!ext.isEmpty() && ext != L"ttf" && ext != L"ttc") return nullptr;
  stem.makeLower();
  for (const OdKnownFontFile& f : kFiles)
    if (stem == f.stem) return &f;
  return nullptr;
}

double odStandInCapHeight(const OdString& family, bool bold, bool italic, const OdString& standIn) {
  for (const StandIns& s : kStandIns) {
    if (family.iCompare(s.family) != 0) continue;
    for (const wchar_t* name : s.standIns)
      if (standIn.iCompare(name) == 0) return s.capHeight[(bold ? 1 : 0) + (italic ? 2 : 0)] / kEm;
    return 0;
  }
  return 0;
}
