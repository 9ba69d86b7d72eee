#include "app/RunDriver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/Banner.h"
#include "app/KitSession.h"
#include "app/ModeDispatch.h"
#include "app/PdfPrinter.h"
#include "common/ReleaseProbe.h"
#include "common/WholeFiles.h"
#include "app/RunStatistics.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ParseCommandLine.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/DataMiningState.h"
#include "datamining/JsonDataSections.h"
#include "datamining/facility/FacilityDetection.h"
#include "engine/Kv2017.h"
#include "log/Messages.h"
#include "log/RunLog.h"

namespace {

const char* const kUsage = "usage: kv2025 <input file> <output file> <format> <parameters>\n";

// The exit value of a run whose JSON parameter document could not be read.
constexpr int kParameterDocumentFailed = 2;

std::string WorkingFolder() {
  char buffer[4096];
  return ::getcwd(buffer, sizeof(buffer)) ? std::string(buffer) : std::string();
}

// Whether a name is a regular file, checked on the opened file (opened without waiting, so that
// a FIFO does not hold the run). Devices, FIFOs and sockets are no drawings: they never end or
// never begin.
bool IsRegularFile(const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return true;  // an unreadable file is reported where it is read
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  ::close(fd);
  return regular;
}

// The folder an output is written to must exist and take new files, which is checked before
// the conversion so that a long conversion does not end in an output it cannot write. The
// message of a folder that cannot be used, or empty.
std::string OutputFolderProblem(const std::string& outputName) {
  const size_t slash = outputName.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string(".") : outputName.substr(0, slash + 1);
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return "Output Folder Does Not Exist";
  if (::access(folder.c_str(), W_OK | X_OK) != 0) return "Output Folder Is Not Writable";
  return std::string();
}

// The run name of the statistics line of a conversion.
const char* ConversionRunName(FileFormat outputFormat) {
  switch (outputFormat) {
    case FileFormat::Pdf: return "Output To PDF";
    case FileFormat::Dwg: return "Output To DWG";
    case FileFormat::Dxf: return "Output To DXF";
    default: return "Conversion to SVG";
  }
}

// The engine road: open, convert, close. The result is the run's exit value: 0 when the output
// was produced, otherwise the engine's failure.
int RunEngineRoad(CParseCommandLine& store, CKv2017& engine, const OdString& inputExtension) {
  engine.Ready = true;
  const int opened = engine.OpenInputFile(store.GetInputFile());
  if (opened == 0) {
    int converted = 0;
    if (store.GetOutputFormat() != FileFormat::Dwg && store.GetOutputFormat() != FileFormat::Dxf)
      converted = store.GetMySQLMode() ? engine.ConvertMySQL() : engine.Convert();
    engine.CloseInputFile(false);
    return converted < 0 ? converted : 0;
  }
  // A PDF input copied to a PDF output is complete when the opening reports 1.
  if (opened == 1 && store.GetOutputFormat() == FileFormat::Pdf && inputExtension.iCompare(L"pdf") == 0) return 0;
  return opened;
}

}  // namespace

std::string ProgramPath(const char* firstArgument) {
  std::string path = firstArgument ? firstArgument : "";
  if (path.find('/') != std::string::npos) return path;
  char buffer[4096];
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  if (n > 0) return std::string(buffer, static_cast<size_t>(n));
  return WorkingFolder() + "/" + path;
}

OdString CleanFileName(OdString name) {
  while (!name.isEmpty() && name.getAt(0) == L'"') name = name.mid(1);
  while (!name.isEmpty() && name.getAt(name.getLength() - 1) == L'"') name = name.left(name.getLength() - 1);
  name.replace(L"//", L"/");
  return name;
}

OdString DefaultLogFileName(const OdString& output, const OdString& input) {
  const OdString source = output.isEmpty() ? input : output;
  OdString folder, base, extension;
  SplitPath(source, folder, base, extension);
  OdString name = source;
  if (extension.isEmpty()) return name + L".log";
  name.replace(OdString(L".") + extension, OdString(L".log"));
  // The log never takes the place of the file it is named after.
  if (name == source) name += L".log";
  return name;
}

int RunDriver(int argc, char** argv) {
  InstallCrashHandler();
  // A run ended by a signal leaves no half-written output behind.
  InstallPendingFileCleanup();
  StartClock = std::clock();
  std::srand(static_cast<unsigned>(GetMilliseconds() % 32000u));
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");

  const std::string programPath = ProgramPath(argc > 0 ? argv[0] : nullptr);
  {
    OdString wide(programPath.c_str());
    int slash = wide.reverseFind(L'/');
    ProgramFolderWide = (slash >= 0 ? wide.left(slash) : wide) + L"/";
  }
  ProgramFolder = programPath;
  if (argc <= 1) {
    PrintMessage(kUsage);
    return 1;
  }
  {
    int separator = FindLastSeparator(programPath);
    ProgramFolder = separator > 0 ? LeftString(programPath, static_cast<size_t>(separator) + 1) : std::string();
  }

  StartKit();
  KitSessionGuard kitGuard;  // an early exit still leaves the kit cleanly

  // The data-mining sections of a JSON parameter document are read into the data-mining state.
  InstallJsonDataSectionReader();
  CParseCommandLine store;
  store.Reset();
  const int parsed = store.Parse(argc, argv);
  {
    std::vector<std::string> shown = CParseCommandLine::MaskedArguments(argc, argv);
    for (size_t n = 0; n < shown.size(); ++n)
      VerboseMessage(("Parameter #" + std::to_string(n + 1)).c_str(), shown[n]);
  }
  const bool quiet = store.GetQuiet() != 0;
  if (parsed != 0) return kParameterDocumentFailed;

  // The input name in its escaped form from here on.
  OdString inputName(ToAsciiString(store.GetInputFile(), L"\\u", OdString()).c_str());
  OdString folder, baseName, extension;
  SplitPath(inputName, folder, baseName, extension);
  // The exit value of an input that is no regular file.
  constexpr int kNoValidInput = -667;
  if (!IsRegularFile(DecodeToUtf8(inputName))) {
    PrintMessage("Input File is not a regular file", DecodeToUtf8(inputName));
    return kNoValidInput;
  }
  if (IsDrawingExtension(extension)) {
    int release = CheckDwgVersion(inputName);
    if (release < 0) return release;
  }
  OdString outputName = store.GetOutputFile();
  inputName = CleanFileName(inputName);
  outputName = CleanFileName(outputName);
  store.SetInputFile(inputName);
  store.SetOutputFile(outputName);

  const std::string user = GetCurrentUser();
  PrintMessage("Directory Permissions", GetPermissionText("."));
  PrintMessage("Current User", user);
  SetCriticalErrorFolder(outputName);
  const std::string decodedInput = DecodeToUtf8(inputName);
  if (IsDebugLevel(0)) {
    PrintMessage("Original Input file", inputName);
    PrintMessage("String version Input file", decodedInput);
    PrintMessage("Directory Permissions", GetPermissionText("."));
    PrintMessage("File Permissions", GetPermissionText(decodedInput));
    PrintMessage("Current User", user);
  }
  const bool inputMissing = !fileExists(decodedInput);
  if (inputMissing) {
    PrintMessage("Input File Does Not Exist", decodedInput);
    VerboseMessage("ERROR: Input File Does Not Exist, stopping conversion", decodedInput);
    PrintMessage("Directory Permissions", GetPermissionText("."));
    VerboseMessage("File Permissions", GetPermissionText(ToAsciiString(inputName, L"\\u", OdString())));
    PrintMessage("Current User", user);
  }
  if (store.GetLogging()) {
    OdString logName = store.GetLogFileName();
    if (logName.isEmpty()) logName = DefaultLogFileName(outputName, inputName);
    OpenLogFile(logName);
    if (inputMissing) LogValue("ERROR: Input File Does Not Exist, stopping conversion", inputName);
    VerboseMessage("Version", ProgramVersion);
  }
  if (inputMissing) return -666;
  if (!quiet) PrintBanner(1);
  store.ReadWorkspaceFile();

  RunFiles files;
  files.Input = store.GetInputFile();
  files.Output = store.GetOutputFile();
  SplitPath(files.Input, folder, baseName, extension);
  const FileFormat outputFormat = store.GetOutputFormat();
  if (outputFormat != FileFormat::Dwg && outputFormat != FileFormat::Dxf) StartGraphicsSystem();

  ModeRunInput run;
  run.input = files.Input;
  run.output = files.Output;
  run.inputExtension = extension;
  run.roomLayers = store.GetRLayers();
  run.textLayers = store.GetTLayers();
  run.hatchLayers = store.GetHLayers();
  run.blockLayers = store.GetBLayers();
  run.quiet = quiet;

  // The room and text layers of the parameter document's data-mining parameters, as the document
  // left them (a mode may change them); a conversion thaws them in paper-space viewports.
  const OdStringArray documentRoomLayers = ProgramDataMiningState().RoomLayerList;
  const OdStringArray documentTextLayers = ProgramDataMiningState().TextLayerList;

  int exitValue = 0;
  std::string runName;
  switch (DispatchMode(store, run, exitValue, runName)) {
    case ModeOutcome::EarlyExit:
      return exitValue;
    case ModeOutcome::ModeRan:
      WriteRunStatistics(runName, files, quiet);
      StopGraphicsSystem();
      StopKit();
      CloseLogFile();
      return exitValue;
    case ModeOutcome::Conversion:
      break;
  }

  // The exit value of a conversion whose output folder cannot be used.
  constexpr int kOutputFolderUnusable = -668;
  if (const std::string problem = OutputFolderProblem(DecodeToUtf8(files.Output)); !problem.empty()) {
    PrintMessage(problem.c_str(), DecodeToUtf8(files.Output));
    return kOutputFolderUnusable;
  }

  {
    const RunOptions options = store.GetRunOptions();
    auto engine = std::make_unique<CKv2017>(options);
    engine->Rooms().AddLayerNames(documentRoomLayers, documentTextLayers);
    // The pre-processing reads the room ids of facility drawings for the SVG writer.
    engine->SetFacilityCheck(&CheckFacilityDataOfConversion);
    if (IsPdfPrinterRun(extension, outputFormat)) {
      const PdfPrintOutcome printed = RunPdfPrinter(store, *engine, files);
      // A stop ends the run at once: no statistics line, and the kit goes with the process.
      if (printed.stopped) return printed.exitValue;
      exitValue = printed.exitValue;
    } else {
      exitValue = RunEngineRoad(store, *engine, extension);
    }
    WriteRunStatistics(ConversionRunName(outputFormat), files, quiet);
    engine.reset();
  }
  VerboseMessage("Close GS Library");
  StopGraphicsSystem();
  VerboseMessage("Close TG Library");
  StopKit();
  VerboseMessage("\nDone.\n");
  CloseCriticalErrorLog();
  CloseLogFile();
  return exitValue;
}
