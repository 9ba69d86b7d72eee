// Converting one view: the writer and the device prepared for it, the view set up and
// vectorized into the drawing device, its extents, scales and page, and the writer's output.
#include <algorithm>
#include <cmath>

#include "engine/Kv2017.h"
#include "device/DeviceState.h"
#include "device/Extents.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/gs/Gs.h"
#include "kit/kernel/OdError.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "translate/DrawnEntity.h"
#include "translate/TRANS_BASE2.h"

namespace {

// Drawing units per millimetre by the drawing's insertion units.
double UnitsPerMillimetre(int insunits) {
  switch (insunits) {
    // The cases are INSUNITS codes: 2 feet, 3 miles, 5 centimetres, 6 metres, 7 kilometres. A
    // millimetre is 0.001 of a metre, so code 6 turns a scale of 2 into 0.002.
    case 2: return 1.0 / 304.8;
    case 3: return 1.0 / 1609344.0;
    case 5: return 0.1;
    case 6: return 0.001;
    case 7: return 1e-6;
    default: return 1.0 / 25.4;
  }
}

}  // namespace

// Returns the negative code of a failed conversion, kEngineViewNotWritten when the output step
// reports failure, and otherwise the conversion's own result.
int CKv2017::ProcessView(const OdString& name, int kind, bool firstOutput) {
  TraceScope trace("ProcessView");
  LogValue("ViewName", name);
  TRANS_BASE2* writer = m_writer;
  writer->ResetView();
  m_spaces.Clear();
  // The scales are matched to m_spaces.Boxes by index, so both must start empty for each view.
  writer->ViewportScales.clear();
  m_spaces.Current = -1;
  if (ExGsSimpleDevice* device = m_kit.ProgramDevice()) device->ForgetViewports();
  if (m_viewResetFlag) writer->SetViewResetFlag(false);

  const double factor = UnitsPerMillimetre(m_kit.Database->getINSUNITS());
  VerboseMessage("Process Customer Watermark");
  LogValue("Define View", name);
  writer->DefineView(name, kind);

  VerboseMessage("*****Convert To Vector By View");
  int converted = 0;
  {
    // The braces end this scope with the conversion, so the output work below is not counted in
    // the Vectorize stage.
    StageClock::Scope stage(m_stages.get(), RunStage::Vectorize);
    converted = ConvertToVectorByView(name);
  }
  // A negative code ends the view here, before any scale is worked out or output written.
  if (converted < 0) {
    PrintMessage("Error converting view", converted);
    return converted;
  }

  if (!m_spaces.Set.empty() && m_spaces.Set[0] && !m_spaces.Boxes.empty()) {
    // The corners are copied rather than referenced, so they hold while Add changes m_spaces in
    // the loop below.
    const OdGePoint3d minPoint = m_spaces.Boxes[0].minPoint();
    const OdGePoint3d maxPoint = m_spaces.Boxes[0].maxPoint();
    // The viewports the device met in the view.
    std::vector<OdGeExtents3d> boxes;
    if (ExGsSimpleDevice* device = m_kit.ProgramDevice()) boxes = device->state().ViewportExtentsList;
    // A viewport joins when it holds either corner of the first box. With a first box of (0,0) to
    // (10,10), a viewport from (-1,-1) to (5,5) is added, while one from (2,2) to (5,5) holds
    // neither corner and is left out.
    for (const OdGeExtents3d& box : boxes)
      if (box.contains(minPoint) || box.contains(maxPoint)) m_spaces.Add(box);
    writer->SetDrawingExtents(minPoint.x, minPoint.y, maxPoint.x, maxPoint.y);
  }

  VerboseMessage("Save View Settings");
  writer->SaveViewSettings(name);

  VerboseMessage("Output Drawing");
  for (size_t j = 0; j < m_spaces.Boxes.size(); ++j) {
    const OdGeExtents3d& box = m_spaces.Boxes[j];
    double scale = 1.0;
    if (box.isValidExtents()) {
      const double dx = box.maxPoint().x - box.minPoint().x;
      const double dy = box.maxPoint().y - box.minPoint().y;
      // The smaller ratio is taken so that the whole box fits. With a page of 800 by 600 and a box
      // of 1600 by 600, the ratios are 0.5 and 1, and the scale is 0.5.
      const double w = static_cast<double>(m_width), h = static_cast<double>(m_height);
      // A box without width or height scales by the side it has, or not at all.
      if (dx > 0 && dy > 0)
        scale = std::min(w / dx, h / dy);
      else if (dx > 0)
        scale = w / dx;
      else if (dy > 0)
        scale = h / dy;
      // Catches an infinite quotient from a tiny side and a zero one from a zero page size.
      if (!std::isfinite(scale) || scale <= 0) scale = 1.0;
    }
    // A scale already here was stored since the list was cleared above. It has no unit factor yet,
    // so the smaller of the two is chosen first and then multiplied.
    if (j < writer->ViewportScales.size()) {
      if (IsDebugLevel(0)) WriteStdoutLine(" LayoutScale:  " + std::to_string(writer->ViewportScales[j]));
      writer->ViewportScales[j] = std::min(writer->ViewportScales[j], scale) * factor;
    } else {
      writer->ViewportScales.push_back(scale * factor);
    }
    if (IsDebugLevel(0)) {
      WriteStdoutLine("scaleFactor: " + std::to_string(factor));
      WriteStdoutLine("scale: " + std::to_string(scale));
    }
  }

  int result = converted;
  // A nonzero return means failure; the garbage collection below runs either way.
  if (writer->ScaleAndOutputDrawing(firstOutput)) result = kEngineViewNotWritten;
  VerboseMessage("Garbage Collection");
  writer->GarbageCollection();
  return result;
}

// Prepares the device, draws the view through a temporary layout helper and settles the extents
// that ProcessView scales by. Returns 0, or kEngineViewSetupFailed when no layout could be made.
int CKv2017::ConvertToVectorByView(const OdString& name) {
  TraceScope trace("ConvertToVectorByView");
  VerboseMessage("ConvertToVectorByView");
  m_kit.Device->eraseAllViews();

  // A watermark that goes into model space is added before the view is set up, so that the
  // view's extents, worked out from the model-space geometry, hold it wherever it lies.
  const bool watermarkFirst = m_options.WatermarkLayout.empty() && (name.iCompare(L"ModelSpace") == 0 ||
                                                             name.iCompare(L"Last Saved View") == 0);
  if (watermarkFirst) {
    // No layout exists yet to supply a palette, so one is set here for the watermark step; the
    // layout's own replaces it further down.
    m_palette = m_options.Background == 0 ? odcmAcadDarkPalette() : odcmAcadLightPalette();
    m_paletteCount = 256;
    ProcessCustomerWatermark(m_kit.Database, name);
    // The drawing's own extents, when it has them, grow to hold the watermark too.
    OdDbObjectPtr watermark = m_watermarkId.isNull() ? OdDbObjectPtr() : m_watermarkId.openObject();
    const auto* text = dynamic_cast<const OdDbEntity*>(watermark.get());
    OdGeExtents3d box;
    const OdGePoint3d extMin = m_kit.Database->getEXTMIN(), extMax = m_kit.Database->getEXTMAX();
    // A drawing without extents keeps EXTMIN at 1e20 and EXTMAX at -1e20, which these comparisons
    // reject. Extents of (0,0) to (100,50) with a watermark from (90,40) to (120,60) grow to (0,0)
    // to (120,60).
    if (text && text->getGeomExtents(box) == eOk && box.isValidExtents() && extMax.x >= extMin.x &&
        extMax.y >= extMin.y && extMax.x - extMin.x < 1e20) {
      box.addPoint(extMin);
      box.addPoint(extMax);
      m_kit.Database->setEXTMIN(box.minPoint());
      m_kit.Database->setEXTMAX(box.maxPoint());
    }
  }

  VerboseMessage("Set View");
  try {
    SetView();
  } catch (const OdError& error) {
    PrintMessage(">>> ERROR creating LayoutHelper", error.description());
    m_kit.Layout.release();
    return kEngineViewSetupFailed;
  } catch (...) {
    PrintMessage("ERROR: Problem creating LayoutHelper");
    m_kit.Layout.release();
    return kEngineViewSetupFailed;
  }
  if (m_kit.Layout.isNull()) {
    // The view set-up reported its own failure and left no layout to draw.
    PrintMessage("ERROR: Problem creating LayoutHelper");
    return kEngineViewSetupFailed;
  }

  TRANS_BASE2* writer = m_writer;
  const ODCOLORREF white = ODRGB(255, 255, 255), black = ODRGB(0, 0, 0), grey = ODRGB(168, 168, 168);
  const ODCOLORREF* palette = odcmAcadLightPalette();
  // The device and the context can differ: only background 0 changes the context's colour from
  // white. Each case also sets the black and white swap, so no setting carries over from an
  // earlier view.
  ODCOLORREF deviceBackground = white, contextBackground = white;
  switch (m_options.Background) {
    case 0:
      writer->SetBackground(0);
      palette = odcmAcadDarkPalette();
      deviceBackground = contextBackground = black;
      writer->SetSwapBlackWhite(false);
      break;
    case 255:
      writer->SetBackground(255);
      writer->SetSwapBlackWhite(true);
      break;
    case -1:
      // TILEMODE is off when a paper-space layout is current, and the device then shows grey
      // around the sheet.
      if (m_inputType != FileFormat::Dwf && !m_kit.Database->getTILEMODE()) deviceBackground = grey;
      writer->SetSwapBlackWhite(true);
      break;
    default:
      writer->SetBackground(m_options.Background);
      deviceBackground = grey;
      writer->SetSwapBlackWhite(false);
      break;
  }
  m_kit.Layout->setLogicalPalette(palette, 256);
  m_kit.Layout->setBackgroundColor(deviceBackground);
  m_kit.Context->setPaletteBackground(contextBackground);

  int count = 0;
  m_palette = m_kit.Layout->getLogicalPalette(count);
  m_paletteCount = count;
  std::vector<std::uint32_t> colors;
  // A null palette leaves the list empty, and the writer is still given it.
  for (int i = 0; m_palette && i < count; ++i) colors.push_back(m_palette[i]);
  writer->SetPalette(colors);

  if (!watermarkFirst) ProcessCustomerWatermark(m_kit.Database, name);

  VerboseMessage("Scale Drawing");
  // Local copies, so m_width and m_height stay as they were for the scales ProcessView computes
  // later.
  double w = static_cast<double>(m_width), h = static_cast<double>(m_height);
  VerboseMessage("SetPaperSize", m_options.PaperSize);
  writer->SetPaperSize(m_options.PaperSize);
  VerboseMessage("SetPaperMode", m_options.PaperMode);
  writer->SetPaperMode(m_options.PaperMode);
  VerboseMessage("FixPaperSize");
  writer->FixPaperSize(w, h);
  VerboseMessage("SetPaperSize");
  writer->SetPageSize(w, h);
  if (IsVerbose()) {
    WriteStdoutLine("    DrawingWidth: " + std::to_string(w));
    WriteStdoutLine("    DrawingHeight: " + std::to_string(h));
  }

  const long m = m_options.Margin;
  // The rectangle is in tenths of a page unit, and adding 0.99 before truncation rounds fractions
  // up. With w 80.05 and a margin of 5, 800.5 - 10 + 0.99 is 791.49, giving 791.
  const OdGsDCRect rect(OdGsDCPoint(m, m), OdGsDCPoint(static_cast<long>(static_cast<OdInt64>(10 * w - 2 * m + 0.99)),
                                                       static_cast<long>(static_cast<OdInt64>(10 * h - 2 * m + 0.99))));
  VerboseMessage("onSize");
  m_kit.Layout->onSize(rect);

  VerboseMessage("------------ Generate Drawing --------------", m_kit.Layout.isNull() ? "LayoutHelper is NULL" : "");
  // Drawing happens here, so palette, backgrounds, page and size must all be set before it.
  m_kit.Layout->update();

  if (!m_spaces.Boxes.empty()) {
    VerboseMessage("Define DWG and SVG Extents");
    OdGeExtents3d svgBox, outputBox;
    CalculateSvgExtents(m_kit.Device.get(), m_spaces.Boxes[0]);
    GetSvgExtents(m_kit.Device.get(), svgBox);
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    writer->GetOutputExtents(x1, y1, x2, y2);
    if (IsVerbose())
      WriteStdoutLine("    Calculated DrawingExtents: " + std::to_string(x1) + "/" + std::to_string(y1) + "   " +
                      std::to_string(x2) + "/" + std::to_string(y2));
    outputBox.set(OdGePoint3d(x1, y1, 0), OdGePoint3d(x2, y2, 0));
    // Runs after both other boxes are known, since it takes the first space's box together with
    // the SVG box and the writer's output box.
    RecalculateDWGExtents(m_spaces.Boxes[0], svgBox, outputBox);
  }

  VerboseMessage("Release Layout Helper");
  m_kit.Layout.release();
  VerboseMessage("CheckExistingPoints");
  writer->fdsCheckExistingPoints(OdString(), 1, 0, 1.0, 0.0);
  VerboseMessage("Exit ConvertToVectorByView");
  return 0;
}

// Unites the boxes of model space's entities into m_drawingExtents. When no entity yields a valid
// box the member keeps its former value, so ConvertToRaster resets it before calling and tests it
// afterwards.
int CKv2017::CalculateDrawingExtents() {
  TraceScope trace("CalculateDrawingExtents");
  OdDbBlockTableRecordPtr block = m_kit.Database->getModelSpaceId().safeOpenObject();
  bool first = true;
  for (OdDbObjectIteratorPtr it = block->newIterator(); !it->done(); it->step()) {
    const OdDbObjectId id = it->objectId();
    if (id.isNull()) continue;
    OdDbEntityPtr entity = id.safeOpenObject();
    OdGeExtents3d box;
    if (!GetEntityExtents(entity.get(), box, false, m_options, m_facts.AnonymousBlockNames) || !box.isValidExtents())
      continue;
    // The first box replaces the old value instead of joining it, so extents from an earlier call
    // do not leak in.
    if (first) {
      m_drawingExtents = box;
      first = false;
    } else {
      m_drawingExtents.addExt(box);
    }
  }
  return 0;
}
