// What a test does when the machine lacks something it needs, and where it finds the samples.
//
// The rule, so that a plain clone set up by scripts/setup.sh runs every test with none skipped:
// - A sample drawing or fixture the project ships (tests/data, tests/data/samples) is always
//   there: a missing one fails the test, everywhere (KV_REQUIRE_FILE).
// - A tool or facility of the machine that scripts/setup.sh installs (python3-ezdxf, Chromium,
//   node, GDAL, poppler, a font, a locale) fails the test when the environment variable CI is set,
//   and elsewhere skips it with a message naming what is missing (KV_REQUIRE_TOOL).
// Tests never skip for any other reason.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kvtest {

// Whether the tests run in CI: CI is set to anything but "", "0" or "false".
inline bool InCi() {
  const char* ci = std::getenv("CI");
  if (!ci) return false;
  const std::string value = ci;
  return !value.empty() && value != "0" && value != "false";
}

// The folder of the third-party samples (the project's tests/data/samples unless the build was
// configured with another KV_SAMPLES_DIR), and a file in it by its path below it
// ("dxf/ezdxf_colors.dxf").
inline std::string SamplesDir() { return KV_SAMPLES_DIR; }
inline std::string SamplePath(const std::string& relative) { return SamplesDir() + "/" + relative; }

// The samples of one folder ("dxf", "dwg", ...) whose extension is `extension` (".dxf", compared
// without case), as sorted full paths. When there are none, the one path "<folder>/*<extension>",
// which does not exist: a test over the list then has a case that fails with KV_REQUIRE_FILE
// instead of having no cases at all.
inline std::vector<std::string> SampleFiles(const std::string& folder, const std::string& extension) {
  auto lower = [](std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
  };
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(SamplePath(folder), ec))
    if (entry.is_regular_file(ec) && lower(entry.path().extension().string()) == lower(extension))
      files.push_back(entry.path().string());
  std::sort(files.begin(), files.end());
  if (files.empty()) files.push_back(SamplePath(folder) + "/*" + extension);
  return files;
}

// Runs a command from its argument vector; what it printed (output and error) and, when asked,
// its exit status.
inline std::string RunCommand(std::vector<std::string> args, int* status = nullptr) {
  int ends[2];
  if (::pipe(ends) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 1);
  posix_spawn_file_actions_adddup2(&actions, ends[1], 2);
  posix_spawn_file_actions_addclose(&actions, ends[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(ends[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(ends[0], buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(ends[0]);
  int code = -1;
  if (spawned == 0 && ::waitpid(pid, &code, 0) == pid && WIFEXITED(code)) code = WEXITSTATUS(code);
  if (status) *status = code;
  return out;
}

// Runs a program with an argument vector, its output thrown away; whether it exited with 0.
inline bool RunsCleanly(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Whether a program can be run: a path that is executable, or a name found on PATH.
inline bool HaveProgram(const std::string& program) {
  if (program.find('/') != std::string::npos) return ::access(program.c_str(), X_OK) == 0;
  const char* path = std::getenv("PATH");
  std::string folders = path ? path : "/usr/bin:/bin";
  for (size_t start = 0; start <= folders.size();) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    const std::string folder = folders.substr(start, end - start);
    if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0) return true;
    start = end + 1;
  }
  return false;
}

// Whether /usr/bin/python3 imports the module; asked once per module.
inline bool HavePythonModule(const std::string& module) {
  static std::map<std::string, bool> known;
  auto found = known.find(module);
  if (found != known.end()) return found->second;
  const bool have = RunsCleanly({"/usr/bin/python3", "-c", "import " + module});
  known.emplace(module, have);
  return have;
}

// The independent DXF reader the tests compare with (Debian's python3-ezdxf).
inline bool HaveEzdxf() { return HavePythonModule("ezdxf"); }

// Sets one category of the C library's locale to `name` ("de_DE.UTF-8": language_COUNTRY.UTF-8).
// A machine that has not generated that locale gets it compiled once, with localedef from the
// locale sources of the Debian package "locales", into the build folder, and read from there.
// Whether the locale is now set.
inline bool SetLocale(int category, const std::string& name) {
  if (std::setlocale(category, name.c_str())) return true;
  const size_t dot = name.find('.');
  if (dot == std::string::npos) return false;
  namespace fs = std::filesystem;
  const fs::path folder = fs::path(KV_BINARY_DIR) / "test-locales";
  std::error_code ec;
  if (!fs::exists(folder / name / "LC_NUMERIC", ec)) {
    // Compiled under a name of this process and renamed, so that parallel tests never read half.
    fs::create_directories(folder, ec);
    const fs::path part = folder / (name + ".part" + std::to_string(::getpid()));
    fs::remove_all(part, ec);
    RunsCleanly({"localedef", "--no-archive", "-i", name.substr(0, dot), "-f", name.substr(dot + 1), part.string()});
    if (fs::exists(part / "LC_NUMERIC", ec)) fs::rename(part, folder / name, ec);
    fs::remove_all(part, ec);
  }
  const char* before = std::getenv("LOCPATH");
  const std::string saved = before ? before : "";
  ::setenv("LOCPATH", folder.c_str(), 1);
  const bool set = std::setlocale(category, name.c_str()) != nullptr;
  if (before) ::setenv("LOCPATH", saved.c_str(), 1);
  else ::unsetenv("LOCPATH");
  return set;
}

}  // namespace kvtest

// Ends the test when a tool or facility of the machine is missing; `what` names it (the Debian
// package where there is one): a failure when CI is set, a skip elsewhere.
#define KV_REQUIRE_TOOL(available, what)                                                                \
  do {                                                                                                  \
    if (!(available)) {                                                                                 \
      if (::kvtest::InCi())                                                                             \
        GTEST_FAIL() << "missing on this machine: " << (what) << " (scripts/setup.sh installs it)";     \
      else                                                                                              \
        GTEST_SKIP() << "missing on this machine: " << (what)                                           \
                     << " (scripts/setup.sh installs it; with CI set this test fails)";                 \
    }                                                                                                   \
  } while (false)

// Ends the test with a failure when a file the project ships (a sample, a fixture) is missing.
#define KV_REQUIRE_FILE(path)                                                                          \
  do {                                                                                                  \
    const std::string kv_required_file_ = (path);                                                       \
    std::error_code kv_required_error_;                                                                 \
    if (kv_required_file_.empty() || !std::filesystem::exists(kv_required_file_, kv_required_error_))   \
      GTEST_FAIL() << "missing: " << kv_required_file_                                                  \
                   << " (the project ships it; KV_SAMPLES_DIR is " << ::kvtest::SamplesDir() << ")";    \
  } while (false)
