// TRANS_BASE2: the drawing's layer definitions and the layer lists of the run.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "translate/TRANS_BASE2.h"
#include "translate/TransSupport.h"

namespace {

// The hash index compares its keys exactly, so both the stored names and the name looked for must
// go through this same lower-case form.
std::wstring FoldedName(const OdString& name) {
  OdString folded(name);
  folded.makeLower();
  return folded.str();
}

// The definition of that name (without regard to case) in the list, through the index of the
// list by folded name. The index is rebuilt whenever the list changed other than through
// DefineLayer; every hit is checked against the list.
const LayerDefinition* FindLayerDefinition(const std::vector<LayerDefinition>& list,
                                           std::unordered_map<std::wstring, size_t>& index,
                                           const OdString& name) {
  // The sizes are the sign that the list has changed. While rebuilding, emplace keeps the entry
  // already present, so of two names that fold alike the first in the list wins, as in a search
  // from the front. The pointer returned points into the vector and holds only until the list
  // grows.
  if (index.size() != list.size()) {
    index.clear();
    for (size_t i = 0; i < list.size(); ++i)
      index.emplace(FoldedName(list[i].Name), i);
  }
  auto known = index.find(FoldedName(name));
  if (known == index.end()) return nullptr;
  if (known->second < list.size() && list[known->second].Name.iCompare(name) == 0)
    return &list[known->second];
  // A name that folds like another but compares apart, or a list changed behind the index.
  for (const LayerDefinition& d : list)
    if (d.Name.iCompare(name) == 0) return &d;
  return nullptr;
}

}  // namespace

// The first definition of a name stands: a later call for the same layer, in whatever case,
// changes none of its states.
void TRANS_BASE2::DefineLayer(const OdString& name, bool off, bool frozen, bool hidden, bool plottable) {
  KV_TRACE("DefineLayer");
  if (FindLayerDefinition(LayerDefinitionList, LayerDefinitionIndex, name)) return;
  LayerDefinition d;
  d.Name = name;
  d.IsOff = off;
  d.IsFrozen = frozen;
  d.IsHidden = hidden;
  d.IsPlottable = plottable;
  LayerDefinitionList.push_back(d);
  // Entering the position at once keeps the index as long as the list, which spares the next
  // lookup a full rebuild.
  LayerDefinitionIndex.emplace(FoldedName(name), LayerDefinitionList.size() - 1);
}

// Each output pointer may be null when the caller does not need that state. For an unknown layer
// the result is false and nothing is written.
bool TRANS_BASE2::GetLayerInfo(const OdString& name, bool* off, bool* frozen, bool* hidden, bool* plottable) {
  KV_TRACE("GetLayerInfo");
  const LayerDefinition* d = FindLayerDefinition(LayerDefinitionList, LayerDefinitionIndex, name);
  if (!d) return false;
  if (off) *off = d->IsOff;
  if (frozen) *frozen = d->IsFrozen;
  if (hidden) *hidden = d->IsHidden;
  if (plottable) *plottable = d->IsPlottable;
  return true;
}

int TRANS_BASE2::AddHandleLayer(const OdString& list) {
  SplitListReverse(list, HandleLayerList, true);
  return 0;
}

// AllHandleLayers overrides the list, even an empty one. The name is looked for in upper case, so
// entries must be stored in upper case to be found.
bool TRANS_BASE2::IsHandleLayer(const OdString& name) const {
  if (AllHandleLayers) return true;
  if (HandleLayerList.isEmpty()) return false;
  OdString upper(name);
  upper.makeUpper();
  return HandleLayerList.contains(upper);
}

namespace {
void AppendUnique(std::vector<std::string>& list, const std::string& text) {
  if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
}
}  // namespace

void TRANS_BASE2::AddOffLayer(const OdString& name) { AppendUnique(DrawingOffLayers, Ascii(name)); }

void TRANS_BASE2::AddFrozenLayer(const OdString& name) { AppendUnique(DrawingFrozenLayers, Ascii(name)); }

void TRANS_BASE2::SetOutputLayersOff(const OdArray<OdString>& names) {
  KV_TRACE("SetOutputLayersOff");
  for (const OdString& name : names) {
    OdString n(name);
    // The names are compared and kept in their changed form: "PLAN|WALL" is stored as "PLAN_WALL",
    // and a later "PLAN_WALL" adds nothing.
    n.replace(L'|', L'_');
    if (!OutputLayersOffList.contains(n)) OutputLayersOffList.append(n);
  }
}

// Takes names separated by semicolons, as the three setters below do. IsLayerShown consults this
// list only while the on list is empty.
void TRANS_BASE2::SetOffLayers(const OdString& list) {
  KV_TRACE("SetOffLayers");
  SplitAnyOf(OffLayerFilter, Ascii(list), ";", false);
}

void TRANS_BASE2::SetOnLayers(const OdString& list) {
  KV_TRACE("SetOnLayers");
  SplitAnyOf(OnLayerFilter, Ascii(list), ";", false);
}

void TRANS_BASE2::SetPartOffLayers(const OdString& list) {
  KV_TRACE("SetPartOffLayers");
  SplitAnyOf(PartOffLayerFilter, Ascii(list), ";", false);
}

void TRANS_BASE2::SetPartOnLayers(const OdString& list) {
  KV_TRACE("SetPartOnLayers");
  SplitAnyOf(PartOnLayerFilter, Ascii(list), ";", false);
}

void TRANS_BASE2::SetBlockName(const OdString& filter) {
  KV_TRACE("SetBlockName");
  // The whole filter and the list split from it are both kept in upper case, so names compared
  // with them must be too.
  BlockNameFilter = filter;
  BlockNameFilter.makeUpper();
  SplitAnyOf(BlockNameList, Ascii(BlockNameFilter), ";", false);
}

// Decides by precedence. An on list alone decides, then an off list alone; only without both does
// the layer's own status count, corrected by the two part lists. With "A" in the on list, B is
// hidden whatever the other lists say. A name in both part lists is hidden, because the off test
// comes last.
bool TRANS_BASE2::IsLayerShown(const std::string& narrowName, const OdString& name) {
  if (!OnLayerFilter.empty()) return ContainsNoCase(OnLayerFilter, narrowName);
  if (!OffLayerFilter.empty()) return !ContainsNoCase(OffLayerFilter, narrowName);
  bool shown = CheckLayerStatus(name);
  if (ContainsNoCase(PartOnLayerFilter, narrowName)) shown = true;
  if (ContainsNoCase(PartOffLayerFilter, narrowName)) shown = false;
  return shown;
}
