// The conversion of the opened drawing by the output format, the DWG/DXF save, and the name
// routine that strips an extension.
#include <cstdio>
#include <fstream>
#include <sstream>

#include "engine/DrawingOutput.h"
#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "engine/LaterSteps.h"
#include "common/FileRoutines.h"
#include "common/TextConversions.h"
#include "common/WholeFiles.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "svg/SvgShared.h"
#include "translate/TRANS_BASE2.h"

namespace {

// A code missing from this list counts as not raster, so a new raster format has to be added here
// or Convert passes it over and ends at "Unsupported Output Format".
bool IsRasterFormat(FileFormat code) {
  switch (code) {
    case FileFormat::Jpeg: case FileFormat::Png: case FileFormat::Gif: case FileFormat::Tiff: case FileFormat::Cals: case FileFormat::G4: case FileFormat::Ccitt:
      return true;
    default:
      return false;
  }
}

// ExtentsReport stands among the drawing formats because it, too, is produced by ConvertToVector.
bool IsVectorFormat(FileFormat code) { return code == FileFormat::Svg || code == FileFormat::Svgz || code == FileFormat::SimpleSvg || code == FileFormat::ExtentsReport || code == FileFormat::Pdf; }

}  // namespace

// Wraps ConvertGuarded so that no exception leaves this call: a kit error is reported with its
// description, anything else without one, and the value of ReportRunFailure becomes the result.
int CKv2017::Convert() {
  TraceScope trace("Convert");
  VerboseMessage("Start Conversion");
  if (!Ready) return kEngineNotReady;
  try {
    return ConvertGuarded();
  } catch (const OdError& error) {
    const OdString description = error.description();
    return ReportRunFailure("Convert", &description);
  } catch (...) {
    return ReportRunFailure("Convert", nullptr);
  }
}

int CKv2017::ConvertGuarded() {
  // The raster input has been dealt with already, so success is returned before the database
  // check, which would otherwise report a missing input.
  if (m_rasterInputDone) return kEngineOk;
  if (m_kit.Database.isNull()) {
    PrintMessage("No valid Input File");
    return kEngineNoInput;
  }
  // DefineDefaultFont tests each font again by itself, so entering because only the big font is
  // empty leaves a chosen default font alone.
  if (m_defaultFont.iCompare("Arial") == 0 || m_defaultBigFont.isEmpty()) DefineDefaultFont();
  AppServices.setFIELDDISPLAY(0);
  {
    // The inner block ends the Preprocess stage here, so the time of the conversion below is not
    // counted in it.
    StageClock::Scope stage(m_stages.get(), RunStage::Preprocess);
    PreprocessFile(m_kit.Database);
  }

  // A listing takes the place of the conversion: the output format is not looked at. For an input
  // plan.dwg the file is plan_listinfo.json.
  if (m_options.ListBlockTree || m_options.ListLayerTable) {
    const OdString listing = CutExtension(GetInputName()) + L"_listinfo.json";
    // Gathered in memory and written whole.
    std::ostringstream stream;
    bool written = true;
    if (m_options.ListBlockTree)
      written = CollectBlockTree(m_kit.Database, stream, m_facts.AnonymousBlockNames) && written;
    // The writer stands left of &&, so the layer table is gathered even after a failed block tree;
    // one failure is enough to keep the file from being written.
    if (m_options.ListLayerTable) written = WriteLayerTableJSON(m_kit.Database, stream) && written;
    if (!written || !WriteWholeFile(SystemFileName(listing), stream.str())) return kEngineUnsupportedOutput;
    return kEngineOk;
  }

  const FileFormat code = m_options.OutputFormat;
  // RasterSvg is tested before the other formats, so with it set even Svg goes to ConvertToRaster.
  if (IsRasterFormat(code) || m_options.RasterSvg) return ConvertToRaster(code, true, false);
  if (IsVectorFormat(code)) {
    const int result = ConvertToVector(code, true, false);
    // Runs for a failure code as well, which is why the result is held in a variable first.
    DeleteTemporaryFiles();
    return result;
  }
  // Version 0 asks SaveAs to keep the version the drawing was read with.
  if (code == FileFormat::Dwg) return SaveAs(0, 0);
  if (code == FileFormat::Dxf) return SaveAs(1, 0);
  PrintMessage("Unsupported Output Format", FormatNumber(code));
  return kEngineUnsupportedOutput;
}

void CKv2017::DeleteTemporaryFiles() {
  for (const OdString& name : m_facts.TemporaryFiles) {
    LogValue("Deleting Temporary File", name);
    std::remove(SystemFileName(name).c_str());
  }
  // Emptying the list keeps a later call from removing the same names again.
  m_facts.TemporaryFiles.clear();
}

int CKv2017::ConvertMySQL() {
  VerboseMessage("Start MySQL Conversion");
  if (!Ready) return kEngineNotReady;
  if (m_kit.Database.isNull()) {
    PrintMessage("No valid Input File");
    return kEngineNoInput;
  }
  return kEngineOk;
}

int CKv2017::SaveAs(int dxf, int version) {
  TraceScope trace("SaveAs");
  if ((dxf == 0 && m_inputType == FileFormat::Dwg) || (dxf == 1 && m_inputType == FileFormat::Dxf)) {
    PrintMessage("Input and Output Formats must differ");
    return kEngineSameFormat;
  }
  if (m_kit.Database.isNull()) {
    PrintMessage("No valid Input File");
    return kEngineNoInput;
  }
  OdDb::DwgVersion fileVersion = static_cast<OdDb::DwgVersion>(version);
  // With no version given, a drawing is written in the version of its original file.
  if (version == 0) fileVersion = m_kit.Database->originalFileVersion();
  OdString name = CutExtension(m_outputName);
  name += dxf ? L".dxf" : L".dwg";
  LogValue("    Fixed Output Name", name);
  VerboseMessage("    Write AutoCAD File");
  return WriteDrawingFile(m_kit.Database.get(), m_inputName, name, dxf ? OdDb::kDxf : OdDb::kDwg, fileVersion);
}

int CKv2017::StripExt(OdString& name, const OdString& extension) {
  TraceScope trace("StripExt");
  const int dot = ExtensionDot(name);
  const int n = name.getLength();
  const int e = extension.getLength();
  // The cut is made at the dot, not by the extension's length, so "dwg" and ".dwg" both turn
  // plan.dwg into plan. The test e < n leaves a name alone that consists of the extension only.
  if (dot >= 0 && e < n && name.right(e).iCompare(extension) == 0) name = name.left(dot);
  return 0;
}

std::string CKv2017::ConvertToVectorString(FileFormat formatCode, bool closeDatabase) {
  TraceScope trace("ConvertToVectorString");
  // The last argument is true here and false in Convert; the result is then fetched from the
  // writer as a string. The return code is dropped, so a caller sees only the text, which is empty
  // when there is no writer.
  ConvertToVector(formatCode, closeDatabase, true);
  if (!m_writer) return std::string();
  std::string text = m_writer->GetOutputString();
  // The text is held in a local first, since clearing empties the writer for the next conversion.
  m_writer->ClearOutputString();
  return text;
}
