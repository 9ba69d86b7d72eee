// The vector conversion: the writer for the output format with its settings, the drawing's
// layer states, the display context, the drawing device and the plot style, the views and
// layouts.

#include "engine/DrawingSize.h"
#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "device/DeviceState.h"
#include "device/ExGsSimpleDevice.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbPlotSettingsValidator.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/RxModule.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "svg/DRAWSVG.h"
#include "svg/SvgShared.h"
#include "writers/DRAWEXTENTS.h"
#include "writers/DRAWSIMPLESVG.h"

namespace {

// The unit text of the drawing's insertion units.
std::string UnitsText(int insunits, int measurement) {
  switch (insunits) {
    case 1: return "in";
    case 2: return "ft";
    case 3: return "mi";
    case 4: return "mm";
    case 5: return "cm";
    case 6: return "m";
    case 10: return "yd";
    default: return measurement == 1 ? "mm" : "in";
  }
}

std::string AsciiName(const OdString& name) { return ToAsciiString(name, OdString(L"\\u"), OdString()); }

}  // namespace

int CKv2017::ConvertToVector(FileFormat formatCode, bool closeDatabase, bool) {
  TraceScope trace("ConvertToVector");
  VerboseMessage("Convert to Vector");

  // A drawing whose blocks would draw more than the run allows is refused before anything is
  // drawn.
  if (m_kit.Database.get() &&
      DrawingSizeEstimate(m_kit.Database.get()).LargestSpacePrimitives() > static_cast<double>(m_options.Limits.maxPrimitives)) {
    CriticalError(PrimitiveLimitMessage(m_options.Limits.maxPrimitives), GetInputName());
    return kEngineRunLimit;
  }

  // Step 1: the writer.
  TRANS_BASE2* writer = nullptr;
  switch (formatCode) {
    case FileFormat::Svg:
    case FileFormat::Svgz:
      writer = new DRAWSVG();
      break;
    case FileFormat::SimpleSvg:
      writer = new DRAWSIMPLESVG();
      break;
    case FileFormat::ExtentsReport:
      writer = new DRAWEXTENTS();
      break;
    default:
      // PDF has no vector writer: it goes through the kit's PDF export.
      PrintMessage("Unsupported Output Format");
      return kEngineUnsupportedOutput;
  }
  writer->UseRunOptions(m_options);
  if (m_writer) {
    m_writer->CloseHandleCSV();
    delete m_writer;
  }
  m_writer = writer;
  writer->SetConversionFacts(&m_facts);
  writer->SetStageClock(m_stages.get());
  OdDbDatabase* database = m_kit.Database.get();

  // Step 2: settings before the writer becomes current.
  {
    // Images come from the drawing's folder and the folders named for look-up only.
    std::vector<std::string> folders;
    const std::string named = SystemFileName(m_xrefPath);
    for (size_t start = 0; start < named.size();) {
      size_t end = named.find(';', start);
      if (end == std::string::npos) end = named.size();
      if (end > start) folders.push_back(named.substr(start, end - start));
      start = end + 1;
    }
    writer->SetImageFolders(folders);
  }
  writer->SetDrawing(database);
  writer->SetOutputLayersOff(m_outputLayersOff);
  writer->SetMeasurement(static_cast<int>(database->getMEASUREMENT()));
  writer->SetLinearUnitsFormat(database->getLUNITS());
  writer->SetLinearPrecision(database->getLUPREC());
  writer->SetBlockUnits(database->getINSUNITS());

  // Step 3: the writer gets its file name.
  VerboseMessage("Set Output Format Pointer");
  OdString outputName = GetOutputName();
  LogValue("Fix Output Name", outputName);
  writer->FixOutputName(outputName);
  if (!m_options.Quiet) PrintMessage("Output File Name", outputName);
  // The file the writer will write (and its compressed copy) must not be the input either.
  const std::string input = SystemFileName(GetInputName());
  if (SameFile(SystemFileName(outputName), input) ||
      (formatCode == FileFormat::Svgz && SameFile(SystemFileName(outputName + L"z"), input))) {
    PrintMessage("Input and Output Names must differ");
    return kEngineNamesEqual;
  }

  // Step 4: the run's options, its names and the drawing's text styles.
  writer->TakeRunOptions(m_options);
  writer->SetInputFile(GetInputName());
  writer->SetOutputFile(outputName);
  writer->SetDefaultFont(GetDefaultFont());
  writer->ReadTextStyleTable(database);

  // Step 5: the CSV side file.
  if (IsSvgFormat(formatCode) && GetCSVOutput())
    CreateCSVFile(m_kit.Database, IsCSVNameEmpty() ? outputName : GetCSVName());

  // Step 6: the layer passes; the layer states change in the drawing in memory only.
  {
    OdDbSymbolTablePtr table = database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
    std::vector<OdDbLayerTableRecordPtr> layers;
    for (OdDbSymbolTableIteratorPtr it = table->newIterator(); !it->done(); it->step())
      layers.push_back(it->getRecordId().safeOpenObject(OdDb::kForWrite));
    for (const OdDbLayerTableRecordPtr& layer : layers)
      writer->DefineLayer(layer->getName(), layer->isOff(), layer->isFrozen(), layer->isHidden(), layer->isPlottable());
    if (GetIncludeAllLayers() && !m_options.KeepSameSize && IsSvgFormat(formatCode)) {
      for (const OdDbLayerTableRecordPtr& layer : layers) {
        const OdString name = layer->getName();
        if (layer->isOff()) {
          if (!m_options.ShowAllLayers) writer->AddOffLayer(name);
          layer->setIsOff(false);
        }
        if (layer->isFrozen()) {
          if (!m_options.ShowAllLayers) writer->AddFrozenLayer(name);
          layer->setIsFrozen(false);
        }
        if (layer->isHidden() && !m_options.ShowAllLayers) layer->setIsHidden(false);
        if (m_options.ShowAllLayers && !m_visibleLayerNames.contains(name)) m_visibleLayerNames.append(name);
      }
    }
    if (!m_options.KeepSameSize && !GetIncludeAllLayers()) {
      VerboseMessage("Keep Same Size so Turn Layers On and Off");
      for (const OdDbLayerTableRecordPtr& layer : layers) {
        const std::string name = AsciiName(layer->getName());
        if (!m_onLayerNames.empty()) {
          if (!ContainsNoCase(m_onLayerNames, name)) layer->setIsOff(false);
          continue;
        }
        if (!m_offLayerNames.empty()) {
          if (ContainsNoCase(m_offLayerNames, name)) layer->setIsOff(true);
          continue;
        }
        if (!m_partOnLayerNames.empty() && ContainsNoCase(m_partOnLayerNames, name)) layer->setIsOff(false);
        if (!m_partOffLayerNames.empty() && ContainsNoCase(m_partOffLayerNames, name)) layer->setIsOff(true);
      }
    }
  }

  // Step 7: what the run found out before the views: the input's kind, the colour mode, the layer
  // and block lists the preprocessing may have changed.
  writer->SetInputType(m_inputType);
  if (m_blackWhite)
    writer->SetMonochrome(1);
  else if (m_options.Greyscale)
    writer->SetMonochrome(2);
  if (!m_roomLayers.isEmpty()) writer->SetRLayer(m_roomLayers);
  if (!m_options.BlocksOff.isEmpty()) SetBlocksOffVector(m_options.BlocksOff);
  if (!m_offLayers.isEmpty()) writer->SetOffLayers(m_offLayers);
  if (!m_onLayers.isEmpty()) writer->SetOnLayers(m_onLayers);
  if (!m_partOffLayers.isEmpty()) writer->SetPartOffLayers(m_partOffLayers);
  if (!m_partOnLayers.isEmpty()) writer->SetPartOnLayers(m_partOnLayers);
  if (!m_blockName.isEmpty()) writer->SetBlockName(m_blockName);
  if (!m_options.AttributeName.isEmpty()) writer->SetAttributeName(m_options.AttributeName);
  writer->SetLineWidthScale(m_inputType == FileFormat::Dwf ? GetLineWidthScale() * 0.2 : GetLineWidthScale());
  writer->SetListArea(!m_roomLayers.isEmpty() ? true : GetListArea());
  writer->SetUnitsText(UnitsText(database->getINSUNITS(), static_cast<int>(database->getMEASUREMENT())));

  // Step 9: display context, device and plot style.
  VerboseMessage("Create Context Object");
  m_kit.Context = OdGiContextForDbDatabase::createObject();
  m_kit.Device = CreateSimpleDevice(1, writer, m_deviceSettings, &m_spaces);
  VerboseMessage("Set Database");
  m_kit.Context->setDatabase(database, true);
  if (!m_options.CtbName.isEmpty()) {
    OdDbHostAppServices& host = AppServices;
    LogValue("DDPLOTSTYLEPATHS", host.getEnvVar(OdString(L"DDPLOTSTYLEPATHS")));
    const OdString found = AppServices.findFile(m_options.CtbName);
    LogValue("sPlotStyleFullPath", found);
    try {
      odrxDynamicLinker()->loadModule(OdString(L"PlotSettingsValidator"), false);
    } catch (const OdError&) {
    }
    OdDbPlotSettingsValidator* validator = host.plotSettingsValidator();
    if (!validator) {
      PrintMessage("Unable to load Plot Settings Validator, CTB File Ignored");
    } else {
      // Every layout plots with the table.
      validator->refreshLists(nullptr);
      OdStringArray sheets;
      validator->plotStyleSheetList(sheets);
      OdDbDictionaryPtr layouts = database->getLayoutDictionaryId(true).safeOpenObject();
      for (OdDbDictionaryIteratorPtr it = layouts->newIterator(); !it->done(); it->next()) {
        // The layout is opened by its whole name; the message shows it without markup.
        OdString name = it->name();
        OdDbObjectPtr object = layouts->getAt(name).openObject(OdDb::kForWrite);
        auto* layout = dynamic_cast<OdDbLayout*>(object.get());
        if (!layout) {
          stripScript(name);
          PrintMessage("Unable to modify layout", name);
          continue;
        }
        validator->refreshLists(layout);
        const OdResult set = validator->setCurrentStyleSheet(layout, m_options.CtbName);
        if (set != eOk) PrintMessage("Error Setting Current Style Sheet", static_cast<int>(set));
      }
    }
    if (!found.isEmpty() && AppServices.accessFile(found, Oda::kFileRead)) {
      try {
        OdStreamBufPtr stream = AppServices.createFile(found, Oda::kFileRead, Oda::kShareDenyNo, Oda::kOpenExisting);
        if (!stream.isNull()) m_kit.Context->loadPlotStyleTable(stream.get());
      } catch (const OdError&) {
      }
    }
  }

  // Step 10: the run.
  if (writer->BeginOutput()) return kEngineWriterRefused;
  int result = SetUpConversion();
  {
    StageClock::Scope stage(m_stages.get(), RunStage::Write);
    writer->EndOutput();
  }
  ReportWrittenPages();
  CloseInputFile(closeDatabase ? 1 : 0);
  m_kit.Release();
  // A view the writer could not write fails the conversion.
  return result < 0 ? result : kEngineOk;
}
