// Drawables and a drawing context built in code, for tests of the vectorizer without a database.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "kit/gs/GiBaseVectorizer.h"
#include "kit/gs/GsRecordingDevice.h"

// Ids are addresses of these tokens.
struct TestId {
  // newId() makes one token for each id, and the name is kept only so that nameOf() can give it
  // back.
  std::string name;
};

// Serves layers and line types from maps that a test fills or edits directly. It owns the tokens
// behind its ids, so an id must not be used after its context is gone.
class TestContext : public OdGiContext {
 public:
  OdDbStub* addLayer(const std::string& name, OdInt16 color, bool off = false, bool frozen = false,
                     OdDbStub* linetype = nullptr, OdDb::LineWeight lw = OdDb::kLnWtByLwDefault) {
    OdDbStub* id = newId(name);
    OdGiLayerTraitsData d;
    d.color = OdCmEntityColor::fromIndex(color);
    d.isOff = off;
    d.isFrozen = frozen;
    d.lineType = linetype;
    d.lineWeight = lw;
    // Names are not checked for duplicates: adding the same name again makes a second layer with
    // its own id.
    layers[id] = d;
    if (name == "0") layer0 = id;
    return id;
  }
  OdDbStub* addLinetype(const std::string& name, std::vector<double> dashes) {
    OdDbStub* id = newId(name);
    OdGiLinetype lt;
    lt.name = OdString(name.c_str());
    for (double d : dashes) {
      OdGiLinetypeDash dash;
      dash.length = d;
      lt.dashes.append(dash);
    }
    // Has to follow the loop, since the length is worked out from the dashes appended there.
    lt.patternLength = lt.computedPatternLength();
    linetypes[id] = lt;
    return id;
  }
  // The token is made on first request and never entered in linetypes; linetype() knows it by its
  // address alone.
  OdDbStub* byLayer() { if (!m_byLayer) m_byLayer = newId("BYLAYER"); return m_byLayer; }
  OdDbStub* byBlock() { if (!m_byBlock) m_byBlock = newId("BYBLOCK"); return m_byBlock; }
  // The cast is valid only for ids that newId() made; a null id gives an empty string.
  std::string nameOf(OdDbStub* id) const { return id ? reinterpret_cast<TestId*>(id)->name : std::string(); }

  OdRxObject* database() const override { return nullptr; }
  OdGiDrawablePtr openDrawable(OdDbStub*) override { return OdGiDrawablePtr(); }
  double commonLinetypeScale() const override { return ltscale; }
  bool layerTraits(OdDbStub* id, OdGiLayerTraitsData& t) const override {
    auto it = layers.find(id);
    if (it == layers.end()) return false;
    t = it->second;
    return true;
  }
  OdDbStub* layerZeroId() const override { return layer0; }
  LinetypeKind linetype(OdDbStub* id, OdGiLinetype* pattern) const override {
    // Until byLayer() is first called m_byLayer is null, so without the test of id a null id would
    // count as by-layer instead of continuous.
    if (id && id == m_byLayer) return kLinetypeByLayer;
    if (id && id == m_byBlock) return kLinetypeByBlock;
    auto it = linetypes.find(id);
    // Null and unknown ids end here as continuous, and the caller's pattern stays untouched.
    if (it == linetypes.end()) return kLinetypeContinuous;
    if (pattern) *pattern = it->second;
    return kLinetypePattern;
  }

  std::map<OdDbStub*, OdGiLayerTraitsData> layers;
  std::map<OdDbStub*, OdGiLinetype> linetypes;
  OdDbStub* layer0 = nullptr;
  double ltscale = 1.0;

 private:
  OdDbStub* newId(const std::string& name) {
    // Each token has its own allocation, so its address, which is the id, stays the same when the
    // vector grows.
    m_ids.push_back(std::make_unique<TestId>(TestId{name}));
    return reinterpret_cast<OdDbStub*>(m_ids.back().get());
  }
  std::vector<std::unique_ptr<TestId>> m_ids;
  OdDbStub* m_byLayer = nullptr;
  OdDbStub* m_byBlock = nullptr;
};

// A drawable with its traits and a drawing function.
class TestDrawable : public OdGiDrawable {
 public:
  OdDbStub* layer = nullptr;
  OdCmEntityColor color = OdCmEntityColor(OdCmEntityColor::kByLayer);
  // Null means continuous in TestContext, not by layer; a test that wants the layer's line type
  // must set byLayer().
  OdDbStub* linetype = nullptr;
  double linetypeScale = 1.0;
  OdDb::LineWeight lineWeight = OdDb::kLnWtByLayer;
  OdGiFillType fill = kOdGiFillNever;
  bool invisible = false;
  std::function<void(OdGiWorldDraw*)> body;

  static OdSmartPtr<TestDrawable> create(std::function<void(OdGiWorldDraw*)> body) {
    OdSmartPtr<TestDrawable> d(new TestDrawable);
    d->body = std::move(body);
    return d;
  }
  bool isPersistent() const override { return false; }
  OdDbStub* id() const override { return nullptr; }

 protected:
  OdUInt32 subSetAttributes(OdGiDrawableTraits* t) const override {
    t->setLayer(layer);
    t->setTrueColor(color);
    t->setLineType(linetype);
    t->setLineTypeScale(linetypeScale);
    t->setLineWeight(lineWeight);
    t->setFillType(fill);
    return invisible ? kDrawableIsInvisible : kDrawableNone;
  }
  bool subWorldDraw(OdGiWorldDraw* wd) const override {
    // An empty body is allowed and draws nothing.
    if (body) body(wd);
    return true;
  }
};
using TestDrawablePtr = OdSmartPtr<TestDrawable>;

// A recording device with one view on some drawables; output in world coordinates.
struct TestScene {
  // Declared before the device and the view, so it is destroyed after those members; the device is
  // given its address.
  OdStaticRxObject<TestContext> ctx;
  OdSmartPtr<OdGsRecordingDevice> device = OdGsRecordingDevice::createObject();
  OdGsViewPtr view;
  TestScene() {
    device->setUserGiContext(&ctx);
    view = device->createView();
    device->addView(view);
  }
  OdGsBaseVectorizeViewDef* viewDef() const { return static_cast<OdGsBaseVectorizeViewDef*>(view.get()); }
  void add(OdGiDrawable* d) { view->add(d, nullptr); }
  const std::vector<OdGsRecordedPrimitive>& run() {
    // Clearing first keeps the primitives of an earlier run out of the result.
    device->clear();
    device->update();
    return device->primitives();
  }
};
