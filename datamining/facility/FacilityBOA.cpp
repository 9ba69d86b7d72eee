// The BOA mode: the model-space entities that carry extended data, listed with their items in
// "<input>_xdata.json"; the drawing is not changed.
#include <sstream>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "datamining/XRecordRoutines.h"
#include "datamining/facility/FacilityModes.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "log/Messages.h"

namespace {

// Whether the entity is listed: not a dimension, not a reference to a block named "AVE_...",
// and it has extended data (returned).
OdResBufPtr ListedData(const OdDbEntity* entity, OdString& blockName) {
  // The comparison ignores case, so a dimension is left out however its DXF name is spelled; the
  // block name stays empty for it.
  if (entity->isA()->dxfName().iCompare(L"DIMENSION") == 0) return OdResBufPtr();
  if (IsExactClass<OdDbBlockReference>(entity)) {
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(
        static_cast<const OdDbBlockReference*>(entity)->blockTableRecord().openObject().get());
    // The name reaches the caller through the reference parameter, so WriteEntity need not open
    // the block again. A reference whose block cannot be cast keeps the empty name and can still
    // be listed.
    if (!block.isNull()) blockName = block->getName();
    if (blockName.left(4) == L"AVE_") return OdResBufPtr();
  }
  // Asked without an application name, so the chain holds the extended data of all applications; a
  // null chain tells the caller to skip the entity.
  return entity->xData();
}

void WriteEntity(std::ostream& out, OdDbDatabase* database, const OdDbEntity* entity, const OdResBuf* data,
                 const OdString& blockName) {
  out << "\t\t{\n";
  out << "\t\t\"Entity_Type\": " << JsonString(entity->isA()->dxfName()) << ",\n";
  if (IsExactClass<OdDbBlockReference>(entity)) out << "\t\t\"Block_Name\": " << JsonString(blockName) << ",\n";
  out << "\t\t\"Layer\": " << JsonString(entity->layer()) << ",\n";
  const OdString handle = entity->getDbHandle().ascii();
  out << "\t\t\"Handle\": " << JsonString(handle) << ",\n";
  out << "\t\t\"xData\": \n\t\t\t[\n";
  XDataRecord items;
  std::ostringstream objects;
  // The flag keeps OutputXData from putting a comma before the first object. It is set again for
  // the second array below, which would otherwise open with a comma.
  bool first = true;
  OutputXData(&objects, data, first, items);
  if (!objects.str().empty()) out << objects.str() << "\n";
  out << "\t\t\t]";

  // The second array comes from the named objects dictionary, looked up by the entity's own handle
  // as text. Without such an entry the whole "Extension_Dictionary" member is omitted, which is
  // why the comma after "xData" is written only inside the branch.
  OdDbDictionaryPtr named = database->getNamedObjectsDictionaryId().safeOpenObject();
  const OdDbObjectId entry = named->getAt(handle);
  if (!entry.isNull()) {
    out << ",\n\t\t\t\"Extension_Dictionary\": \n\t\t\t[\n";
    XDataRecord entryItems;
    std::ostringstream entryObjects;
    first = true;
    DumpObject(&entryObjects, entry, first, entryItems);
    if (!entryObjects.str().empty()) out << entryObjects.str() << "\n";
    out << "\t\t\t]";
  }
  out << "\n\t\t}";
}

}  // namespace

int RunFacilityBOA(const FacilityRunInput& run, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessBOA");
  const ModeNames& names = run.Names;
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database, so it is destroyed before the database pointer lets go of the
  // drawing.
  StateKitObjectsGuard release(state);
  if (names.Value.isEmpty())
    ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, names.HatchLayers);
  else
    ProcessDMParameters(database.get(), state, options, names.Value, DataSectionChoice());
  CheckSpecialLayerExistance(database.get(), state);

  OdString output;
  if (!DeriveSideFileName(names.Input, OdString(L"_xdata.json"), output)) return kReportNotWritten;
  std::ostringstream out;
  out << "{\n\t\"XData_Areas\" : \n\t[\n";
  bool first = true;
  // The separator is written before an entity and only once its data is known to exist. Skipped
  // entities therefore leave no stray comma, and a drawing without listed entities still gives an
  // empty array.
  ForEachModelSpaceEntity(database.get(), OdDb::kForRead, [&](OdDbEntity* entity) {
    OdString blockName;
    OdResBufPtr data = ListedData(entity, blockName);
    if (data.isNull()) return;
    if (!first) out << ",\n";
    first = false;
    WriteEntity(out, database.get(), entity, data.get(), blockName);
  });
  out << "\n\t]\n}\n";
  return WriteReportFile(output, out.str()) ? 0 : kReportNotWritten;
}
