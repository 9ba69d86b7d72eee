// Running the program (or another tool) from a benchmark: wall and processor time, peak resident
// memory and the size of what it wrote, shared by the benchmarks that time whole program runs.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace kvbench {

struct Measure {
  bool ok = false;
  double seconds = 0;
  double cpuSeconds = 0;  // processor time of the program: user and system
  double peakMb = 0;
};

// Runs a program from its argument vector in a folder, output to a file there, with extra
// environment entries; its wall time, processor time and peak resident memory.
inline Measure Run(std::vector<std::string> args, const std::string& folder, const std::string& log,
                   const std::vector<std::string>& extraEnv = {}) {
  Measure m;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, (folder + "/" + log).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envText(extraEnv);
  for (char** e = environ; *e; ++e) envText.push_back(*e);
  std::vector<char*> env;
  for (std::string& e : envText) env.push_back(e.data());
  env.push_back(nullptr);
  const std::string previous = std::filesystem::current_path().string();
  std::filesystem::current_path(folder);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), env.data());
  posix_spawn_file_actions_destroy(&actions);
  std::filesystem::current_path(previous);
  if (spawned != 0) return m;
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return m;
  m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  m.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                 static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  m.peakMb = usage.ru_maxrss / 1024.0;
  m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

inline double FileMb(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  return ec ? 0 : size / 1e6;
}

// The folder a benchmark works in: the one given with --keep (made when missing), else a new
// temporary folder named after the pattern's prefix; empty when none could be made.
inline std::string WorkFolder(const std::string& keep, const char* prefix = "kvbench") {
  std::string folder = keep;
  if (folder.empty()) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      std::perror("mkdtemp");
      return std::string();
    }
    folder = pattern;
  }
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "cannot make the work folder %s: %s\n", folder.c_str(), ec.message().c_str());
    return std::string();
  }
  return folder;
}

}  // namespace kvbench
