// Text and multi-line text entities in the view's dispatch: field codes, placement by percent,
// texts turned into multi-line texts, background masks.
#include <ctime>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExSimpleView.h"
#include "common/FileRoutines.h"
#include "log/Messages.h"
#include "common/RunOptions.h"
#include "common/StringUtils.h"
#include "translate/TRANS_BASE2.h"
#include "common/TextConversions.h"
#include "common/WorkspaceVariables.h"

namespace {

// The extents of the entities of the block that holds a text, the text itself and the
// watermark layer left out; empty when none has extents.
OdGeExtents3d OwnerContentExtents(const OdDbEntity* text) {
  // Default extents count as invalid until a box is added, so the caller tests `isValidExtents()`
  // to tell an empty block from one with content.
  OdGeExtents3d all;
  OdDbObjectPtr owner = text->ownerId().openObject();
  const auto* block = dynamic_cast<const OdDbBlockTableRecord*>(owner.get());
  if (!block) return all;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    // The text's own position is still a percentage here, so counting it would stretch the box it
    // is about to be placed in.
    if (it->objectId() == text->objectId()) continue;
    OdDbObjectPtr object = it->entity();
    const auto* entity = dynamic_cast<const OdDbEntity*>(object.get());
    if (!entity || entity->layer().iCompare(L"fdsWatermarks") == 0) continue;
    OdGeExtents3d box;
    // An entity that cannot report extents, or reports invalid ones, is passed over without
    // spoiling the sum.
    if (entity->getGeomExtents(box) == eOk && box.isValidExtents()) all.addExt(box);
  }
  return all;
}

// The two ends are tested separately and need not match: "$$$sysdate%%%" passes as a field code
// too.
bool HasFieldDelimiter(const std::string& text, bool atStart) {
  if (text.size() < 3) return false;
  const std::string part = atStart ? text.substr(0, 3) : text.substr(text.size() - 3);
  return part == "$$$" || part == "%%%";
}

// The field name of a text whose ASCII form is a field code, else empty.
bool FieldName(const std::string& ascii, std::string& name) {
  // The length test stops overlapping delimiters: "$$$$$" passes both end tests, but `size() - 6`
  // would wrap round as an unsigned number. Six delimiter characters alone pass and give an empty
  // name.
  if (!HasFieldDelimiter(ascii, true) || !HasFieldDelimiter(ascii, false) || ascii.size() < 6) return false;
  // "$$$sysdate$$$" has 13 characters, so seven are taken from index 3: "sysdate".
  name = ascii.substr(3, ascii.size() - 6);
  return true;
}

// The local time in a strftime format; a format that gives nothing or does not fit the buffer
// gives the default format's text.
std::string FormatTime(const std::string& format, const char* defaultFormat) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char buffer[80];
  if (!format.empty()) {
    // `strftime` returns 0 when the text and its terminator exceed the 80 bytes, and the buffer's
    // contents are then unspecified, so the default format writes it afresh.
    const size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &local);
    if (n > 0) return std::string(buffer, n);
  }
  const size_t n = std::strftime(buffer, sizeof buffer, defaultFormat, &local);
  return std::string(buffer, n);
}

// The value of a field (the drawing's name is the writer's input); false when the text is to stay
// as it is.
bool FieldValue(const TRANS_BASE2* writer, const std::string& field, bool multiline, OdString& value) {
  // The variable is looked up before the names are compared because a built-in field can be
  // adjusted by a variable of its own name: for the time and date its value is the `strftime`
  // format, for the drawing name only its prefix counts. Built-in names win over the general case
  // at the end.
  WorkspaceVariable variable;
  const bool hasVariable = GetWorkspaceVariable(field, variable);
  if (EqualsNoCase(field, std::string("systime")) || EqualsNoCase(field, std::string("sytime"))) {
    value = Utf8ToOdString(FormatTime(hasVariable ? variable.value : std::string(), "%d-%b-%Y  %H:%M:%S"));
    return true;
  }
  if (EqualsNoCase(field, std::string("sysdate"))) {
    value = Utf8ToOdString(FormatTime(hasVariable ? variable.value : std::string(), "%d-%b-%Y"));
    return true;
  }
  if (EqualsNoCase(field, std::string("username"))) {
    value = Utf8ToOdString(hasVariable ? variable.value : std::string("Planwright"));
    return true;
  }
  // With an extension the folder is dropped. Without one, a multi-line text gets the prefix and
  // the whole input name, a single-line text the prefix alone. The single-line form writes "%2E"
  // where the multi-line form has a dot.
  if (EqualsNoCase(field, std::string("dgnspec")) || EqualsNoCase(field, std::string("dwgspec"))) {
    const OdString input = writer ? writer->GetInputFileName() : OdString();
    OdString folder, name, extension;
    const bool hasExtension = SplitPath(input, folder, name, extension);
    if (multiline) {
      const OdString prefix = hasVariable ? Utf8ToOdString(variable.prefix) : OdString();
      value = hasExtension ? prefix + name + L"." + extension : prefix + input;
    } else {
      const OdString prefix =
          hasVariable ? Utf8ToOdString(variable.prefix) : OdString(L"This drawing is originated from drawing ");
      value = hasExtension ? prefix + name + L"%2E" + extension : prefix;
    }
    return true;
  }
  if (hasVariable) {
    value = Utf8ToOdString(variable.prefix + variable.value);
    return true;
  }
  return false;
}

// A name longer than four characters without a known font extension gets ".shx": "romans" becomes
// "romans.shx", while "arial.ttf" and a short name such as "txt" stay as they are.
std::string FontFileForDiagnostics(const OdString& name) {
  std::string text = AsciiText(name);
  if (text.size() > 4) {
    const std::string last = text.substr(text.size() - 4);
    if (!EqualsNoCase(last, std::string(".shx")) && !EqualsNoCase(last, std::string(".ttf"))) text += ".shx";
  }
  return text;
}

// `kind` is more than a label: exactly "Text" selects the completed font file names and the
// big-font line, anything else the plain names.
void StyleDiagnostics(OdDbObjectId styleId, const char* kind, const OdString& text) {
  if (!IsDebugLevel(0) || styleId.isNull()) return;
  OdDbObjectPtr object = styleId.openObject();
  const auto* style = dynamic_cast<const OdDbTextStyleTableRecord*>(object.get());
  if (!style) return;
  OdString typeface;
  bool bold = false, italic = false;
  int charset = 0, pitch = 0;
  style->font(typeface, bold, italic, charset, pitch);
  const std::string k(kind);
  WriteStdoutLine("*** " + k + " String: " + AsciiText(text));
  WriteStdoutLine("*** " + k + " TextStyle: " + AsciiText(style->getName()));
  WriteStdoutLine("*** " + k + " TypeFace: " + AsciiText(typeface));
  if (k == "Text") {
    WriteStdoutLine("*** Text FileName: " + FontFileForDiagnostics(style->fileName()));
    WriteStdoutLine("*** Text BigFileName: " + FontFileForDiagnostics(style->bigFontFileName()));
    bool big = false;
    for (int i = 0; i < text.getLength(); ++i)
      if (text[i] > 255) big = true;
    WriteStdoutLine(std::string("*** Use BigFont: ") + (big ? "true" : "false"));
  } else {
    WriteStdoutLine("*** MText FileName: " + AsciiText(style->fileName()));
    WriteStdoutLine("*** MText BigFileName: " + AsciiText(style->bigFontFileName()));
  }
}

// The attachment values run row by row from 1 at top left to 9 at bottom right, so row start plus
// column gives the value: middle (4) and centre (1) make 5. Baseline and bottom share the last
// row. Horizontal modes other than left, centre and right give bottom left, whatever the vertical
// mode.
OdDbMText::AttachmentPoint AttachmentFor(OdDb::TextHorzMode horizontal, OdDb::TextVertMode vertical) {
  int row;  // first attachment of the row
  switch (vertical) {
    case OdDb::kTextVertMid: row = 4; break;
    case OdDb::kTextTop: row = 1; break;
    default: row = 7; break;
  }
  int column;
  switch (horizontal) {
    case OdDb::kTextLeft: column = 0; break;
    case OdDb::kTextCenter: column = 1; break;
    case OdDb::kTextRight: column = 2; break;
    default: return OdDbMText::kBottomLeft;
  }
  return static_cast<OdDbMText::AttachmentPoint>(row + column);
}

// A temporary multi-line text in place of a text: its properties, layer, contents, location and
// height.
OdSmartPtr<OdDbMText> MTextOf(const OdDbText* text, const OdString& contents) {
  // The new object is not added to a database here; the returned smart pointer keeps it alive
  // while it is drawn. Text style and attachment are left to the caller.
  OdSmartPtr<OdDbMText> mtext = OdDbMText::createObject();
  mtext->setPropertiesFrom(text, true);
  // A layer that cannot be set must not lose the text, so the error is dropped and the remaining
  // properties still follow.
  try {
    mtext->setLayer(text->layer(), true);
  } catch (const OdError&) {
  }
  mtext->setContents(contents);
  mtext->setLocation(text->position());
  mtext->setTextHeight(text->height());
  return mtext;
}

}  // namespace

// Returns true on every path: the entity, changed in place, is left to the generic drawing path,
// with `TextMode` still set.
bool ExSimpleView::ProcessMText(const OdDbEntity* entity) {
  m_state->Drawn->TextMode = true;
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  auto* mtext = dynamic_cast<OdDbMText*>(writable.get());
  if (!mtext) return true;
  if (mtext->backgroundFillOn()) {
    Meaning().BackgroundMask = true;
    OdCmColor color;
    color.setColorIndex(255);
    mtext->setBackgroundFillColor(color);
  }
  // Only factors below 0.75 are raised: 0.6 becomes 0.85, while 0.75 and 0.8 stay.
  if (m_state->Facts->DgnInput && mtext->lineSpacingFactor() < 0.75) mtext->setLineSpacingFactor(0.85);
  const OdString contents = mtext->contents();
  StyleDiagnostics(mtext->textStyle(), "MText", contents);
  if (IsDebugLevel(0)) WriteStdoutLine("*** MText String: " + AsciiText(contents));
  const std::string ascii = AsciiText(contents);
  std::string field;
  // Contents of ten characters or fewer are never read as a field code, even between delimiters:
  // "%%%abcd%%%" is drawn as it stands.
  if (contents.getLength() > 10 && FieldName(ascii, field)) {
    OdString value;
    if (FieldValue(m_writer, field, true, value)) mtext->setContents(value);
  }
  return true;
}

bool ExSimpleView::ProcessText(const OdDbEntity* entity) {
  m_state->Drawn->TextMode = true;
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  auto* text = dynamic_cast<OdDbText*>(writable.get());
  if (!text) return true;
  OdString string = text->textString();
  if (IsDebugLevel(0)) PrintMessage("Text String", AsciiText(string));
  StyleDiagnostics(text->textStyle(), "Text", string);

  // This branch comes before the field and percent handling, so such codes go into the multi-line
  // text unresolved.
  if (RunSettings().CreateBlocks) {
    OdSmartPtr<OdDbMText> mtext = MTextOf(text, string);
    mtext->setTextStyle(text->textStyle());
    mtext->setAttachment(AttachmentFor(text->horizontalMode(), text->verticalMode()));
    DrawThroughKit(mtext.get());
    m_state->Drawn->TextMode = false;
    return false;
  }

  const std::string ascii = AsciiText(string);
  // Neither form below can be shorter: the percent marker alone has 17 characters, and field codes
  // under 11 are left alone as in `ProcessMText`, though here the ASCII form is measured.
  if (ascii.size() < 11) return true;
  std::string field;
  if (FieldName(ascii, field)) {
    OdString value;
    if (FieldValue(m_writer, field, false, value)) text->setTextString(value);
    // Read back from the entity, so the paragraph test also covers a text whose field had no value
    // and kept its string.
    string = text->textString();
    // "\P" is the paragraph break of multi-line text, which a single-line text cannot show as
    // separate lines.
    if (string.find(L"\\P") >= 0) {
      DrawThroughKit(MTextOf(text, string).get());
      m_state->Drawn->TextMode = false;
      return false;
    }
    return true;
  }
  const OdString marker(L"%% USE PERCENT %%");
  if (string.left(marker.getLength()) == marker) {
    // The marker is removed even when no valid box is found below; the text then stays at its
    // given coordinates.
    text->setTextString(string.mid(marker.getLength()));
    OdGePoint3d position = text->position();
    OdGeExtents3d box;
    if (const OdGeExtents3d* current = m_state->Spaces->CurrentBox()) box = *current;
    // A view that collects no space extents (a model-space view) takes the extents of the
    // drawing the text lies in.
    if (!box.isValidExtents()) box = OwnerContentExtents(text);
    if (box.isValidExtents()) {
      // Kept so that the alignment point can be moved by the same shift as the position.
      const OdGePoint3d given = position;
      // The coordinates are percentages of the box: (50, 10) in a box from (100, 200) to (300,
      // 400) becomes (200, 220). Values outside 0 to 100 are not clamped and land outside the box.
      const double fx = position.x / 100, fy = position.y / 100;
      position.x = box.minPoint().x + fx * (box.maxPoint().x - box.minPoint().x);
      position.y = box.minPoint().y + fy * (box.maxPoint().y - box.minPoint().y);
      text->setPosition(position);
      // A text aligned by its alignment point (the watermark sits on its bottom line) moves
      // with it.
      text->setAlignmentPoint(text->alignmentPoint() + (position - given));
    }
  }
  return true;
}
