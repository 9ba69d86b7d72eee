// What GDAL's DGN driver (ogr2ogr) reads from a design file, and what the kit's reading of the
// same file draws, as comparable features: one per element GDAL reports (a complex chain or
// shape is one; the components of cells and text nodes are their own), with its level, kind,
// text and points. A cell's block contents count where its reference places them.
#pragma once

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbCurve.h"
#include "kit/db/DbHatch.h"
#include "kit/db/DbMText.h"
#include "kit/db/DbSolid.h"
#include "kit/db/DbSpline.h"
#include "kit/db/DbText.h"
#include "kit/kernel/OdCharMapper.h"
#include "tests/support/TestEnvironment.h"

namespace dgnoracle {

// GDAL's converter (Debian gdal-bin), the independent reader of the tests.
inline bool HaveOgr2ogr() { return kvtest::HaveProgram("ogr2ogr"); }

struct Feature {
  int type = 0;   // GDAL: the element type; kit: 0
  int level = -1;
  std::string text;
  bool isText = false;
  bool isSpline = false;
  std::vector<OdGePoint3d> points;  // GDAL: the vertices; kit: the key points (poles, text origin)
  const OdDbCurve* curve = nullptr; // kit: the curve, in block coordinates
  OdGeMatrix3d xform;               // kit: block to world
};

// GDAL's features of a design file, in file order.
inline std::vector<Feature> GdalFeatures(const std::string& path) {
  std::vector<Feature> features;
  const std::string command = "ogr2ogr -f GeoJSON /vsistdout/ '" + path + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return features;
  std::string json;
  char buffer[65536];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) json.append(buffer, n);
  pclose(pipe);
  rapidjson::Document doc;
  doc.Parse(json.c_str());
  if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("features")) return features;
  auto addPoint = [](Feature& f, const rapidjson::Value& c) {
    if (!c.IsArray() || c.Size() < 2) return;
    f.points.emplace_back(c[0].GetDouble(), c[1].GetDouble(), c.Size() > 2 ? c[2].GetDouble() : 0.0);
  };
  for (const auto& feature : doc["features"].GetArray()) {
    Feature f;
    const auto& props = feature["properties"];
    f.type = props["Type"].GetInt();
    f.level = props["Level"].GetInt();
    if (props.HasMember("Text") && props["Text"].IsString()) f.text = props["Text"].GetString();
    f.isText = f.type == 17;
    const auto& geometry = feature["geometry"];
    if (!geometry.IsObject()) continue;
    const std::string kind = geometry["type"].GetString();
    const auto& c = geometry["coordinates"];
    if (kind == "Point") addPoint(f, c);
    else if (kind == "LineString")
      for (const auto& p : c.GetArray()) addPoint(f, p);
    else if (kind == "Polygon" || kind == "MultiLineString")
      for (const auto& ring : c.GetArray())
        for (const auto& p : ring.GetArray()) addPoint(f, p);
    else if (kind == "MultiPolygon")
      for (const auto& poly : c.GetArray())
        for (const auto& ring : poly.GetArray())
          for (const auto& p : ring.GetArray()) addPoint(f, p);
    features.push_back(std::move(f));
  }
  return features;
}

inline int LevelOfLayer(const OdString& layer) {
  const std::string name = OdCharMapper::wideToUtf8(layer);
  if (name.rfind("Level ", 0) == 0) return std::atoi(name.c_str() + 6);
  return name == "0" ? 0 : -1;
}

// The kit's features: the entities of a block in order, block references opened where they
// stand; fills are left out (GDAL reports a filled shape once).
inline void KitFeatures(const OdDbBlockTableRecord* block, const OdGeMatrix3d& xform, std::vector<Feature>& out) {
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    OdDbEntityPtr e = OdDbEntity::cast(it->entity().get());
    if (e.isNull() || e->isKindOf(OdDbHatch::desc())) continue;
    if (OdDbBlockReference* ref = dynamic_cast<OdDbBlockReference*>(e.get())) {
      OdDbBlockTableRecordPtr inner = OdDbBlockTableRecord::cast(ref->blockTableRecord().openObject().get());
      if (!inner.isNull()) KitFeatures(inner, xform * ref->blockTransform(), out);
      continue;
    }
    Feature f;
    f.level = LevelOfLayer(e->layer());
    f.xform = xform;
    if (OdDbText* t = dynamic_cast<OdDbText*>(e.get())) {
      f.isText = true;
      f.text = OdCharMapper::wideToUtf8(t->textString());
      OdGePoint3d p = t->position();
      f.points.push_back(p.transformBy(xform));
    } else if (OdDbMText* t = dynamic_cast<OdDbMText*>(e.get())) {
      f.isText = true;
      f.text = OdCharMapper::wideToUtf8(t->contents());
      OdGePoint3d p = t->location();
      f.points.push_back(p.transformBy(xform));
    } else if (OdDbPoint* pt = dynamic_cast<OdDbPoint*>(e.get())) {
      OdGePoint3d p = pt->position();
      f.points.push_back(p.transformBy(xform));
      f.points.push_back(f.points.back());
    } else if (OdDbCurve* curve = dynamic_cast<OdDbCurve*>(e.get())) {
      f.curve = curve;
      if (OdDbSpline* s = dynamic_cast<OdDbSpline*>(curve)) {
        f.isSpline = true;
        for (int i = 0; i < s->numControlPoints(); ++i) {
          OdGePoint3d p;
          s->getControlPointAt(i, p);
          f.points.push_back(p.transformBy(xform));
        }
      }
    }
    out.push_back(f);
  }
}

// The distance from a point to a kit curve (found by sampling, then refined along the curve).
inline double DistanceToCurve(const Feature& f, const OdGePoint3d& p) {
  double s = 0, e = 0;
  if (f.curve->getStartParam(s) != eOk || f.curve->getEndParam(e) != eOk) return 1e300;
  auto at = [&](double t) {
    OdGePoint3d q;
    f.curve->getPointAtParam(t, q);
    return q.transformBy(f.xform);
  };
  const int n = 2000;
  int best = 0;
  double bestDistance = 1e300;
  for (int i = 0; i <= n; ++i) {
    const double d = at(s + (e - s) * i / n).distanceTo(p);
    if (d < bestDistance) {
      bestDistance = d;
      best = i;
    }
  }
  double lo = s + (e - s) * std::max(0, best - 1) / n, hi = s + (e - s) * std::min(n, best + 1) / n;
  for (int k = 0; k < 100; ++k) {
    const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
    if (at(a).distanceTo(p) < at(b).distanceTo(p)) hi = b;
    else lo = a;
  }
  return std::min(bestDistance, at((lo + hi) / 2).distanceTo(p));
}

// Compares GDAL's features with the kit's, one by one: level, kind, text, and every point GDAL
// gives on the kit's geometry (B-spline poles with the kit's control points).
inline void ExpectSameFeatures(const std::vector<Feature>& gdal, const std::vector<Feature>& kit, double tolerance,
                               const std::string& what) {
  ASSERT_EQ(gdal.size(), kit.size()) << what << ": GDAL and the kit count different features";
  for (size_t i = 0; i < gdal.size(); ++i) {
    const Feature& g = gdal[i];
    const Feature& k = kit[i];
    SCOPED_TRACE(what + ": feature " + std::to_string(i) + " (element type " + std::to_string(g.type) + ")");
    EXPECT_EQ(g.level, k.level);
    if (g.type == 17) {
      ASSERT_TRUE(k.isText);
      EXPECT_EQ(g.text, k.text);
      ASSERT_EQ(g.points.size(), 1u);
      EXPECT_LE(g.points[0].distanceTo(k.points[0]), tolerance);
    } else if (g.type == 21) {
      ASSERT_TRUE(k.isSpline);
      ASSERT_LE(g.points.size(), k.points.size());
      for (size_t j = 0; j < g.points.size(); ++j) EXPECT_LE(g.points[j].distanceTo(k.points[j]), tolerance) << j;
    } else if (k.curve) {
      for (size_t j = 0; j < g.points.size(); ++j)
        EXPECT_LE(DistanceToCurve(k, g.points[j]), tolerance) << "GDAL point " << j;
    } else {
      ASSERT_FALSE(k.points.empty());
      for (size_t j = 0; j < g.points.size(); ++j) EXPECT_LE(g.points[j].distanceTo(k.points[0]), tolerance);
    }
  }
}

}  // namespace dgnoracle
