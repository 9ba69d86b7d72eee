// The drawing context of a drawing database: the vectorizer's view of the layers, line types,
// text styles and header settings of an OdDbDatabase, the palette background, and the plot style
// table that plots apply.
#pragma once

#include <unordered_map>

#include "kit/db/DbDatabase.h"
#include "kit/gi/GiDraw.h"
#include "kit/gs/PsPlotStyles.h"

class OdGiContextForDbDatabase : public OdGiContext {
 public:
  ODRX_DECLARE_MEMBERS(OdGiContextForDbDatabase)
  OdGiContextForDbDatabase();

  // The database drawn; with holdReference the context keeps it alive.
  void setDatabase(OdDbDatabase* database, bool holdReference = true);
  OdDbDatabase* getDatabase() const { return m_db; }
  // Whether a graphics model caches geometry (the kit keeps none; the setting is remembered).
  void enableGsModel(bool enable) { m_gsModel = enable; }
  bool useGsModel() const { return m_gsModel; }
  void setPaletteBackground(ODCOLORREF color) { m_background = color; }
  void setPlotGeneration(bool plot) { m_plot = plot; }

  // Reads a .ctb or .stb plot style table; false (and no table) when the stream holds none.
  bool loadPlotStyleTable(OdStreamBuf* stream);
  OdPsPlotStyleTable* plotStyleTable() const { return m_plotStyles.get(); }
  // The plot style of what is drawn with these resolved traits: by colour number with a colour
  // table, by plot style name with a named table; null without a table.
  const OdPsPlotStyleData* plotStyleFor(const OdGiSubEntityTraitsData& traits) const;
  void applyPlotStyle(OdGiSubEntityTraitsData& traits) const override;

  // ---- OdGiContext --------------------------------------------------------------------------
  OdRxObject* database() const override;
  OdGiDrawablePtr openDrawable(OdDbStub* drawableId) override;
  ODCOLORREF paletteBackground() const override { return m_background; }
  bool isPlotGeneration() const override { return m_plot; }
  double commonLinetypeScale() const override;
  bool fillMode() const override;
  bool layerTraits(OdDbStub* layerId, OdGiLayerTraitsData& traits) const override;
  OdDbStub* layerZeroId() const override;
  LinetypeKind linetype(OdDbStub* linetypeId, OdGiLinetype* pattern) const override;
  bool textStyle(OdDbStub* textStyleId, OdGiTextStyle& style) const override;
  void loadTextStyleFonts(OdGiTextStyle& style) const override;

 private:
  OdDbDatabase* m_db = nullptr;
  OdRxObjectPtr m_hold;
  bool m_gsModel = true, m_plot = false;
  ODCOLORREF m_background = ODRGB(0, 0, 0);
  OdPsPlotStyleTablePtr m_plotStyles;
  mutable std::unordered_map<OdDbStub*, OdGiTextStyle> m_styles;
};
using OdGiContextForDbDatabasePtr = OdSmartPtr<OdGiContextForDbDatabase>;

// Fills a text style from a text style table record of a database (fonts not loaded).
bool odGiFromDbTextStyle(OdDbStub* textStyleId, OdGiTextStyle& style);
