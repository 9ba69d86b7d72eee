// Vectorizing speed: loads a drawing and draws its model space into a device that only counts
// what it receives, a number of times, and prints entities per second.
//   gs_vectorize_bench <file.dxf> [runs]
// Two passes: "calls" counts the conveyor's primitives as they arrive (lines, circles, polylines
// stay whole); "simplified" breaks curves into point lists at the view's deviation first, as a
// device that only draws polylines and polygons does.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbLayout.h"
#include "kit/dxf/ExHostAppServices.h"
#include "kit/gs/GiGeometrySimplifier.h"
#include "kit/gs/GsBaseVectorize.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/gs/GsDbLayout.h"

namespace {

// Loads a drawing once, then times repeated updates of its model space in two passes, each with a
// new device and view. The views send their geometry to the one sink their device owns. The sink
// counts each overridden primitive and, in the simplified pass, hands it on to its base class,
// whose point lists come back through polylineOut and polygonOut. The counters are cleared before
// every update, so the printed counts belong to a single update while the times cover all runs.
struct Counts {
  unsigned long long calls = 0, points = 0, outputs = 0;
};

// Counts primitives; in simplifying mode the simplifier's point lists.
class CountingSink : public OdGiGeometrySimplifier {
 public:
  Counts counts;
  bool simplify = false;

  // Takes the base class's results. Primitives with no override in this class go to the base class
  // in both passes, so outputs does not depend on simplify alone.
  void polylineOut(OdInt32 n, const OdGePoint3d*) override {
    ++counts.outputs;
    counts.points += static_cast<unsigned long long>(n);
  }
  void polygonOut(OdInt32 n, const OdGePoint3d*, const OdGeVector3d*) override {
    ++counts.outputs;
    counts.points += static_cast<unsigned long long>(n);
  }
  void polylineProc(OdInt32 n, const OdGePoint3d* p, const OdGeVector3d* nr, const OdGeVector3d* ex,
                    OdGsMarker m) override {
    ++counts.calls;
    // Points are added here only when the polyline stays whole; in the simplified pass polylineOut
    // adds them, and counting in both places would double them. A polyline of 4 points adds 1 call
    // and 4 points in the "calls" pass.
    if (simplify) OdGiGeometrySimplifier::polylineProc(n, p, nr, ex, m);
    else counts.points += static_cast<unsigned long long>(n);
  }
  // A whole circle adds a call but no points, as it arrives as a centre and a radius, not as a
  // point list.
  void circleProc(const OdGePoint3d& c, double r, const OdGeVector3d& n, const OdGeVector3d* ex) override {
    ++counts.calls;
    if (simplify) OdGiGeometrySimplifier::circleProc(c, r, n, ex);
  }
  void plineProc(const OdGiPolyline& pl, const OdGeMatrix3d* x, OdUInt32 from, OdUInt32 segs) override {
    ++counts.calls;
    if (simplify) OdGiGeometrySimplifier::plineProc(pl, x, from, segs);
    else counts.points += pl.numVerts();
  }
};

class CountingDevice : public OdGsBaseVectorizeDevice {
 public:
  CountingSink sink;
  class View : public OdGsBaseVectorizeViewDef {
   public:
    CountingDevice* dev = nullptr;
    // The sink is shared by the device's views, so each view points it at itself and its own
    // deviation when its vectorization begins. The base class's start runs first.
    void beginViewVectorization() override {
      OdGsBaseVectorizeViewDef::beginViewVectorization();
      dev->sink.setDrawContext(this);
      dev->sink.setDeviation(&eyeDeviation());
    }
  };
  OdGsViewPtr createView(const OdGsClientViewInfo* info, bool perView) override {
    OdGsViewPtr view = OdRxObjectImpl<View, OdGsView>::createObject();
    auto* v = static_cast<View*>(view.get());
    // Must be set before the first update, since beginViewVectorization goes through dev. It is a
    // plain pointer that keeps nothing alive, so the device has to outlive its views.
    v->dev = this;
    v->init(this, info, perView);
    v->output().setDestGeometry(sink);
    return view;
  }
  OdGiConveyorGeometry* destGeometry() override { return &sink; }
};

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gs_vectorize_bench <file.dxf> [runs]\n");
    return 2;
  }
  int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  // Being static, the services outlive the database and the other locals of main.
  static OdStaticRxObject<ExHostAppServices> services;
  odgsInitialize();
  auto t0 = std::chrono::steady_clock::now();
  OdDbDatabasePtr db;
  try {
    db = services.readFile(OdString(argv[1]));
  } catch (const OdError& e) {
    std::fprintf(stderr, "%s: cannot read the drawing (%ls)\n", argv[1], e.description().c_str());
    return 1;
  }
  auto t1 = std::chrono::steady_clock::now();
  OdDbBlockTableRecordPtr ms = db->getModelSpaceId().safeOpenObject();
  size_t entities = ms->entityIds().size();
  std::printf("%s: %zu model-space entities, loaded in %.3f s\n", argv[1], entities, seconds(t0, t1));

  for (bool simplify : {false, true}) {
    auto ctx = OdGiContextForDbDatabase::createObject();
    ctx->setDatabase(db.get());
    OdSmartPtr<CountingDevice> dev(new OdRxObjectImpl<CountingDevice>);
    // Chosen before any update, so every run of a pass counts in the same mode.
    dev->sink.simplify = simplify;
    OdGsLayoutHelperPtr helper = OdDbGsManager::setupModelView(db->findLayoutNamed(L"Model"), dev.get(), ctx.get());
    helper->onSize(OdGsDCRect(0, 1920, 0, 1080));
    OdGeExtents3d ext;
    for (OdDbStub* id : ms->entityIds()) {
      OdGeExtents3d e;
      // Entities with no loaded object, or whose extents cannot be found, are left out of the box
      // but still count in the entity total.
      if (id->object && odgsGeomExtents(id->object, e) == eOk) ext.addExt(e);
    }
    // With no usable extents, as in an empty drawing, the view keeps its initial position.
    if (ext.isValidExtents()) helper->activeView()->zoomExtents(ext.minPoint(), ext.maxPoint());
    std::vector<double> times;
    Counts counts;
    for (int r = 0; r < runs; ++r) {
      // Cleared outside the timed span; without this the counts would add up over the runs.
      dev->sink.counts = Counts();
      auto a = std::chrono::steady_clock::now();
      helper->update();
      auto b = std::chrono::steady_clock::now();
      times.push_back(seconds(a, b));
      counts = dev->sink.counts;
    }
    std::sort(times.begin(), times.end());
    // The sort puts the fastest run first. The median is the middle element, or the upper of the
    // two middle ones for an even count: index 2 for both 4 and 5 runs. runs is at least 1, so the
    // list is not empty.
    double best = times.front(), median = times[times.size() / 2];
    // Rates are in millions: 140,000 entities in 0.05 s print as 2.80 M entities/s.
    std::printf("%-10s runs %d  best %.4f s (%.2f M entities/s)  median %.4f s (%.2f M entities/s)  calls %llu"
                "  outputs %llu  points %llu\n",
                simplify ? "simplified" : "calls", runs, best, entities / best / 1e6, median,
                entities / median / 1e6, counts.calls, counts.outputs, counts.points);
  }
  return 0;
}
