// The built program converting DWG files: every sample DWG to SVG; the SVG of a DWG file with a
// DXF twin (the same drawing saved as DXF) matching the twin's, layer group by layer group and
// element kind by element kind; DWG to DXF output that ezdxf reads with the twin's entities; and
// DWG files of releases before R13 refused with a clear message; DXF drawings written as DWG
// (-F=DWG) that convert as the drawing they were written from.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "tests/driver/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

// The DXF twin of each sample DWG file that has one (R14 and R2007 files have the nearest
// release's DXF: the same drawing, saved by the same program).
const std::map<std::string, std::string>& Twins() {
  static const std::map<std::string, std::string> twins = {
      {"acadsharp_sample_AC1014.dwg", "acadsharp_sample_AC1015_ascii.dxf"},
      {"acadsharp_sample_AC1015.dwg", "acadsharp_sample_AC1015_ascii.dxf"},
      {"acadsharp_sample_AC1018.dwg", "acadsharp_sample_AC1018_ascii.dxf"},
      {"acadsharp_sample_AC1021.dwg", "acadsharp_sample_AC1018_ascii.dxf"},
      {"acadsharp_sample_AC1024.dwg", "acadsharp_sample_AC1024_ascii.dxf"},
      {"acadsharp_sample_AC1032.dwg", "acadsharp_sample_AC1032_ascii.dxf"},
  };
  return twins;
}

std::vector<std::string> DwgNames() {
  std::vector<std::string> names;
  for (const std::string& path : kvtest::SampleFiles("dwg", ".dwg")) names.push_back(fs::path(path).filename().string());
  return names;
}

std::string TestName(const testing::TestParamInfo<std::string>& info) {
  std::string name = fs::path(info.param).stem().string();
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

// Copies a sample into the work folder with the raster files the samples refer to beside it,
// so that a DWG file and its DXF twin find the same images.
std::string Stage(const ProgramSandbox& sandbox, const std::string& folder, const std::string& name) {
  std::error_code ec;
  fs::copy_file(kvtest::SamplePath(folder + "/" + name), sandbox.InWork(name), fs::copy_options::overwrite_existing, ec);
  for (const auto& entry : fs::directory_iterator(kvtest::SamplePath("dxf"), ec)) {
    std::string ext = entry.path().extension().string();
    for (char& c : ext) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
    if (ext == ".jpg" || ext == ".png")
      fs::copy_file(entry.path(), sandbox.InWork(entry.path().filename().string()), fs::copy_options::overwrite_existing, ec);
  }
  return sandbox.InWork(name);
}

// Per layer group of the drawing: its elements by kind ("0/path" -> 12).
struct SvgCensus {
  std::string error;
  std::map<std::string, size_t> elements;
};

SvgCensus Census(const std::string& path) {
  SvgCensus census;
  pugi::xml_document doc;
  const pugi::xml_parse_result parsed = doc.load_file(path.c_str());
  if (!parsed) return census.error = std::string("not well-formed: ") + parsed.description(), census;
  const pugi::xml_node drawing = doc.child("svg").find_child_by_attribute("g", "id", "pw_main_drawing");
  if (!drawing) return census.error = "no drawing group", census;
  for (pugi::xml_node layer : drawing.children("g")) {
    // Layer names upper-cased, with the characters R14 does not allow replaced as R14 replaces
    // them ("0 @ 1" -> "0___1"): R14 keeps names so.
    std::string name = layer.attribute("pwjs:layerName").value();
    for (char& c : name) {
      c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      if (c == ' ' || c == '@') c = '_';
    }
    census.elements[name];  // a layer group without elements counts too
    for (const char* kind : {"path", "line", "circle", "ellipse", "text", "polyline", "polygon", "image", "use", "rect"}) {
      const size_t n = layer.select_nodes((std::string(".//") + kind).c_str()).size();
      if (n) census.elements[name + "/" + kind] = n;
    }
  }
  return census;
}

// Runs a command from its argument vector; its standard output and error together.
std::string RunCommand(std::vector<std::string> args) {
  int pipeEnds[2];
  if (::pipe(pipeEnds) != 0) return std::string();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 2);
  posix_spawn_file_actions_addclose(&actions, pipeEnds[0]);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipeEnds[1]);
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipeEnds[0], buffer, sizeof(buffer))) > 0) out.append(buffer, static_cast<size_t>(n));
  ::close(pipeEnds[0]);
  if (spawned == 0) ::waitpid(pid, nullptr, 0);
  return out;
}

// The entities of every layout of a DXF file by layout and type, and what ezdxf's audit finds,
// as the independent reader sees them.
std::string EntityCensus(const std::string& path) {
  const std::string script =
      "import sys, collections, ezdxf\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "a = d.audit()\n"
      "out = []\n"
      "for layout in d.layouts:\n"
      "    c = collections.Counter(e.dxftype() for e in layout)\n"
      "    if c: out.append(layout.name.upper() + ':' + ','.join('%s=%d' % kv for kv in sorted(c.items())))\n"
      "print(';'.join(sorted(out)))\n"
      "print('audit errors %d' % len(a.errors))\n";
  return RunCommand({"/usr/bin/python3", "-c", script, path});
}

class DwgRun : public testing::TestWithParam<std::string> {};

TEST_P(DwgRun, ConvertsToSvg) {
  KV_REQUIRE_FILE(kvtest::SamplePath("dwg/" + GetParam()));
  ProgramSandbox sandbox;
  const std::string input = Stage(sandbox, "dwg", GetParam());
  const ProgramRun run = sandbox.Run({input, "out.svg", "-F=SVG", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_EQ(run.out.find("Error"), std::string::npos) << run.out;
  const SvgCensus svg = Census(sandbox.InWork("out.svg"));
  EXPECT_EQ(svg.error, "");
  // (The empty drawing has nothing to draw, so no layer groups either.)
  EXPECT_EQ(svg.elements.empty(), GetParam() == "acadsharp_empty.dwg");

  auto twin = Twins().find(GetParam());
  if (twin == Twins().end()) return;
  // The twin, converted the same way in the same folder, gives the same layer groups with the
  // same elements.
  KV_REQUIRE_FILE(kvtest::SamplePath("dxf/" + twin->second));
  const std::string dxf = Stage(sandbox, "dxf", twin->second);
  const ProgramRun twinRun = sandbox.Run({dxf, "twin.svg", "-F=SVG", "-QUIET"});
  ASSERT_EQ(twinRun.status, 0) << twinRun.out;
  const SvgCensus expected = Census(sandbox.InWork("twin.svg"));
  EXPECT_EQ(svg.elements, expected.elements);
}

TEST_P(DwgRun, WritesDxfWithTheSameEntities) {
  KV_REQUIRE_TOOL(kvtest::HaveEzdxf(), "python3-ezdxf");
  KV_REQUIRE_FILE(kvtest::SamplePath("dwg/" + GetParam()));
  ProgramSandbox sandbox;
  const std::string input = Stage(sandbox, "dwg", GetParam());
  const ProgramRun run = sandbox.Run({input, "copy.dxf", "-F=DXF", "-QUIET"});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string census = EntityCensus(sandbox.InWork("copy.dxf"));
  EXPECT_NE(census.find("audit errors 0"), std::string::npos) << census;
  auto twin = Twins().find(GetParam());
  if (twin == Twins().end()) {
    EXPECT_EQ(census.find("Error"), std::string::npos) << census;
    return;
  }
  KV_REQUIRE_FILE(kvtest::SamplePath("dxf/" + twin->second));
  EXPECT_EQ(census, EntityCensus(kvtest::SamplePath("dxf/" + twin->second)));
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgRun, testing::ValuesIn(DwgNames()), TestName);

// -F=DWG: the DXF drawing is written as DWG, exits 0, and the DWG converts to the same SVG
// (layer groups and element kinds) as the DXF drawing.
class DwgOutput : public testing::TestWithParam<std::string> {};

TEST_P(DwgOutput, ConvertsLikeTheDrawingItWasWrittenFrom) {
  KV_REQUIRE_FILE(kvtest::SamplePath("dxf/" + GetParam()));
  ProgramSandbox sandbox;
  const std::string input = Stage(sandbox, "dxf", GetParam());
  const ProgramRun write = sandbox.Run({input, "copy.dwg", "-F=DWG", "-QUIET"});
  ASSERT_EQ(write.status, 0) << write.out;
  ASSERT_TRUE(fs::exists(sandbox.InWork("copy.dwg"))) << write.out;
  EXPECT_EQ(kvtest::Slurp(sandbox.InWork("copy.dwg")).substr(0, 4), "AC10");
  const ProgramRun fromDwg = sandbox.Run({sandbox.InWork("copy.dwg"), "from_dwg.svg", "-F=SVG", "-QUIET"});
  ASSERT_EQ(fromDwg.status, 0) << fromDwg.out;
  const ProgramRun fromDxf = sandbox.Run({input, "from_dxf.svg", "-F=SVG", "-QUIET"});
  ASSERT_EQ(fromDxf.status, 0) << fromDxf.out;
  const SvgCensus a = Census(sandbox.InWork("from_dwg.svg")), b = Census(sandbox.InWork("from_dxf.svg"));
  EXPECT_EQ(a.error, "");
  EXPECT_EQ(a.elements, b.elements);
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgOutput,
                         testing::Values("acadsharp_sample_AC1015_ascii.dxf", "acadsharp_sample_AC1032_ascii.dxf",
                                         "ezdxf_hatches_1.dxf", "ezdxf_multi_insert_with_attribs.dxf"),
                         TestName);

TEST(DwgRunOlder, ReleasesBeforeR13AreRefused) {
  ProgramSandbox sandbox;
  for (const char* marker : {"AC1009", "AC1006", "AC1.50"}) {
    sandbox.Write("old.dwg", std::string(marker) + std::string(64, '\0'));
    const ProgramRun run = sandbox.Run({"old.dwg", "out.svg", "-F=SVG"});
    EXPECT_NE(run.status, 0) << marker << run.out;
    EXPECT_NE(run.status, -1) << marker;
    EXPECT_NE(run.out.find(std::string("DWG files of releases before R13 are not supported: ") + marker), std::string::npos)
        << run.out;
    EXPECT_FALSE(fs::exists(sandbox.InWork("out.svg")));
  }
}

}  // namespace
