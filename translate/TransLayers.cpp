// TRANS_BASE2: the drawing's layer definitions and the layer lists of the run.
#include <algorithm>
#include <string>
#include <unordered_map>

#include "TRANS_BASE2.h"
#include "TransSupport.h"

namespace {

// The definitions of LayerDefinitionList by name without regard to case, so that a drawing of
// many layers is defined and looked up in linear time. Rebuilt whenever the list changed other
// than through DefineLayer; every hit is checked against the list.
std::unordered_map<std::wstring, size_t> LayerDefinitionIndex;

std::wstring FoldedName(const OdString& name) {
  OdString folded(name);
  folded.makeLower();
  return folded.str();
}

const LayerDefinition* FindLayerDefinition(const OdString& name) {
  if (LayerDefinitionIndex.size() != LayerDefinitionList.size()) {
    LayerDefinitionIndex.clear();
    for (size_t i = 0; i < LayerDefinitionList.size(); ++i)
      LayerDefinitionIndex.emplace(FoldedName(LayerDefinitionList[i].Name), i);
  }
  auto known = LayerDefinitionIndex.find(FoldedName(name));
  if (known == LayerDefinitionIndex.end()) return nullptr;
  if (known->second < LayerDefinitionList.size() && LayerDefinitionList[known->second].Name.iCompare(name) == 0)
    return &LayerDefinitionList[known->second];
  // A name that folds like another but compares apart, or a list changed behind the index.
  for (const LayerDefinition& d : LayerDefinitionList)
    if (d.Name.iCompare(name) == 0) return &d;
  return nullptr;
}

}  // namespace

void TRANS_BASE2::DefineLayer(const OdString& name, bool off, bool frozen, bool hidden, bool plottable) {
  KV_TRACE("DefineLayer");
  if (FindLayerDefinition(name)) return;
  LayerDefinition d;
  d.Name = name;
  d.IsOff = off;
  d.IsFrozen = frozen;
  d.IsHidden = hidden;
  d.IsPlottable = plottable;
  LayerDefinitionList.push_back(d);
  LayerDefinitionIndex.emplace(FoldedName(name), LayerDefinitionList.size() - 1);
}

bool TRANS_BASE2::GetLayerInfo(const OdString& name, bool* off, bool* frozen, bool* hidden, bool* plottable) {
  KV_TRACE("GetLayerInfo");
  const LayerDefinition* d = FindLayerDefinition(name);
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
    n.replace(L'|', L'_');
    if (!OutputLayersOffList.contains(n)) OutputLayersOffList.append(n);
  }
}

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
  BlockNameFilter = filter;
  BlockNameFilter.makeUpper();
  SplitAnyOf(BlockNameList, Ascii(BlockNameFilter), ";", false);
}

bool TRANS_BASE2::IsLayerShown(const std::string& narrowName, const OdString& name) {
  if (!OnLayerFilter.empty()) return ContainsNoCase(OnLayerFilter, narrowName);
  if (!OffLayerFilter.empty()) return !ContainsNoCase(OffLayerFilter, narrowName);
  bool shown = CheckLayerStatus(name);
  if (ContainsNoCase(PartOnLayerFilter, narrowName)) shown = true;
  if (ContainsNoCase(PartOffLayerFilter, narrowName)) shown = false;
  return shown;
}
