// Raster image entities and OLE frames in the view's dispatch: their pictures become PNG files
// beside the output, which the geometry sink and the point-list output place in the model.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>

#include "kit/db/DbDatabase.h"
#include "kit/db/DbHostAppServices.h"
#include "kit/db/DbObjects.h"
#include "kit/db/DbPolyline.h"
#include "kit/db/DbRasterImage.h"
#include "device/DeviceState.h"
#include "device/DeviceSupport.h"
#include "device/ExSimpleView.h"
#include "common/FileRoutines.h"
#include "device/GeometryDumper.h"
#include "log/Messages.h"
#include "kit/kernel/OdAnsiString.h"
#include "common/RasterRoutines.h"
#include "log/RunLog.h"
#include "translate/TRANS_BASE2.h"
#include "common/TextConversions.h"

namespace {

// The bytes of a kit file name (the kit keeps each byte of a file name as one character).
std::string FileBytes(const OdString& name) { return std::string(OdAnsiString(name).c_str()); }

OdString FindThroughHost(OdDbDatabase* db, const OdString& name) {
  if (!db || !db->appServices() || name.isEmpty()) return OdString();
  return db->appServices()->findFile(name, db);
}

// The PNG files made of image definitions in this run: a definition met again (in another view
// or layout) already names its PNG and is not converted once more, unless it is now drawn
// larger than its PNG's pixel bound; then it is converted again from its image file.
struct ConvertedImage {
  OdString png;           // the definition's file now
  std::string imageFile;  // the image file it was made from
  OdString found;         // that file as the host services named it
  double pixelBound = 0;  // the most pixels the PNG was allowed
};
std::map<OdDbStub*, ConvertedImage> ConvertedDefinitions;

std::string AccentFreeAscii(OdString text) {
  RemoveAccents(text);
  return AsciiText(text);
}

}  // namespace

bool ExSimpleView::ProcessRasterImage(const OdDbEntity* entity) {
  OdSmartPtr<OdDbEntity> writable = OpenForWrite(entity);
  auto* image = dynamic_cast<OdDbRasterImage*>(writable.get());
  if (!image) return true;
  OdDbObjectPtr defObject = image->imageDefId().openObject(OdDb::kForWrite);
  auto* def = dynamic_cast<OdDbRasterImageDef*>(defObject.get());
  if (!def) return true;
  const OdGeVector2d pixels = def->size();
  if (std::sqrt(pixels.x * pixels.x + pixels.y * pixels.y) < 10) return false;
  const OdString source = def->sourceFileName();
  const bool loaded = def->isLoaded();
  const double option = m_writer ? m_writer->Brightness : 0;
  const int brightness = std::clamp(static_cast<int>(image->brightness() + option), -100, 100);
  if (source.isEmpty()) return true;
  // The pixels this placement needs: one per view unit the image covers.
  const OdGeMatrix3d toDevice = worldToDeviceMatrix() * getModelToWorldTransform();
  const double pixelBound = ImagePixelBound(pixels.x * (toDevice * image->uPixel()).length(),
                                            pixels.y * (toDevice * image->vPixel()).length());
  if (auto done = ConvertedDefinitions.find(def->objectId().stub());
      done != ConvertedDefinitions.end() && done->second.png == source) {
    // Redone only for a placement that needs at least twice the pixels (so at most a few times)
    // of an image that has them.
    if (done->second.pixelBound * 2 > pixelBound || pixels.x * pixels.y <= done->second.pixelBound) return true;
    const ConvertedImage before = done->second;
    ConvertDefinition(def, before.imageFile, before.found, brightness, pixelBound, loaded);
    return true;
  }

  OdString found = FindThroughHost(m_state->Database, source);
  if (found.isEmpty()) found = FindThroughHost(m_state->Database, OdString(AsciiText(source).c_str()));
  if (found.isEmpty()) {
    CriticalError("Raster File Not found", source);
    return false;
  }

  // The image file itself is read where it lies, under its own name.
  const OdString inputName = m_writer ? m_writer->GetInputFileName() : OdString();
  const std::string realPath = FileBytes(found);
  std::string located;
  const bool ignorePaths = m_writer && m_writer->GetIgnoreImagePaths();
  const bool wasLocated = LocateRasterFile(realPath, located, ignorePaths, inputName);
  const std::string imageFile = wasLocated ? located : realPath;
  // A drawing may name any file: only images inside its own folder or a folder named for
  // look-up are read, and only files that hold an image reach the converter. Others count as
  // missing.
  std::vector<std::string> folders = m_writer ? m_writer->GetImageFolders() : std::vector<std::string>();
  {
    const std::string drawing = DecodeToUtf8(inputName);
    const size_t slash = drawing.rfind('/');
    folders.push_back(slash == std::string::npos ? std::string(".") : drawing.substr(0, slash + 1));
  }
  if (!IsInsideFolders(imageFile, folders)) {
    VerboseMessage("Image outside the drawing's folder and the search folders", AsciiText(source));
    CriticalError("Raster File Not found", source);
    return false;
  }
  if (!IsImageFile(imageFile)) {
    VerboseMessage("Not an image file", AsciiText(source));
    CriticalError("Raster File Not found", source);
    return false;
  }

  const std::string png = ConvertDefinition(def, imageFile, found, brightness, pixelBound, loaded);
  if (!wasLocated) PrintMessage("Source File Name", png);
  return true;
}

std::string ExSimpleView::ConvertDefinition(OdDbRasterImageDef* def, const std::string& imageFile, const OdString& found,
                                            int brightness, double pixelBound, bool loaded) {
  // The names of the PNG file: the output's folder and name, the image's name and a number.
  std::string outFolder, outName, outExtension, imgFolder, imgName, imgExtension;
  const OdString outputBase = m_writer ? m_writer->GetOutputFileBase() : OdString();
  SplitPath(AccentFreeAscii(outputBase), outFolder, outName, outExtension);
  SplitPath(AccentFreeAscii(found), imgFolder, imgName, imgExtension);
  const std::string png = outFolder + outName + "_" + imgName + "__" + std::to_string(++m_state->ImageCounter) + ".png";
  const OdString pngName = Utf8ToOdString(png);
  ConvertToPNG(imageFile, png, brightness, pixelBound);
  if (loaded) def->unload();
  if (const OdResult r = def->setSourceFileName(pngName); r != eOk) PrintMessage("Error Setting Source File Name", static_cast<int>(r));
  if (const OdResult r = def->setActiveFileName(pngName); r != eOk) PrintMessage("Error Setting Active File Name", static_cast<int>(r));
  if (const OdResult r = def->load(); r != eOk) PrintMessage("Error loading Raster File", static_cast<int>(r));
  ConvertedDefinitions[def->objectId().stub()] = ConvertedImage{pngName, imageFile, found, pixelBound};
  return png;
}

bool ExSimpleView::ProcessOleFrame(const OdDbEntity* entity) {
  const auto* frame = dynamic_cast<const OdDbOle2Frame*>(entity);
  if (!frame) return true;
  if (IsDebugLevel(0)) PrintMessage("Processing OLE Frame");
  OdOleItemHandlerPtr handler = frame->getItemHandler();
  if (handler.get()) {
    OdGePoint3d upperLeft, upperRight, lowerLeft, lowerRight;
    frame->position(upperLeft, upperRight, lowerLeft, lowerRight);
    const double width = std::fabs(upperRight.x - lowerLeft.x), height = std::fabs(upperRight.y - lowerLeft.y);
    if (width == 0 || height == 0) {
      PrintMessage("OLE Bitmap has Height and/or Width of zero");
      return false;
    }
    const std::string base =
        (m_writer ? DecodeToUtf8(m_writer->GetOutputFileBase()) : std::string()) + "." + HandleText(frame);
    OdGiRasterImagePtr bitmap = handler->getBitmap();
    if (bitmap.get()) {
      const std::string file = base + ".png";
      OdUInt64 pixelWidth = 0, pixelHeight = 0;
      if (CreateRasterFile(bitmap.get(), OdString(file.c_str()), pixelWidth, pixelHeight, false, 0,
                           RunSettings().ColorQuantization) == 0) {
        if (IsDebugLevel(0)) PrintMessage("PNG File Created from OLE Object");
        Meaning().ImageFile = file;
        Meaning().ImageWidth = bitmap->pixelWidth();
        Meaning().ImageHeight = bitmap->pixelHeight();
        OdSmartPtr<OdDbPolyline> outline = OdDbPolyline::createObject();
        outline->setColor(frame->color(), true);
        // Closed, the outline reaches the point-list output as the five points of its rectangle.
        const OdGePoint3d corners[4] = {upperLeft, upperRight, lowerRight, lowerLeft};
        for (unsigned i = 0; i < 4; ++i) outline->addVertexAt(i, OdGePoint2d(corners[i].x, corners[i].y));
        outline->setClosed(true);
        try {
          outline->setLayer(frame->layer(), true);
        } catch (const OdError&) {
        }
        Traits().FillForced = false;
        DrawThroughKit(outline.get());
      }
    } else {
      OdBinaryData metafile;
      if (handler->getMetafile(metafile) && !metafile.isEmpty()) {
        std::ofstream out(base + ".wmf", std::ios::binary | std::ios::trunc);
        if (out) out.write(reinterpret_cast<const char*>(metafile.asArrayPtr()), static_cast<std::streamsize>(metafile.size()));
      }
    }
  }
  if (IsDebugLevel(0)) PrintMessage("Done with OLE Frame");
  return true;
}
