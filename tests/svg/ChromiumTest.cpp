// A written document rendered by headless Chromium: it must load without a parser error and
// without an error message of the renderer (attribute values, path data, references).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include "tests/svg/SvgTestSupport.h"
#include "tests/support/TestEnvironment.h"

// Loads freshly written drawings in a real browser, once as a plain SVG file and once as a
// compressed one served over HTTP. Both tests check for their programs first, then write the
// drawing, and start the browser once the writer has reported 0. The plain file is loaded twice
// with one profile folder: a screenshot run whose log is searched for console messages, then a
// dump of the DOM. The compressed file is judged by comparing the DOM with the unpacked text.
extern char** environ;

namespace {

// Runs a program with its standard output and standard error going to a file; its exit status.
int RunToFile(const std::vector<std::string>& arguments, const std::string& outputFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order they were added: descriptor 1 is the output file by now, so
  // errors land in the same file.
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
  // A child ended by a signal gives -1, which cannot be mistaken for an exit status (0 to 255).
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
  // RunToFile waits without a limit, so "timeout" ends a browser that hangs; its nonzero status
  // then fails the assertion on the run.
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
  // A parser error does not change the browser's exit status; it shows up as a parsererror element
  // in the DOM.
  EXPECT_EQ(dom.find("parsererror"), std::string::npos) << dom.substr(0, 2000);
  EXPECT_NE(dom.find("pw_main_drawing"), std::string::npos);
}

// A compressed document of many blocks (compressed on several threads as it was written), served
// as web servers serve ".svgz" files: Chromium reads all of it.
TEST_F(Chromium, CompressedDocumentIsReadWhole) {
  const std::string browser = "/usr/bin/chromium";
  KV_REQUIRE_TOOL(kvtest::HaveProgram(browser), "chromium");
  KV_REQUIRE_TOOL(kvtest::HaveProgram("/usr/bin/python3"), "python3");
  ViewRecord& view = BuildSampleDrawing();
  ColorGroupRecord& g = AddGroup(AddLayer(view, OdString(L"Circles")));
  for (int i = 0; i < 12000; ++i) {
    EllipseRecord circle;
    circle.Type = 4;
    // x repeats after 1900 circles and y after 900, so a centre would recur only after 17100:
    // circle 1900 is back at x 10, but at y 710.
    circle.Center.set(10 + i % 1900, 10 + (i * 7) % 900);
    circle.RadiusX = 1 + i % 13;
    circle.IsContinuous = true;
    g.Ellipses.push_back(circle);
  }
  Options.OutputFormat = FileFormat::Svgz;
  Write();
  ASSERT_EQ(result, 0);
  const std::string text = svgtest::Gunzip(Path("plan.svgz"));
  // Below this size the document would not span the several blocks this test is about.
  ASSERT_GT(text.size(), 4 * DocumentBuffer::kBlockSize);
  EXPECT_WELL_FORMED(text);

  int status = -1;
  const std::string dom = kvtest::RunCommand(
      {"/usr/bin/python3", std::string(KV_TEST_SOURCE_DIR) + "/dump_svgz_over_http.py", Path(""), "plan.svgz", browser,
       Path("profile")},
      &status);
  ASSERT_EQ(status, 0) << dom.substr(0, 2000);
  EXPECT_EQ(dom.find("parsererror"), std::string::npos) << dom.substr(0, 2000);
  auto count = [](const std::string& in, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = in.find(what); at != std::string::npos; at = in.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_GT(count(text, "<circle"), 12000u);
  // A reader that stopped at an inner block boundary would show fewer circles than the unpacked
  // text has.
  EXPECT_EQ(count(dom, "<circle"), count(text, "<circle"));
  EXPECT_NE(dom.find("pw_main_drawing"), std::string::npos);
}

}  // namespace
