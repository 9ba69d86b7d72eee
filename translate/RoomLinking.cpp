// TRANS_BASE2: linking room outlines on the room layers to the room numbers on the text layers.
#include <algorithm>

#include "common/ParameterGlobals.h"
#include "TRANS_BASE2.h"
#include "TransSupport.h"
#include "common/PolygonGeometry.h"

namespace {

bool MatchesLayer(const LayerRecord& layer, const std::string& name) { return EqualsNoCase(layer.NarrowName, name); }

bool InsideOutline(const PolylineRecord& room, double x, double y) { return PointInPolygon(room.Points, x, y); }

}  // namespace

void TRANS_BASE2::SetRLayer(const OdString& list) {
  SplitAnyOf(RoomLayers, Ascii(list), ";", false);
  CreateRLTLMap(RoomLayers, TextLayers);
}

void TRANS_BASE2::SetTLayer(const OdString& list) {
  SplitAnyOf(TextLayers, Ascii(list), ";", false);
  CreateRLTLMap(RoomLayers, TextLayers);
}

void TRANS_BASE2::CreateRLTLMap(std::vector<std::string> roomLayers, std::vector<std::string> textLayers) {
  if (roomLayers.empty() || textLayers.empty()) return;
  for (std::string room : roomLayers) {
    MakeUpper(room);
    for (std::string text : textLayers) {
      MakeUpper(text);
      RoomTextLayerMap.emplace(room, text);
    }
  }
}

bool TRANS_BASE2::IsTextLayer(const OdString& name) const {
  // The text layers are kept in their escaped form; the name is compared in the same form.
  return ContainsNoCase(TextLayers, Ascii(name));
}

std::string TRANS_BASE2::GetTextLayer(const std::string& roomLayer) const {
  std::string key(roomLayer);
  MakeUpper(key);
  auto hit = RoomTextLayerMap.find(key);
  return hit == RoomTextLayerMap.end() ? std::string() : hit->second;
}

void TRANS_BASE2::ProcessRLTL() {
  KV_TRACE("ProcessRLTL");
  if (RoomLayers.empty() || TextLayers.empty()) return;
  LinkedRoomIds.clear();
  DuplicateRoomCount = 0;

  // The base name of the side files: the output name without its extension.
  std::string base = DecodeToUtf8(OutputFileName);
  {
    const std::size_t dot = base.rfind('.');
    const std::size_t slash = base.find_last_of("/\\");
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  }
  if (!SampleData.isEmpty()) WriteLeasePlanFile(base);

  std::vector<std::string> unlinked;
  SetUpUnlinked(unlinked);
  std::vector<RoomLinkEntry> links;

  auto handleLink = [&](PolylineRecord& room, std::string id, bool unique) {
    if (std::find(LinkedRoomIds.begin(), LinkedRoomIds.end(), id) != LinkedRoomIds.end()) {
      ++DuplicateRoomCount;
      std::string postfix = TextLayerPostfix;
      ReplaceString(postfix, "%DCNT", std::to_string(DuplicateRoomCount));
      id += postfix;
    } else {
      LinkedRoomIds.push_back(id);
    }
    room.LinkId = id;
    room.IsLinked = true;
    RoomLinkEntry entry;
    FixRoomId(id, entry.Name, entry.RealName, unique);
    entry.Handle = room.Handle;
    entry.Area = room.Area;
    links.push_back(entry);
    auto hit = std::find(unlinked.begin(), unlinked.end(), id);
    if (hit != unlinked.end()) unlinked.erase(hit);
  };
  auto linkLayers = [&](std::list<LayerRecord>& layers, const std::string& roomLayer, bool unique) {
    for (LayerRecord& layer : layers) {
      if (!MatchesLayer(layer, roomLayer)) continue;
      layer.LinkMark = true;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (PolylineRecord& room : group.Polylines)
          for (const std::string& textLayer : TextLayers) {
            std::string id;
            if (ProcessTL(room, textLayer, id)) handleLink(room, id, unique);
          }
    }
  };
  if (CurrentView) {
    for (const std::string& roomLayer : RoomLayers) {
      linkLayers(CurrentView->Layers, roomLayer, true);
      for (GroupRecord& group : CurrentView->Groups) linkLayers(group.Layers, roomLayer, false);
    }
  }
  WriteLinkReport(base, links, unlinked);
}

bool TRANS_BASE2::ProcessTL(PolylineRecord room, const std::string& textLayer, std::string& id) {
  if (!CurrentView) return false;
  // Text nodes of this view, whatever the text layer.
  for (TextNode& node : TextNodeList) {
    if (node.ViewSerial != CurrentView->Serial) continue;
    if (InsideOutline(room, node.Corner1.x, node.Corner1.y)) {
      id = Ascii(node.Text);
      node.Used = true;
      return true;
    }
    node.Used = false;
  }
  for (LayerRecord& layer : CurrentView->Layers) {
    if (!MatchesLayer(layer, textLayer)) continue;
    layer.LinkMark = true;
    for (ColorGroupRecord& group : layer.ColorGroups)
      for (FontGroupRecord& font : group.FontGroups)
        for (TextRecord& text : font.Texts) {
          if (!text.LinkCandidate) continue;
          if (InsideOutline(room, text.Position.x, text.Position.y)) {
            id = Ascii(text.Text);
            text.Linked = true;
            return true;
          }
          text.Linked = false;
        }
  }
  for (GroupRecord& block : CurrentView->Groups) {
    for (LayerRecord& layer : block.Layers) {
      if (!MatchesLayer(layer, textLayer) && !EqualsNoCase(layer.NarrowName, std::string("0"))) continue;
      layer.LinkMark = true;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (FontGroupRecord& font : group.FontGroups)
          for (TextRecord& text : font.Texts) {
            bool candidate = text.LinkCandidate;
            if (!candidate && !AttributeNameText.isEmpty()) {
              for (const OdString& tag : AttributeNameList)
                if (tag.iCompare(text.AttributeTag) == 0) {
                  candidate = true;
                  break;
                }
            }
            if (!candidate) continue;
            if (InsideOutline(room, text.Position.x, text.Position.y)) {
              id = Ascii(text.Text);
              VerboseMessage("rmId", id);
              text.Linked = true;
              return true;
            }
            text.Linked = false;
          }
    }
  }
  return false;
}

void TRANS_BASE2::SetUpUnlinked(std::vector<std::string>& list) {
  if (!CurrentView) return;
  auto collect = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!ContainsNoCase(TextLayers, layer.NarrowName)) continue;
      layer.LinkMark = true;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (FontGroupRecord& font : group.FontGroups)
          for (TextRecord& text : font.Texts) {
            if (!text.LinkCandidate) continue;
            const std::string id = Ascii(text.Text);
            if (std::find(list.begin(), list.end(), id) == list.end()) list.push_back(id);
          }
    }
  };
  collect(CurrentView->Layers);
  for (GroupRecord& group : CurrentView->Groups) collect(group.Layers);
}

void TRANS_BASE2::FixRoomId(const std::string& id, std::string& name, std::string& realName, bool unique) {
  name = id;
  realName = id;
  for (std::size_t i = 0; i < id.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(id[i]);
    if (c >= 128) name[i] = '_';
    if (c == '.' || c == ',') realName[i] = '_';
    if (c < 32) {
      name[i] = '_';
      realName[i] = '_';
    }
  }
  for (std::size_t p = name.find("&#x"); p != std::string::npos; p = name.find("&#x", p + 1)) {
    if (name.find(';', p + 3) == p + 8) {
      name[p] = '_';
      name.erase(p + 1, 7);
    }
  }
  for (char& c : name)
    if (std::string("*%^$#@! ").find(c) != std::string::npos) c = '_';
  if (unique) {
    while (std::find(UsedRoomNames.begin(), UsedRoomNames.end(), name) != UsedRoomNames.end()) name += "_0";
    UsedRoomNames.push_back(name);
  }
}

void TRANS_BASE2::ProcessRLHB() {
  KV_TRACE("ProcessRLHB");
  if (RoomLayers.empty() || !TextLayers.empty() || !HandleBased || !CurrentView) return;
  auto mark = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!ContainsNoCase(RoomLayers, layer.NarrowName)) continue;
      layer.LinkMark = false;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (PolylineRecord& path : group.Polylines)
          if (path.IsClosed) path.IsRoom = true;
    }
  };
  mark(CurrentView->Layers);
  for (GroupRecord& group : CurrentView->Groups) mark(group.Layers);
}

bool TRANS_BASE2::ProcessNearestTL(PolylineRecord& room, std::string& id) {
  double best = 99999999999.0;
  TextNode* bestNode = nullptr;
  TextRecord* bestText = nullptr;
  for (TextNode& node : TextNodeList) {
    if (node.Used || (CurrentView && node.ViewSerial != CurrentView->Serial)) continue;
    const double d = room.DistanceToCenter(node.Corner1.x, node.Corner1.y);
    if (d < best) {
      best = d;
      bestNode = &node;
      bestText = nullptr;
    }
  }
  auto search = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!layer.LinkMark) continue;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (FontGroupRecord& font : group.FontGroups)
          for (TextRecord& text : font.Texts) {
            const double d = room.DistanceToCenter(text.Position.x, text.Position.y);
            if (d < best) {
              best = d;
              bestText = &text;
              bestNode = nullptr;
            }
          }
    }
  };
  if (CurrentView) {
    search(CurrentView->Layers);
    for (GroupRecord& group : CurrentView->Groups) search(group.Layers);
  }
  if (bestNode) {
    id = Ascii(bestNode->Text);
    bestNode->Used = true;
    return true;
  }
  if (bestText) {
    id = Ascii(bestText->Text);
    bestText->Linked = true;
    return true;
  }
  return false;
}

void TRANS_BASE2::CheckRLTL() {
  if (RoomTextLayerMap.empty() || !CurrentView) return;
  auto list = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!ContainsNoCase(RoomLayers, layer.NarrowName)) continue;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (PolylineRecord& path : group.Polylines)
          if (!path.LinkId.empty() && IsDebugLevel(0)) WriteStdoutLine("RL/TL: " + path.LinkId);
    }
  };
  list(CurrentView->Layers);
  for (GroupRecord& group : CurrentView->Groups) list(group.Layers);
}

void TRANS_BASE2::ProcessTLOnly() {
  if (!RoomLayers.empty() || TextLayers.empty() || !CurrentView) return;
  for (LayerRecord& layer : CurrentView->Layers)
    if (ContainsNoCase(TextLayers, layer.NarrowName)) layer.LinkMark = true;
}

void TRANS_BASE2::LinkAttributeRoomIds() {
  if (!AttributePositionSource) return;
  OdArray<TextItem> attributes;
  AttributePositionSource(attributes);
  LinkAttributeRoomIds(attributes);
}

void TRANS_BASE2::LinkAttributeRoomIds(const OdArray<TextItem>& attributes) {
  if (!CurrentView) return;
  for (const TextItem& item : attributes) {
    const OdGePoint3d& position = item.Position;
    bool done = false;
    for (LayerRecord& layer : CurrentView->Layers) {
      if (done || !ContainsNoCase(RoomLayers, layer.NarrowName)) continue;
      for (ColorGroupRecord& group : layer.ColorGroups) {
        for (PolylineRecord& path : group.Polylines)
          if (InsideOutline(path, position.x, position.y)) {
            path.LinkId = Ascii(item.GetText());
            done = true;
            break;
          }
        if (done) break;
      }
    }
  }
}
