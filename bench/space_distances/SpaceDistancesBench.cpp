// Speed and peak memory of the space-distance mode on a generated floor plan: a square grid of
// corridor blocks whose edges are drawn as several lines each (so the corridor network has
// thousands of nodes), with two rooms side by side in every block, numbered by texts. The plan
// is written as DXF, then the mode reads it and writes its distance file, in process. Prints the
// size of the network, the time of the network alone (nodes, chains and the walking distance
// between the corridor ends of every pair of spaces) and of the whole mode, and the peak memory.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/KitSession.h"
#include "datamining/CorridorGraph.h"
#include "datamining/DataMiningModes.h"
#include "datamining/MiningDrawing.h"
#include "datamining/SpaceDistances.h"
#include "engine/DatabaseEdits.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdError.h"
#include "services/HostServices.h"

namespace {

constexpr double kBlock = 100.0;

long PeakKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

struct Plan {
  std::vector<CorridorSegment> lines;
  std::vector<OdGePoint3d> spaces;
};

// The plan in a new drawing, and its corridor lines and space positions.
Plan MakePlan(OdDbDatabase* db, int grid, int splits) {
  Plan plan;
  const OdDbObjectId corridor = getLayer(db, OdString(L"Lumisift_Corridor"));
  const OdDbObjectId rooms = getLayer(db, OdString(L"RM"));
  const OdDbObjectId numbers = getLayer(db, OdString(L"RM-ID"));
  OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject(OdDb::kForWrite);
  auto line = [&](const OdGePoint3d& a, const OdGePoint3d& b) {
    OdDbLinePtr l = OdDbLine::createObject();
    l->setDatabaseDefaults(db);
    l->setStartPoint(a);
    l->setEndPoint(b);
    l->setLayer(corridor);
    model->appendOdDbEntity(l.get());
    plan.lines.push_back({a, b});
  };
  const double step = kBlock / splits;
  for (int j = 0; j <= grid; ++j)
    for (int i = 0; i < grid; ++i)
      for (int k = 0; k < splits; ++k) {
        const double s = i * kBlock + k * step;
        line(OdGePoint3d(s, j * kBlock, 0), OdGePoint3d(s + step, j * kBlock, 0));  // along x
        line(OdGePoint3d(j * kBlock, s, 0), OdGePoint3d(j * kBlock, s + step, 0));  // along y
      }
  int number = 1;
  for (int j = 0; j < grid; ++j)
    for (int i = 0; i < grid; ++i)
      for (int r = 0; r < 2; ++r) {
        const double x0 = i * kBlock + 10 + r * 35, y0 = j * kBlock + 10;
        OdDbPolylinePtr p = OdDbPolyline::createObject();
        p->setDatabaseDefaults(db);
        const OdGePoint2d corners[] = {{x0, y0}, {x0 + 35, y0}, {x0 + 35, y0 + 30}, {x0, y0 + 30}};
        for (unsigned v = 0; v < 4; ++v) p->addVertexAt(v, corners[v]);
        p->setClosed(true);
        p->setLayer(rooms);
        model->appendOdDbEntity(p.get());
        OdDbTextPtr t = OdDbText::createObject();
        t->setDatabaseDefaults(db);
        const OdGePoint3d at(x0 + 17.5, y0 + 15, 0);
        t->setPosition(at);
        t->setHeight(2);
        t->setTextString(OdString(std::to_string(number++).c_str()));
        t->setLayer(numbers);
        model->appendOdDbEntity(t.get());
        plan.spaces.push_back(at);
      }
  return plan;
}

}  // namespace

int main(int argc, char** argv) {
  const int grid = argc > 1 ? std::atoi(argv[1]) : 20;
  const int splits = argc > 2 ? std::atoi(argv[2]) : 5;
  const std::string folder = argc > 3 ? argv[3] : std::filesystem::temp_directory_path().string();
  if (grid < 1 || splits < 1) {
    std::fprintf(stderr, "usage: space_distances_bench [grid] [splits] [folder]\n");
    return 2;
  }
  StartKit();
  try {
    const std::string input = folder + "/mall.dxf";
    auto t0 = std::chrono::steady_clock::now();
    Plan plan;
    {
      OdDbDatabasePtr db = AppServices.createDatabase(true);
      plan = MakePlan(db.get(), grid, splits);
      if (!SaveMiningDrawing(db.get(), OdString(input.c_str()))) return 1;
    }
    std::printf("plan: %d x %d blocks, %zu corridor lines, %zu spaces (made and written in %.2f s)\n", grid, grid,
                plan.lines.size(), plan.spaces.size(), Seconds(t0));

    // The network alone: nodes, chains, and the walk between the corridor ends of every pair of
    // spaces (as the distance file asks for them, one space after the other).
    t0 = std::chrono::steady_clock::now();
    CorridorGraph graph;
    for (size_t i = 0; i < plan.lines.size(); ++i)
      graph.AddCorridorLine(OdDbHandle(i + 1), plan.lines[i].Start, plan.lines[i].End);
    graph.BuildCorridorGraph();
    graph.FindCorridorPaths();
    const double built = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    std::vector<SpacePlace> places;
    for (const OdGePoint3d& space : plan.spaces) places.push_back(PlaceOnCorridor(space, plan.lines, graph));
    const double placed = Seconds(t0);
    t0 = std::chrono::steady_clock::now();
    double sum = 0;
    for (const SpacePlace& a : places)
      for (const SpacePlace& b : places) sum += GetSpaceDistance(graph, a, b);
    const double walked = Seconds(t0);
    std::printf("network: %zu nodes, %zu chains; built in %.3f s\n", graph.Nodes().size(), graph.Paths().size(),
                built);
    std::printf("spaces placed on the corridors in %.3f s; %zu x %zu walks in %.3f s (%ld shortest-path "
                "searches; mean walk %.1f)\n",
                placed, places.size(), places.size(), walked, graph.SearchCount(),
                sum / (static_cast<double>(places.size()) * places.size()));

    // The whole mode: read, collect, network, adjacency and the distance file.
    DataMiningState state;
    DataMiningOptions options;
    const std::string output = folder + "/mall.svg";
    ModeNames names{OdString(input.c_str()), OdString(output.c_str()), OdString(), OdString(L"RM"),
                    OdString(L"RM-ID"), OdString(), OdString()};
    const long before = PeakKb();
    t0 = std::chrono::steady_clock::now();
    const int result = RunSpaceDistances(names, OdString(), state, options);
    const double mode = Seconds(t0);
    const std::string report = folder + "/mall_distance.json";
    std::printf("mode: result %d in %.2f s; distance file %.1f MB\n", result, mode,
                std::filesystem::file_size(report) / 1048576.0);
    std::printf("peak memory of the process: %.1f MB (%.1f MB before the mode)\n", PeakKb() / 1024.0,
                before / 1024.0);
  } catch (const OdError& e) {
    std::fprintf(stderr, "error: %s\n", e.what());
    StopKit();
    return 1;
  }
  StopKit();
  return 0;
}
