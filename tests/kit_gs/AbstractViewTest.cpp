// The abstract view protocol on the three kinds of view: the stored model-space view (viewport
// table record), a paper-space viewport entity, and a graphics-system view.
#include <gtest/gtest.h>

#include "tests/kit_gs/DbTestSupport.h"
#include "kit/gs/GsAbstractViewPE.h"

using namespace dbtest;

namespace {

// Model space: a line (0, 0)-(100, 50) and a circle about (200, 0) of radius 10, so the drawing
// covers (0, -10)-(210, 50); an infinite line must not widen it.
void addModel(Drawing& d) {
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(0, 0));
  l->setEndPoint(P(100, 50));
  d.append(d.model(), l);
  OdDbCirclePtr c = OdDbCircle::createObject();
  c->setCenter(P(200, 0));
  c->setRadius(10);
  d.append(d.model(), c);
  OdDbXlinePtr x = OdDbXline::createObject();
  x->setBasePoint(P(0, 0));
  x->setUnitDir(OdGeVector3d(1, 1, 0).normal());
  d.append(d.model(), x);
}

OdDbViewportTableRecordPtr activeRecord(Drawing& d) {
  OdDbViewportTablePtr t = d.db->getViewportTableId().safeOpenObject();
  return t->getActiveViewportId().safeOpenObject(OdDb::kForWrite);
}

}  // namespace

TEST(AbstractView, ModelRecordZoomsToTheDrawingWithAMargin) {
  odgsInitialize();
  Drawing d;
  addModel(d);
  OdDbViewportTableRecordPtr rec = activeRecord(d);
  OdAbstractViewPEPtr pe(rec);
  ASSERT_TRUE(pe->zoomExtents(rec.get(), nullptr, 1.02));
  EXPECT_NEAR(pe->fieldWidth(rec.get()), 210 * 1.02, 1e-9);
  EXPECT_NEAR(pe->fieldHeight(rec.get()), 60 * 1.02, 1e-9);
  EXPECT_TRUE(pe->target(rec.get()).isEqualTo(P(105, 20), OdGeTol(1e-9)));
  // Seen from the new view, the drawing is centred on the eye origin.
  OdGeExtents3d e;
  ASSERT_TRUE(pe->viewExtents(rec.get(), e));
  EXPECT_TRUE(e.minPoint().isEqualTo(P(-105, -30), OdGeTol(1e-9)));
  EXPECT_TRUE(e.maxPoint().isEqualTo(P(105, 30), OdGeTol(1e-9)));
}

TEST(AbstractView, TwistedViewKeepsItsUpVectorThroughSetView) {
  odgsInitialize();
  Drawing d;
  addModel(d);
  OdDbViewportTableRecordPtr rec = activeRecord(d);
  OdAbstractViewPEPtr pe(rec);
  // Up vector turned 30 degrees counter-clockwise from +Y.
  OdGeVector3d up(-std::sin(OdaPI / 6), std::cos(OdaPI / 6), 0);
  pe->setView(rec.get(), P(10, 20), OdGeVector3d::kZAxis, up, 40, 30, false);
  EXPECT_TRUE(pe->upVector(rec.get()).isEqualTo(up, OdGeTol(1e-9)));
  EXPECT_TRUE(pe->target(rec.get()).isEqualTo(P(10, 20), OdGeTol(1e-9)));
  EXPECT_NEAR(pe->fieldWidth(rec.get()), 40, 1e-12);
  EXPECT_NEAR(pe->fieldHeight(rec.get()), 30, 1e-12);
  // Eye to world and back is the identity; the eye's y axis is the up vector.
  OdGeMatrix3d m = pe->eyeToWorld(rec.get()) * pe->worldToEye(rec.get());
  EXPECT_TRUE(m.isEqualTo(OdGeMatrix3d::kIdentity, OdGeTol(1e-9)));
  EXPECT_TRUE((pe->eyeToWorld(rec.get()) * OdGeVector3d::kYAxis).isEqualTo(up, OdGeTol(1e-9)));
  EXPECT_TRUE((pe->eyeToWorld(rec.get()) * P(0, 0)).isEqualTo(P(10, 20), OdGeTol(1e-9)));
}

TEST(AbstractView, ViewportsOfAPaperLayout) {
  odgsInitialize();
  Drawing d;
  addModel(d);
  OdDbObjectId paper = d.db->getPaperSpaceId();
  OdDbObjectId overall = d.addViewport(P(150, 100), 300, 200, OdGePoint2d(150, 100), 200);
  OdDbObjectId inner = d.addViewport(P(200, 100), 100, 50, OdGePoint2d(0, 0), 10);
  OdDbLinePtr l = OdDbLine::createObject();
  l->setStartPoint(P(10, 10));
  l->setEndPoint(P(110, 60));
  d.append(paper, l);

  // The sheet's viewport shows paper space without itself: the line and the inner viewport's
  // border (150, 75)-(250, 125), in eye coordinates about its target (150, 100).
  OdDbViewportPtr sheet = overall.safeOpenObject(OdDb::kForWrite);
  OdAbstractViewPEPtr pe(sheet);
  OdGeExtents3d e;
  ASSERT_TRUE(pe->viewExtents(sheet.get(), e));
  EXPECT_TRUE(e.minPoint().isEqualTo(P(-140, -90), OdGeTol(1e-9)));
  EXPECT_TRUE(e.maxPoint().isEqualTo(P(100, 25), OdGeTol(1e-9)));

  // The inner viewport shows model space; zoomed, it keeps its proportions (2:1) on the sheet.
  OdDbViewportPtr vp = inner.safeOpenObject(OdDb::kForWrite);
  ASSERT_TRUE(pe->zoomExtents(vp.get(), nullptr, 1.02));
  EXPECT_NEAR(vp->width(), 100, 0);
  EXPECT_NEAR(vp->height(), 50, 0);
  EXPECT_NEAR(vp->viewHeight(), 210 * 1.02 / 2, 1e-9);
  EXPECT_TRUE(pe->target(vp.get()).isEqualTo(P(105, 20), OdGeTol(1e-9)));
  EXPECT_NEAR(pe->fieldWidth(vp.get()), 210 * 1.02, 1e-9);
}

TEST(AbstractView, GraphicsViewOfTheLayoutHelper) {
  odgsInitialize();
  Drawing d;
  addModel(d);
  auto ctx = OdGiContextForDbDatabase::createObject();
  ctx->setDatabase(d.db.get());
  auto dev = OdGsRecordingDevice::createObject();
  OdGsLayoutHelperPtr h = OdDbGsManager::setupActiveLayoutViews(dev.get(), ctx.get());
  ASSERT_FALSE(h.isNull());
  OdGsView* view = h->activeView();
  OdAbstractViewPEPtr pe(view);
  pe->setView(view, P(1, 2, 0), OdGeVector3d::kZAxis, OdGeVector3d::kYAxis, 8, 6, false);
  EXPECT_TRUE(view->target().isEqualTo(P(1, 2, 0), OdGeTol(1e-12)));
  EXPECT_NEAR(pe->fieldWidth(view), 8, 1e-12);
  EXPECT_NEAR(pe->fieldHeight(view), 6, 1e-12);
  // Zoomed to its extents, the view shows the drawing (not the infinite line) with the margin.
  h->onSize(OdGsDCRect(0, 700, 0, 200));
  ASSERT_TRUE(pe->zoomExtents(view, nullptr, 1.0));
  EXPECT_TRUE(view->target().isEqualTo(P(105, 20), OdGeTol(1e-9)));
  EXPECT_GE(pe->fieldWidth(view), 210 - 1e-9);
  EXPECT_GE(pe->fieldHeight(view), 60 - 1e-9);
  // The drawing's corners land inside the device rectangle.
  OdGeMatrix3d w2d = view->worldToDeviceMatrix();
  for (OdGePoint3d p : {P(0, -10), P(210, 50)}) {
    OdGePoint3d q = w2d * p;
    EXPECT_GE(q.x, -1e-6);
    EXPECT_LE(q.x, 700 + 1e-6);
    EXPECT_GE(std::min(q.y, 200 - q.y), -1e-6);
  }
}
