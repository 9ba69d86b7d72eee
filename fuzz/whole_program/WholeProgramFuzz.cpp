// Feeds arbitrary bytes to the whole program: they are taken as an input drawing (DWG when they
// begin like one, else DXF) and converted to SVG the way a run does it (parameters, run options,
// engine, opening with recovery, pre-processing, vectorization, drawing model, SVG writer), under
// small run limits so that one input costs little. The files live in a scratch folder in memory
// (/dev/shm when there is one). Failures the program reports are fine; a crash, a sanitizer
// report, a hang or an escaping exception is a fault.
#include <sys/stat.h>
#include <unistd.h>

#include <clocale>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/KitSession.h"
#include "common/ParseCommandLine.h"
#include "common/RunOptions.h"
#include "common/ProgramState.h"
#include "engine/Kv2017.h"

namespace {

std::string ScratchFolder;

std::string MakeScratchFolder() {
  for (const char* base : {"/dev/shm", "/tmp"}) {
    std::string pattern = std::string(base) + "/kvfuzz-XXXXXX";
    if (::mkdtemp(pattern.data())) return pattern;
  }
  return ".";
}

void EmptyScratchFolder() {
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(ScratchFolder, ec))
    std::filesystem::remove_all(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "");
  std::setlocale(LC_NUMERIC, "C");
  ScratchFolder = MakeScratchFolder();
  StartKit();
  StartGraphicsSystem();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const bool dwg = size >= 4 && std::memcmp(data, "AC10", 4) == 0;
  const std::string input = ScratchFolder + (dwg ? "/in.dwg" : "/in.dxf");
  const std::string output = ScratchFolder + "/out.svg";
  std::ofstream(input, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

  const std::vector<std::string> arguments = {"kv2025", input, output, "-QUIET", "-MAXPRIMITIVES=20000",
                                              "-MAXOUTPUTSIZE=4000000"};
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) argv.push_back(argument.c_str());
  CParseCommandLine store;
  store.Reset();
  store.Parse(static_cast<int>(argv.size()), argv.data());
  {
    const RunOptions options = store.GetRunOptions();
    CKv2017 engine(options);
    engine.Ready = true;
    if (engine.OpenInputFile(store.GetInputFile()) == 0) {
      engine.Convert();
      engine.CloseInputFile(false);
    }
  }
  EmptyScratchFolder();
  return 0;
}
