/*
 * Reads and extends an open drawing database through the kit: its insertion units, a new text
 * style, a new multi-line text and a check on what a block holds. The two creating routines follow
 * one pattern: make the object, hand it to its table or block, set its properties and return the
 * id it got on being added. A style id from the first can be passed as the text's style to the
 * second. Errors thrown by the kit are not caught here.
 */
#include "common/DrawingDatabase.h"

#include "kit/db/DbMText.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"

int GetDrawingUnits(const OdDbDatabasePtr& database) {
  if (database.isNull()) return 0;
  int units = database->getINSUNITS();
  return units == 0 ? 1 : units;
}

OdDbObjectId addStyle(const OdDbDatabasePtr& database, const OdString& styleName, const OdString& fontName,
                      double textSize, double widthFactor, double priorSize, double obliquingAngle) {
  TraceScope trace("addStyle");
  OdDbTextStyleTablePtr table = database->getTextStyleTableId().safeOpenObject(OdDb::kForWrite);
  OdDbTextStyleTableRecordPtr style = OdDbTextStyleTableRecord::createObject();
  style->setName(styleName);
  style->setIsShapeFile(false);
  // The name is set before the add because the table files its records by name.
  OdDbObjectId id = table->add(style.get());
  style->setTextSize(textSize);
  style->setXScale(widthFactor);
  style->setPriorSize(priorSize);
  style->setObliquingAngle(obliquingAngle);
  style->setFileName(fontName);
  return id;
}

namespace {

// The attachment of the horizontal and vertical modes; 7 (bottom left) for any other pair.
OdDbMText::AttachmentPoint AttachmentOf(int horizontalMode, int verticalMode) {
  // Attachment points run in rows of three, left to right: top 1 to 3, middle 4 to 6, bottom 7 to
  // 9. Vertical mode 2 with horizontal mode 1 gives 4 + 1 = 5, middle centre.
  if (horizontalMode < 0 || horizontalMode > 2) return OdDbMText::kBottomLeft;
  switch (verticalMode) {
    case 0:
    case 1: return static_cast<OdDbMText::AttachmentPoint>(7 + horizontalMode);
    case 2: return static_cast<OdDbMText::AttachmentPoint>(4 + horizontalMode);
    case 3: return static_cast<OdDbMText::AttachmentPoint>(1 + horizontalMode);
    default: return OdDbMText::kBottomLeft;
  }
}

}  // namespace

OdDbObjectId addMTextEnt(const OdDbDatabasePtr& database, OdDbBlockTableRecord* block, const OdGePoint3d& location,
                         const OdString& contents, double textHeight, const OdDbObjectId& layerId,
                         OdInt16 colorIndex, double rotation, const OdDbObjectId& textStyleId, int horizontalMode,
                         int verticalMode) {
  TraceScope trace("addMTextEnt");
  OdDbMTextPtr text = OdDbMText::createObject();
  text->setDatabaseDefaults(database.get());
  OdDbObjectId id = block->appendOdDbEntity(text.get());
  text->setLocation(location);
  text->setAttachment(OdDbMText::kBottomLeft);
  text->setTextHeight(textHeight);
  text->setContents(contents);
  text->setHorizontalMode(static_cast<OdDb::TextHorzMode>(horizontalMode));
  // A multi-line text has no baseline: baseline placement is bottom placement.
  if (verticalMode >= 0 && verticalMode <= 3)
    text->setVerticalMode(static_cast<OdDb::TextVertMode>(verticalMode == 0 ? 1 : verticalMode));
  if (!textStyleId.isNull()) {
    text->setTextStyle(textStyleId);
  } else {
    // Without a style id the first record the iterator yields is used; an empty table leaves the
    // style as the database defaults set it.
    OdDbTextStyleTablePtr styles = database->getTextStyleTableId().safeOpenObject();
    OdDbSymbolTableIteratorPtr it = styles->newIterator();
    if (!it->done()) text->setTextStyle(it->getRecordId());
  }
  text->setLayer(layerId);
  text->setRotation(rotation);
  text->setColorIndex(static_cast<OdUInt16>(colorIndex));
  text->setLineSpacingFactor(0.8);
  // Set last, so that this attachment, worked out from both modes together, is the one that stays;
  // the bottom left set earlier is just a start value.
  text->setAttachment(AttachmentOf(horizontalMode, verticalMode));
  return id;
}

bool IsBlockOfOneKind(const OdDbDatabasePtr& database, const OdString& blockName) {
  OdDbBlockTablePtr blocks = database->getBlockTableId().safeOpenObject();
  OdDbObjectId blockId = blocks->getAt(blockName);
  if (blockId.isNull()) return true;
  OdDbBlockTableRecordPtr block = blockId.safeOpenObject();
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr entity = it->entity();
    // isA gives the exact class, so an entity of a class derived from OdDbText, such as an
    // attribute definition, also makes the answer false.
    if (entity.isNull() || entity->isA() != OdDbText::desc()) return false;
  }
  return true;
}
