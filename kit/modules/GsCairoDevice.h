// A device that draws what the vectorizer hands it with cairo, onto whatever cairo surface its
// owner gives it: the bitmap device's image surface and the PDF export's pages. Lines keep their
// weights, fills their holes, TrueType texts are drawn with the font's own glyphs (or as outlines
// on request), SHX texts as pen strokes, images through their clip boundaries, and every view is
// clipped to its viewport. One vectorizer, many devices: the primitives are the ones the SVG road
// and the recording device receive.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kit/gs/GiGeometrySimplifier.h"
#include "kit/gs/GsBaseVectorize.h"

class OdGsCairoView;
class OdCairoFontCache;
class OdCairoImageCache;

// How a device draws: what its owner decides for one rendering.
struct OdGsCairoSettings {
  // The colour policies of plots: colours as they are, everything black (the paper's own colour
  // kept), or each colour as its grey.
  enum ColorPolicy { kTrueColor = 0, kMonochrome = 1, kGrayscale = 2 };
  // Where line weights come from: a screen shows them (in pixels, when the drawing's line-weight
  // display is on) and a plot prints them as the paper widths they are.
  enum LineWeightMode { kScreen = 0, kPlot = 1 };

  bool antiAliasing = true;
  ColorPolicy colorPolicy = kTrueColor;
  LineWeightMode lineWeightMode = kScreen;
  // The thinnest line and the smallest dot, in surface units (0: the surface's hairline).
  double minLineWidth = 1.0;
  double minDotSize = 1.0;
  // Surface units per millimetre of paper (plot line weights).
  double unitsPerMm = 96.0 / 25.4;
  // How far a tessellated curve may stray from the curve, in surface units.
  double deviation = 0.25;
  // TrueType texts: drawn as text with the font's glyphs, or as filled outlines.
  bool trueTypeAsText = true;
};

// A hyperlink of an entity and where the entity was drawn (surface coordinates, y down).
struct OdGsCairoLink {
  OdString url;
  OdString description;
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

class OdGsCairoDevice : public OdGsBaseVectorizeDevice {
 public:
  OdGsCairoDevice();
  ~OdGsCairoDevice() override;

  OdGsViewPtr createView(const OdGsClientViewInfo* pInfo = nullptr, bool enableLayerVisibilityPerView = false) override;
  OdGiConveyorGeometry* destGeometry() override;

  const OdGsCairoSettings& settings() const { return m_settings; }
  void setSettings(const OdGsCairoSettings& s) { m_settings = s; }

  // Layers: with a target hook set, every primitive asks the hook where it is to be drawn. The
  // hook gets the primitive's layer (null for none) and its box on the surface (x0, y0, x1, y1)
  // and returns the context to draw it into (null: the rendering's own); the device brings the
  // view's clip and its paint to a context it switches to.
  using TargetHook = std::function<cairo_t*(OdDbStub* layer, const double* box)>;
  void setTargetHook(TargetHook hook) { m_targetHook = std::move(hook); }
  // Hyperlinks: when collecting, every top-level entity with a hyperlink adds the box it was
  // drawn in.
  void setCollectLinks(bool on) { m_collectLinks = on; }
  const std::vector<OdGsCairoLink>& links() const { return m_links; }
  void clearLinks() { m_links.clear(); }

  // Draws every view onto the context: the device rectangle maps to the surface rectangle
  // (0, 0)-(width, height) in surface units, y down. The device keeps no reference to the
  // context after the call.
  void renderTo(cairo_t* cr, double surfaceWidth, double surfaceHeight);

  // The colour the device paints with for resolved traits (palette, colour policy), and the
  // background it paints on.
  ODCOLORREF deviceColor(const OdCmEntityColor& color) const;
  ODCOLORREF policyColor(ODCOLORREF rgb) const;

 protected:
  friend class OdGsCairoView;
  class Sink;

  // From device coordinates to surface coordinates for the current rendering.
  const OdGeMatrix3d& dcToSurface() const { return m_dcToSurface; }
  cairo_t* context() const { return m_cr; }
  // Sets a context up for drawing (matrix, tolerance, anti-aliasing) with the current view's clip.
  void configure(cairo_t* cr) const;
  void applyClip(cairo_t* cr) const;

  OdGsCairoSettings m_settings;
  std::unique_ptr<Sink> m_sink;
  std::unique_ptr<OdCairoFontCache> m_fonts;
  std::unique_ptr<OdCairoImageCache> m_images;
  TargetHook m_targetHook;
  bool m_collectLinks = false;
  std::vector<OdGsCairoLink> m_links;
  cairo_t* m_cr = nullptr;
  // The clip of the view being drawn: closed polygons in surface coordinates (none: no clip).
  std::vector<std::vector<OdGePoint2d>> m_viewClip;
  OdGeMatrix3d m_dcToSurface;
  double m_surfaceWidth = 0, m_surfaceHeight = 0;
};
using OdGsCairoDevicePtr = OdSmartPtr<OdGsCairoDevice>;

// The view of a cairo device: clips the surface to its viewport, hands the sink its transform
// from output coordinates to the surface, and notes the entities with hyperlinks.
class OdGsCairoView : public OdGsBaseVectorizeViewDef {
 public:
  OdGsCairoDevice* cairoDevice() const { return static_cast<OdGsCairoDevice*>(baseDevice()); }

  void update() override;
  void beginViewVectorization() override;
  void onTraitsModified() override;
  void draw(const OdGiDrawable* drawable) override;

  // From the coordinates the geometry arrives in to device coordinates.
  OdGeMatrix3d outputToDevice() const;
};
