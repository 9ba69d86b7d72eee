// Layers, text styles, blocks, texts and circles made or found in a drawing database.
#include "engine/DatabaseEdits.h"

#include "engine/Kv2017.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "log/Messages.h"
#include "translate/TransDatabase.h"

// ---- Layers ----------------------------------------------------------------------------------------

OdDbObjectId addLayer(OdDbDatabase* database, const char* name) {
  // The explicit OdString selects the overload that does the work; handing the pointer on would
  // call this function again. A null name becomes an empty one.
  return addLayer(database, OdString(name ? name : ""));
}

OdDbObjectId getLayer(OdDbDatabase* database, const OdString& name) {
  if (!database) return OdDbObjectId();
  {
    // The inner scope releases the table, opened for reading, before addLayer runs, because adding
    // a record needs the table open for writing.
    OdDbSymbolTablePtr table = database->getLayerTableId().safeOpenObject();
    if (table->has(name)) return table->getAt(name);
  }
  return addLayer(database, name);
}

OdDbObjectId getLayerByName(OdDbDatabase* database, const char* name) {
  // The empty name is stopped here; the missing database is left to getLayer, which returns the
  // same null id.
  if (!name || !*name) return OdDbObjectId();
  return getLayer(database, OdString(name));
}

// ---- Text styles -----------------------------------------------------------------------------------

OdDbObjectId getStyle(OdDbDatabase* database, const char* styleName) {
  if (!database) return OdDbObjectId();
  OdDbSymbolTablePtr table = database->getTextStyleTableId().safeOpenObject();
  const OdString name(styleName ? styleName : "");
  // A null id means different things to the text routines below: addTextEnt then sets no style,
  // while addMTextEnt takes the first one in the table.
  if (name.isEmpty() || !table->has(name)) return OdDbObjectId();
  return table->getAt(name);
}

// ---- Blocks ----------------------------------------------------------------------------------------

namespace {

// The block of that name for writing; a new one gets a reference in model space on the layer.
void CreateBlockWithLayer(OdDbDatabase* database, const OdString& blockName, OdDbBlockTableRecordPtr& block,
                          const OdString& layer, double x, double y, double rotation) {
  TraceScope trace("createBlock");
  // Both the table and model space are opened for writing up front, as a new block changes the two
  // of them.
  OdDbBlockTablePtr table = database->getBlockTableId().safeOpenObject(OdDb::kForWrite);
  OdDbBlockTableRecordPtr modelSpace = table->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  // For an existing block the layer, position and rotation are ignored. The caller gets the shared
  // definition, so what it appends shows in every reference to that block.
  if (table->has(blockName)) {
    block = table->getAt(blockName).safeOpenObject(OdDb::kForWrite);
    return;
  }
  block = OdDbBlockTableRecord::createObject();
  block->setName(blockName);
  // The block must be in the table before the reference is linked to it, because objectId() is
  // valid only once the record belongs to the database.
  table->add(block.get());
  OdDbBlockReferencePtr reference = OdDbBlockReference::createObject();
  // Appending first makes the reference part of this drawing, so the block and layer ids set below
  // belong to the same database.
  modelSpace->appendOdDbEntity(reference.get());
  reference->setBlockTableRecord(block->objectId());
  reference->setScaleFactors(OdGeScale3d(1.0, 1.0, 1.0));
  reference->setPosition(OdGePoint3d(x, y, 0.0));
  if (rotation != 0.0) reference->setRotation(rotation);
  reference->setLayer(addLayer(database, layer), true);
}

}  // namespace

void createBlock(OdDbDatabase* database, const OdString& blockName, OdDbBlockTableRecordPtr& block,
                 const OdString& layerName, double x, double y, double rotation) {
  // A block "TREE" without a layer name is therefore referenced on a layer "TREE", which is
  // created if need be.
  CreateBlockWithLayer(database, blockName, block, layerName.isEmpty() ? blockName : layerName, x, y, rotation);
}

void createBlock(OdDbDatabase* database, const char* blockName, OdDbBlockTableRecordPtr& block,
                 const char* layerName, double x, double y, double rotation) {
  const OdString name(blockName ? blockName : "");
  // A missing layer name means the block's name; an empty one is looked up as it is (no layer).
  CreateBlockWithLayer(database, name, block, layerName ? OdString(layerName) : name, x, y, rotation);
}

void createBlock(OdDbDatabase* database, const char* blockName, OdDbBlockTableRecordPtr& block) {
  // The null layer name selects the block's own name as layer; the reference sits at the origin,
  // unrotated.
  createBlock(database, blockName, block, nullptr, 0.0, 0.0, 0.0);
}

// ---- Texts -----------------------------------------------------------------------------------------

OdDbObjectId addTextEnt(OdDbBlockTableRecord* block, const OdGePoint3d& position, const OdGePoint3d& alignment,
                        const OdString& text, double height, OdDbObjectId layerId, int colorIndex, double rotation,
                        double oblique, double widthFactor, OdDbObjectId styleId, int horizontalMode,
                        int verticalMode) {
  OdDbTextPtr entity = OdDbText::createObject();
  // The text joins the block before its properties are set, so the style and layer ids refer to
  // the drawing it already lives in.
  const OdDbObjectId id = block->appendOdDbEntity(entity.get());
  entity->setPosition(position);
  // The alignment point governs the placement once one of the two modes is not 0; with left and
  // baseline (0, 0) the position does.
  entity->setAlignmentPoint(alignment);
  entity->setHeight(height);
  entity->setWidthFactor(widthFactor);
  entity->setTextString(text);
  entity->setHorizontalMode(static_cast<OdDb::TextHorzMode>(horizontalMode));
  entity->setVerticalMode(static_cast<OdDb::TextVertMode>(verticalMode));
  if (!styleId.isNull()) entity->setTextStyle(styleId);
  entity->setLayer(layerId, false);
  entity->setRotation(rotation);
  entity->setOblique(oblique);
  // The index is narrowed to 16 bits. In AutoCAD, 0 stands for ByBlock and 256 for ByLayer.
  entity->setColorIndex(static_cast<OdUInt16>(colorIndex), true);
  return id;
}

OdDbObjectId addTextEnt(OdDbBlockTableRecord* block, const OdGePoint3d& position, const OdGePoint3d& alignment,
                        const OdString& text, const char* layerName, int colorIndex, double height) {
  const OdDbObjectId layer = getLayerByName(block->database(), layerName);
  // The modes 0 and 1 are left and bottom. As the vertical mode is not 0, the alignment point
  // counts, so callers must pass a meaningful one besides the position.
  return addTextEnt(block, position, alignment, text, height, layer, colorIndex, 0.0, 0.0, 1.0, OdDbObjectId(), 0, 1);
}

// Attachments are numbered row by row from the top left: 1 to 3 top, 4 to 6 middle, 7 to 9 bottom.
// The vertical mode picks the first number of the row and the horizontal mode (0 left, 1 centre, 2
// right) is added. Centre and top (1, 3) give 1 + 1 = 2; right and middle (2, 2) give 4 + 2 = 6.
// Baseline shares the bottom row, and the modes beyond right, such as aligned or fit, fall back to
// 7, bottom left.
int AttachmentForModes(int horizontalMode, int verticalMode) {
  if (horizontalMode < 0 || horizontalMode > 2) return 7;
  switch (verticalMode) {
    case 0:
    case 1: return 7 + horizontalMode;
    case 2: return 4 + horizontalMode;
    case 3: return 1 + horizontalMode;
    default: return 7;
  }
}

OdDbObjectId addMTextEnt(OdDbBlockTableRecord* block, const OdGePoint3d& location, const OdString& contents,
                         double height, OdDbObjectId layerId, int colorIndex, OdDbObjectId styleId, double rotation,
                         int horizontalMode, int verticalMode) {
  OdDbDatabase* database = block->database();
  OdDbMTextPtr entity = OdDbMText::createObject();
  entity->setDatabaseDefaults(database, false);
  const OdDbObjectId id = block->appendOdDbEntity(entity.get());
  entity->setLocation(location);
  // Only a starting value; the final attachment is set at the end.
  entity->setAttachment(OdDbMText::kBottomLeft);
  entity->setTextHeight(height);
  entity->setContents(contents);
  entity->setHorizontalMode(static_cast<OdDb::TextHorzMode>(horizontalMode));
  entity->setVerticalMode(static_cast<OdDb::TextVertMode>(verticalMode));
  OdDbObjectId style = styleId;
  // The first style is the first one the table's iterator yields, not one chosen by name. With an
  // empty table the id stays null.
  if (style.isNull() && database) {
    OdDbSymbolTablePtr styles = database->getTextStyleTableId().safeOpenObject();
    OdDbSymbolTableIteratorPtr it = styles->newIterator();
    if (!it->done()) style = it->getRecordId();
  }
  entity->setTextStyle(style);
  entity->setLayer(layerId, false);
  entity->setRotation(rotation);
  entity->setColorIndex(static_cast<OdUInt16>(colorIndex), true);
  // Lines stand at 0.8 of the normal distance.
  entity->setLineSpacingFactor(0.8);
  // Set last, so that the value worked out from both modes stands over the bottom left from above
  // and over anything the two mode calls changed.
  entity->setAttachment(static_cast<OdDbMText::AttachmentPoint>(AttachmentForModes(horizontalMode, verticalMode)));
  return id;
}

// ---- Circles ---------------------------------------------------------------------------------------

void createCircleAt(OdDbDatabase* database, OdDbBlockTableRecord* block, const OdDbEntity* source, double size,
                    int colorIndex, const OdString& layerName, const OdGePoint3d& centre) {
  OdDbCirclePtr circle = OdDbCircle::createObject();
  // Copied first, because the source's colour and layer would otherwise overwrite the ones set
  // below.
  if (source) circle->setPropertiesFrom(source, true);
  circle->setColorIndex(static_cast<OdUInt16>(colorIndex), true);
  // The layer is looked up, or created, in the database passed in, so this must be the drawing
  // that holds the block; an id from another drawing would not fit the circle.
  circle->setLayer(getLayer(database, layerName), true);
  circle->setCenter(centre);
  // The size is divided by 2.54 and not halved: 5.08 gives a radius of 2.
  circle->setRadius(size / 2.54);
  block->appendOdDbEntity(circle.get());
}

void createCircleAt(OdDbBlockTableRecord* block, const OdDbEntity* source, int colorIndex, const OdString& layerName,
                    double size, const OdGePoint3d& centre) {
  // Takes the database from the block itself, which keeps layer and circle in one drawing. Mind
  // the argument order: here the size follows the layer name, in the long form it comes before the
  // colour.
  createCircleAt(block->database(), block, source, size, colorIndex, layerName, centre);
}

// ---- Block names and line weights -----------------------------------------------------------------------

OdString CKv2017::getAnonymousBlockName(const OdDbBlockTableRecord* block) const {
  const OdString name = block ? block->getName() : OdString();
  // A leading '*' marks an anonymous block in AutoCAD, so such a name is already the answer.
  if (!name.isEmpty() && name[0] == L'*') return name;
  // The map leads from anonymous to shown names, so the way back is a search through the entries,
  // ignoring case; the first match wins. With "*U12" shown as "Door", a block called "DOOR" gives
  // "*U12". A name without an entry comes back unchanged.
  for (const auto& [anonymous, shown] : m_facts.AnonymousBlockNames)
    if (shown.iCompare(name) == 0) return anonymous;
  return name;
}

double LineWeightToMillimetres(int lineWeight) {
  // Dividing by 100.0 keeps the fraction: 25 gives 0.25. The codes for ByLayer (-1) and ByBlock
  // (-2) end at 0 below, so a caller has to resolve them beforehand.
  if (lineWeight >= 0 && lineWeight <= 211) return lineWeight / 100.0;
  if (lineWeight == -3) return 0.15;
  return 0.0;
}

void CKv2017::dumpResBuf(const OdResBuf* chain) const {
  // The raw pointer stays valid because each node is held by the one before it and the chain by
  // the caller.
  for (const OdResBuf* node = chain; node; node = node->next().get()) {
    OdString value;
    // The group code decides the value's type and so which getter may be called: 70 is a 16-bit
    // integer, 40 a double. A type not listed is labelled "Unknown" without reading its value.
    switch (OdDxfCode::_getType(node->restype())) {
      case OdDxfCode::Name:
      case OdDxfCode::String:
      case OdDxfCode::LayerName:
        value = node->getString();
        break;
      case OdDxfCode::Bool:
        value = node->getBool() ? L"true" : L"false";
        break;
      case OdDxfCode::Integer8:
        value.format(L"%d", static_cast<int>(node->getInt8()));
        break;
      case OdDxfCode::Integer16:
        value.format(L"%d", static_cast<int>(node->getInt16()));
        break;
      case OdDxfCode::Integer32:
        value.format(L"%d", static_cast<int>(node->getInt32()));
        break;
      case OdDxfCode::Double:
      case OdDxfCode::Angle:
        value.format(L"%g", node->getDouble());
        break;
      case OdDxfCode::Point: {
        const OdGePoint3d& p = node->getPoint3d();
        value.format(L"(%g, %g, %g)", p.x, p.y, p.z);
        break;
      }
      case OdDxfCode::BinaryChunk:
        value = L"<Binary Data>";
        break;
      case OdDxfCode::Handle:
      case OdDxfCode::ObjectId:
      case OdDxfCode::SoftPointerId:
      case OdDxfCode::HardPointerId:
      case OdDxfCode::SoftOwnershipId:
      case OdDxfCode::HardOwnershipId:
        value = node->getHandle().ascii();
        break;
      default:
        value = L"Unknown";
        break;
    }
    (void)value;  // the texts are formatted only
  }
}
