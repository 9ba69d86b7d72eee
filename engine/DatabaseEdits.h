// Edits of the drawing database that the conversion needs: layers, text styles, block
// definitions with a reference, single-line and multi-line texts, circles and block names.
// Nothing here catches a kit error: an OdError reaches the caller unchanged.
#pragma once

#include "device/DeviceSupport.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/ge/GePoint.h"
#include "kit/db/ResBuf.h"

// ---- Layers ----------------------------------------------------------------------------------

// addLayer(database, name) (device/DeviceSupport.h): the layer of that name, made with the kit's
// defaults when the layer table lacks it; a null id for an empty name.
OdDbObjectId addLayer(OdDbDatabase* database, const char* name);
// The layer of that name in the database, created when missing; a null id without a database.
OdDbObjectId getLayer(OdDbDatabase* database, const OdString& name);
// The layer of that name in the database, created when missing; a null id for an empty name or
// without a database.
OdDbObjectId getLayerByName(OdDbDatabase* database, const char* name);

// ---- Text styles -------------------------------------------------------------------------------

// The text style of that name in the database, or a null id (also without a database). Nothing
// is created.
OdDbObjectId getStyle(OdDbDatabase* database, const char* styleName);

// ---- Blocks ------------------------------------------------------------------------------------

// The block of that name opened for writing in `block`. A new block is added to the block table
// (empty) together with one reference to it in model space at (x, y, 0), scale 1, on the layer
// (the block's name when the layer name is empty), rotated when the rotation is not 0. An
// existing block gets no reference.
void createBlock(OdDbDatabase* database, const OdString& blockName, OdDbBlockTableRecordPtr& block,
                 const OdString& layerName, double x, double y, double rotation);
// The same with narrow names; a null layer name means the block's name, an empty one reaches the
// layer look-up as an empty name.
void createBlock(OdDbDatabase* database, const char* blockName, OdDbBlockTableRecordPtr& block,
                 const char* layerName, double x, double y, double rotation);
void createBlock(OdDbDatabase* database, const char* blockName, OdDbBlockTableRecordPtr& block);

// ---- Texts -------------------------------------------------------------------------------------

// A new single-line text appended to the block. Angles in radians; the modes are the kit's text
// modes. A null style id keeps the kit's default style.
OdDbObjectId addTextEnt(OdDbBlockTableRecord* block, const OdGePoint3d& position, const OdGePoint3d& alignment,
                        const OdString& text, double height, OdDbObjectId layerId, int colorIndex, double rotation,
                        double oblique, double widthFactor, OdDbObjectId styleId, int horizontalMode,
                        int verticalMode);
// The short form: layer by name in the block's drawing, left and bottom aligned, default style.
OdDbObjectId addTextEnt(OdDbBlockTableRecord* block, const OdGePoint3d& position, const OdGePoint3d& alignment,
                        const OdString& text, const char* layerName, int colorIndex, double height);
// A new multi-line text appended to the block, attached by the two modes (bottom left for any
// other combination), line spacing 0.8. A null style id takes the first style of the block's
// drawing.
OdDbObjectId addMTextEnt(OdDbBlockTableRecord* block, const OdGePoint3d& location, const OdString& contents,
                         double height, OdDbObjectId layerId, int colorIndex, OdDbObjectId styleId, double rotation,
                         int horizontalMode, int verticalMode);
// The attachment (1..9) of a multi-line text for a horizontal and a vertical text mode.
int AttachmentForModes(int horizontalMode, int verticalMode);

// ---- Circles -----------------------------------------------------------------------------------

// A circle with the properties of the source entity, the colour and layer given, and the radius
// size / 2.54, appended to the block.
void createCircleAt(OdDbDatabase* database, OdDbBlockTableRecord* block, const OdDbEntity* source, double size,
                    int colorIndex, const OdString& layerName, const OdGePoint3d& centre);
void createCircleAt(OdDbBlockTableRecord* block, const OdDbEntity* source, int colorIndex, const OdString& layerName,
                    double size, const OdGePoint3d& centre);

// ---- Block names and line weights -----------------------------------------------------------------

// getBlockName(record, names): device/DeviceSupport.h; the names: ConversionFacts::AnonymousBlockNames.

// A line weight in hundredths of a millimetre as millimetres: 0..211 / 100, the default weight
// (-3) 0.15, anything else 0.
double LineWeightToMillimetres(int lineWeight);
