// A small writer derived from TRANS_BASE2 for the drawing-model tests, and a fixture that gives
// every test a clean process-wide state and a private program folder.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "common/RunOptions.h"
#include "kit/kernel/OdCharMapper.h"
#include "translate/TRANS_BASE2.h"
#include "common/ProgramState.h"

// Reads in binary mode, so line ends arrive unchanged. A file that cannot be opened gives an empty
// string, not an error.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class TestWriter : public TRANS_BASE2 {
 public:
  explicit TestWriter(bool acceptsNewColors = true, bool ellipses = false)
      : AcceptsNewColors(acceptsNewColors), Ellipses(ellipses) {
    CoordinateTolerance = 0.01;
    SetPageWidth(1000);
    SetPageHeight(500);
  }
  // Writes no file: it counts the call and hands back whatever a test has put into OutputResult,
  // so a test can play a writer that fails.
  int OutputDrawing(bool) override {
    ++OutputCalls;
    return OutputResult;
  }
  bool SupportsEllipses() override { return Ellipses; }
  bool WriterFlag16() override { return AcceptsNewColors; }
  FileFormat GetOutputFormat() override { return FileFormat::Svg; }

  // Starts a view and makes a layer and colour current.
  void Begin(const char* view = "ModelSpace", const char* layer = "0", int color = 7) {
    // The order matters: the old state is dropped first, then the view is defined, and only then
    // are the layer and colour made current for it.
    ResetView();
    DefineView(OdString(view), 1);
    SetCurrentLayerName(OdString(layer));
    SetColor(color);
  }
  void Layer(const char* layer, int color) {
    SetCurrentLayerName(OdString(layer));
    SetColor(color);
  }
  void Line(double x1, double y1, double x2, double y2, double width = 0) {
    fdsDrawLine(OdGePoint2d(x1, y1), OdGePoint2d(x2, y2), OdString("CONTINUOUS"), 1.0, true, width, 0);
  }
  void Polyline(const PointList& points, bool filled = false) {
    fdsDrawPolyline(points, filled, 0, OdString("CONTINUOUS"), true, 1.0, 0.0, 0.5, 0, false);
  }
  void Text(const char* text, double x, double y, double height = 2.5, const char* font = "arial",
            bool candidate = true) {
    TextDescription t;
    t.Position.set(x, y);
    t.Text = OdCharMapper::utf8ToWide(std::string(text));
    t.Height = height;
    t.FontName = font;
    t.LinkCandidate = candidate;
    fdsDrawText(t);
  }
  // Searches the current view only and returns null when there is no view or no layer of that
  // name. The pointer leads into the view's own list, so use it before more layers are added.
  LayerRecord* FindLayer(const char* name) {
    ViewRecord* view = EditModel().EditCurrentView();
    if (!view) return nullptr;
    for (LayerRecord& l : view->Layers)
      if (l.Name == OdString(name)) return &l;
    return nullptr;
  }

  bool AcceptsNewColors;
  bool Ellipses;
  int OutputCalls = 0;
  int OutputResult = 0;
};

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the six X characters, so this has to be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/kv_model_test_XXXXXX";
    Folder = mkdtemp(pattern);
    ProgramFolder = Folder + "/";
  }
  void TearDown() override {
    // ProgramFolder outlives the test, so it is cleared before the folder it names is deleted. The
    // error code keeps a failed deletion from throwing.
    ProgramFolder.clear();
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  std::string Folder;
  RunOptions Options;  // the run's options a test's writer may be pointed at
};
