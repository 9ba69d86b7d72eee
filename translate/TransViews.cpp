// TRANS_BASE2: views, the two extents boxes and the list of output views.
#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {
// Tracks how far the drawing reaches, files that reach with the current view, and keeps the list
// pairing view names with output file names. Drawn points grow the drawing and output boxes
// through AddExtentsPoint; SaveViewSettings copies both boxes and any reported extents into the
// current view and marks the boxes to start over. DefineView makes a view current, so a view's
// settings must be saved before switching to another. The view list is separate from these records
// and is searched without regard to case, with file names stored without their folder.
OdString WithoutFolder(const OdString& name) {
  int sep = FindLastSeparator(name);
  return sep >= 0 ? name.mid(sep + 1) : name;
}
}  // namespace

// The drawing box takes in every point, the output box only those passed with feedOutput true.
int TRANS_BASE2::AddExtentsPoint(bool feedOutput, double x, double y) {
  const OdGePoint2d p(x, y);
  if (OutputExtentsFresh) {
    if (feedOutput) OutputExtents.set(p, p);
    OutputExtentsFresh = false;
  } else if (feedOutput && !OutputExtents.contains(p)) {
    OutputExtents.addPoint(p);
  }
  if (DrawingExtentsFresh) {
    // The first point after a reset replaces the old box with one of zero size. Points (0,0) and
    // then (5,-2) give a minimum of (0,-2) and a maximum of (5,0).
    DrawingExtents.set(p, p);
    DrawingExtentsFresh = false;
  } else if (!DrawingExtents.contains(p)) {
    DrawingExtents.addPoint(p);
  }
  return 0;
}

// Brings back the boxes that SaveViewSettings stored in the view.
void TRANS_BASE2::SetDrawingExtents(const ViewRecord& view) {
  DrawingExtents.set(OdGePoint2d(view.DrawingBox.MinX, view.DrawingBox.MinY),
                     OdGePoint2d(view.DrawingBox.MaxX, view.DrawingBox.MaxY));
  OutputExtents.set(OdGePoint2d(view.OutputBox.MinX, view.OutputBox.MinY),
                    OdGePoint2d(view.OutputBox.MaxX, view.OutputBox.MaxY));
  // Left set, this flag would make the next point replace the restored drawing box instead of
  // extending it.
  DrawingExtentsFresh = false;
}

// Unlike the overload taking a view, this one leaves the growing boxes alone. The values wait in
// ReportedExtents until SaveViewSettings files them with the current view.
void TRANS_BASE2::SetDrawingExtents(double minX, double minY, double maxX, double maxY) {
  if (VerboseFlag)
    WriteStdoutLine("    DrawingExtents: " + FormatNumber(minX) + "/" + FormatNumber(minY) + "   " +
                    FormatNumber(maxX) + "/" + FormatNumber(maxY));
  ReportedExtents[0] = minX;
  ReportedExtents[1] = minY;
  ReportedExtents[2] = maxX;
  ReportedExtents[3] = maxY;
  ReportedExtentsValid = true;
}

// Returns the reported values, not the box grown from points. After SaveViewSettings it gives
// false until new extents are reported.
bool TRANS_BASE2::GetDrawingExtents(double& minX, double& minY, double& maxX, double& maxY) const {
  if (ReportedExtentsValid) {
    minX = ReportedExtents[0];
    minY = ReportedExtents[1];
    maxX = ReportedExtents[2];
    maxY = ReportedExtents[3];
  }
  return ReportedExtentsValid;
}

bool TRANS_BASE2::GetCurrentViewExtents(double& minX, double& minY, double& maxX, double& maxY) const {
  const ViewRecord* view = Records.CurrentView();
  // Fails when there is no current view or when it was saved without reported extents.
  if (!view || !view->SavedExtentsValid) return false;
  minX = view->SavedExtents.MinX;
  minY = view->SavedExtents.MinY;
  maxX = view->SavedExtents.MaxX;
  maxY = view->SavedExtents.MaxY;
  return true;
}

// The name argument is ignored; the settings go to whichever view is current.
int TRANS_BASE2::SaveViewSettings(const OdString&) {
  if (ViewRecord* view = Records.EditCurrentView()) {
    if (ReportedExtentsValid) {
      view->SavedExtents.SetMin(ReportedExtents[0], ReportedExtents[1]);
      view->SavedExtents.SetMax(ReportedExtents[2], ReportedExtents[3]);
    }
    // Copied even when false, so saving a view again without new reported extents makes its
    // earlier ones invalid.
    view->SavedExtentsValid = ReportedExtentsValid;
    view->DrawingBox.SetMin(DrawingExtents.minPoint().x, DrawingExtents.minPoint().y);
    view->DrawingBox.SetMax(DrawingExtents.maxPoint().x, DrawingExtents.maxPoint().y);
    view->OutputBox.SetMin(OutputExtents.minPoint().x, OutputExtents.minPoint().y);
    view->OutputBox.SetMax(OutputExtents.maxPoint().x, OutputExtents.maxPoint().y);
    // From here the next point starts new boxes, which keeps one view's reach out of the next.
    DrawingExtentsFresh = true;
    OutputExtentsFresh = true;
  }
  // Cleared even without a current view, so reported extents never carry over to a later save.
  ReportedExtentsValid = false;
  return 1;
}

bool TRANS_BASE2::DefineView(const OdString& name, int type) {
  LogValue("DefineView", name);
  // Naming the current view again, in any case, changes nothing and returns false; true means that
  // the view was switched or created.
  if (const ViewRecord* current = Records.CurrentView(); current && current->Name.iCompare(name) == 0) return false;
  if (!Records.ReturnToView(name)) {
    // The serial is raised before use, so each added view gets a new one. Text nodes carry the
    // current view's serial, which ties them to their view.
    Records.AddView(name, type, ++NextViewSerial);
    LastLayerName.empty();
    LastColorIndex = -1;
    // Only a newly added view resets the boxes; returning to a listed view leaves them as they
    // are.
    DrawingExtentsFresh = true;
    OutputExtentsFresh = true;
  } else {
    // Switching back to a listed view: the next primitive files afresh in that view.
    LastLayerName.empty();
    LastColorIndex = -1;
  }
  return true;
}

int TRANS_BASE2::DumpViews() {
  const std::string rule(76, '=');
  WriteStdoutLine(rule);
  for (const ViewRecord& view : Records.Views()) {
    WriteStdoutLine("View Name: " + Ascii(view.Name));
    for (const LayerRecord& layer : view.Layers) {
      WriteStdoutLine("LayerName: " + Ascii(layer.Name));
      for (const ColorGroupRecord& g : layer.ColorGroups) {
        WriteStdoutLine("    Color:          " + std::to_string(g.ColorIndex));
        WriteStdoutLine("    Path Count:     " + std::to_string(g.Polylines.size()));
        WriteStdoutLine("    Line Count:     " + std::to_string(g.Lines.size()));
        WriteStdoutLine("    Arc Count:      " + std::to_string(g.Arcs.size()));
        WriteStdoutLine("    Fills Count:    " + std::to_string(g.Fills.size()));
        WriteStdoutLine("    Ellipses Count: " + std::to_string(g.Ellipses.size()));
        // Counts font groups, not the texts filed in them.
        WriteStdoutLine("    Fonts Count:    " + std::to_string(g.FontGroups.size()));
      }
    }
  }
  WriteStdoutLine(rule);
  return 0;
}

// Returns the new length of the list, one more than the index of the added entry, or -1 when the
// view name is already listed.
int TRANS_BASE2::AddViewToList(const OdString& name, const OdString& fileName) {
  if (GetViewNameEntry(name) >= 0) return -1;
  OdString file(fileName);
  const int slash = fileName.reverseFind(L'/'), backslash = fileName.reverseFind(L'\\');
  // The later of the two separators wins, so mixed paths work: "out/plans\a.svg" has them at 3 and
  // 9 and is stored as "a.svg".
  const int sep = slash > backslash ? slash : backslash;
  if (sep >= 0 && fileName.getLength() > 2) file = fileName.mid(sep + 1);
  ViewList.push_back({name, file});
  return static_cast<int>(ViewList.size());
}

int TRANS_BASE2::AddViewToList(const std::string& name, const std::string& fileName) {
  return AddViewToList(OdString(name), OdString(fileName));
}

int TRANS_BASE2::RemoveViewFromList(const OdString& name) {
  for (std::size_t i = 0; i < ViewList.size(); ++i) {
    if (ViewList[i].ViewName.iCompare(name) == 0) {
      // Later entries move down by one, so indexes obtained before the removal no longer fit them.
      ViewList.erase(ViewList.begin() + static_cast<std::ptrdiff_t>(i));
      return static_cast<int>(i);
    }
  }
  return 0;
}

OdString TRANS_BASE2::GetViewNameAt(int n) const {
  if (n < 0 || n >= GetViewCount()) return OdString();
  return ViewList[static_cast<std::size_t>(n)].ViewName;
}

OdString TRANS_BASE2::GetViewFileNameAt(int n) const {
  if (n < 0 || n >= GetViewCount()) return OdString();
  return ViewList[static_cast<std::size_t>(n)].FileName;
}

OdString TRANS_BASE2::GetViewFileName(const OdString& name) const {
  for (const ViewListEntry& e : ViewList)
    if (e.ViewName.iCompare(name) == 0) return e.FileName;
  return OdString();
}

// The given file name is compared as it stands, so it must come without a folder. Only view names
// are kept unique, so the first entry wins when views share a file.
OdString TRANS_BASE2::GetViewName(const OdString& fileName) const {
  for (const ViewListEntry& e : ViewList)
    if (e.FileName.iCompare(fileName) == 0) return e.ViewName;
  return OdString();
}

int TRANS_BASE2::GetViewNameEntry(const OdString& name) const {
  try {
    const std::string wanted = Ascii(name);
    for (std::size_t i = 0; i < ViewList.size(); ++i)
      if (EqualsNoCase(Ascii(ViewList[i].ViewName), wanted)) return static_cast<int>(i);
  } catch (...) {
    RethrowRunFailure();
  }
  return -1;
}

int TRANS_BASE2::GetViewFileNameEntry(const OdString& fileName) const {
  try {
    // The folder is dropped because AddViewToList drops it too; a full path would otherwise miss
    // its entry.
    const OdString wanted = WithoutFolder(fileName);
    for (std::size_t i = 0; i < ViewList.size(); ++i)
      if (ViewList[i].FileName.iCompare(wanted) == 0) return static_cast<int>(i);
  } catch (...) {
    RethrowRunFailure();
  }
  return -1;
}
