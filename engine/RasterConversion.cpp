// The raster conversion: the opened drawing rendered by the kit's bitmap device ("WinBitmap.txv")
// at the size the run's width, height, DPI and margin give, and handed to the raster writer.
#include <unistd.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/DatabaseEdits.h"
#include "engine/EngineNames.h"
#include "engine/Kv2017.h"
#include "engine/LaterSteps.h"
#include "engine/RoomRecords.h"
#include "common/PolygonGeometry.h"
#include "common/FileRoutines.h"
#include "common/NameRoutines.h"
#include "common/ProgramState.h"
#include "common/TextConversions.h"
#include "common/StringUtils.h"
#include "kit/db/DbBlockReference.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbLayout.h"
#include "kit/db/DbSymbolTable.h"
#include "kit/db/DbTables.h"
#include "kit/db/DbText.h"
#include "kit/gi/GiRasterImage.h"
#include "kit/gs/Gs.h"
#include "kit/gs/GsDbDraw.h"
#include "kit/db/DbViewport.h"
#include "kit/gs/GsAbstractViewPE.h"
#include "kit/gs/GsDbLayout.h"
#include "kit/gs/GsLayoutHelper.h"
#include "kit/kernel/OdError.h"
#include "kit/kernel/RxModule.h"
#include "kit/kernel/RxDictionary.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "services/HostServices.h"
#include "svg/SvgShared.h"
#include "writers/RasterSvgDocument.h"
#include "writers/RasterWriter.h"

namespace {

OdGsDevicePtr CreateBitmapDevice() {
  try {
    OdGsModulePtr module = odrxDynamicLinker()->loadModule(OdString(L"WinBitmap.txv"), true);
    if (module.isNull()) return OdGsDevicePtr();
    return module->createBitmapDevice();
  } catch (const OdError&) {
    return OdGsDevicePtr();
  }
}

// The box the sheet of the helper's layout shows: its overall viewport is zoomed to its extents
// (grown by 1.02) and asked for the extents of its view, which are turned from the viewport's eye
// coordinates into the world's. False for model space (no overall viewport) and when the sheet
// shows nothing.
bool OverallViewportBox(OdGsLayoutHelper* helper, OdGeExtents3d& world) {
  if (!helper || !helper->overallView()) return false;
  OdDbObjectPtr object = OdDbObjectId(helper->layoutId()).openObject();
  auto* layout = dynamic_cast<OdDbLayout*>(object.get());
  if (!layout) return false;
  OdDbObjectPtr viewportObject = layout->overallVportId().openObject(OdDb::kForWrite);
  auto* viewport = dynamic_cast<OdDbViewport*>(viewportObject.get());
  if (!viewport) return false;
  OdAbstractViewPEPtr view(viewport);
  if (view.isNull()) return false;
  view->zoomExtents(viewport, nullptr, 1.02);
  OdGeExtents3d eye;
  if (!view->viewExtents(viewport, eye) || !eye.isValidExtents()) return false;
  for (double v : {eye.minPoint().x, eye.minPoint().y, eye.maxPoint().x, eye.maxPoint().y})
    if (!std::isfinite(v)) return false;
  world = eye;
  world.transformBy(view->eyeToWorld(viewport));
  return world.isValidExtents();
}

// Whether model space is shown at the drawing's extents rather than at its saved view: when the
// drawing saved no view, or no extents in its header (EXTMIN, EXTMAX), or zooming to the
// extents is asked for.
bool ModelViewAtExtents(OdDbDatabase* database, bool zoomExtents) {
  if (zoomExtents) return true;
  OdDbObjectPtr table = database->getViewportTableId().openObject();
  auto* viewports = dynamic_cast<OdDbViewportTable*>(table.get());
  if (!viewports || viewports->getActiveViewportId().isNull()) return true;
  const OdGePoint3d low = database->getEXTMIN(), high = database->getEXTMAX();
  return !(high.x - low.x > -2e20) || !(high.y - low.y > -2e20);
}

// The drawing box a plan view shows in a picture of the given size.
OdGeExtents3d ShownBox(OdGsView* view, long width, long height) {
  OdGeMatrix3d toWorld;
  if (!view || !view->worldToDeviceMatrix().inverse(toWorld, 1e-300)) return OdGeExtents3d();
  OdGePoint3d a = toWorld * OdGePoint3d(0, 0, 0), b = toWorld * OdGePoint3d(double(width), double(height), 0);
  a.z = b.z = 0;
  OdGeExtents3d box;
  box.addPoint(a);
  box.addPoint(b);
  return box;
}

// The hotspots of a raster SVG: the texts of model space on the text layers (names separated by
// ";", compared without regard to case), each a box around the text named by it.
std::vector<RasterHotspot> TextHotspots(OdDbDatabase* database, const OdString& textLayers) {
  std::vector<RasterHotspot> hotspots;
  if (textLayers.isEmpty() || !database) return hotspots;
  std::vector<OdString> layers;
  const std::wstring all(textLayers.c_str());
  for (size_t start = 0; start <= all.size();) {
    size_t end = all.find(L';', start);
    if (end == std::wstring::npos) end = all.size();
    if (end > start) layers.emplace_back(all.substr(start, end - start).c_str());
    start = end + 1;
  }
  OdDbBlockTableRecordPtr space = database->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->objectId().openObject();
    auto* text = dynamic_cast<OdDbText*>(object.get());
    if (!text || dynamic_cast<OdDbAttributeDefinition*>(object.get())) continue;
    const OdString layer = text->layer();
    bool wanted = false;
    for (const OdString& name : layers) wanted = wanted || name.iCompare(layer) == 0;
    OdGeExtents3d box;
    if (!wanted || odgsGeomExtents(text, box) != eOk || !box.isValidExtents()) continue;
    RasterHotspot hotspot;
    hotspot.layer = OdStringToUtf8(layer);
    hotspot.name = OdStringToUtf8(text->textString());
    hotspot.minX = box.minPoint().x;
    hotspot.minY = box.minPoint().y;
    hotspot.maxX = box.maxPoint().x;
    hotspot.maxY = box.maxPoint().y;
    hotspots.push_back(hotspot);
  }
  return hotspots;
}

// The hotspots of a raster SVG made from block references: every block reference of model space
// on a layer that is on and not frozen whose key attributes (tags in keys, without regard to
// case) have values other than "" and "-" is a box around the reference, named by those values
// joined with "-", and carries its other attributes with values unless ignoreAttributes is set.
std::vector<RasterHotspot> BlockHotspots(OdDbDatabase* database, const OdStringArray& keys, bool ignoreAttributes) {
  std::vector<RasterHotspot> hotspots;
  if (!database || keys.isEmpty()) return hotspots;
  OdDbBlockTableRecordPtr space = database->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
    try {
      OdDbObjectPtr object = it->objectId().openObject();
      auto* reference = dynamic_cast<OdDbBlockReference*>(object.get());
      if (!reference) continue;
      OdDbObjectPtr layerObject = reference->layerId().openObject();
      auto* layer = dynamic_cast<OdDbLayerTableRecord*>(layerObject.get());
      if (!layer || layer->isOff() || layer->isFrozen()) continue;
      RasterHotspot hotspot;
      for (OdDbObjectIteratorPtr a = reference->attributeIterator(); !a->done(); a->step()) {
        OdDbObjectPtr attributeObject = a->objectId().openObject();
        auto* attribute = dynamic_cast<OdDbAttribute*>(attributeObject.get());
        if (!attribute) continue;
        const OdString tag = TrimString(attribute->tag());
        if (tag.isEmpty()) continue;
        const OdString value = TrimString(attribute->textString());
        if (value.isEmpty() || value == OdString(L"-")) continue;
        if (IsInList(keys, tag)) {
          if (!hotspot.name.empty()) hotspot.name += "-";
          hotspot.name += OdStringToUtf8(value);
        }
        if (!ignoreAttributes)
          hotspot.attributes.push_back({OdStringToUtf8(tag), OdStringToUtf8(value), !attribute->isInvisible()});
      }
      OdGeExtents3d box;
      if (hotspot.name.empty() || odgsGeomExtents(reference, box) != eOk || !box.isValidExtents()) continue;
      hotspot.layer = OdStringToUtf8(reference->layer());
      hotspot.minX = box.minPoint().x;
      hotspot.minY = box.minPoint().y;
      hotspot.maxX = box.maxPoint().x;
      hotspot.maxY = box.maxPoint().y;
      hotspots.push_back(std::move(hotspot));
    } catch (const OdError& error) {
      PrintMessage("Error in Block Hotspots", OdStringToUtf8(error.description()));
    }
  }
  return hotspots;
}

// A room's hotspot: its outline, and the texts of the attribute layers that lie in or near it.
RasterHotspot RoomHotspot(const RoomOutline& room, const OdString& layer, const OdString& name,
                          const OdArray<TextItem>& attributeTexts) {
  RasterHotspot hotspot;
  hotspot.layer = OdStringToUtf8(layer);
  hotspot.name = OdStringToUtf8(name);
  if (room.Extents.isValidExtents()) {
    hotspot.minX = room.Extents.minPoint().x, hotspot.minY = room.Extents.minPoint().y;
    hotspot.maxX = room.Extents.maxPoint().x, hotspot.maxY = room.Extents.maxPoint().y;
  }
  for (const OdGePoint3d& p : room.Points) hotspot.outline.emplace_back(p.x, p.y);
  for (const TextItem& text : attributeTexts)
    if (PointInOrNearPolygon(room.Points, text.Position))
      hotspot.roomTexts.push_back({OdStringToUtf8(text.Layer), OdStringToUtf8(text.Text)});
  return hotspot;
}

// The key attributes of model space's block references: each trimmed value other than "" and
// "-" of an attribute whose trimmed tag is a key, with the reference's insertion point.
std::vector<std::pair<OdGePoint3d, OdString>> KeyAttributePositions(OdDbDatabase* database, const OdStringArray& keys) {
  std::vector<std::pair<OdGePoint3d, OdString>> found;
  if (!database || keys.isEmpty()) return found;
  OdDbBlockTableRecordPtr space = database->getModelSpaceId().safeOpenObject();
  for (OdDbObjectIteratorPtr it = space->newIterator(); !it->done(); it->step()) {
    OdDbObjectPtr object = it->objectId().openObject();
    auto* reference = dynamic_cast<OdDbBlockReference*>(object.get());
    if (!reference) continue;
    for (OdDbObjectIteratorPtr a = reference->attributeIterator(); !a->done(); a->step()) {
      OdDbObjectPtr attributeObject = a->objectId().openObject();
      auto* attribute = dynamic_cast<OdDbAttribute*>(attributeObject.get());
      if (!attribute || !IsInList(keys, TrimString(attribute->tag()))) continue;
      const OdString value = TrimString(attribute->textString());
      if (!value.isEmpty() && value != OdString(L"-")) found.emplace_back(reference->position(), value);
    }
  }
  return found;
}

// The rooms' hotspots. With text layers each text names the rooms not yet named that it lies in
// or near (on the text's layer); without, each room is named by the first key attribute whose
// block reference stands in it, else by its handle (on the room's layer).
std::vector<RasterHotspot> RoomHotspots(OdDbDatabase* database, bool withTexts, const RoomRecords& rooms,
                                        const OdStringArray& attributeKeys) {
  std::vector<RasterHotspot> hotspots;
  const OdArray<RoomOutline>& outlines = rooms.RoomOutlines;
  std::vector<bool> used(outlines.size(), false);
  if (withTexts) {
    for (const TextItem& text : rooms.TextItems)
      for (size_t r = 0; r < outlines.size(); ++r) {
        if (used[r] || !PointInOrNearPolygon(outlines[static_cast<unsigned>(r)].Points, text.Position)) continue;
        used[r] = true;
        hotspots.push_back(RoomHotspot(outlines[static_cast<unsigned>(r)], text.Layer, text.Text, rooms.AttributeTextItems));
      }
    return hotspots;
  }
  const auto keys = KeyAttributePositions(database, attributeKeys);
  for (const RoomOutline& room : outlines) {
    OdString name(room.Handle.c_str());
    for (const auto& [position, value] : keys)
      if (room.ContainsPoint(position)) {
        name = value;
        break;
      }
    hotspots.push_back(RoomHotspot(room, room.Layer, name, rooms.AttributeTextItems));
  }
  return hotspots;
}

// The hotspots of a raster SVG come from one source: the rooms (named by the texts on the text
// layers when those are given too); else the texts on the text layers; else the block references
// with key attributes when block names are given.
std::vector<RasterHotspot> RasterSvgHotspots(OdDbDatabase* database, const RunOptions& options,
                                             const RoomRecords& rooms, const OdStringArray& blockNames,
                                             const OdStringArray& attributeKeys) {
  if (!options.RoomLayers.isEmpty()) return RoomHotspots(database, !options.TextLayers.isEmpty(), rooms, attributeKeys);
  if (!options.TextLayers.isEmpty()) return TextHotspots(database, options.TextLayers);
  if (!blockNames.isEmpty())
    return BlockHotspots(database, attributeKeys, options.IgnoreAttributes);
  return {};
}

int ReportRasterResult(RasterResult written, FileFormat format, const std::string& name) {
  switch (written) {
    case RasterResult::Written:
      return kEngineOk;
    case RasterResult::UnsupportedFormat:
      PrintMessage("Unsupported Output Format", FormatNumber(format));
      return kEngineUnsupportedOutput;
    case RasterResult::SaveFailed:
      break;
  }
  PrintMessage("Error saving bitmap", name);
  return kEngineViewNotWritten;
}

// The name of a raster SVG document: the output name with a final ".svgz" (in any case) made
// ".svg", and for SVGZ that name followed by "z" ("Z" after an upper-case ".SVG"). Only the final
// extension counts: "a.svgz.svg" and "a.svg.b.svgz" keep their inner parts.
std::string RasterSvgName(const std::string& output, bool compressed) {
  std::string name = output;
  auto endsWith = [&name](const char* extension) {
    const size_t n = std::strlen(extension);
    if (name.size() <= n) return false;
    for (size_t i = 0; i < n; ++i)
      if (std::tolower(static_cast<unsigned char>(name[name.size() - n + i])) != extension[i]) return false;
    return true;
  };
  if (endsWith(".svgz")) name.pop_back();
  if (!compressed) return name;
  return name + (endsWith(".svg") && name.back() == 'G' ? "Z" : "z");
}

// The raster SVG: the picture saved whole (not cropped, so that it shows the box it was drawn
// for) as a PNG under a unique temporary name beside the document, embedded, and removed.
int WriteRasterSvg(const OdGiRasterImage& image, RasterRequest request, const OdGeExtents3d& shown, long width,
                   long height, const RunOptions& options, const std::vector<RasterHotspot>& hotspots) {
  const bool compressed = options.RasterSvgz;
  const std::string svg = RasterSvgName(request.outputPath, compressed);
  std::string png = svg + ".kvpng-XXXXXX";
  const int fd = ::mkstemp(png.data());
  if (fd < 0) {
    PrintMessage("Error saving bitmap", svg);
    return kEngineViewNotWritten;
  }
  ::close(fd);
  request.outputPath = png;
  request.format = FileFormat::Png;
  request.crop = false;
  const RasterResult written = WriteRasterFile(image, request);
  int result = kEngineOk;
  if (written != RasterResult::Written) {
    result = ReportRasterResult(written, FileFormat::Png, png);
  } else {
    RasterSvgRequest document;
    document.pngPath = png;
    document.svgPath = svg;
    document.compress = compressed;
    document.maxOutputSize = options.MaxOutputSize;
    document.placeholders = options.RasterSvgPlaceholders;
    document.postfix = options.Postfix;
    document.hotspots = hotspots;
    // Page and layer are named after the document.
    const size_t dot = svg.rfind('.'), slash = svg.rfind('/');
    document.pictureName =
        (dot != std::string::npos && (slash == std::string::npos || dot > slash) ? svg.substr(0, dot) : svg) + ".png";
    if (!shown.isValidExtents() && !hotspots.empty()) PrintMessage("Not DrawingExtents.isValidExtents()");
    if (shown.isValidExtents() && width > 0 && height > 0) {
      // The margin around the picture widens the box by as many pixels.
      const double ux = (shown.maxPoint().x - shown.minPoint().x) / static_cast<double>(width);
      const double uy = (shown.maxPoint().y - shown.minPoint().y) / static_cast<double>(height);
      document.hasExtents = true;
      document.minX = shown.minPoint().x - request.margin * ux;
      document.minY = shown.minPoint().y - request.margin * uy;
      document.maxX = shown.maxPoint().x + request.margin * ux;
      document.maxY = shown.maxPoint().y + request.margin * uy;
    }
    std::string error;
    PrintMessage("Create SVG from Bitmap", svg);
    if (!WriteRasterSvgDocument(document, error)) {
      PrintMessage("Error writing raster SVG", error);
      result = kEngineViewNotWritten;
    }
  }
  std::remove(png.c_str());
  return result;
}

}  // namespace

int CKv2017::ConvertToRaster(FileFormat, bool releaseDatabase, bool) {
  TraceScope trace("ConvertToRaster");
  VerboseMessage("ConvertToRaster");
  // The engine's format decides; a raster SVG embeds a PNG.
  FileFormat format = m_options.OutputFormat;
  if (m_options.RasterSvg) format = FileFormat::Png;
  const bool cals = format == FileFormat::Cals;
  if (!IsWrittenRasterFormat(format)) {
    PrintMessage("Unsupported Output Format", FormatNumber(format));
    return kEngineUnsupportedOutput;
  }
  OdDbDatabase* database = m_kit.Database.get();

  // CALS draws every default-weight layer with the thinnest line.
  if (cals) {
    OdDbSymbolTablePtr layers = database->getLayerTableId().safeOpenObject();
    for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
      OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject(OdDb::kForWrite);
      if (layer->lineWeight() == OdDb::kLnWtByLwDefault) layer->setLineWeight(OdDb::kLnWt000);
    }
  }

  m_kit.Context = OdGiContextForDbDatabase::createObject();
  bool plotStyles = false;
  OdStreamBufPtr plotStyleStream;
  if (!m_options.CtbName.isEmpty()) {
    const OdString found = AppServices.findFile(m_options.CtbName);
    if (!found.isEmpty() && AppServices.accessFile(found, Oda::kFileRead)) {
      try {
        plotStyleStream = AppServices.createFile(found, Oda::kFileRead, Oda::kShareDenyNo, Oda::kOpenExisting);
      } catch (const OdError&) {
      }
      if (!plotStyleStream.isNull() && plotStyleStream->length() > 0) {
        plotStyles = true;
        LogValue("CTB File", found);
        database->setLWDISPLAY(true);
      }
    }
  }

  m_kit.Device = CreateBitmapDevice();
  if (m_kit.Device.isNull()) {
    PrintMessage("ERROR: Output Device is NULL");
    m_kit.Release();
    return -1;
  }
  // CALS is black on white: the background code is swapped for it.
  int background = m_options.Background;
  if (cals) background = background == 0 ? 255 : 0;

  m_kit.Context->setDatabase(database, true);
  if (plotStyles) {
    VerboseMessage("Load Plot Style Table");
    m_kit.Context->loadPlotStyleTable(plotStyleStream.get());
  }

  // Extents mode renders model space zoomed to the drawing's extents; otherwise the current
  // layout is shown whole.
  const bool extentsMode = m_spaceMode == 1;
  m_spaceMode = 0;
  try {
    m_kit.Layout = extentsMode
                       ? OdDbGsManager::setupModelView(database->findLayoutNamed(L"Model"), m_kit.Device.get(), m_kit.Context.get())
                       : OdDbGsManager::setupActiveLayoutViews(m_kit.Device.get(), m_kit.Context.get());
  } catch (const OdError& error) {
    PrintMessage("ERROR creating LayoutHelper", error.description());
    m_kit.Release();
    return kEngineViewSetupFailed;
  }
  if (m_kit.Layout.isNull()) {
    PrintMessage("ERROR: Problem creating LayoutHelper");
    m_kit.Release();
    return kEngineViewSetupFailed;
  }

  ODCOLORREF deviceBackground = ODRGB(255, 255, 255), paletteBackground = ODRGB(255, 255, 255);
  const ODCOLORREF* palette = odcmAcadLightPalette();
  if (background == -1) {
    if (m_inputType != FileFormat::Dwf && !database->getTILEMODE()) deviceBackground = ODRGB(168, 168, 168);
  } else if (background == 0) {
    palette = odcmAcadDarkPalette();
    deviceBackground = paletteBackground = ODRGB(0, 0, 0);
  } else if (background != 255) {
    deviceBackground = ODRGB(168, 168, 168);
  }
  m_kit.Layout->setLogicalPalette(palette, 256);
  m_kit.Layout->setBackgroundColor(deviceBackground);
  m_kit.Context->setPaletteBackground(paletteBackground);

  // The bitmap device renders up to 32767 pixels a side and 2^28 pixels in all.
  RasterLimits limits;
  limits.maxSide = std::min<long>(m_maximumSize > 0 ? m_maximumSize : limits.maxSide, 32767);
  RasterPixels size = CapRasterSize({static_cast<long>(1.02 * static_cast<double>(m_width)),
                                     static_cast<long>(1.02 * static_cast<double>(m_height))},
                                    limits);
  int margin = m_options.Margin;
  const bool debug = IsDebugLevel(0);
  OdGeExtents3d shown;  // the drawing box the picture shows
  if (extentsMode) {
    m_drawingExtents = OdGeExtents3d();
    CalculateDrawingExtents();
    if (m_drawingExtents.isValidExtents()) {
      const OdGePoint3d low = m_drawingExtents.minPoint(), high = m_drawingExtents.maxPoint();
      const double dx = std::fabs(high.x - low.x), dy = std::fabs(high.y - low.y);
      VerboseMessage("DX", dx);
      VerboseMessage("DY", dy);
      if (debug) WriteStdoutLine("dx: " + std::to_string(dx) + "\ndy: " + std::to_string(dy));
      if (m_dpi > 0) {
        PrintMessage("Caluculating Width and Height Using DPI", m_dpi);
      } else {
        VerboseMessage("DrawingWidth", static_cast<long>(m_width));
        VerboseMessage("DrawingHeight", static_cast<long>(m_height));
      }
      size = RasterSizeForExtents(dx, dy, m_dpi, static_cast<long>(m_width), static_cast<long>(m_height), cals, limits);
      if (debug && m_dpi > 0)
        WriteStdoutLine("Width: " + std::to_string(size.width) + "   Height: " + std::to_string(size.height));
      VerboseMessage("Width", size.width);
      VerboseMessage("Height", size.height);
      // One pixel's size in drawing units; a box without height (or width) takes the other side's.
      const double px = dx / static_cast<double>(size.width), py = dy / static_cast<double>(size.height);
      double pixel = (px > 0 && py > 0) ? std::min(px, py) : std::max(px, py);
      if (pixel <= 0) pixel = 1;
      if (debug)
        WriteStdoutLine("xPixel Size: " + std::to_string(px) + "\nyPixel Size: " + std::to_string(py) +
                        "\nPixel Size: " + std::to_string(pixel) + "\nMinimum Extents: " + std::to_string(low.x) +
                        "   " + std::to_string(low.y) + "\nMaximum Extents: " + std::to_string(high.x) + "   " +
                        std::to_string(high.y));
      const double offset = (margin > 0 ? margin : 1) * pixel;
      margin = 0;
      // The window shown has the picture's proportions, so that a box without height (or width)
      // still spans the picture.
      double halfWidth = dx / 2 + offset, halfHeight = dy / 2 + offset;
      const double ratio = static_cast<double>(size.width) / static_cast<double>(size.height);
      if (halfWidth < halfHeight * ratio)
        halfWidth = halfHeight * ratio;
      else
        halfHeight = halfWidth / ratio;
      const OdGePoint3d centre = low + (high - low) / 2;
      const OdGeVector3d half(halfWidth, halfHeight, 0);
      m_kit.Layout->activeView()->zoomExtents(centre - half, centre + half);
      shown = OdGeExtents3d(centre - half, centre + half);
    }
  } else {
    // Layout mode: a sheet is sized by the box its overall viewport shows; model space keeps the
    // initial size and shows the drawing's saved view (its extents when it saved none).
    OdGeExtents3d box;
    if (OverallViewportBox(m_kit.Layout.get(), box)) {
      m_kit.Layout->activeView()->zoomExtents(box.minPoint(), box.maxPoint());
      const double dx = box.maxPoint().x - box.minPoint().x, dy = box.maxPoint().y - box.minPoint().y;
      if (debug) WriteStdoutLine("dx: " + std::to_string(dx) + "\ndy: " + std::to_string(dy));
      if (m_dpi > 0) {
        PrintMessage("Caluculating Width and Height Using DPI", m_dpi);
        size = RasterSizeForExtents(dx, dy, m_dpi, 0, 0, cals, limits);
      } else if (dx > 0 && dy > 0) {
        const double r = dx / dy;
        if (r > 1)
          size.height = static_cast<long>(std::floor(0.99 + static_cast<double>(m_width) / r));
        else if (r < 1)
          size.width = static_cast<long>(std::floor(0.99 + static_cast<double>(m_height) * r));
        size = CapRasterSize(size, limits);
      }
      if (debug) WriteStdoutLine("wid: " + std::to_string(size.width) + "\nhgt: " + std::to_string(size.height));
    } else if (!m_kit.Layout->overallView() && ModelViewAtExtents(database, m_options.ZoomExtents)) {
      OdGsView* view = m_kit.Layout->activeView();
      OdAbstractViewPEPtr pe(view);
      if (view && !pe.isNull()) pe->zoomExtents(view, nullptr, 1.02);
    }
  }

  if (m_options.KeepSameSize) {
    // What lies on the do-not-convert layer counts for the size but is not drawn.
    VerboseMessage("Keep Same Size");
    OdDbLayerTableRecordPtr layer = getLayer(database, OdString(L"fdsExtraLayerDoNotConvert")).safeOpenObject(OdDb::kForWrite);
    layer->setIsOff(true);
  }

  m_kit.Layout->onSize(OdGsDCRect(0, size.width, size.height, 0));
  if (!extentsMode) shown = ShownBox(m_kit.Layout->activeView(), static_cast<long>(size.width), static_cast<long>(size.height));
  m_kit.Layout->properties()->putAt(L"BitPerPixel", OdRxVariantValue::create(OdInt32(24)));
  m_kit.Layout->update();
  OdRxObjectPtr rendered = m_kit.Layout->properties()->getAt(L"RasterImage");
  auto* image = dynamic_cast<OdGiRasterImage*>(rendered.get());
  int result = kEngineOk;
  if (!image || image->pixelWidth() == 0 || image->pixelHeight() == 0) {
    PrintMessage("ERROR: Problem Exporting the Raster Image");
    result = kEngineViewNotWritten;
  } else {
    VerboseMessage("CtR Raster Width: ", static_cast<int>(image->pixelWidth()));
    VerboseMessage("CtR Raster Height: ", static_cast<int>(image->pixelHeight()));
    VerboseMessage("Bits Per Pixel", static_cast<int>(image->colorDepth()));
    const long border = 2L * std::max(0, margin);
    PrintMessage("Raster Width", static_cast<long>(image->pixelWidth()) + border);
    PrintMessage("Raster Height", static_cast<long>(image->pixelHeight()) + border);
    VerboseMessage("Set Output Format", FormatNumber(format));
    RasterRequest request;
    request.format = format;
    request.margin = margin;
    request.background = background;
    request.blackWhite = m_blackWhite;
    request.greyscale = m_options.Greyscale;
    request.dpi = m_dpi;
    request.outputPath = SystemFileName(GetOutputName());
    if (!m_options.Quiet) PrintMessage("Output File Name", GetOutputName());
    if (SameFile(request.outputPath, SystemFileName(GetInputName()))) {
      PrintMessage("Input and Output Names must differ");
      result = kEngineNamesEqual;
    } else if (m_options.RasterSvg) {
      result = WriteRasterSvg(*image, request, shown, static_cast<long>(size.width), static_cast<long>(size.height),
                              m_options, RasterSvgHotspots(database, m_options, m_rooms, m_blockNameList, m_facts.AttributeKeyList));
    } else {
      result = ReportRasterResult(WriteRasterFile(*image, request), format, request.outputPath);
    }
  }
  rendered.release();
  m_kit.Release();
  if (releaseDatabase && !m_kit.Database.isNull()) {
    VerboseMessage("Release Database Pointer");
    m_kit.Database.release();
  }
  return result;
}
