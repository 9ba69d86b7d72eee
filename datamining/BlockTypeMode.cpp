// The block-type mode: every block reference of model space (or those of the block-name filter)
// grouped by block name, with handle, layer, insertion point and attributes, in a JSON file
// named after the output; the conversion of the drawing follows.
#include <sstream>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

// Writes the block references of model space as one JSON array in which references of the same
// block stand together. RunBlockTypes reads the drawing, Collect stores an instance for each
// reference the filter admits and notes the block names in the order met, and Report goes through
// those names to bring the instances into groups. BlockNameList in the state is only read here, as
// the filter; the names found travel in a separate array. The report is written only after the
// walk has ended without an error.
void Collect(OdDbDatabase* database, DataMiningState& state, OdStringArray& names) {
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    OdDbBlockReferencePtr reference = OdDbBlockReference::cast(entity);
    if (reference.isNull()) return;
    OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject().get());
    const OdString name = block.isNull() ? OdString() : block->getName();
    if (!state.BlockNameList.isEmpty() && !IsInList(state.BlockNameList, name)) return;
    // The names found are kept apart from the filter list: adding them to an empty filter, which
    // admits every block, would turn it into one that admits only the first name met.
    if (!names.contains(name)) names.push_back(name);
    BlockInstance instance;
    instance.Set(EntityHandle(reference.get()), reference->layer(), name, reference->position());
    for (OdDbObjectIteratorPtr it = reference->attributeIterator(); !it->done(); it->step()) {
      OdDbAttributePtr attribute = OdDbAttribute::cast(it->objectId().openObject().get());
      if (attribute.isNull()) continue;
      const OdString tag = attribute->tag(), value = attribute->textString();
      // An attribute needs both a tag and a value to be kept. The flag passed on is the reverse of
      // isInvisible, so true means visible.
      if (!tag.isEmpty() && !value.isEmpty()) instance.AddAttribute(tag, value, !attribute->isInvisible());
    }
    state.BlockInstances.push_back(instance);
  });
}

void WriteInstance(std::ostream& out, const BlockInstance& instance) {
  // The coordinates are written as quoted strings, unlike the bare numbers of the block list, and
  // z is included.
  out << "\t\t\t\t{\n"
      << "\t\t\t\t\"Name\": " << JsonString(instance.BlockName) << ",\n"
      << "\t\t\t\t\"Handle\": " << JsonString(instance.Handle) << ",\n"
      << "\t\t\t\t\"ID\": " << JsonString(instance.RoomReference) << ",\n"
      << "\t\t\t\t\"Layer\": " << JsonString(instance.Layer) << ",\n"
      << "\t\t\t\t\"Location\": {\"x\" : \"" << JsonNumber(instance.Position.x) << "\", \"y\" : \""
      << JsonNumber(instance.Position.y) << "\", \"z\" : \"" << JsonNumber(instance.Position.z) << "\"},\n"
      << "\t\t\t\t\"Attributes\": [\n";
  // Without attributes the loop writes nothing and the array stays empty, so the Attributes key is
  // present in each object.
  for (size_t i = 0; i < instance.Attributes.size(); ++i) {
    const AttributeValue& attribute = instance.Attributes[i];
    if (i) out << ",\n";
    out << "\t\t\t\t\t\t\t{\n"
        << "\t\t\t\t\t\t\t\"Tag\" : " << JsonString(attribute.tag) << ",\n"
        << "\t\t\t\t\t\t\t\"Value\" : " << JsonString(attribute.value) << ",\n"
        << "\t\t\t\t\t\t\t\"Visibile\" : \"" << (attribute.visible ? "true" : "false") << "\"\n"
        << "\t\t\t\t\t\t\t}";
  }
  out << "\n\t\t\t\t\t]\n\t\t\t\t}";
}

std::string Report(const DataMiningState& state, const OdStringArray& names) {
  std::ostringstream out;
  out << "{\n\t\t\"ByBlockType\" : [";
  bool first = true;
  for (const OdString& name : names) {
    // The instances lie in drawing order, so they are scanned once for each name: references A, B,
    // A with the names A and B come out as A, A, B.
    for (const BlockInstance& instance : state.BlockInstances) {
      if (instance.BlockName.iCompare(name) != 0) continue;
      out << (first ? "\n" : ",\n");
      // The flag spans all the groups because they share one flat array; reset for each name, it
      // would lose the comma between two groups.
      first = false;
      WriteInstance(out, instance);
    }
  }
  out << "\n\t\t]\n}\n";
  return out.str();
}

}  // namespace

int RunBlockTypes(const ModeNames& names, DataMiningState& state) {
  TraceScope trace("ProcessBA1");
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  // Declared after the database pointer, so it is destroyed before that pointer on each return
  // below.
  StateKitObjectsGuard release(state);
  SplitIntoEmptyList(state.RoomLayerList, names.RoomLayers);
  CheckSpecialLayerExistance(database.get(), state);

  OdStringArray blockNames;
  try {
    Collect(database.get(), state, blockNames);
  } catch (const OdError& error) {
    // An error part way through the walk gives up the whole report; the instances gathered up to
    // then are not written.
    PrintMessage("Unable to read the block references", OdStringToUtf8(error.description()));
    return kUnreadableDrawing;
  }
  // The report takes the output's name with ".json" in place of its extension; it must replace
  // neither the input nor the output of the conversion that follows.
  const OdString reportName = ReplaceFinalExtension(names.Output, OdString(L".json"));
  // The output plan.svg gives the report plan.json, but an output already called plan.json gives
  // its own name back, and the mode then stops before writing anything.
  if (IsSameFile(reportName, names.Input) || IsSameFile(reportName, names.Output)) {
    PrintMessage("The block report would replace the input or the output file", DecodeToUtf8(reportName));
    return kReportNotWritten;
  }
  if (!WriteReportFile(reportName, Report(state, blockNames))) return kReportNotWritten;
  return 0;
}
