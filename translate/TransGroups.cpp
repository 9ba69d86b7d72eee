// TRANS_BASE2: raster images, block-reference groups and insertion points.
#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <filesystem>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// Writes a top-to-bottom flipped copy of an image into a new file of the temporary folder and
// returns its name; empty when no copy could be made. The drawing's own file is never changed.
std::string FlipIntoTemporaryCopy(const std::string& fileName) {
  std::error_code ec;
  std::filesystem::path folder = std::filesystem::temp_directory_path(ec);
  // The error_code overload reports a failure here instead of throwing, so a system without a
  // usable temporary folder setting still gets a folder.
  if (ec) folder = "/tmp";
  std::string extension = std::filesystem::path(fileName).extension().string();
  // The extension stays at the end of the name: for "plan.png" the pattern ends in
  // "kv_flipped_XXXXXX.png" and mkstemps is told that the last 4 characters are a suffix.
  std::string pattern = (folder / "kv_flipped_XXXXXX").string() + extension;
  // mkstemps writes the chosen name over the X characters, so it needs a writable, null-terminated
  // buffer and not the string itself.
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  int fd = mkstemps(buffer.data(), static_cast<int>(extension.size()));
  if (fd < 0) return std::string();
  // mkstemps has created the file, which reserves the name. The conversion works by name, so the
  // descriptor is closed at once and does not leak.
  close(fd);
  std::string copy(buffer.data());
  // The order of the tests matters: file_size sets or clears ec, and on an error it returns a huge
  // value rather than 0, so ec has to be looked at after it. An empty result counts as a failure,
  // and the reserved file is removed again.
  if (ConvertRasterFile(fileName, copy) != 0 || std::filesystem::file_size(copy, ec) == 0 || ec) {
    std::remove(copy.c_str());
    return std::string();
  }
  return copy;
}

}  // namespace

// Records a raster image in the model. The corners may come with the y values reversed; the record
// holds them in order. A clip boundary, when there is one, decides the extents in place of the two
// corners.
int TRANS_BASE2::fdsDrawEmbeddedImage(const std::string& fileName, long pixelWidth, long pixelHeight,
                                      double lowerLeftX, double lowerLeftY, double upperRightX, double upperRightY,
                                      const PointList& clipBoundary, bool temporary, double rotation) {
  StageClock::Scope stage(Stages, RunStage::Model);
  std::string file = fileName;
  if (lowerLeftY > upperRightY) {
    // The image lies upside down: draw a flipped copy and swap the two y values.
    std::string copy = FlipIntoTemporaryCopy(fileName);
    if (!copy.empty()) {
      // The copy's name is kept in the member list because the image record outlives this call and
      // refers to the file.
      TemporaryImageCopies.push_back(copy);
      file = copy;
      temporary = true;
    }
    // The swap is made with or without a copy, so everything below can rely on lowerLeftY <=
    // upperRightY.
    std::swap(lowerLeftY, upperRightY);
  }
  WriteStdoutLine("fdsDrawEmbeddedImage: " + fileName + "   Width: " + std::to_string(pixelWidth) +
                  "   Height: " + std::to_string(pixelHeight) + "   Lower Left: " + FormatNumber(lowerLeftX) + "/" +
                  FormatNumber(lowerLeftY) + "   Upper Right: " + FormatNumber(upperRightX) + "/" +
                  FormatNumber(upperRightY));
  SetPathAttributes(false);
  // Negative pixel counts become 0 before the cast, as they would otherwise turn into huge
  // unsigned numbers.
  ImageRecord image(file, static_cast<std::uint64_t>(pixelWidth < 0 ? 0 : pixelWidth),
                    static_cast<std::uint64_t>(pixelHeight < 0 ? 0 : pixelHeight), rotation);
  image.LowerLeft.set(lowerLeftX, lowerLeftY);
  image.UpperRight.set(upperRightX, upperRightY);
  image.IsTemporaryFile = temporary;
  if (!clipBoundary.empty()) {
    for (const OdGePoint2d& p : clipBoundary) AddExtentsPoint(true, p.x, p.y);
  } else {
    AddExtentsPoint(false, lowerLeftX, lowerLeftY);
    AddExtentsPoint(false, upperRightX, upperRightY);
  }
  const double sx = (upperRightX - lowerLeftX) / static_cast<double>(pixelWidth);
  const double sy = (upperRightY - lowerLeftY) / static_cast<double>(pixelHeight);
  // Drawing units per pixel, the smaller of the two directions: 200 x 100 units for 100 x 100
  // pixels gives 2 and 1, so 1 is kept. ScaleEmbeddedImages later multiplies it by the view's
  // scale.
  image.Scale = sx < sy ? sx : sy;
  if (!std::isfinite(image.Scale)) image.Scale = 1.0;
  image.SetClipBoundary(clipBoundary);
  SetPathAttributes(false);
  Records.AddImage(std::move(image));
  return 0;
}

// Opens a group in the records, carrying the innermost hyperlink and its text from the two stacks
// and the handle of the current entity. The result is 0 even when the group could not be opened;
// the failure is only printed.
int TRANS_BASE2::BeginGroup(const OdString& name, bool) {
  StageClock::Scope stage(Stages, RunStage::Model);
  // The name is converted to UTF-8 only while flow tracing is on.
  TraceScope trace(FlowTrace ? "BeginGroup: " + OdCharMapper::wideToUtf8(name) : std::string());
  try {
    GroupRecord group;
    group.Name = name;
    if (!HyperlinkStack.isEmpty()) group.Hyperlink = HyperlinkStack.last();
    if (!HyperlinkTextStack.isEmpty()) group.HyperlinkText = HyperlinkTextStack.last();
    group.Handle = CurrentEntityHandle;
    // A refused group is turned into an exception so that it ends in the same message as any other
    // error.
    if (!Records.BeginGroup(std::move(group))) throw std::runtime_error("no view");
    LastLayerName.empty();
    LastColorIndex = -1;
  } catch (...) {
    // This comes first in the handler, so an exception it passes on leaves the method without the
    // message below.
    RethrowRunFailure();
    PrintMessage("Error in BeginGroup", name);
  }
  return 0;
}

// Closes the group and makes the layer and colour that are current in the records afterwards the
// current ones again, so that what follows is not filed under the group's last layer.
int TRANS_BASE2::EndGroup(const OdString& name) {
  StageClock::Scope stage(Stages, RunStage::Model);
  TraceScope trace(FlowTrace ? "EndGroup: " + OdCharMapper::wideToUtf8(name) : std::string());
  try {
    if (IsDebugLevel(101)) WriteStdoutLine("End Group: " + OdCharMapper::wideToUtf8(name));
    Records.EndGroup();
    LastLayerName.empty();
    LastColorIndex = -1;
    // Must be read after Records.EndGroup, since the layer wanted is the one outside the closed
    // group.
    const LayerRecord* layer = Records.CurrentLayer();
    if (IsDebugLevel(101)) WriteStdoutLine("    Layer: " + (layer ? Ascii(layer->Name) : std::string()));
    if (layer && !layer->Name.isEmpty()) {
      SetCurrentLayerName(layer->Name);
      LastLayerName = layer->Name;
      // Without a colour group LastColorIndex stays at -1 and CurrentColorIndex keeps its value.
      if (const ColorGroupRecord* group = Records.CurrentColorGroup()) {
        CurrentColorIndex = group->ColorIndex;
        LastColorIndex = group->ColorIndex;
      }
    }
  } catch (...) {
    RethrowRunFailure();
    PrintMessage("Error in EndGroup", name);
  }
  return 0;
}

int TRANS_BASE2::fdsDrawPoint(OdGePoint2d point, bool keep) {
  StageClock::Scope stage(Stages, RunStage::Model);
  // A result of 1 means that the point was not taken and nothing was recorded; 0 means that it
  // was.
  if (!keep) return 1;
  // A kept point marks the open group's insertion point and is drawn: it joins the point list of
  // the colour group of the current layer and colour (none on a node layer).
  Records.SetGroupInsertionPoint(OdGePoint3d(point.x, point.y, 0));
  SetPathAttributes(false);
  Records.AddPoint(OdGePoint2d(point.x * IntakeScale, point.y * IntakeScale));
  return 0;
}
