// Traits of what is drawn: colour, layer, line type, fill, line weight, transparency.
#pragma once

#include <cstring>

#include "kit/gi/GiCommon.h"

class OdGiSubEntityTraitsData;

// The traits a drawable sets for itself and for its parts while it draws.
class OdGiSubEntityTraits {
 public:
  enum SubEntityTraitsComponents : OdUInt32 {
    kColorChanged = 1,
    kLayerChanged = 2,
    kLineTypeChanged = 4,
    kFillTypeChanged = 8,
    kLineWeightChanged = 16,
    kLineTypeScaleChanged = 32,
    kThicknessChanged = 64,
    kPlotStyleChanged = 128,
    kMaterialChanged = 256,
    kTransparencyChanged = 4096,
    kAllChanged = 0xFFFFFFFF,
  };
  virtual ~OdGiSubEntityTraits() = default;

  // A colour index (0 by block, 256 by layer).
  virtual void setColor(OdUInt16 color) = 0;
  virtual void setTrueColor(const OdCmEntityColor& color) = 0;
  virtual void setLayer(OdDbStub* layerId) = 0;
  virtual void setLineType(OdDbStub* lineTypeId) = 0;
  virtual void setSelectionMarker(OdGsMarker marker) = 0;
  virtual void setFillType(OdGiFillType fillType) = 0;
  virtual void setLineWeight(OdDb::LineWeight lineWeight) = 0;
  virtual void setLineTypeScale(double lineTypeScale = 1.0) = 0;
  virtual void setThickness(double thickness) = 0;
  virtual void setPlotStyleName(OdDb::PlotStyleNameType type, OdDbStub* plotStyleNameId = nullptr) {}
  virtual void setMaterial(OdDbStub* materialId) {}
  virtual void setTransparency(const OdCmTransparency& transparency) {}
  virtual void setSecondaryTrueColor(const OdCmEntityColor& color) {}
  // Sets the traits an entity gives its drawing all at once: colour, layer, line type, line type
  // scale, line weight, transparency, plot style name, material, thickness and fill type, as the
  // setters one by one in this order would (the selection marker is left as it is).
  virtual void setEntityTraits(const OdGiSubEntityTraitsData& traits);

  virtual OdUInt16 color() const = 0;
  virtual OdCmEntityColor trueColor() const = 0;
  virtual OdDbStub* layer() const = 0;
  virtual OdDbStub* lineType() const = 0;
  virtual OdGiFillType fillType() const = 0;
  virtual OdDb::LineWeight lineWeight() const = 0;
  virtual double lineTypeScale() const = 0;
  virtual double thickness() const = 0;
  virtual OdDb::PlotStyleNameType plotStyleNameType() const { return OdDb::kPlotStyleNameByLayer; }
  virtual OdDbStub* plotStyleNameId() const { return nullptr; }
  virtual OdDbStub* material() const { return nullptr; }
  virtual OdCmTransparency transparency() const { return OdCmTransparency(); }
  virtual OdCmEntityColor secondaryTrueColor() const { return OdCmEntityColor(); }
};

// The traits of a whole drawable (what setAttributes fills).
class OdGiDrawableTraits : public OdGiSubEntityTraits {};

// A plain record of traits; the vectorizer keeps the traits a drawable set and the effective
// traits (by layer and by block resolved) in this form.
class OdGiSubEntityTraitsData {
 public:
  OdCmEntityColor trueColor() const { return m_color; }
  OdUInt16 color() const { return static_cast<OdUInt16>(m_color.colorIndex()); }
  OdDbStub* layer() const { return m_layer; }
  OdDbStub* lineType() const { return m_lineType; }
  OdGiFillType fillType() const { return m_fillType; }
  OdDb::LineWeight lineWeight() const { return m_lineWeight; }
  double lineTypeScale() const { return m_lineTypeScale; }
  double thickness() const { return m_thickness; }
  OdCmTransparency transparency() const { return m_transparency; }
  OdGsMarker selectionMarker() const { return m_marker; }
  OdDb::PlotStyleNameType plotStyleNameType() const { return m_plotStyleType; }
  OdDbStub* plotStyleNameId() const { return m_plotStyleId; }
  OdDbStub* material() const { return m_material; }

  void setTrueColor(const OdCmEntityColor& c) { m_color = c; }
  void setColor(OdUInt16 index) { m_color.setColorIndex(static_cast<OdInt16>(index)); }
  void setLayer(OdDbStub* id) { m_layer = id; }
  void setLineType(OdDbStub* id) { m_lineType = id; }
  void setFillType(OdGiFillType f) { m_fillType = f; }
  void setLineWeight(OdDb::LineWeight lw) { m_lineWeight = lw; }
  void setLineTypeScale(double s) { m_lineTypeScale = s; }
  void setThickness(double t) { m_thickness = t; }
  void setTransparency(const OdCmTransparency& t) { m_transparency = t; }
  void setSelectionMarker(OdGsMarker m) { m_marker = m; }
  void setPlotStyleName(OdDb::PlotStyleNameType type, OdDbStub* id) { m_plotStyleType = type; m_plotStyleId = id; }
  void setMaterial(OdDbStub* id) { m_material = id; }

  bool operator==(const OdGiSubEntityTraitsData& o) const {
    return m_color == o.m_color && m_layer == o.m_layer && m_lineType == o.m_lineType && m_fillType == o.m_fillType &&
           m_lineWeight == o.m_lineWeight && m_lineTypeScale == o.m_lineTypeScale && m_thickness == o.m_thickness &&
           m_transparency == o.m_transparency && m_plotStyleType == o.m_plotStyleType &&
           m_plotStyleId == o.m_plotStyleId && m_material == o.m_material;
  }
  bool operator!=(const OdGiSubEntityTraitsData& o) const { return !(*this == o); }
  // Equal in every field, the selection marker too, the scales compared as bits (a negative zero
  // is not a zero): what resolving them makes of both is the same.
  bool sameAs(const OdGiSubEntityTraitsData& o) const {
    return *this == o && m_marker == o.m_marker && std::memcmp(&m_lineTypeScale, &o.m_lineTypeScale, sizeof(double)) == 0 &&
           std::memcmp(&m_thickness, &o.m_thickness, sizeof(double)) == 0;
  }

 private:
  OdCmEntityColor m_color = OdCmEntityColor::fromIndex(OdCmEntityColor::kACIforeground);
  OdDbStub* m_layer = nullptr;
  OdDbStub* m_lineType = nullptr;
  OdGiFillType m_fillType = kOdGiFillNever;
  OdDb::LineWeight m_lineWeight = OdDb::kLnWtByLwDefault;
  double m_lineTypeScale = 1.0;
  double m_thickness = 0.0;
  OdCmTransparency m_transparency;
  OdGsMarker m_marker = -1;
  OdDb::PlotStyleNameType m_plotStyleType = OdDb::kPlotStyleNameByLayer;
  OdDbStub* m_plotStyleId = nullptr;
  OdDbStub* m_material = nullptr;
};

inline void OdGiSubEntityTraits::setEntityTraits(const OdGiSubEntityTraitsData& t) {
  setTrueColor(t.trueColor());
  setLayer(t.layer());
  setLineType(t.lineType());
  setLineTypeScale(t.lineTypeScale());
  setLineWeight(t.lineWeight());
  setTransparency(t.transparency());
  setPlotStyleName(t.plotStyleNameType(), t.plotStyleNameId());
  setMaterial(t.material());
  setThickness(t.thickness());
  setFillType(t.fillType());
}

// The properties of a layer that drawing depends on.
struct OdGiLayerTraitsData {
  OdCmEntityColor color = OdCmEntityColor::fromIndex(7);
  OdDb::LineWeight lineWeight = OdDb::kLnWtByLwDefault;
  OdDbStub* lineType = nullptr;
  OdCmTransparency transparency = OdCmTransparency(OdUInt8(255));
  OdDbStub* plotStyleNameId = nullptr;
  bool isOff = false;
  bool isFrozen = false;
  bool isPlottable = true;
  bool isLocked = false;
};
