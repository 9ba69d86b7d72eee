// The built program converting imported drawings end to end: every V7 sample design file and
// generated ones with cells, text nodes, chains and B-splines to SVG; a DGN drawing to DXF; the
// DGN V8 file refused; imports that fail end the run with an error.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/kit_dgn/DgnFixtureWriter.h"
#include "tests/driver/ProgramRunner.h"
#include "tests/engine/SvgFacts.h"
#include "tests/support/TestEnvironment.h"

namespace {

namespace fs = std::filesystem;
using dgnfixture::Writer;
using kvtest::ProgramRun;
using kvtest::ProgramSandbox;

bool StartsV8(const std::string& path) { return kvtest::Slurp(path).rfind("\xD0\xCF\x11\xE0", 0) == 0; }

TEST(ImportRuns, EveryDgnSampleConvertsToSvg) {
  const std::vector<std::string> samples = kvtest::SampleFiles("dgn", ".dgn");
  KV_REQUIRE_FILE(samples.front());
  ProgramSandbox sandbox;
  int v7 = 0;
  for (const std::string& sample : samples) {
    const std::string name = fs::path(sample).stem().string();
    SCOPED_TRACE(name);
    const ProgramRun run = sandbox.Run({sample, sandbox.InWork(name + ".svg")});
    if (StartsV8(sample)) {
      // Refused with its reason, and a non-zero exit; nothing written.
      EXPECT_NE(run.status, 0);
      EXPECT_NE(run.out.find("DGN V8 files are not supported"), std::string::npos) << run.out;
      EXPECT_FALSE(fs::exists(sandbox.InWork(name + ".svg")));
      continue;
    }
    ++v7;
    EXPECT_EQ(run.status, 0) << run.out;
    const kvtest::SvgFacts facts = kvtest::Inspect(kvtest::Slurp(sandbox.InWork(name + ".svg")));
    EXPECT_EQ(facts.error, "");
    if (name == "gdal_smalltest") {
      EXPECT_EQ(facts.layers, (std::set<std::string>{"Level 1", "Level 2"}));
      EXPECT_GE(facts.shapes, 4u);
    }
  }
  EXPECT_GE(v7, 1);
}

TEST(ImportRuns, CellsTextNodesAndChainsReachTheSvg) {
  ProgramSandbox sandbox;
  Writer w(false);
  w.add(w.cell(10, "DOOR", {100, 100, 0}, 30, 1, {w.line(11, {100, 100, 0}, {100, 109, 0}), w.arc(11, {100, 100, 0}, 9, 9, 0, 0, 90)}));
  w.add(w.textNode(9, {10, 150, 0}, 0, 1.0, 2.0, 0,
                   {w.text(9, {10, 148, 0}, "First line", 2.0, 2.0, 0), w.text(9, {10, 145, 0}, "Second", 2.0, 2.0, 0)}));
  w.add(w.complexChain(true, 7,
                       {w.vertices(4, 7, {{40, 100, 0}, {50, 100, 0}, {50, 110, 0}}),
                        w.arc(7, {45, 110, 0}, 5, 5, 0, 0, 180), w.line(7, {40, 110, 0}, {40, 100, 0})},
                       {4, 0, 0}, Writer::fillLinkage(4)));
  w.add(w.bspline(8, 4, {{0, 120, 0}, {5, 130, 0}, {10, 118, 0}, {15, 128, 0}, {20, 121, 0}}, {}, {}, false));
  const std::string input = sandbox.InWork("kinds.dgn");
  Writer::save(input, w.file());
  const ProgramRun run = sandbox.Run({input, sandbox.InWork("kinds.svg")});
  ASSERT_EQ(run.status, 0) << run.out;
  const std::string svg = kvtest::Slurp(sandbox.InWork("kinds.svg"));
  const kvtest::SvgFacts facts = kvtest::Inspect(svg);
  EXPECT_EQ(facts.error, "");
  for (const char* layer : {"Level 7", "Level 8", "Level 9", "Level 10"})
    EXPECT_TRUE(facts.layers.count(layer)) << layer;
  EXPECT_NE(svg.find("First line"), std::string::npos);
  EXPECT_NE(svg.find("Second"), std::string::npos);

  // The same drawing as DXF output.
  const ProgramRun dxf = sandbox.Run({input, sandbox.InWork("kinds.dxf"), "-F=DXF"});
  EXPECT_EQ(dxf.status, 0) << dxf.out;
  const std::string text = kvtest::Slurp(sandbox.InWork("kinds.dxf"));
  EXPECT_NE(text.find("DOOR"), std::string::npos);
  EXPECT_NE(text.find("SPLINE"), std::string::npos);
}

TEST(ImportRuns, FailedImportsEndTheRunWithAnError) {
  ProgramSandbox sandbox;
  sandbox.Write("broken.dgn", std::string(100, 'x'));
  ProgramRun run = sandbox.Run({sandbox.InWork("broken.dgn"), sandbox.InWork("broken.svg")});
  EXPECT_NE(run.status, 0);
  EXPECT_NE(run.out.find("Invalid file"), std::string::npos) << run.out;
  EXPECT_FALSE(fs::exists(sandbox.InWork("broken.svg")));
  // Without a DWF import module the drawing is missing: an error, no empty output.
  sandbox.Write("plan.dwf", "(DWF V06.00)");
  run = sandbox.Run({sandbox.InWork("plan.dwf"), sandbox.InWork("plan.svg")});
  EXPECT_NE(run.status, 0);
  EXPECT_FALSE(fs::exists(sandbox.InWork("plan.svg")));
}

}  // namespace
