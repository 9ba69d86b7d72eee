// The drawing model's reads of a drawing's layer and text-style tables.
#include "translate/TransDatabase.h"

#include "kit/db/DbDatabase.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// The layer of that name in the drawing, or none.
OdDbLayerTableRecordPtr OpenLayer(OdDbDatabase* drawing, const OdString& name) {
  if (!drawing) return OdDbLayerTableRecordPtr();
  // Opening the table can throw; the callers in this file make the call inside their own try
  // blocks.
  OdDbLayerTablePtr table = drawing->getLayerTableId().safeOpenObject();
  // One look-up of the name: a null id (no such layer) opens as none.
  const OdDbObjectId id = table->getAt(name);
  if (id.isNull()) return OdDbLayerTableRecordPtr();
  return OdDbLayerTableRecordPtr(id.openObject());
}

}  // namespace

// When this returns false after an exception, colorIndex and linetype may already have been
// changed. The caller has to discard them, as SetAttributes does by resetting its answer.
bool LookupLayerTableEntry(OdDbDatabase* drawing, const OdString& name, int& colorIndex, std::string& linetype) {
  try {
    OdDbLayerTableRecordPtr layer = OpenLayer(drawing, name);
    if (layer.isNull()) return false;
    colorIndex = layer->colorIndex();
    // Stands as the answer when the line type cannot be opened or has an empty name.
    linetype = "CONTINUOUS";
    OdDbObjectPtr type = layer->linetypeObjectId().openObject();
    OdDbSymbolTableRecordPtr record(type);
    if (!record.isNull() && !record->getName().isEmpty()) linetype = Ascii(record->getName());
    return true;
  } catch (...) {
    RethrowRunFailure();
    return false;
  }
}

// False means that the layer is absent or could not be read, and the four flags are then not to be
// relied on.
bool ReadLayerTableStates(OdDbDatabase* drawing, const OdString& name, bool& off, bool& frozen, bool& hidden,
                          bool& plottable) {
  try {
    OdDbLayerTableRecordPtr layer = OpenLayer(drawing, name);
    if (layer.isNull()) return false;
    off = layer->isOff();
    frozen = layer->isFrozen();
    hidden = layer->isHidden();
    plottable = layer->isPlottable();
    return true;
  } catch (...) {
    RethrowRunFailure();
    return false;
  }
}

// A null id, a failed opening and a record without a name all give an empty string.
OdString GetObjectName(const OdDbObjectId& id) {
  try {
    OdDbSymbolTableRecordPtr record(id.openObject());
    if (!record.isNull()) return record->getName();
  } catch (...) {
    RethrowRunFailure();
  }
  return OdString();
}

bool TRANS_BASE2::CheckLayerStatus(const OdString& name) {
  KV_TRACE("CheckLayerStatus");
  bool off = false, frozen = false, hidden = false, plottable = false;
  // A layer that cannot be read counts as not visible, and LastLayerPlottable then keeps its value
  // from the previous layer.
  if (!ReadLayerTableStates(Drawing, name, off, frozen, hidden, plottable)) return false;
  LastLayerPlottable = plottable;
  // Plottable is only recorded and has no part in the result: a visible layer that does not plot
  // still gives true.
  return !off && !frozen && !hidden;
}

void TRANS_BASE2::ReadTextStyleTable(OdDbDatabase* database) {
  // Emptied before the null test, so fonts of a previous drawing do not survive a call without a
  // database.
  TextStyleFonts.clear();
  if (!database) return;
  try {
    OdDbTextStyleTablePtr table = database->getTextStyleTableId().safeOpenObject();
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step()) {
      OdDbTextStyleTableRecordPtr style(it->getRecord());
      if (style.isNull() || style->isErased()) continue;
      OdString key = style->getName();
      // Keys are stored in lower case, so a style name has to be lowered before it is looked up.
      key.makeLower();
      TextStyleFonts.emplace(key, style->fileName());
    }
  } catch (...) {
    RethrowRunFailure();
    // Fonts read before the error stay in the table.
    PrintMessage("Error in ReadTextStyleTable");
  }
}
