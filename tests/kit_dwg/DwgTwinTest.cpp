// A DWG file and a DXF file of the same drawing give the same database: entity counts per
// layout and type, layers, blocks, layouts, text styles, and each entity's kind, layer, colour,
// geometry and texts, matched by handle.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "tests/kit_dwg/DwgCompare.h"
#include "kit/dwg/DwgReader.h"
#include "kit/dwg/DwgWriter.h"
#include "kit/ge/GeCurve3d.h"
#include "kit/kernel/OdStreamBuf.h"
#include "kit/dxf/DxfReader.h"
#include "kit/dxf/ExHostAppServices.h"
#include "tests/support/TestEnvironment.h"

namespace {

using namespace dwgcompare;

struct Twin {
  const char* dwg;
  const char* dxf;
  bool sameHandles;  // saved from the same drawing: the same handles and the same entities
};

class DwgTwins : public ::testing::TestWithParam<Twin> {};

TEST_P(DwgTwins, GiveTheSameDatabase) {
  const Twin& t = GetParam();
  const std::string dwgPath = kvtest::SamplePath(std::string("dwg/") + t.dwg);
  const std::string dxfPath = kvtest::SamplePath(std::string("dxf/") + t.dxf);
  KV_REQUIRE_FILE(dwgPath);
  KV_REQUIRE_FILE(dxfPath);
  ExHostAppServices services;
  OdDbDatabasePtr dwg = services.createDatabase(false);
  std::vector<char> a = bytesOf(dwgPath);
  OdDwgReader::read(dwg.get(), reinterpret_cast<const uint8_t*>(a.data()), a.size());
  OdDbDatabasePtr dxf = services.createDatabase(false);
  std::vector<char> b = bytesOf(dxfPath);
  OdDxfReader::read(dxf.get(), b.data(), b.size());

  EXPECT_EQ(recordNames(dwg->getLayerTableId()), recordNames(dxf->getLayerTableId()));
  EXPECT_EQ(recordNames(dwg->getBlockTableId()), recordNames(dxf->getBlockTableId()));
  EXPECT_EQ(recordNames(dwg->getTextStyleTableId()), recordNames(dxf->getTextStyleTableId()));
  EXPECT_EQ(recordNames(dwg->getLinetypeTableId()), recordNames(dxf->getLinetypeTableId()));
  EXPECT_EQ(recordNames(dwg->getDimStyleTableId()), recordNames(dxf->getDimStyleTableId()));
  EXPECT_EQ(layoutNames(dwg.get()), layoutNames(dxf.get()));
  EXPECT_EQ(countsOf(dwg.get()), countsOf(dxf.get()));
  if (!t.sameHandles) return;
  std::map<std::string, std::string> x = entityFacts(dwg.get()), y = entityFacts(dxf.get());
  EXPECT_EQ(x.size(), y.size());
  for (auto& e : y) {
    auto it = x.find(e.first);
    if (it == x.end()) {
      ADD_FAILURE() << t.dwg << ": no entity " << e.first << " (" << e.second << ")";
      continue;
    }
    EXPECT_EQ(it->second, e.second) << t.dwg << " entity " << e.first;
  }
}

INSTANTIATE_TEST_SUITE_P(Samples, DwgTwins,
                         ::testing::Values(Twin{"acadsharp_sample_AC1015.dwg", "acadsharp_sample_AC1015_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1014.dwg", "acadsharp_sample_AC1015_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1018.dwg", "acadsharp_sample_AC1018_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1021.dwg", "acadsharp_sample_AC1018_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1024.dwg", "acadsharp_sample_AC1024_ascii.dxf", true},
                                           Twin{"acadsharp_sample_AC1032.dwg", "acadsharp_sample_AC1032_ascii.dxf", true}),
                         [](const ::testing::TestParamInfo<Twin>& info) {
                           std::string name = info.param.dwg;
                           return name.substr(name.rfind('_') + 1, 6);
                         });

// The splines of a drawing (those that have fit points, or all), by handle.
std::map<std::string, const OdDbSpline*> splinesOf(OdDbDatabase* db, bool withFitPointsOnly) {
  std::map<std::string, const OdDbSpline*> out;
  for (const OdDbStub& stub : db->records())
    if (auto* sp = dynamic_cast<const OdDbSpline*>(stub.object))
      if ((sp->hasFitData() || !withFitPointsOnly) && !stub.handle.isNull())
        out[OdCharMapper::wideToUtf8(stub.handle.ascii())] = sp;
  return out;
}

// Splines that R2013 and later releases store by their fit points alone get the control points
// of the cubic through them (the NURBS description code that reads control points sees a
// curve): they run from the first fit point to the last and pass through every fit point, their
// curve is the one the DXF twin's control points give, and writing the drawing as DWG again
// stores them by their fit points, which read back to the same control points.
TEST(DwgSplines, FitPointSplinesGetControlPoints) {
  ExHostAppServices services;
  auto read = [&](const std::vector<char>& bytes) {
    OdDbDatabasePtr db = services.createDatabase(false);
    OdDwgReader::read(db.get(), reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    return db;
  };
  const std::string dwgPath = kvtest::SamplePath("dwg/acadsharp_sample_AC1032.dwg");
  const std::string dxfPath = kvtest::SamplePath("dxf/acadsharp_sample_AC1032_ascii.dxf");
  KV_REQUIRE_FILE(dwgPath);
  KV_REQUIRE_FILE(dxfPath);
  OdDbDatabasePtr dwg = read(bytesOf(dwgPath));
  OdDbDatabasePtr dxf = services.createDatabase(false);
  std::vector<char> b = bytesOf(dxfPath);
  OdDxfReader::read(dxf.get(), b.data(), b.size());
  std::map<std::string, const OdDbSpline*> splines = splinesOf(dwg.get(), true), twins = splinesOf(dxf.get(), false);
  ASSERT_FALSE(splines.empty()) << "the sample has splines given by fit points";

  auto nurbs = [](const OdDbSpline* sp) {
    int degree;
    bool rational, closed, periodic;
    OdGePoint3dArray ctrl;
    OdGeDoubleArray knots, weights;
    double ctrlTol, knotTol;
    sp->getNurbsData(degree, rational, closed, periodic, ctrl, knots, weights, ctrlTol, knotTol);
    return OdGeNurbCurve3d(degree, OdGeKnotVector(knots), ctrl, weights, periodic);
  };
  auto distanceToCurve = [](const OdGeNurbCurve3d& c, const OdGePoint3d& p) {
    OdGeInterval range;
    c.getInterval(range);
    double best = 1e300;
    const int steps = 20000;
    for (int i = 0; i <= steps; ++i)
      best = std::min(best, c.evalPoint(range.lowerBound() + range.length() * i / steps).distanceTo(p));
    return best;
  };
  for (const auto& [handle, sp] : splines) {
    SCOPED_TRACE("spline " + handle);
    ASSERT_EQ(sp->degree(), 3);
    ASSERT_GE(sp->numControlPoints(), sp->numFitPoints());
    EXPECT_EQ(sp->numKnots(), sp->numControlPoints() + 4);
    OdGeNurbCurve3d curve = nurbs(sp);
    ASSERT_TRUE(curve.isValid());
    OdGePoint3d first, last, p;
    sp->getFitPointAt(0, first);
    sp->getFitPointAt(sp->numFitPoints() - 1, last);
    OdGeInterval range;
    curve.getInterval(range);
    EXPECT_LT(curve.evalPoint(range.lowerBound()).distanceTo(first), 1e-9);
    EXPECT_LT(curve.evalPoint(range.upperBound()).distanceTo(last), 1e-9);
    double size = first.distanceTo(last) + 1;
    for (int i = 0; i < sp->numFitPoints(); ++i) {
      sp->getFitPointAt(i, p);
      EXPECT_LT(distanceToCurve(curve, p), 1e-3 * size) << "fit point " << i;
    }
    // The saving program's control points and knots (the DXF twin's) are ours.
    auto twin = twins.find(handle);
    ASSERT_NE(twin, twins.end());
    ASSERT_EQ(twin->second->numControlPoints(), sp->numControlPoints());
    ASSERT_EQ(twin->second->numKnots(), sp->numKnots());
    OdGeNurbCurve3d theirs = nurbs(twin->second);
    for (int i = 0; i < sp->numControlPoints(); ++i)
      EXPECT_LT(curve.controlPointAt(i).distanceTo(theirs.controlPointAt(i)), 1e-6 * size) << "control point " << i;
    for (int i = 0; i < sp->numKnots(); ++i) EXPECT_NEAR(curve.knotAt(i), theirs.knotAt(i), 1e-9) << "knot " << i;
  }

  // Written back as DWG: stored by fit points again, read to the same control points.
  OdSmartPtr<OdMemoryStream> out = OdMemoryStream::createObject({});
  OdDwgWriter::write(dwg.get(), out.get(), OdDb::vAC32, false);
  OdDbDatabasePtr again = read(out->data());
  std::map<std::string, const OdDbSpline*> back = splinesOf(again.get(), true);
  ASSERT_EQ(back.size(), splines.size());
  for (const auto& [handle, sp] : splines) {
    SCOPED_TRACE("spline " + handle + " written back");
    auto it = back.find(handle);
    ASSERT_NE(it, back.end());
    ASSERT_EQ(it->second->numFitPoints(), sp->numFitPoints());
    ASSERT_EQ(it->second->numControlPoints(), sp->numControlPoints());
    OdGePoint3d a, b2;
    for (int i = 0; i < sp->numControlPoints(); ++i) {
      sp->getControlPointAt(i, a);
      it->second->getControlPointAt(i, b2);
      EXPECT_LT(a.distanceTo(b2), 1e-9) << "control point " << i;
    }
  }
}

}  // namespace
