// The CSV side file of an SVG conversion: every layer of the drawing, then every polyline met
// while walking model space and the blocks it inserts, with its area.
#include <algorithm>
#include <fstream>
#include <iomanip>
#include <sstream>
#include <vector>

#include "engine/Kv2017.h"
#include "common/WholeFiles.h"
#include "engine/PreprocessSteps.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/TextConversions.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbHeavyPolyline.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"

namespace {

// The fifth field of every line.
const int kCsvLevel = 1;

// A field as CSV writes it: quoted, with doubled quotes, when it holds a comma, a quote or a
// line break.
std::string CsvField(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + "\"";
}

const char* Visibility(const OdDbLayerTableRecord* layer) {
  return layer->isOff() || layer->isFrozen() ? "hidden" : "visible";
}

// The listing's name: the name given for it, or the output name with its final ".svg" replaced
// by ".csv". The file's own name becomes ASCII ("\u" escapes); its folder stays as given.
std::string CsvFileName(const OdString& name, bool replaceSvg) {
  const int slash = std::max(name.reverseFind(L'/'), name.reverseFind(L'\\'));
  const std::string folder = DecodeToUtf8(name.left(slash + 1));
  std::string own = ToAsciiString(name.mid(slash + 1), OdString(L"\\u"), OdString());
  if (replaceSvg) {
    if (own.size() >= 4 && own.compare(own.size() - 4, 4, ".svg") == 0)
      own.replace(own.size() - 4, 4, ".csv");
    else
      own += ".csv";
  }
  return folder + own;
}

}  // namespace

int CKv2017::CreateCSVFile(OdDbDatabasePtr database, const OdString& name) {
  TraceScope trace("CreateCSVFile");
  if (database.isNull()) return 0;
  const std::string fileName = CsvFileName(name, IsCSVNameEmpty());
  // Gathered in memory and written whole.
  std::ostringstream file;

  OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject();
    file << "L," << OdStringToUtf8(layer->getDbHandle().ascii()) << ',' << CsvField(OdStringToUtf8(layer->getName()))
         << ",0," << kCsvLevel << ',' << Visibility(layer.get()) << '\n';
  }
  OdDbBlockTableRecordPtr modelSpace = OpenModelSpace(database.get(), OdDb::kForRead);
  std::vector<OdDbStub*> blocksOnPath(1, modelSpace->objectId().stub());
  OutputCSVBlock(file, modelSpace->newIterator(), 1.0, blocksOnPath);
  if (!WriteWholeFile(fileName, file.str())) PrintMessage("Unable to create CSV file", fileName);
  return 0;
}

int CKv2017::OutputCSVBlock(std::ostream& file, OdDbObjectIteratorPtr iterator, double areaScale,
                            std::vector<OdDbStub*>& blocksOnPath) {
  TraceScope trace("OutputCSVBlock");
  for (; !iterator->done(); iterator->step()) {
    OdDbEntityPtr entity = iterator->objectId().safeOpenObject();
    if (IsExactly<OdDbBlockReference>(entity.get())) {
      auto* reference = static_cast<OdDbBlockReference*>(entity.get());
      const OdDbObjectId blockId = reference->blockTableRecord();
      OdDbObjectPtr object = blockId.openObject();
      auto* block = dynamic_cast<OdDbBlockTableRecord*>(object.get());
      if (!block) continue;
      if (std::find(blocksOnPath.begin(), blocksOnPath.end(), blockId.stub()) != blocksOnPath.end()) continue;
      const OdGeScale3d scale = reference->scaleFactors();
      blocksOnPath.push_back(blockId.stub());
      OutputCSVBlock(file, block->newIterator(), scale.sx * areaScale * scale.sy, blocksOnPath);
      blocksOnPath.pop_back();
    } else if (IsExactly<OdDbPolyline>(entity.get()) || IsExactly<OdDb2dPolyline>(entity.get())) {
      OdDbLayerTableRecordPtr layer = entity->layerId().safeOpenObject();
      double area = 0.0;
      if (static_cast<OdDbCurve*>(entity.get())->getArea(area) != eOk) area = 0.0;
      file << std::fixed << std::showpoint << std::setprecision(2);
      file << "P," << OdStringToUtf8(entity->getDbHandle().ascii()) << ','
           << OdStringToUtf8(layer->getDbHandle().ascii()) << ',' << area * areaScale << ',' << kCsvLevel << ','
           << Visibility(layer.get()) << '\n';
    }
  }
  return 0;
}
