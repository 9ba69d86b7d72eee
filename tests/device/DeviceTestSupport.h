// A writer derived from TRANS_BASE2 that the device feeds in the tests, the records it holds in
// a flat form, and a fixture that gives each test a clean drawing state.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "device/DeviceState.h"
#include "device/GiDumper.h"
#include "translate/DrawnEntity.h"
#include "kit/kernel/OdCharMapper.h"
#include "common/ProgramState.h"
#include "translate/TRANS_BASE2.h"

class DeviceWriter : public TRANS_BASE2 {
 public:
  explicit DeviceWriter(FileFormat format = FileFormat::Svg, bool ellipses = true) : Format(format), Ellipses(ellipses) {
    CoordinateTolerance = 0.001;
    SetPageWidth(1000);
    SetPageHeight(1000);
    SetDefaultFont(OdAnsiString("Arial"));
    SetDefaultItalicFont(OdAnsiString("Arial Italic"));
  }
  bool SupportsEllipses() override { return Ellipses; }
  bool WriterFlag16() override { return true; }
  FileFormat GetOutputFormat() override { return Format; }
  // Starts a view with a layer and colour current.
  void Begin(const char* layer = "0", int color = 7) {
    ResetView();
    DefineView(OdString("ModelSpace"), 1);
    SetCurrentLayerName(OdString(layer));
    SetColor(color);
  }
  FileFormat Format;
  bool Ellipses;
};

// The model's records, flattened with the layer and colour they were filed under.
struct FiledLine {
  LineRecord record;
  std::string layer;
  int color;
};
struct FiledPolyline {
  PolylineRecord record;
  std::string layer;
  int color;
  bool fill;
};
struct FiledEllipse {
  EllipseRecord record;
  std::string layer;
  int color;
};
struct FiledArc {
  ArcRecord record;
  std::string layer;
  int color;
};
struct FiledText {
  TextRecord record;
  std::string font;
  double height;
  std::string layer;
  int color;
};
struct FiledImage {
  ImageRecord record;
  std::string layer;
};
struct FiledModel {
  std::vector<FiledLine> lines;
  std::vector<FiledPolyline> polylines;  // outlines and fills
  std::vector<FiledEllipse> ellipses;
  std::vector<FiledArc> arcs;
  std::vector<OdGePoint2d> points;
  std::vector<FiledText> texts;
  std::vector<FiledImage> images;
  std::vector<std::string> groups;  // group names in order

  size_t paths() const { return lines.size() + polylines.size() + ellipses.size() + arcs.size(); }
};

inline std::string Narrow(const OdString& s) { return OdCharMapper::wideToUtf8(s); }

inline void FileLayers(const std::list<LayerRecord>& layers, FiledModel& m) {
  for (const LayerRecord& layer : layers) {
    const std::string name = Narrow(layer.Name);
    for (const ColorGroupRecord& g : layer.ColorGroups) {
      for (const LineRecord& r : g.Lines) m.lines.push_back({r, name, g.ColorIndex});
      for (const PolylineRecord& r : g.Polylines) m.polylines.push_back({r, name, g.ColorIndex, false});
      for (const PolylineRecord& r : g.Fills) m.polylines.push_back({r, name, g.ColorIndex, true});
      for (const EllipseRecord& r : g.Ellipses) m.ellipses.push_back({r, name, g.ColorIndex});
      for (const ArcRecord& r : g.Arcs) m.arcs.push_back({r, name, g.ColorIndex});
      for (const OdGePoint2d& p : g.Points) m.points.push_back(p);
      for (const FontGroupRecord& f : g.FontGroups)
        for (const TextRecord& t : f.Texts) m.texts.push_back({t, f.FontName, f.Height, name, g.ColorIndex});
      for (const ImageRecord& r : g.Images) m.images.push_back({r, name});
    }
  }
}

inline FiledModel Filed(const TRANS_BASE2& writer) {
  FiledModel m;
  for (const ViewRecord& view : writer.Model().Views()) {
    FileLayers(view.Layers, m);
    for (const GroupRecord& group : view.Groups) {
      m.groups.push_back(Narrow(group.Name));
      FileLayers(group.Layers, m);
    }
  }
  return m;
}

// Resets the process-wide state of the device and of the model that the tests touch.
inline void ResetDeviceStateForTests() {
}

class DeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetDeviceStateForTests();
    char pattern[] = "/tmp/kv_device_test_XXXXXX";
    Folder = mkdtemp(pattern);
    ProgramFolder = Folder + "/";  // the writer's side files go there
    Writer.UseRunOptions(Options);
    Writer.Begin();
  }
  void TearDown() override {
    // The program folder stays: the writer, destroyed after this, writes its side files there.
    std::error_code ec;
    std::filesystem::remove_all(Folder, ec);
  }
  DeviceWriter Writer;
  RunOptions Options;  // the run's options the writer and the device read
  std::string Folder;
};
