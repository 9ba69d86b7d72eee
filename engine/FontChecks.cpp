// Checks of a freshly opened drawing: the SHX fonts of its text styles, the list of the font
// files they use, and DGN level names turned into the names of the layers the import made.
#include "engine/Kv2017.h"
#include "engine/PreprocessSteps.h"
#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"
#include "services/HostServices.h"
#include "translate/TRANS_BASE2.h"
#include "translate/TransDatabase.h"

namespace {

// Works on an already opened drawing by walking its text style and layer tables. VerifyFonts and
// ListFonts share one lookup through the host services, where an empty result means the font is
// missing; the first rewrites styles, the second prints them. Both can mark a missing font on the
// writer, if there is one. ProcessLevelNames stands apart: it replaces a list of level names, in
// place, with the matching layer names, so its caller must not expect the old text afterwards.
OdString FindFont(const OdString& name, OdDbDatabase* drawing) {
  if (name.isEmpty()) return OdString();
  return AppServices.findFile(name, drawing, OdDbBaseHostAppServices::kDefault);
}

// The file's own name without its folder and extension.
OdString FileStem(const OdString& path) {
  // reverseFind gives -1 for a separator that is absent, so a bare name starts at mid(0). In
  // "/fonts/extfont2.shx" the slash is at 6 and the name starts at 7.
  const int slash = std::max(path.reverseFind(L'/'), path.reverseFind(L'\\'));
  OdString name = path.mid(slash + 1);
  const int dot = name.reverseFind(L'.');
  // A dot at position 0 is part of the name, so ".shx" stays whole, while "extfont2.shx" is cut at
  // 8 to "extfont2".
  return dot > 0 ? name.left(dot) : name;
}

bool IsExtfont2(const OdString& foundFile) { return FileStem(foundFile).iCompare(L"extfont2") == 0; }

// Notes on the conversion's writer (none before the conversion has one) that a font is missing.
void MarkMissingFont(TRANS_BASE2* writer) {
  if (writer) writer->SetMissingFont();
}

}  // namespace

int CKv2017::VerifyFonts() {
  TraceScope trace("VerifyFonts");
  if (m_kit.Database.isNull()) return 0;
  // These stay empty when no default is set or its file is not found, and an empty path turns the
  // replacement off in the loop below.
  OdString shxPath, bigFontPath;
  if (!m_options.DefaultShxFont.isEmpty()) {
    shxPath = FindFont(m_options.DefaultShxFont, m_kit.Database.get());
    if (shxPath.isEmpty()) PrintMessage("Default SHX File Not Found", OdStringToUtf8(m_options.DefaultShxFont));
  }
  if (!m_defaultBigFont.isEmpty()) {
    bigFontPath = FindFont(m_defaultBigFont, m_kit.Database.get());
    if (bigFontPath.isEmpty())
      PrintMessage("Default BigFont SHX File Not Found", OdStringToUtf8(m_defaultBigFont));
    else if (IsExtfont2(bigFontPath))
      MarkMissingFont(m_writer);
  }
  OdDbSymbolTablePtr styles = m_kit.Database->getTextStyleTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = styles->newIterator(); !it->done(); it->step()) {
    // Opened for writing because the record itself may get a new font file.
    OdDbTextStyleTableRecordPtr style = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    const OdString font = style->fileName();
    // All four conditions must hold: the style names a font, it is not found, it is an SHX name
    // and a default was found. Other font kinds keep their name even when missing.
    if (!font.isEmpty() && FindFont(font, m_kit.Database.get()).isEmpty() && GetExtension(font).iCompare(L"shx") == 0 && !shxPath.isEmpty())
      style->setFileName(shxPath);
    const OdString bigFont = style->bigFontFileName();
    if (bigFont.isEmpty()) continue;
    const OdString found = FindFont(bigFont, m_kit.Database.get());
    if (found.isEmpty()) {
      // Same rule as for the main font: only a missing SHX name is replaced, and only by a default
      // that exists.
      if (GetExtension(bigFont).iCompare(L"shx") == 0 && !bigFontPath.isEmpty()) style->setBigFontFileName(bigFontPath);
    } else if (IsExtfont2(found)) {
      MarkMissingFont(m_writer);
    }
  }
  return 0;
}

int CKv2017::ListFonts() {
  TraceScope trace("ListFonts");
  if (m_kit.Database.isNull()) return 0;
  WriteStdoutLine("Used Font Files");
  WriteStdoutLine("===============");
  WriteStdoutLine("");
  OdDbSymbolTablePtr styles = m_kit.Database->getTextStyleTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = styles->newIterator(); !it->done(); it->step()) {
    OdDbTextStyleTableRecordPtr style = it->getRecordId().safeOpenObject();
    const OdString font = style->fileName();
    WriteStdoutLine("Font Name:        " + OdStringToUtf8(style->getName()));
    WriteStdoutLine("Filename :        " + OdStringToUtf8(font));
    // A font that was found still prints an empty line here, so each entry keeps its layout.
    WriteStdoutLine(FindFont(font, m_kit.Database.get()).isEmpty() ? "   *** MISSING ***   " : "");
    const OdString bigFont = style->bigFontFileName();
    if (!bigFont.isEmpty()) {
      WriteStdoutLine("BigFont Filename: " + OdStringToUtf8(bigFont) +
                      (FindFont(bigFont, m_kit.Database.get()).isEmpty() ? "   *** MISSING ***   " : ""));
      if (bigFont == OdString(L"extfont2")) MarkMissingFont(m_writer);
    }
    WriteStdoutLine("");
  }
  return 0;
}

bool CKv2017::ProcessLevelNames(OdString& list) {
  TraceScope trace("ProcessLevelNames");
  if (list.isEmpty()) return false;
  OdDbLayerTablePtr layers = m_kit.Database->getLayerTableId().safeOpenObject();
  // isInUse below reads what this call computes, so it has to run before the loop.
  layers->generateUsageData();
  OdStringArray levels;
  SplitList(levels, list, OdString(L";"));
  // The levels are already split off, so the same string can now collect the layer names.
  list.empty();
  // A name ends with the ending where the ending is first found.
  auto endsAtFirst = [](const OdString& name, const OdString& ending) {
    // For "Level 10", the layer "Level 100" is found at 0 but 0 + 8 is not 9, so it is refused.
    const int at = name.find(ending);
    return at >= 0 && at + ending.getLength() == name.getLength();
  };
  for (const OdString& level : levels) {
    const bool zero = level.iCompare(L"0") == 0;
    const OdString first = zero ? level : OdString(L"Level ") + level;
    // The underscore form catches names where the plain form occurs earlier. "Level 10_Level 10"
    // fails the first test at position 0 but passes this one: 8 + 9 = 17, its full length.
    const OdString second = zero ? OdString(L"_") + level : OdString(L"_Level ") + level;
    for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
      OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject();
      if (!layer->isInUse()) continue;
      const OdString name = layer->getName();
      if (!endsAtFirst(name, first) && !endsAtFirst(name, second)) continue;
      if (!list.isEmpty()) list += L";";
      list += name;
    }
  }
  if (IsDebugLevel(0)) PrintMessage("Layers", OdStringToUtf8(list));
  // True means the list was rewritten, even if no layer matched and it is now empty.
  return true;
}
