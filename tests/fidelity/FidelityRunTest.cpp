// The built program on small drawings made with ezdxf (make_drawings.py), one group of cases per
// fault of drawing fidelity: the classes the SVG carries, the compressed output of every view,
// messages, watermarks, extents, plot styles and what viewport clipping leaves of each entity.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <pugixml.hpp>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;
using kvtest::Slurp;

const std::string kScripts = KV_TEST_SOURCE_DIR;

// Runs a command from its argument vector; its standard output (and error) and exit status.
std::string RunCommand(std::vector<std::string> args, int* status = nullptr) {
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

std::string Gunzip(const std::string& path) {
  std::string text;
  gzFile in = gzopen(path.c_str(), "rb");
  if (!in) return text;
  char buffer[65536];
  int n;
  while ((n = gzread(in, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<size_t>(n));
  gzclose(in);
  return text;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// The elements of a document whose class list holds the class.
std::vector<pugi::xml_node> WithClass(const pugi::xml_document& doc, const std::string& cls) {
  std::vector<pugi::xml_node> found;
  for (const pugi::xpath_node& n : doc.select_nodes("//*[@class]")) {
    const std::string classes = " " + std::string(n.node().attribute("class").value()) + " ";
    if (Has(classes, " " + cls + " ")) found.push_back(n.node());
  }
  return found;
}

// The drawings are made once for all tests, in a folder of their own beside the sandboxes.
class FidelityRun : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::string pattern = std::string(KV_BINARY_DIR) + "/kvfidelity-XXXXXX";
    if (char* made = ::mkdtemp(pattern.data())) drawings_ = made;
    int status = -1;
    generated_ = RunCommand({"/usr/bin/python3", kScripts + "/make_drawings.py", drawings_}, &status);
    made_ = status == 0;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    if (!drawings_.empty()) fs::remove_all(drawings_, ec);
  }
  void SetUp() override {
    if (!made_) {
      KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
      FAIL() << "the drawings could not be made:\n" << generated_;
    }
  }
  static std::string Drawing(const std::string& name) { return drawings_ + "/" + name; }
  // Runs the program on a drawing with the options; the output is "out.svg" unless named.
  ProgramRun Convert(const std::string& drawing, std::vector<std::string> options,
                     const std::string& output = "out.svg") {
    std::vector<std::string> args = {Drawing(drawing), output};
    args.insert(args.end(), options.begin(), options.end());
    return box_.Run(args);
  }
  std::string Written(const std::string& name) const { return Slurp(box_.InWork(name)); }
  static bool Load(pugi::xml_document& doc, const std::string& text) {
    return static_cast<bool>(doc.load_buffer(text.data(), text.size()));
  }

  ProgramSandbox box_;
  static inline std::string drawings_;
  static inline std::string generated_;
  static inline bool made_ = false;
};

// ---- Entity classes ---------------------------------------------------------------------------

TEST_F(FidelityRun, EntitiesCarryTheDrawingsClassNames) {
  const ProgramRun run = Convert("classes.dxf", {"-F=SVG", "-ALL", "-HLALL"});
  ASSERT_EQ(run.status, 0) << run.out;

  pugi::xml_document model;
  ASSERT_TRUE(Load(model, Written("out__ModelSpace.svg"))) << run.out;
  // A wipeout hides what lies below it.
  const auto wipeouts = WithClass(model, "AcDbWipeout");
  ASSERT_EQ(wipeouts.size(), 1u);
  EXPECT_STREQ(wipeouts[0].attribute("opacity").value(), "1.");
  EXPECT_EQ(WithClass(model, "AcDbLine").size(), 1u);
  // The attribute's text is marked as one.
  const auto attributes = WithClass(model, "pwjs_attribute");
  ASSERT_EQ(attributes.size(), 1u);
  EXPECT_STREQ(attributes[0].child_value(), "R101");
  EXPECT_TRUE(Has(attributes[0].attribute("class").value(), "AcDbAttribute"));
  // The handle table names classes without their prefix.
  const std::string handles = Written("out_handles.csv");
  EXPECT_TRUE(Has(handles, ",Wipeout,")) << handles;
  EXPECT_TRUE(Has(handles, ",Attribute,")) << handles;

  // The layout's viewport outline is written and counted.
  const std::string sheet = Written("out_Layout_Layout1.svg");
  pugi::xml_document layout;
  ASSERT_TRUE(Load(layout, sheet)) << run.out;
  EXPECT_EQ(WithClass(layout, "AcDbViewport").size(), 1u);
  EXPECT_TRUE(Has(sheet, "--fdsNumberOfSVGViewports: 1;")) << sheet.substr(0, 4000);
  EXPECT_TRUE(Has(Written("out__ModelSpace.svg"), "--fdsNumberOfSVGViewports: 0;"));
}

}  // namespace
