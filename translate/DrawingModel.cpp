// Operations of the drawing model's records.
#include "translate/DrawingModel.h"

#include <algorithm>
#include <cmath>

#include "common/NameRoutines.h"
#include "translate/TRANS_BASE2.h"

// Checks and stores the fields of single records, and files incoming geometry and text into a tree
// of views, layer records and colour groups. A cursor made of the current view, layer, colour
// group, font group and block group decides where the next record goes. AddView or ReturnToView
// picks the view, FileUnder then picks the layer record and colour group, and for text
// UseFontGroup picks the font group before AddText. BeginGroup and EndGroup redirect filing into a
// block group and back. FileUnder remembers its look-ups by address, so code that moves or edits
// the layer lists must call ForgetLayerLookups.
void TextItem::SetHandle(const OdString& handle) { Handle = OdStringToUtf8(handle); }

bool ColorRecord::SetColorIndex(int index) {
  if (index < 0 || index > 255) return false;
  ColorIndex = index;
  IsRgb = false;
  return true;
}

// All three components are checked before the first is stored, so SetRgb(10, 256, 0) leaves the
// old colour whole. ColorIndex keeps its value beside the RGB colour.
bool ColorRecord::SetRgb(int red, int green, int blue) {
  auto inRange = [](int v) { return v >= 0 && v <= 255; };
  if (!inRange(red) || !inRange(green) || !inRange(blue)) return false;
  Red = red;
  Green = green;
  Blue = blue;
  IsRgb = true;
  return true;
}

// Touches the common head only; the geometry of a derived record keeps its values.
void PathRecord::SetType(int type) {
  Type = type;
  IsContinuous = false;
  IsTextGeometry = false;
  LinetypeName.empty();
  LinetypeScale = 1.0;
  LineWidth = 0;
  IsNormalWidth = false;
  SpaceIndex = 0;
  Handle.clear();
  BlockHandle.clear();
  EntityClass.clear();
  Hyperlink.clear();
  Written = false;
}

void PathRecord::SetLinetype(const OdString& name, bool continuous, double scale) {
  LinetypeName = name;
  IsContinuous = continuous;
  LinetypeScale = scale;
}

void PathRecord::SetLineWidth(bool normal, int /*spaceIndex*/, double width) {
  LineWidth = width;
  IsNormalWidth = normal;
}

bool PolylineRecord::UpdateBox(Extents2d& extents) {
  if (Points.size() < 2) return false;
  // The limits start at the first point, not at zero, so a shape far from the origin does not get
  // a box stretched to it.
  double minX = Points[0].x, minY = Points[0].y, maxX = minX, maxY = minY;
  for (const OdGePoint2d& p : Points) {
    minX = std::min(minX, p.x);
    minY = std::min(minY, p.y);
    maxX = std::max(maxX, p.x);
    maxY = std::max(maxY, p.y);
  }
  Box.Set(minX, minY, maxX, maxY);
  extents.set(OdGePoint2d(minX, minY), OdGePoint2d(maxX, maxY));
  return true;
}

// Only a repeat of the point just before is refused, so a last point equal to the first is kept.
// PointCount is set here from Points; code that changes Points directly must keep the two in step.
bool PolylineRecord::AddPoint(double x, double y) {
  if (!Points.empty() && Points.back().x == x && Points.back().y == y) return false;
  Points.emplace_back(x, y);
  PointCount = static_cast<int>(Points.size());
  return true;
}

// The centre is the middle of the box, not the mean of the points: (0,0), (4,2) and (1,6) give the
// box (0,0) to (4,6) and the centre (2,3).
bool PolylineRecord::ComputeCenter() {
  Extents2d box;
  if (!UpdateBox(box)) return false;
  Center = box.center();
  CenterValid = true;
  return true;
}

double PolylineRecord::DistanceToCenter(double x, double y) {
  // The centre is worked out on first use and then reused while CenterValid stays set.
  if (!CenterValid) ComputeCenter();
  return std::hypot(Center.x - x, Center.y - y);
}

bool ImageRecord::GetPoint(int n, double& x, double& y) const {
  // The range check comes before the subtraction: with four points, n = 1 reads element 0, n = 4
  // reads element 3, and n = 0 never becomes a huge unsigned index.
  if (n < 1 || n > GetPointCount()) return false;
  x = ClipBoundary[static_cast<std::size_t>(n - 1)].x;
  y = ClipBoundary[static_cast<std::size_t>(n - 1)].y;
  return true;
}

bool ImageRecord::SetPoint(int n, double x, double y) {
  if (n < 1 || n > GetPointCount()) return false;
  ClipBoundary[static_cast<std::size_t>(n - 1)].set(x, y);
  return true;
}

// The corners may come in any order: (10,0) and (2,5) give Min (2,0) and Max (10,5).
ViewportRecord::ViewportRecord(int number, double scale, double x1, double y1, double x2, double y2)
    : Min(std::min(x1, x2), std::min(y1, y2)), Max(std::max(x1, x2), std::max(y1, y2)), Number(number),
      Scale(scale) {}

ViewRecord& DrawingModel::AddView(const OdString& name, int type, int serial) {
  views_.emplace_back(name, type);
  ForgetLayerLookups();  // the views' layer lists may have moved
  // Taken afresh because appending may reallocate the vector and move every view.
  view_ = &views_.back();
  view_->Serial = serial;
  layer_ = nullptr;
  colorGroup_ = nullptr;
  fontGroup_ = nullptr;
  savedLayer_ = nullptr;
  savedColorGroup_ = nullptr;
  return *view_;
}

bool DrawingModel::ReturnToView(const OdString& name) {
  bool found = false;
  for (ViewRecord& view : views_) {
    // The search runs on after a match, so the last view of the name wins. Without a match the
    // current place is untouched.
    if (view.Name == name) {
      view_ = &view;
      colorGroup_ = nullptr;
      found = true;
    }
  }
  if (!found) return false;
  layer_ = nullptr;
  fontGroup_ = nullptr;
  return true;
}

void DrawingModel::LeaveView() {
  view_ = nullptr;
  layer_ = nullptr;
  colorGroup_ = nullptr;
  savedLayer_ = nullptr;
  savedColorGroup_ = nullptr;
}

void DrawingModel::ForgetPlace() {
  colorGroup_ = nullptr;
  layer_ = nullptr;
  group_ = nullptr;
  fontGroup_ = nullptr;
}

void DrawingModel::Clear() {
  for (ViewRecord& view : views_) {
    view.Layers.clear();
    view.Groups.clear();
  }
  // Swapping with an empty vector also gives up the storage, which clear() would keep.
  std::vector<ViewRecord>().swap(views_);
  ForgetLayerLookups();
  view_ = nullptr;
  layer_ = nullptr;
  colorGroup_ = nullptr;
  fontGroup_ = nullptr;
  group_ = nullptr;
  inGroup_ = false;
  savedLayer_ = nullptr;
  savedColorGroup_ = nullptr;
}

bool DrawingModel::FileUnder(const OdString& layerName, int colorIndex,
                             const std::function<LayerRecord()>& newLayer) {
  std::list<LayerRecord>* layers = nullptr;
  // Both conditions count: BeginGroup without a view sets inGroup_ but opens no group, and
  // ForgetPlace drops group_ while inGroup_ stays set. Filing then falls back to the view's
  // layers.
  if (inGroup_ && group_)
    layers = &group_->Layers;
  else if (view_)
    layers = &view_->Layers;
  if (!layers) return false;

  // A name and colour filed under lately: their layer record and colour group as found before.
  for (Filed& answer : filed_) {
    // Unused slots hold a null list, and layers is not null here, so the comparison stops before
    // answer.layer is dereferenced.
    if (answer.layers == layers && answer.colorIndex == colorIndex && answer.layer->Name == layerName) {
      colorGroup_ = answer.group;
      layer_ = answer.layer;
      fontGroup_ = nullptr;
      return true;
    }
  }

  // The first layer of the name. A short list (a block reference's) is walked; a longer one is
  // looked up by name, so that finding the layer does not walk every layer of the view.
  LayerRecord* known = nullptr;
  if (layers->size() <= kLayersWalked) {
    for (LayerRecord& layer : *layers)
      if (layer.Name == layerName) {
        known = &layer;
        break;
      }
  } else {
    std::unordered_map<std::wstring, LayerRecord*>& index = layerIndex_[layers];
    // A size mismatch means the index is new or has missed layers, so it is rebuilt. emplace keeps
    // the earlier entry, so the first layer of a repeated name wins, as in the walk above.
    if (index.size() != layers->size()) {
      index.clear();
      for (LayerRecord& layer : *layers) index.emplace(layer.Name.str(), &layer);
    }
    if (auto it = index.find(layerName.str()); it != index.end() && it->second->Name == layerName)
      known = it->second;
  }
  if (known) {
    ColorGroupRecord* group = nullptr;
    for (ColorGroupRecord& g : known->ColorGroups)
      if (g.ColorIndex == colorIndex) {
        group = &g;
        break;
      }
    if (!group) {
      known->ColorGroups.emplace_back(colorIndex, known->Name);
      group = &known->ColorGroups.back();
    }
    colorGroup_ = group;
    layer_ = known;
  } else {
    LayerRecord layer = newLayer();
    layer.ColorGroups.emplace_back(colorIndex, layerName);
    layers->push_back(std::move(layer));
    // The pointers are taken from the list's own element, after the move, because the local record
    // is about to go.
    layer_ = &layers->back();
    if (layers->size() > kLayersWalked) {
      std::unordered_map<std::wstring, LayerRecord*>& index = layerIndex_[layers];
      // Only an index that was complete before the append is extended. The ninth layer finds an
      // empty index (0 + 1 is not 9) and leaves it for the next look-up to build; the tenth finds
      // nine entries and is added.
      if (index.size() + 1 == layers->size()) index.emplace(layer_->Name.str(), layer_);
    }
    colorGroup_ = &layer_->ColorGroups.back();
  }
  // The font group belonged to the previous place, so UseFontGroup must be called again after each
  // FileUnder before AddText.
  fontGroup_ = nullptr;
  Filed& answer = filed_[nextFiled_];
  // The slots are used in a ring: after slot 15 comes slot 0, so the seventeenth answer replaces
  // the first.
  nextFiled_ = (nextFiled_ + 1) % kFiledAnswers;
  answer = Filed{layers, colorIndex, layer_, colorGroup_};
  return true;
}

void DrawingModel::ForgetLayerLookups() {
  layerIndex_.clear();
  for (Filed& answer : filed_) answer = Filed{};
  nextFiled_ = 0;
}

bool DrawingModel::BeginGroup(GroupRecord group) {
  inGroup_ = true;
  if (!view_) return false;
  view_->Groups.push_back(std::move(group));
  group_ = &view_->Groups.back();
  // There is room for one saved place, so a group must be closed before the next is opened, or the
  // outer place is overwritten.
  savedLayer_ = layer_;
  savedColorGroup_ = colorGroup_;
  layer_ = nullptr;
  colorGroup_ = nullptr;
  return true;
}

void DrawingModel::EndGroup() {
  layer_ = savedLayer_;
  colorGroup_ = savedColorGroup_;
  savedLayer_ = nullptr;
  savedColorGroup_ = nullptr;
  inGroup_ = false;
  group_ = nullptr;
  fontGroup_ = nullptr;
}

void DrawingModel::SetGroupInsertionPoint(const OdGePoint3d& point) {
  if (group_) group_->SetInsertionPoint(point);
}

void DrawingModel::AddLine(LineRecord line) {
  if (colorGroup_) colorGroup_->Lines.push_back(std::move(line));
}

void DrawingModel::AddArc(ArcRecord arc) {
  if (colorGroup_) colorGroup_->Arcs.push_back(std::move(arc));
}

void DrawingModel::AddEllipse(EllipseRecord ellipse) {
  if (colorGroup_) colorGroup_->Ellipses.push_back(std::move(ellipse));
}

void DrawingModel::AddPolyline(PolylineRecord path, bool filled) {
  if (colorGroup_) (filled ? colorGroup_->Fills : colorGroup_->Polylines).push_back(std::move(path));
}

void DrawingModel::AddPoint(const OdGePoint2d& point) {
  if (colorGroup_) colorGroup_->Points.push_back(point);
}

void DrawingModel::AddImage(ImageRecord image) {
  if (colorGroup_) colorGroup_->Images.push_back(std::move(image));
}

FontGroupRecord* DrawingModel::FindFontGroup(const std::string& fontName, double height, const std::string& bigFont) {
  if (fontGroup_ && fontGroup_->FontName == fontName && fontGroup_->Height == height) return fontGroup_;
  if (!colorGroup_) return nullptr;
  // Font name and height must match exactly; bigFont takes no part in the match and is only stored
  // when a group is created.
  for (FontGroupRecord& group : colorGroup_->FontGroups)
    if (group.FontName == fontName && group.Height == height) return &group;
  FontGroupRecord group;
  group.FontName = fontName;
  group.StyleFont = bigFont;
  group.Height = height;
  colorGroup_->FontGroups.push_back(std::move(group));
  return &colorGroup_->FontGroups.back();
}

const FontGroupRecord* DrawingModel::UseFontGroup(const std::string& fontName, double height,
                                                  const std::string& bigFont) {
  fontGroup_ = FindFontGroup(fontName, height, bigFont);
  return fontGroup_;
}

namespace {

// A font group's first text makes room for two: the texts of a block reference (its attributes)
// mostly come in twos or more, and growing from one to two would copy the first.
void AppendText(FontGroupRecord& group, TextRecord&& text) {
  if (group.Texts.empty()) group.Texts.reserve(2);
  group.Texts.push_back(std::move(text));
}

}  // namespace

bool DrawingModel::AddTextInFontGroup(const std::string& fontName, double height, const std::string& bigFont,
                                      TextRecord text) {
  FontGroupRecord* group = FindFontGroup(fontName, height, bigFont);
  if (!group) return false;
  AppendText(*group, std::move(text));
  return true;
}

void DrawingModel::AddText(TextRecord&& text) {
  if (fontGroup_) AppendText(*fontGroup_, std::move(text));
}
