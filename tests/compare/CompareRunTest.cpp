// The built program comparing drawings: the SVG of a drawing compared with its revision shows
// the compare layers with their members and the compare classes of changed entities; drawings
// that are not versions of one another, or a compare file that is no drawing, end the run with
// the compare's messages and a non-zero exit value, without output.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <string>

#include "tests/compare/CompareFixtures.h"
#include "tests/driver/ProgramRunner.h"

namespace {

namespace fs = std::filesystem;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;
using cmptest::Fixture;
using cmptest::FixtureHandles;

// The SVG's layer groups: layer name -> the handles of the elements in it.
struct SvgLayers {
  std::string error;
  std::map<std::string, std::set<std::string>> handles;
  std::map<std::string, std::string> classOf;  // handle -> class attribute of its (first) element
};

SvgLayers ReadLayers(const std::string& path) {
  SvgLayers layers;
  pugi::xml_document doc;
  if (!doc.load_file(path.c_str())) return layers.error = "not well-formed", layers;
  const pugi::xml_node drawing = doc.child("svg").find_child_by_attribute("g", "id", "pw_main_drawing");
  for (pugi::xml_node layer : drawing.children("g")) {
    const std::string name = layer.attribute("pwjs:layerName").value();
    std::set<std::string>& members = layers.handles[name];
    for (pugi::xpath_node node : layer.select_nodes(".//*[@pwjs:handle]")) {
      const std::string handle = node.node().attribute("pwjs:handle").value();
      members.insert(handle);
      layers.classOf.emplace(handle, node.node().attribute("class").value());
    }
  }
  return layers;
}

TEST(CompareRun, SvgShowsTheCompareLayersAndClasses) {
  ProgramSandbox sandbox;
  const ProgramRun run =
      sandbox.Run({Fixture("base.dxf"), "out.svg", "-F=SVG", "-QUIET", "-COMPARE=" + Fixture("revised.dxf")});
  ASSERT_EQ(run.status, 0) << run.out;
  const SvgLayers svg = ReadLayers(sandbox.InWork("out.svg"));
  ASSERT_EQ(svg.error, "");
  const auto h = FixtureHandles();
  auto has = [&](const std::string& layer, const std::string& name) {
    return svg.handles.count(layer) && svg.handles.at(layer).count(h.at(name));
  };
  // (Polylines carry their handle in the SVG only when they are rooms or changed.)
  for (const char* name : {"kept_line", "kept_circle", "kept_text"})
    EXPECT_TRUE(has("Unchanged", name)) << name;
  EXPECT_TRUE(has("Unchanged Layer Off", "hidden_line"));
  EXPECT_TRUE(has("Deleted", "erased_circle"));
  EXPECT_TRUE(has("Changed Original Layer", "moved_line"));
  EXPECT_TRUE(has("Changed Original Layer", "changed_text"));
  // The copies carry handles of their own: one element each on "Added" (the circle) and on
  // "Changed" (at least the moved line and the changed text), none of a base entity.
  for (const char* layer : {"Added", "Changed"}) {
    ASSERT_TRUE(svg.handles.count(layer)) << layer;
    EXPECT_FALSE(svg.handles.at(layer).empty()) << layer;
    for (const auto& [name, handle] : h)
      if (name != "added_circle") EXPECT_FALSE(svg.handles.at(layer).count(handle)) << layer << " " << name;
  }
  EXPECT_EQ(svg.handles.at("Added").size(), 1u);
  EXPECT_GE(svg.handles.at("Changed").size(), 2u);
  // The moved line's element carries the coordinate class.
  const std::string lineClass = svg.classOf.at(h.at("moved_line"));
  EXPECT_NE(lineClass.find("cmpCoord"), std::string::npos) << lineClass;
  EXPECT_EQ(svg.classOf.at(h.at("kept_line")).find("cmp"), std::string::npos);
  const std::string text = kvtest::Slurp(sandbox.InWork("out.svg"));
  EXPECT_NE(text.find("pwjs:compare='Coord'"), std::string::npos);
}

TEST(CompareRun, DrawingsThatAreNotVersionsOfOneAnotherFail) {
  ProgramSandbox sandbox;
  const ProgramRun run =
      sandbox.Run({Fixture("line.dxf"), "out.svg", "-F=SVG", "-QUIET", "-COMPARE=" + Fixture("circle.dxf")});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("Files are not versions of one another. Aborting Compare."), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("Base Entity Type: AcDbLine"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("New Entity Type: AcDbCircle"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(sandbox.InWork("out.svg")));
}

TEST(CompareRun, ACompareFileThatIsNoDrawingFails) {
  ProgramSandbox sandbox;
  sandbox.Write("notes.dxf", "this is not a drawing\n");
  ProgramRun run = sandbox.Run({Fixture("base.dxf"), "out.svg", "-QUIET", "-COMPARE=notes.dxf"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Compare File is Not an AutoCAD file"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(sandbox.InWork("out.svg")));

  run = sandbox.Run({Fixture("base.dxf"), "out.svg", "-QUIET", "-COMPARE=missing.dxf"});
  EXPECT_EQ(run.status, 1) << run.out;
  EXPECT_NE(run.out.find("Input File Does Not Exist: missing.dxf"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(sandbox.InWork("out.svg")));
}

}  // namespace
