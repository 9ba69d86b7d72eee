// Runs the built program in a scratch folder of its own and collects what it wrote.
#pragma once

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TestEnvironment.h"

namespace kvtest {

struct ProgramRun {
  int status = -1;  // the exit status the shell sees; -1 when the program did not exit
  std::string out;
  std::string err;
};

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The third-party DXF samples, and their file names in order; the one name "*.dxf" when there
// are none, so that a test over them has a case, which fails (KV_REQUIRE_FILE).
inline std::string SampleDxfFolder() { return SamplePath("dxf"); }

inline std::vector<std::string> SampleDxfNames() {
  std::vector<std::string> names;
  for (const std::string& path : SampleFiles("dxf", ".dxf"))
    names.push_back(std::filesystem::path(path).filename().string());
  return names;
}

// A folder below the build folder holding a link to the program, so that the program's own
// folder (where "memorydata.csv" goes) belongs to the test alone. The work folder "work" beside
// it is the working folder of the runs.
class ProgramSandbox {
 public:
  ProgramSandbox() {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvdrv-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) root_ = made;
    std::filesystem::create_directories(root_ + "/bin");
    std::filesystem::create_directories(root_ + "/work");
    program_ = root_ + "/bin/kv2025";
    std::error_code ec;
    std::filesystem::create_hard_link(KV_PROGRAM, program_, ec);
    if (ec) std::filesystem::copy_file(KV_PROGRAM, program_, ec);
  }
  ~ProgramSandbox() {
    std::error_code ec;
    if (!root_.empty()) std::filesystem::remove_all(root_, ec);
  }
  const std::string& root() const { return root_; }
  const std::string& program() const { return program_; }
  std::string work() const { return root_ + "/work"; }
  std::string InWork(const std::string& name) const { return work() + "/" + name; }
  std::string Statistics() const { return Slurp(root_ + "/bin/memorydata.csv"); }

  // Later runs take the given user and group, with no supplementary groups (which needs root).
  // The sandbox is opened to other users so that the program and its work folder stay reachable.
  void RunAsUser(uid_t user, gid_t group) {
    runAs_ = true;
    user_ = user;
    group_ = group;
    ::chmod(root_.c_str(), 0755);
  }

  void Write(const std::string& name, const std::string& bytes) const {
    std::filesystem::path p = InWork(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
  }

  // Runs the program with the arguments in the work folder. argv0 replaces the program's own
  // path as the first argument; extraEnv entries are set in the program's environment.
  ProgramRun Run(const std::vector<std::string>& args, const std::string& argv0 = std::string(),
                 const std::map<std::string, std::string>& extraEnv = {}) const {
    ProgramRun result;
    const std::string outPath = root_ + "/stdout.txt", errPath = root_ + "/stderr.txt";
    std::vector<std::string> argvText;
    argvText.push_back(argv0.empty() ? program_ : argv0);
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e) {
      std::string entry = *e;
      std::string key = entry.substr(0, entry.find('='));
      if (!extraEnv.count(key)) envText.push_back(entry);
    }
    for (const auto& [key, value] : extraEnv) envText.push_back(key + "=" + value);
    std::vector<char*> env;
    for (auto& e : envText) env.push_back(e.data());
    env.push_back(nullptr);
    const std::string workFolder = work();
    pid_t pid = ::fork();
    if (pid == 0) {
      int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || err < 0) ::_exit(127);
      if (runAs_ && (::setgroups(0, nullptr) != 0 || ::setresgid(group_, group_, group_) != 0 ||
                     ::setresuid(user_, user_, user_) != 0))
        ::_exit(126);
      if (::chdir(workFolder.c_str()) != 0) ::_exit(127);
      ::dup2(out, 1);
      ::dup2(err, 2);
      ::alarm(120);  // a run that hangs is ended and shows as a failure
      ::execve(program_.c_str(), argv.data(), env.data());
      ::_exit(127);
    }
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = Slurp(outPath);
    result.err = Slurp(errPath);
    return result;
  }

 private:
  std::string root_;
  std::string program_;
  bool runAs_ = false;
  uid_t user_ = 0;
  gid_t group_ = 0;
};

}  // namespace kvtest
