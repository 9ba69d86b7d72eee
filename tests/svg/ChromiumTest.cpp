// A written document rendered by headless Chromium: it must load without a parser error and
// without an error message of the renderer (attribute values, path data, references).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "SvgTestSupport.h"
#include "TestEnvironment.h"

extern char** environ;

namespace {

// Runs a program with its standard output and standard error going to a file; its exit status.
int RunToFile(const std::vector<std::string>& arguments, const std::string& outputFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char*> argv;
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Chromium : public svgtest::SvgFixture {};

TEST_F(Chromium, WrittenDocumentRendersWithoutErrors) {
  const std::string browser = "/usr/bin/chromium";
  KV_REQUIRE_TOOL(kvtest::HaveProgram(browser), "chromium");
  writer->SetRLayer(OdString(L"Rooms"));
  writer->SetPostfix(true);
  BuildSampleDrawing();
  const std::string text = Write();
  ASSERT_EQ(result, 0);
  EXPECT_WELL_FORMED(text);

  const std::string url = "file://" + Path("plan.svg");
  const std::vector<std::string> common = {"timeout", "120", browser, "--headless", "--no-sandbox", "--disable-gpu",
                                           "--user-data-dir=" + Path("profile"), "--enable-logging=stderr", "--v=0"};
  std::vector<std::string> screenshot = common;
  screenshot.push_back("--screenshot=" + Path("plan.png"));
  screenshot.push_back("--window-size=1000,500");
  screenshot.push_back(url);
  ASSERT_EQ(RunToFile(screenshot, Path("render.log")), 0) << svgtest::ReadFile(Path("render.log"));
  EXPECT_GT(std::filesystem::file_size(Path("plan.png")), 1000u);
  std::istringstream log(svgtest::ReadFile(Path("render.log")));
  for (std::string line; std::getline(log, line);)
    if (line.find("CONSOLE") != std::string::npos) ADD_FAILURE() << line;

  std::vector<std::string> dump = common;
  dump.push_back("--dump-dom");
  dump.push_back(url);
  ASSERT_EQ(RunToFile(dump, Path("dom.txt")), 0);
  const std::string dom = svgtest::ReadFile(Path("dom.txt"));
  EXPECT_EQ(dom.find("parsererror"), std::string::npos) << dom.substr(0, 2000);
  EXPECT_NE(dom.find("pw_main_drawing"), std::string::npos);
}

}  // namespace
