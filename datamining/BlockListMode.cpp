// The block list mode: the block references of model space grouped by block name with their
// count, insertion points and attributes; a JSON document when the run was given a JSON
// parameter document, a plain list of names and counts otherwise.
#include <sstream>
#include <string>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/Collection.h"
#include "datamining/DataMiningModes.h"
#include "datamining/DataMiningParameters.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"

namespace {

// Lists the blocks of model space with their counts, as a JSON document or as plain text.
// RunBlockList reads the drawing and its parameters, lets Collect walk model space, and writes
// what Report makes of the result. Collect and Report meet only in the state: BlockNameList sets
// the order of the groups and BlockInstances holds the references. The parameters have to be read
// before the walk, which filters by the layer lists, and the walk has to end before Report counts.
std::string Blanks(int n) { return std::string(static_cast<size_t>(n), ' '); }

void Collect(OdDbDatabase* database, DataMiningState& state, bool layersRestrict) {
  ForEachModelSpaceEntity(database, OdDb::kForRead, [&](OdDbEntity* entity) {
    if (entity->visibility() == OdDb::kInvisible) return;
    const OdString layer = entity->layer();
    if (OdDbBlockReferencePtr reference = OdDbBlockReference::cast(entity); !reference.isNull()) {
      // Layers restrict the walk only when RunBlockList took them from the mode's own names; block
      // layers that were already in the state do not.
      if (layersRestrict && !IsInList(state.BlockLayerList, layer)) return;
      OdDbBlockTableRecordPtr block = OdDbBlockTableRecord::cast(reference->blockTableRecord().openObject().get());
      const OdString name = block.isNull() ? OdString() : block->getName();
      // The name has to be in the list before ProcessDUBlockRefs runs, because that method drops a
      // reference whose name is missing from a list that is not empty.
      if (!state.BlockNameList.contains(name)) {
        state.BlockNameList.push_back(name);
        PrintMessage("Block Name", OdStringToUtf8(name));
      }
      ProcessDUBlockRefs(database, reference.get(), state, state.BlockNameList);
    } else if (OdDbHatchPtr hatch = OdDbHatch::cast(entity); !hatch.isNull()) {
      if (IsInList(state.HatchLayerList, layer)) PrintMessage("Hatch Layer", OdStringToUtf8(layer));
      ProcessDUHatches(hatch.get(), layer, state);
    }
  });
}

void WriteInstance(std::ostream& out, const BlockInstance& instance) {
  // Decides the comma after Location as well as the array itself, so that no comma is left before
  // the closing brace when there are no attributes.
  const bool attributes = !instance.Attributes.empty();
  out << Blanks(18) << "{\n"
      << Blanks(19) << "\"Location\": {\n"
      << Blanks(23) << "\"x\": " << JsonNumber(instance.Position.x) << ",\n"
      << Blanks(23) << "\"y\": " << JsonNumber(instance.Position.y) << "\n"
      << Blanks(22) << "}" << (attributes ? "," : "") << "\n";
  if (attributes) {
    out << Blanks(19) << "\"Attributes\": [\n";
    for (size_t i = 0; i < instance.Attributes.size(); ++i) {
      if (i) out << ",\n";
      out << Blanks(18) << "{\n"
          << Blanks(22) << "\"tag\": " << JsonString(instance.Attributes[i].tag) << ",\n"
          << Blanks(22) << "\"value\": " << JsonString(instance.Attributes[i].value) << "\n"
          << Blanks(18) << "}";
    }
    out << "\n" << Blanks(19) << "]\n";
  }
  out << Blanks(18) << "}";
}

std::string Report(const DataMiningState& state, bool json) {
  std::ostringstream out;
  if (json) out << "{\n" << Blanks(3) << "\"Blocks\":\n" << Blanks(7) << "[\n";
  bool first = true;
  for (const OdString& name : state.BlockNameList) {
    int count = 0;
    // The count is taken in a pass of its own because both forms print it ahead of any instance;
    // names are compared without regard to case.
    for (const BlockInstance& instance : state.BlockInstances)
      if (instance.BlockName.iCompare(name) == 0) ++count;
    // A name without a stored instance is left out of both forms, so being in the list does not
    // guarantee an entry in the report.
    if (count == 0) continue;
    if (!json) {
      out << OdStringToUtf8(name) << Blanks(4) << "Count: " << count << "\n\n";
      continue;
    }
    if (!first) out << ",\n";
    first = false;
    out << Blanks(11) << "{\n"
        << Blanks(11) << "\"Name\": " << JsonString(name) << ",\n"
        << Blanks(11) << "\"Count\": " << count << ",\n"
        << Blanks(11) << "\"Instances\": [\n";
    bool firstInstance = true;
    for (const BlockInstance& instance : state.BlockInstances) {
      if (instance.BlockName.iCompare(name) != 0) continue;
      if (!firstInstance) out << ",\n";
      firstInstance = false;
      WriteInstance(out, instance);
    }
    out << "\n" << Blanks(15) << "]\n" << Blanks(11) << "}";
  }
  // When no block was written, the line of the opening bracket has already ended, so the extra
  // line break is needed only after a last object.
  if (json) out << (first ? "" : "\n") << Blanks(3) << "]\n}\n";
  return out.str();
}

// The list's name: the output name, with ".json" in place of an ".svg" or ".svgz" extension.
OdString ListName(const OdString& output) {
  // The comparison ignores case: plan.SVG gives plan.json, while plan.txt comes back unchanged.
  const OdString extension = FinalExtension(output);
  if (extension.iCompare(L"svg") == 0 || extension.iCompare(L"svgz") == 0)
    return ReplaceFinalExtension(output, OdString(L".json"));
  return output;
}

}  // namespace

int RunBlockList(const ModeNames& names, DataMiningState& state, DataMiningOptions& options) {
  TraceScope trace("ProcessDXList");
  // Report follows the order of this list, so names left in it from before would come ahead of
  // those first met in this drawing.
  state.BlockNameList.clear();
  OdDbDatabasePtr database = ReadMiningDrawing(names.Input);
  if (database.isNull()) return kUnreadableDrawing;
  StateKitObjectsGuard release(state);

  try {
    if (names.Value.isEmpty())
      ProcessDMParameters(database.get(), state, options, names.RoomLayers, names.TextLayers, names.HatchLayers);
    else
      ProcessDMParameters(database.get(), state, options, names.Value, DataSectionChoice());
    // Worked out before the split below, which can fill the very list that is tested here.
    const bool layersRestrict = state.BlockLayerList.isEmpty() && !names.BlockLayers.isEmpty();
    SplitIntoEmptyList(state.BlockLayerList, names.BlockLayers);
    Collect(database.get(), state, layersRestrict);
  } catch (const OdError& error) {
    PrintMessage("Unable to read the block references", OdStringToUtf8(error.description()));
    return kUnreadableDrawing;
  }
  const OdString listName = ListName(names.Output);
  // ListName keeps other extensions as they are, so with plan.dwg as both input and output the
  // list would land on the drawing; the test has to come before the write.
  if (IsSameFile(listName, names.Input)) {
    PrintMessage("The block list would replace the input drawing", DecodeToUtf8(listName));
    return kReportNotWritten;
  }
  if (!WriteReportFile(listName, Report(state, options.JsonParametersGiven))) return kReportNotWritten;
  return 0;
}
