#include <gtest/gtest.h>

#include <cmath>

#include "kit/gs/GiExtentsCollector.h"
#include "kit/gs/GsLayoutHelper.h"
#include "tests/kit_gs/GsTestSupport.h"

namespace {

OdGePoint3d P(double x, double y, double z = 0) { return OdGePoint3d(x, y, z); }

void line(OdGiWorldDraw* wd, const OdGePoint3d& a, const OdGePoint3d& b) {
  OdGePoint3d pts[2] = {a, b};
  wd->geometry().polyline(2, pts);
}

// A block reference: draws its children with a transform, as a block reference does.
TestDrawablePtr insert(const OdGeMatrix3d& xfm, std::vector<TestDrawablePtr> children) {
  auto d = TestDrawable::create(nullptr);
  d->body = [xfm, children](OdGiWorldDraw* wd) {
    wd->geometry().pushModelTransform(xfm);
    for (const auto& c : children) wd->geometry().draw(c.get());
    wd->geometry().popModelTransform();
  };
  return d;
}

double polygonArea(const OdGePoint3dArray& p) {
  double a = 0;
  for (unsigned i = 0; i < p.size(); ++i) {
    const OdGePoint3d& u = p[i];
    const OdGePoint3d& v = p[(i + 1) % p.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return a / 2;
}

}  // namespace

TEST(Vectorizer, TraitsResolveByLayerByBlockAndLayerZero) {
  TestScene s;
  OdDbStub* l0 = s.ctx.addLayer("0", 7);
  OdDbStub* red = s.ctx.addLayer("RED", 1, false, false, nullptr, OdDb::kLnWt050);
  OdDbStub* blue = s.ctx.addLayer("BLUE", 5);
  OdDbStub* dashed = s.ctx.addLinetype("DASHED", {0.5, -0.25});
  s.ctx.layers[red].lineType = dashed;

  // An entity on layer 0 with by-block colour and line type, inside a reference on RED with colour
  // 3 and line type by layer; and an entity on BLUE by layer inside the same reference.
  auto inner0 = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(0, 0), P(100, 0)); });
  inner0->layer = l0;
  inner0->color = OdCmEntityColor(OdCmEntityColor::kByBlock);
  inner0->linetype = s.ctx.byBlock();
  inner0->lineWeight = OdDb::kLnWtByBlock;
  auto innerBlue = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(0, 1), P(1, 1)); });
  innerBlue->layer = blue;
  auto ref = insert(OdGeMatrix3d(), {inner0, innerBlue});
  ref->layer = red;
  ref->color = OdCmEntityColor::fromIndex(3);
  ref->linetype = s.ctx.byLayer();
  ref->lineWeight = OdDb::kLnWtByLayer;
  // A top-level entity with a by-block colour gets the foreground colour.
  auto top = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(5, 5), P(6, 6)); });
  top->layer = blue;
  top->color = OdCmEntityColor(OdCmEntityColor::kByBlock);
  s.add(ref.get());
  s.add(top.get());
  s.device->setRecordTraitsChanges(true);

  auto& prims = s.run();
  std::vector<const OdGsRecordedPrimitive*> lines;
  for (const auto& p : prims)
    if (p.kind == OdGsRecordedPrimitive::kPolyline) lines.push_back(&p);
  // The layer-0 line is dashed (RED's line type through by-block): several pieces.
  ASSERT_GE(lines.size(), 3u);
  const auto* first = lines.front();
  EXPECT_EQ(first->traits.layer(), red);
  EXPECT_EQ(first->traits.color(), 3);
  EXPECT_EQ(first->traits.lineType(), dashed);
  EXPECT_EQ(first->traits.lineWeight(), OdDb::kLnWt050);
  const auto* blueLine = lines[lines.size() - 2];
  EXPECT_EQ(blueLine->traits.layer(), blue);
  EXPECT_EQ(blueLine->traits.color(), 5);
  EXPECT_EQ(blueLine->traits.lineType(), nullptr);
  const auto* topLine = lines.back();
  EXPECT_EQ(topLine->traits.color(), 7);
  // The traits callback came before the first primitive of each drawable.
  ASSERT_FALSE(prims.empty());
  EXPECT_EQ(prims.front().kind, OdGsRecordedPrimitive::kTraitsChanged);
  int changes = 0;
  for (const auto& p : prims) changes += p.kind == OdGsRecordedPrimitive::kTraitsChanged;
  EXPECT_EQ(changes, 3);
}

TEST(Vectorizer, LayerOffHidesOwnGeometryFrozenHidesAll) {
  TestScene s;
  OdDbStub* off = s.ctx.addLayer("OFF", 1, true);
  OdDbStub* frozen = s.ctx.addLayer("FROZEN", 2, false, true);
  OdDbStub* on = s.ctx.addLayer("ON", 3);
  auto child = TestDrawable::create([](OdGiWorldDraw* wd) { wd->geometry().circle(P(0, 0), 1, OdGeVector3d::kZAxis); });
  child->layer = on;
  auto offRef = TestDrawable::create(nullptr);
  offRef->layer = off;
  offRef->body = [child](OdGiWorldDraw* wd) {
    line(wd, P(0, 0), P(1, 0));  // on the layer that is off: not drawn
    wd->geometry().draw(child.get());
  };
  auto frozenRef = insert(OdGeMatrix3d(), {child});
  frozenRef->layer = frozen;
  auto invisible = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(0, 0), P(1, 1)); });
  invisible->invisible = true;
  s.add(offRef.get());
  s.add(frozenRef.get());
  s.add(invisible.get());
  auto& prims = s.run();
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_EQ(prims[0].kind, OdGsRecordedPrimitive::kCircle);
  EXPECT_EQ(prims[0].traits.layer(), on);
}

TEST(Vectorizer, BlockTransformsKeepCirclesAndTurnMirroredNormals) {
  struct Case {
    const char* name;
    OdGeMatrix3d xfm;
    OdGsRecordedPrimitive::Kind kind;
    double normalZ;
  };
  OdGeMatrix3d rotScale = OdGeMatrix3d::translation(OdGeVector3d(10, 0, 0)) *
                          OdGeMatrix3d::rotation(OdaPI / 3, OdGeVector3d::kZAxis) * OdGeMatrix3d::scaling(2.0);
  OdGeMatrix3d mirror = OdGeMatrix3d::mirroring(OdGePoint3d::kOrigin, OdGeVector3d::kXAxis) * rotScale;
  OdGeMatrix3d stretch = OdGeMatrix3d::scaling(OdGeScale3d(3, 1, 1));
  std::vector<Case> cases = {
      {"rotated and scaled", rotScale, OdGsRecordedPrimitive::kArc, 1},
      {"mirrored", mirror, OdGsRecordedPrimitive::kArc, -1},
      {"non-uniform", stretch, OdGsRecordedPrimitive::kEllipse, 1},
  };
  for (const auto& c : cases) {
    TestScene s;
    auto arc = TestDrawable::create([](OdGiWorldDraw* wd) {
      wd->geometry().circularArc(P(1, 1), 2, OdGeVector3d::kZAxis, OdGeVector3d::kXAxis, OdaPI2);
    });
    auto ref = insert(c.xfm, {arc});
    s.add(ref.get());
    auto& prims = s.run();
    ASSERT_EQ(prims.size(), 1u) << c.name;
    const auto& p = prims[0];
    EXPECT_EQ(p.kind, c.kind) << c.name;
    EXPECT_NEAR(p.normal.z, c.normalZ, 1e-9) << c.name;
    // Start and end points are the transformed ones.
    EXPECT_TRUE(p.points[1].isEqualTo(c.xfm * P(3, 1), OdGeTol(1e-9))) << c.name;
    EXPECT_TRUE(p.points[2].isEqualTo(c.xfm * P(1, 3), OdGeTol(1e-9))) << c.name;
  }
}

TEST(Vectorizer, DashedLinesFollowThePatternAndShortOnesStaySolid) {
  TestScene s;
  OdDbStub* dashed = s.ctx.addLinetype("DASHED", {0.5, -0.25});
  s.ctx.ltscale = 2.0;  // dashes of 1.0 and gaps of 0.5
  auto longLine = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(0, 0), P(10, 0)); });
  longLine->linetype = dashed;
  auto shortLine = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(0, 5), P(1.2, 5)); });
  shortLine->linetype = dashed;
  auto circle = TestDrawable::create([](OdGiWorldDraw* wd) { wd->geometry().circle(P(0, 20), 3, OdGeVector3d::kZAxis); });
  circle->linetype = dashed;
  s.add(longLine.get());
  s.add(shortLine.get());
  s.add(circle.get());
  auto& prims = s.run();
  std::vector<const OdGsRecordedPrimitive*> longPieces, shortPieces, arcs;
  for (const auto& p : prims) {
    if (p.kind == OdGsRecordedPrimitive::kArc) arcs.push_back(&p);
    else if (p.points[0].y == 0) longPieces.push_back(&p);
    else if (p.points[0].y == 5) shortPieces.push_back(&p);
  }
  // 10 units: dashes at 0, 1.5, 3, 4.5, 6, 7.5, 9 (the last one cut at 10).
  ASSERT_EQ(longPieces.size(), 7u);
  EXPECT_NEAR(longPieces[1]->points[0].x, 1.5, 1e-12);
  EXPECT_NEAR(longPieces[1]->points[1].x, 2.5, 1e-12);
  EXPECT_NEAR(longPieces.back()->points[1].x, 10.0, 1e-12);
  ASSERT_EQ(shortPieces.size(), 1u);
  EXPECT_EQ(shortPieces[0]->points.size(), 2u);
  // The circle's circumference (18.85) holds 13 patterns: arcs of 1/3 radian.
  ASSERT_EQ(arcs.size(), 13u);
  EXPECT_NEAR(arcs[0]->sweep, 1.0 / 3, 1e-12);
}

TEST(Vectorizer, ComplexLinetypeDrawsItsTextAtEachPattern) {
  TestScene s;
  OdDbStub* gas = s.ctx.addLinetype("GAS", {0.5, -0.2, -0.3});
  OdGiLinetype& lt = s.ctx.linetypes[gas];
  lt.dashes[1].text = L"GAS";
  lt.dashes[1].scale = 0.1;
  lt.dashes[1].offset = OdGeVector2d(0, -0.05);
  auto l = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(0, 0), P(0, 3)); });
  l->linetype = gas;
  s.add(l.get());
  s.run();
  auto texts = s.device->ofKind(OdGsRecordedPrimitive::kText);
  ASSERT_EQ(texts.size(), 3u);
  EXPECT_EQ(texts[0]->text, OdString(L"GAS"));
  EXPECT_NEAR(texts[0]->textHeight, 0.1, 1e-12);
  // Along the line (pointing up), offset to the line's right by 0.05: the text runs up the line.
  EXPECT_TRUE(texts[0]->points[0].isEqualTo(P(0.05, 0.5), OdGeTol(1e-9)));
  EXPECT_TRUE(texts[0]->u.normal().isEqualTo(OdGeVector3d::kYAxis, OdGeTol(1e-9)));
  EXPECT_EQ(s.device->ofKind(OdGsRecordedPrimitive::kPolyline).size(), 3u);
}

TEST(Vectorizer, ViewportClipKeepsInsideCutsCrossingDropsOutside) {
  TestScene s;
  s.view->setView(P(0, 0, 1), P(0, 0, 0), OdGeVector3d::kYAxis, 10, 10);
  s.viewDef()->setClipToViewport(true);
  auto inside = TestDrawable::create([](OdGiWorldDraw* wd) { wd->geometry().circle(P(0, 0), 1, OdGeVector3d::kZAxis); });
  auto crossing = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(-10, 1), P(10, 1)); });
  auto outside = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(6, 6), P(9, 9)); });
  auto cut = TestDrawable::create([](OdGiWorldDraw* wd) { wd->geometry().circle(P(5, 0), 1, OdGeVector3d::kZAxis); });
  for (auto* d : {inside.get(), crossing.get(), outside.get(), cut.get()}) s.add(d);
  auto& prims = s.run();
  ASSERT_GE(prims.size(), 3u);
  EXPECT_EQ(prims[0].kind, OdGsRecordedPrimitive::kCircle);
  ASSERT_EQ(prims[1].kind, OdGsRecordedPrimitive::kPolyline);
  EXPECT_TRUE(prims[1].points[0].isEqualTo(P(-5, 1)));
  EXPECT_TRUE(prims[1].points[1].isEqualTo(P(5, 1)));
  // The cut circle becomes one arc of the same circle within x <= 5: its ends on the edge.
  ASSERT_EQ(prims.size(), 3u);
  EXPECT_EQ(prims[2].kind, OdGsRecordedPrimitive::kArc);
  EXPECT_NEAR(prims[2].radius, 1, 1e-12);
  EXPECT_TRUE(prims[2].points[0].isEqualTo(P(5, 0)));
  for (size_t k = 1; k < 3; ++k) EXPECT_NEAR(prims[2].points[k].x, 5, 1e-9);
  EXPECT_NEAR(prims[2].sweep, OdaPI, 1e-6);
}

TEST(Vectorizer, NonRectangularClipRegion) {
  TestScene s;
  s.device->onSize(OdGsDCRect(0, 100, 0, 100));
  s.view->setView(P(0, 0, 1), P(0, 0, 0), OdGeVector3d::kYAxis, 10, 10);
  // A triangle in device coordinates: (0,0), (100,0), (0,100) -> eye (-5,-5), (5,-5), (-5,5).
  int counts[1] = {3};
  OdGsDCPoint pts[3] = {{0, 0}, {100, 0}, {0, 100}};
  s.view->setViewportClipRegion(1, counts, pts);
  s.viewDef()->setClipToViewport(true);
  auto diagonal = TestDrawable::create([](OdGiWorldDraw* wd) { line(wd, P(-5, 2), P(5, 2)); });
  s.add(diagonal.get());
  auto& prims = s.run();
  ASSERT_EQ(prims.size(), 1u);
  EXPECT_NEAR(prims[0].points[0].x, -5, 1e-9);
  EXPECT_NEAR(prims[0].points[1].x, -2, 1e-9);  // the hypotenuse x + y = 0 at y = 2
}

// Polylines inside the clip area arrive whole; the box judged for a bulge is its whole circle, so a
// bulge that leaves the area through an edge is cut even though its vertices lie inside, and one
// whose circle reaches past an edge while its arc stays inside is judged by its points and arrives
// whole too.
TEST(Vectorizer, PolylinesInsideTheClipAreaArriveWhole) {
  auto pline = [](std::vector<std::pair<OdGePoint2d, double>> vertices) {
    return TestDrawable::create([vertices](OdGiWorldDraw* wd) {
      OdGiPolylineData p;
      for (const auto& [at, bulge] : vertices) p.addVertex(at, bulge);
      wd->geometry().pline(p);
    });
  };
  struct Case {
    const char* name;
    std::vector<std::pair<OdGePoint2d, double>> vertices;
    bool whole;  // arrives as the polyline itself
    bool drawn;  // anything arrives
  };
  const Case cases[] = {
      {"straight, inside", {{OdGePoint2d(-4, -4), 0}, {OdGePoint2d(4, -4), 0}, {OdGePoint2d(4, 4), 0}}, true, true},
      {"bulge inside", {{OdGePoint2d(-2, 0), 1.0}, {OdGePoint2d(2, 0), 0}}, true, true},
      {"bulge out through the top", {{OdGePoint2d(-4, 4.5), -0.5}, {OdGePoint2d(4, 4.5), 0}}, false, true},
      {"circle past the top, arc inside", {{OdGePoint2d(-4, 4.5), 0.5}, {OdGePoint2d(4, 4.5), 0}}, true, true},
      {"vertex on the edge", {{OdGePoint2d(-5, 0), 0}, {OdGePoint2d(0, 0), 0}}, true, true},
      {"crossing", {{OdGePoint2d(-4, 0), 0}, {OdGePoint2d(8, 0), 0}}, false, true},
      {"outside", {{OdGePoint2d(6, 6), 0}, {OdGePoint2d(9, 9), 0}}, false, false},
  };
  for (const Case& c : cases) {
    TestScene s;
    s.view->setView(P(0, 0, 1), P(0, 0, 0), OdGeVector3d::kYAxis, 10, 10);
    s.viewDef()->setClipToViewport(true);
    auto d = pline(c.vertices);
    s.add(d.get());
    auto& prims = s.run();
    EXPECT_EQ(!prims.empty(), c.drawn) << c.name;
    if (prims.empty()) continue;
    EXPECT_EQ(prims.size() == 1 && prims[0].kind == OdGsRecordedPrimitive::kPline, c.whole) << c.name;
    for (const auto& prim : prims)
      for (const auto& q : prim.points) {
        EXPECT_LE(std::fabs(q.x), 5 + 1e-9) << c.name;
        EXPECT_LE(std::fabs(q.y), 5 + 1e-9) << c.name;
      }
  }
}

// Circles and ellipses that lie inside the clip area arrive whole, however close they come to its
// edges; a circle that crosses an edge keeps its visible parts as arcs, an ellipse that does is
// cut into polylines.
TEST(Vectorizer, CurvesInsideTheClipAreaStayCurves) {
  auto circle = [](OdGePoint3d c, double r) {
    return TestDrawable::create([c, r](OdGiWorldDraw* wd) { wd->geometry().circle(c, r, OdGeVector3d::kZAxis); });
  };
  auto ellipse = [](OdGePoint3d c, OdGeVector3d major, double ratio) {
    return TestDrawable::create([c, major, ratio](OdGiWorldDraw* wd) {
      OdGeVector3d minor = OdGeVector3d::kZAxis.crossProduct(major) * ratio;
      wd->geometry().ellipArc(OdGeEllipArc3d(c, major.normal(), minor.normal(), major.length(), minor.length()));
    });
  };
  struct Case {
    const char* name;
    OdGeVector3d up;           // the view's up direction (a twisted view when not y)
    std::vector<OdGsDCPoint> region;  // a clip polygon in device pixels; empty: the view's rectangle
    OdSmartPtr<TestDrawable> drawable;
    OdGsRecordedPrimitive::Kind kind;
  };
  OdGeVector3d twisted = OdGeVector3d(1, 1, 0).normal();
  // An L: the lower half of the view and its left half.
  std::vector<OdGsDCPoint> ell = {{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}};
  Case cases[] = {
      {"touching all four edges", OdGeVector3d::kYAxis, {}, circle(P(0, 0), 5), OdGsRecordedPrimitive::kCircle},
      {"touching an edge", OdGeVector3d::kYAxis, {}, circle(P(4, 0), 1), OdGsRecordedPrimitive::kCircle},
      {"in a twisted view", twisted, {}, circle(P(3.5 / std::sqrt(2.0), -3.5 / std::sqrt(2.0)), 1.4),
       OdGsRecordedPrimitive::kCircle},
      {"crossing an edge", OdGeVector3d::kYAxis, {}, circle(P(4.5, 0), 1), OdGsRecordedPrimitive::kArc},
      {"tall ellipse by an edge", OdGeVector3d::kYAxis, {}, ellipse(P(4.4, 0), OdGeVector3d(0, 3, 0), 0.5 / 3),
       OdGsRecordedPrimitive::kEllipse},
      {"ellipse crossing an edge", OdGeVector3d::kYAxis, {}, ellipse(P(4.4, 0), OdGeVector3d(3, 0, 0), 0.5),
       OdGsRecordedPrimitive::kPolyline},
      {"circle in an arm of an L", OdGeVector3d::kYAxis, ell, circle(P(2, -2.5), 2.4), OdGsRecordedPrimitive::kCircle},
      {"circle across the inner corner of an L", OdGeVector3d::kYAxis, ell, circle(P(0.5, 0.5), 1),
       OdGsRecordedPrimitive::kArc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestScene s;
    s.device->onSize(OdGsDCRect(0, 100, 0, 100));
    s.view->setView(P(0, 0, 1), P(0, 0, 0), c.up, 10, 10);
    if (!c.region.empty()) {
      int counts[1] = {static_cast<int>(c.region.size())};
      s.view->setViewportClipRegion(1, counts, c.region.data());
    }
    s.viewDef()->setClipToViewport(true);
    s.add(c.drawable.get());
    auto& prims = s.run();
    ASSERT_FALSE(prims.empty());
    for (const auto& p : prims) EXPECT_EQ(p.kind, c.kind);
  }
}

// A filled area in a clip region that is not convex keeps only what lies inside the region, not
// what lies inside its box.
TEST(Vectorizer, FillInAnLShapedRegionLeavesTheNotchEmpty) {
  TestScene s;
  s.device->onSize(OdGsDCRect(0, 100, 0, 100));
  s.view->setView(P(0, 0, 1), P(0, 0, 0), OdGeVector3d::kYAxis, 10, 10);
  // An L: the lower half of the view and its left half; the upper right quarter is the notch.
  std::vector<OdGsDCPoint> ell = {{0, 0}, {100, 0}, {100, 50}, {50, 50}, {50, 100}, {0, 100}};
  int counts[1] = {static_cast<int>(ell.size())};
  s.view->setViewportClipRegion(1, counts, ell.data());
  s.viewDef()->setClipToViewport(true);
  auto square = TestDrawable::create([](OdGiWorldDraw* wd) {
    OdGePoint3d v[4] = {P(-8, -8), P(8, -8), P(8, 8), P(-8, 8)};
    wd->geometry().polygon(4, v);
  });
  square->fill = kOdGiFillAlways;
  s.add(square.get());
  auto& prims = s.run();
  ASSERT_FALSE(prims.empty());
  double area = 0;
  for (const auto& p : prims) {
    ASSERT_EQ(p.kind, OdGsRecordedPrimitive::kPolygon);
    area += std::fabs(polygonArea(p.points));
    OdGePoint3d centre;
    for (const auto& q : p.points) centre += q.asVector() / double(p.points.size());
    EXPECT_FALSE(centre.x > 1e-9 && centre.y > 1e-9) << "a piece in the notch";
  }
  EXPECT_NEAR(area, 75.0, 1e-6);  // three quarters of the 10 by 10 view
}

TEST(Simplifier, BulgesWidthsAndShellsWithHoles) {
  TestScene s;
  s.device->setSimplify(true);
  s.device->setSimplifierDeviation(0.001);
  auto pl = TestDrawable::create([](OdGiWorldDraw* wd) {
    OdGiPolylineData p;
    p.addVertex(OdGePoint2d(0, 0), 1.0);  // a half circle to (2, 0), centre (1, 0), bulging down
    p.addVertex(OdGePoint2d(2, 0));
    wd->geometry().pline(p);
  });
  auto wide = TestDrawable::create([](OdGiWorldDraw* wd) {
    OdGiPolylineData p;
    p.addVertex(OdGePoint2d(0, 10), 0, 1, 3);
    p.addVertex(OdGePoint2d(4, 10));
    wd->geometry().pline(p);
  });
  auto shell = TestDrawable::create([](OdGiWorldDraw* wd) {
    OdGePoint3d v[8] = {P(0, 20), P(10, 20), P(10, 30), P(0, 30), P(2, 22), P(4, 22), P(4, 24), P(2, 24)};
    OdInt32 faces[10] = {4, 0, 1, 2, 3, -4, 4, 5, 6, 7};
    wd->geometry().shell(8, v, 10, faces);
  });
  shell->fill = kOdGiFillAlways;
  for (auto* d : {pl.get(), wide.get(), shell.get()}) s.add(d);
  auto& prims = s.run();
  ASSERT_EQ(prims.size(), 3u);
  // The half circle: every point 1 from (1, 0), below the x axis, within the deviation.
  const auto& arc = prims[0];
  EXPECT_GE(arc.points.size(), 20u);
  for (const auto& p : arc.points) {
    EXPECT_NEAR(p.distanceTo(P(1, 0)), 1.0, 1e-9);
    EXPECT_LE(p.y, 1e-12);
  }
  // The tapering segment: a trapezoid from width 1 to 3.
  EXPECT_EQ(prims[1].kind, OdGsRecordedPrimitive::kPolygon);
  EXPECT_NEAR(std::fabs(polygonArea(prims[1].points)), 8.0, 1e-9);
  // The shell's face with its hole: one polygon whose area is 100 - 4.
  EXPECT_EQ(prims[2].kind, OdGsRecordedPrimitive::kPolygon);
  EXPECT_NEAR(std::fabs(polygonArea(prims[2].points)), 96.0, 1e-9);
}

TEST(Extents, CurvesAreExactAndConstructionLinesDoNotCount) {
  auto arc = TestDrawable::create([](OdGiWorldDraw* wd) {
    wd->geometry().circularArc(P(0, 0), 2, OdGeVector3d::kZAxis, OdGeVector3d(1, 1, 0), OdaPI2);
    wd->geometry().xline(P(0, 0), P(1, 1));
    wd->geometry().ray(P(0, 0), P(-1, 0));
  });
  OdGiExtentsCollector c;
  OdGeExtents3d e = c.extentsOf(arc.get());
  ASSERT_TRUE(e.isValidExtents());
  // From 45 to 135 degrees: x from -sqrt(2) to sqrt(2), y from sqrt(2) to 2.
  EXPECT_NEAR(e.minPoint().x, -std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(e.maxPoint().x, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(e.minPoint().y, std::sqrt(2.0), 1e-12);
  EXPECT_NEAR(e.maxPoint().y, 2.0, 1e-12);
  auto onlyXline = TestDrawable::create([](OdGiWorldDraw* wd) { wd->geometry().xline(P(0, 0), P(1, 1)); });
  EXPECT_FALSE(c.extentsOf(onlyXline.get()).isValidExtents());
  // A transformed ellipse keeps exact extents.
  auto ell = insert(OdGeMatrix3d::rotation(OdaPI2, OdGeVector3d::kZAxis), {TestDrawable::create([](OdGiWorldDraw* wd) {
                      wd->geometry().ellipArc(OdGeEllipArc3d(P(0, 0), OdGeVector3d::kXAxis, OdGeVector3d::kYAxis, 4, 1));
                    })});
  OdGeExtents3d ee = c.extentsOf(ell.get());
  EXPECT_NEAR(ee.maxPoint().x, 1, 1e-9);
  EXPECT_NEAR(ee.maxPoint().y, 4, 1e-9);
}

TEST(View, ZoomExtentsAndTheDeviceMatrix) {
  TestScene s;
  s.device->onSize(OdGsDCRect(18, 9982, 18, 4982));
  s.view->setView(P(0, 0, 1), P(0, 0, 0), OdGeVector3d::kYAxis, 1, 1);
  s.view->zoomExtents(P(100, 50, 0), P(300, 150, 0));
  EXPECT_NEAR(s.view->target().x, 200, 1e-9);
  EXPECT_NEAR(s.view->fieldWidth(), 200, 1e-9);
  OdGeMatrix3d m = s.view->worldToDeviceMatrix();
  // 200 x 100 units on 9964 x 4964 pixels: 49.64 pixels per unit, centred.
  OdGePoint3d a = m * P(100, 50), b = m * P(300, 150);
  EXPECT_NEAR(b.y - a.y, 4964, 1e-6);
  EXPECT_NEAR((a.x + b.x) / 2, 5000, 1e-6);
  EXPECT_NEAR(m.scale(), 49.64, 1e-9);
  OdGePoint2d density;
  s.viewDef()->getNumPixelsInUnitSquare(P(0, 0), density);
  EXPECT_NEAR(density.x, 49.64, 1e-9);
}

TEST(Palette, LightAndDarkPalettes) {
  const ODCOLORREF* dark = odcmAcadDarkPalette();
  const ODCOLORREF* light = odcmAcadLightPalette();
  EXPECT_EQ(dark[0], ODRGB(0, 0, 0));
  EXPECT_EQ(dark[7], ODRGB(255, 255, 255));
  EXPECT_EQ(light[0], ODRGB(255, 255, 255));
  EXPECT_EQ(light[7], ODRGB(0, 0, 0));
  EXPECT_EQ(dark[1], ODRGB(255, 0, 0));
  EXPECT_EQ(light[5], ODRGB(0, 0, 255));
  const int darkGreys[6] = {51, 91, 132, 173, 214, 255}, lightGreys[6] = {0, 45, 91, 137, 183, 179};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(dark[250 + i], ODRGB(darkGreys[i], darkGreys[i], darkGreys[i]));
    EXPECT_EQ(light[250 + i], ODRGB(lightGreys[i], lightGreys[i], lightGreys[i]));
  }
  EXPECT_EQ(odcmAcadPalette(ODRGB(255, 255, 255)), light);
  EXPECT_EQ(odcmAcadPalette(ODRGB(0, 0, 0)), dark);
  EXPECT_EQ(OdCmEntityColor::lookUpACI(255, 0, 0), 1);
  EXPECT_EQ(OdCmEntityColor(10, 250, 10).colorIndex(), 3);
}

TEST(Device, PropertiesAreSharedThroughTheLayoutHelper) {
  auto dev = OdGsRecordingDevice::createObject();
  OdGsLayoutHelperPtr helper = OdGsLayoutHelper::create(dev.get(), nullptr);
  helper->properties()->putAt(L"BitPerPixel", OdRxVariantValue::create(OdInt32(24)));
  OdRxVariantValuePtr v = dev->properties()->getAt(L"BitPerPixel");
  ASSERT_FALSE(v.isNull());
  EXPECT_EQ(v->getInt32(), 24);
  EXPECT_TRUE(dev->properties()->getAt(L"RasterImage").isNull());
}
