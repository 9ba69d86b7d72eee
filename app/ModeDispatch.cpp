/*
 * Picks the data-mining mode a run asked for, runs it and reports the outcome to the caller.
 * DispatchMode tests the mode flags of the store in a fixed order, and the first one that leads to
 * a return decides; with none, the outcome is Conversion. Most modes go through one helper that
 * sets the run name and refuses an input that is not a drawing. Modes that write an updated
 * drawing have their output name checked beforehand, and a failed check closes the log and ends
 * the run early.
 */
#include "app/ModeDispatch.h"

#include <sys/stat.h>

#include <vector>

#include "app/SelfTest.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/ModeEntries.h"
#include "kit/kernel/RxModule.h"
#include "log/Messages.h"
#include "log/RunLog.h"

bool IsDrawingExtension(const OdString& extension) {
  return extension.iCompare(L"dwg") == 0 || extension.iCompare(L"dxf") == 0;
}

namespace {

// The block names of the command line's block-name filter (option BN), split at ";".
OdStringArray CommandLineBlockNames(const CParseCommandLine& store) {
  OdStringArray names;
  if (!store.IsBlockNameEmpty()) SplitList(names, store.GetBlockName(), L";");
  return names;
}

// The input and output names on standard output (never into the run log).
void EchoNames(const ModeRunInput& run) {
  if (run.quiet) return;
  WriteStdoutLine("Input File:  " + OdStringToUtf8(run.input));
  WriteStdoutLine("Output File: " + OdStringToUtf8(run.output));
}

// Whether two names are one existing file (the same device and inode).
bool SameFile(const OdString& a, const OdString& b) {
  struct stat sa {}, sb {};
  // An output that does not exist yet makes stat fail, and the names then count as different
  // files. Comparing device and inode also finds the input behind a link or another spelling of
  // its path.
  if (::stat(DecodeToUtf8(a).c_str(), &sa) != 0 || ::stat(DecodeToUtf8(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The output checks of the modes that write an updated drawing; 0 when they pass.
int CheckDataUpdateOutput(const ModeRunInput& run) {
  if (run.output.isEmpty()) {
    PrintMessage("Data Update requires the Output File Name be defined");
    return -900;
  }
  // The name comparison catches names that differ only in case, even when neither file exists;
  // SameFile catches different names for one existing file. Writing the update over its own input
  // is refused either way.
  if (run.output.iCompare(run.input) == 0 || SameFile(run.input, run.output)) {
    PrintMessage("InputName", run.input);
    PrintMessage("OutputName", run.output);
    PrintMessage("Data Update requires the Input and Output File Names be different");
    return -901;
  }
  OdString folder, base, extension;
  SplitPath(run.output, folder, base, extension);
  if (!IsDrawingExtension(extension)) {
    PrintMessage("Data Update requires the Output File be a DXF or DWG file", run.output);
    return -902;
  }
  return 0;
}

// A mode that needs a drawing input was given another kind of file.
int NeedsDrawingInput(const std::string& runName) {
  PrintMessage((runName + " requires a DWG or DXF input").c_str());
  return kModeNeedsDrawingInput;
}

bool EndsWithNoCase(const OdString& text, const wchar_t* suffix) {
  const int n = static_cast<int>(std::wcslen(suffix));
  // The length is tested first, so right(n) is not asked for more characters than the text has.
  // "plan.JSON" ends with ".json" here.
  return text.getLength() >= n && text.right(n).iCompare(suffix) == 0;
}

}  // namespace

// With ModeRan, both exitValue and runName are set; with EarlyExit, exitValue alone; with
// Conversion, both are as the caller left them.
ModeOutcome DispatchMode(CParseCommandLine& store, const ModeRunInput& run, int& exitValue, std::string& runName) {
  const bool drawing = IsDrawingExtension(run.inputExtension);
  const OdString& in = run.input;
  const OdString& out = run.output;
  const OdString& value = store.DataMiningValue;
  const DataMiningOptions options = OptionsOfTheRun(store);
  const OdString& rl = run.roomLayers;
  const OdString& tl = run.textLayers;
  const OdString& hl = run.hatchLayers;

  // Runs a mode that needs a DWG or DXF input.
  auto drawingMode = [&](const char* name, auto&& entry) {
    runName = name;
    // The entry is called only for a drawing input. A refused input still counts as ModeRan, so
    // the caller has to look at exitValue to tell the two apart.
    exitValue = drawing ? entry() : NeedsDrawingInput(runName);
    return ModeOutcome::ModeRan;
  };

  if (store.DX4sMode) {
    const OdStringArray blockNames = CommandLineBlockNames(store);
    return drawingMode("DX4s", [&] { return RunDX4s(options, in, out, value, rl, store.GetListViews(), blockNames); });
  }
  if (store.DX4Mode) {
    const OdStringArray blockNames = CommandLineBlockNames(store);
    return drawingMode("DX4",
                       [&] { return RunDX4Update(options, in, out, value, rl, store.GetListViews(), blockNames); });
  }
  if (store.DX5Mode) {
    WriteStdoutLine("DX5");
    return drawingMode("DX5", [&] {
      std::vector<std::string> texts;
      return ProcessDX5(options, in, out, value, rl, tl, hl, texts);
    });
  }
  if (store.DXListMode) {
    WriteStdoutLine("DXList");
    return drawingMode("DXList", [&] {
      std::vector<std::string> texts;
      return ProcessDXList(options, in, out, value, rl, tl, hl, run.blockLayers, texts);
    });
  }
  // The modes that write an updated drawing check its name first.
  auto checkOutput = [&] {
    // True means that the run must stop: exitValue then holds the code from the check, such as
    // -901 for an output that is the input.
    const int check = CheckDataUpdateOutput(run);
    if (check == 0) return false;
    CloseLogFile();
    exitValue = check;
    return true;
  };
  if (store.CreateDummyEntitiesMode) {
    if (checkOutput()) return ModeOutcome::EarlyExit;
    return drawingMode("CreateDummyEntities", [&] { return CreateDummyEntities(options, in, out, value, rl, tl); });
  }
  if (store.OutputDistancesMode) {
    return drawingMode("CreateDistanceJSON", [&] {
      // The module is loaded just before the mode that uses it; the static module map in
      // KitSession lets the loader find it inside the program.
      odrxDynamicLinker()->loadModule(L"ExEntityIntersection", true);
      // Its result only says that it ran; a failure to run at all is still a failure.
      int result = CreateDistanceJSON(options, in, out, value, rl, tl, store.TextLayerPrefix);
      // A result of 3 becomes 0, while -5 stays -5.
      return result < 0 ? result : 0;
    });
  }
  // This check comes before the Miner test, so a run with both the Miner and DU1 flags can end
  // here on a bad output name before Miner starts.
  if ((store.DU1Mode || store.SmelterMode || store.DU4Mode) && checkOutput()) return ModeOutcome::EarlyExit;
  if (store.MinerMode) return drawingMode("Miner", [&] { return ProcessMiner(options, in, OdString(), rl, tl, hl); });
  if (store.SmelterMode) {
    return drawingMode("DU2", [&] {
      EchoNames(run);
      return ProcessSmelter(options, in, out, value, rl, tl, hl);
    });
  }
  if (store.BOAMode) return drawingMode("BOA", [&] { return ProcessBOA(options, in, value, rl, tl, hl); });
  // Unlike the other modes, this one does not end the dispatch when it succeeds: a result of 0 or
  // more goes on to the tests below and, with no other mode set, to the conversion. Only a
  // negative result stops the run. An input that is not a drawing skips the step without a
  // message.
  if (store.BA1Mode && drawing) {
    EchoNames(run);
    int result = ProcessBA1(in, out, value, rl, tl, hl, CommandLineBlockNames(store));
    if (result < 0) {
      CloseLogFile();
      exitValue = result;
      return ModeOutcome::EarlyExit;
    }
  }
  if (store.DU1Mode) {
    return drawingMode("DU1", [&] {
      EchoNames(run);
      return ProcessDU1(options, in, out, value, rl);
    });
  }
  if (store.DU4Mode) {
    return drawingMode("DU4", [&] {
      EchoNames(run);
      return RunDU4(options, in, out, value);
    });
  }
  if (store.ScraperMode) {
    runName = "DX2";
    // The self-test is asked for through the mode's value and needs no drawing, so it is tested
    // before the input kind. That is why this mode does not use the drawingMode helper. The output
    // name is looked at last, once the input is known to be a drawing.
    if (value.iCompare(L"testtext") == 0) {
      exitValue = RunSelfTest();
    } else if (!drawing) {
      exitValue = NeedsDrawingInput(runName);
    } else if (!EndsWithNoCase(out, L".json")) {
      PrintMessage("DX2 requires a JSON file for output");
      exitValue = -666;
    } else {
      EchoNames(run);
      std::vector<std::string> texts;
      exitValue = ProcessScraper(options, in, out, value, rl, tl, hl, texts, store.GetInvisibleAttributes());
    }
    return ModeOutcome::ModeRan;
  }
  if (store.DX3Mode) {
    return drawingMode("DX3", [&] { return ProcessDX3(options, in, store.GetCompareFile(), value, rl, tl, hl); });
  }
  if (store.ExportDataMode) {
    // Both lists are required, and one missing is enough to end the run with -400. The input's
    // extension is not tested here, so ProcessExportData can be called with an input of another
    // kind.
    if (rl.isEmpty() || tl.isEmpty()) {
      PrintMessage("ExportData (-export) requires RL/TL processing. Define RoomLayer and TextLayer and try again");
      CloseLogFile();
      exitValue = -400;
      return ModeOutcome::EarlyExit;
    }
    runName = "ExportData";
    exitValue = ProcessExportData(in, rl, tl);
    return ModeOutcome::ModeRan;
  }
  return ModeOutcome::Conversion;
}
