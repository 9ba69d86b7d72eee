// Room linking: room outlines on the room layers linked to the room numbers on the text layers.
#include "translate/RoomLinking.h"

#include <algorithm>

#include "common/PolygonGeometry.h"
#include "translate/TransSupport.h"

namespace {

// Layer names are compared without regard to letter case, in the narrow form the layer lists also
// use.
bool MatchesLayer(const LayerRecord& layer, const std::string& name) { return EqualsNoCase(layer.NarrowName, name); }

bool InsideOutline(const PolylineRecord& room, double x, double y) { return PointInPolygon(room.Points, x, y); }

}  // namespace

// Either setter may come first: the pairs are built once both lists are filled, since
// CreateRLTLMap returns early while one is empty.
void RoomLinker::SetRLayer(const OdString& list) {
  SplitAnyOf(RoomLayerNames, Ascii(list), ";", false);
  CreateRLTLMap(RoomLayerNames, TextLayerNames);
}

void RoomLinker::SetTLayer(const OdString& list) {
  SplitAnyOf(TextLayerNames, Ascii(list), ";", false);
  CreateRLTLMap(RoomLayerNames, TextLayerNames);
}

// Keys and values are stored in upper case. emplace leaves an existing key alone, so a room layer
// keeps the first text layer it was paired with: rooms "A;B" with texts "T1;T2" give A to T1 and B
// to T1.
void RoomLinker::CreateRLTLMap(const std::vector<std::string>& roomLayers,
                               const std::vector<std::string>& textLayers) {
  if (roomLayers.empty() || textLayers.empty()) return;
  // The names are taken by value because MakeUpper changes them in place; the lists keep their own
  // spelling.
  for (std::string room : roomLayers) {
    MakeUpper(room);
    for (std::string text : textLayers) {
      MakeUpper(text);
      RoomTextLayerMap.emplace(room, text);
    }
  }
}

bool RoomLinker::IsRoomLayer(const std::string& escapedName) const {
  return ContainsNoCase(RoomLayerNames, escapedName);
}

bool RoomLinker::IsTextLayer(const OdString& name) const {
  // The text layers are kept in their escaped form; the name is compared in the same form (not
  // made at all without text layers, the usual case: asked for every block reference).
  return !TextLayerNames.empty() && ContainsNoCase(TextLayerNames, Ascii(name));
}

// The key is raised to upper case to match the stored keys. The result is upper case too, so
// compare it without regard to case.
std::string RoomLinker::GetTextLayer(const std::string& roomLayer) const {
  std::string key(roomLayer);
  MakeUpper(key);
  auto hit = RoomTextLayerMap.find(key);
  return hit == RoomTextLayerMap.end() ? std::string() : hit->second;
}

RoomLinkResult RoomLinker::LinkRooms(ViewRecord& view, std::list<TextNode>& nodes,
                                     const OdArray<OdString>& attributeTags, const std::string& textLayerPostfix) {
  RoomLinkResult result;
  std::vector<std::string> linkedIds;
  int duplicates = 0;
  // The list of leftovers must be filled before linking starts, as each link then takes its number
  // out of it.
  SetUpUnlinked(view, result.Unlinked);

  // The id is taken by value because a repeated one is extended here before it is stored in the
  // room.
  auto handleLink = [&](PolylineRecord& room, std::string id, bool unique) {
    if (std::find(linkedIds.begin(), linkedIds.end(), id) != linkedIds.end()) {
      // The counter runs over the whole pass, not per number. With the postfix "_%DCNT", a second
      // "101" becomes "101_1" and a second "102" after it becomes "102_2". An empty postfix leaves
      // the repeated id unchanged.
      ++duplicates;
      std::string postfix = textLayerPostfix;
      ReplaceString(postfix, "%DCNT", std::to_string(duplicates));
      id += postfix;
    } else {
      linkedIds.push_back(id);
    }
    room.LinkId = id;
    room.IsLinked = true;
    RoomLinkEntry entry;
    FixRoomId(id, entry.Name, entry.RealName, unique);
    entry.Handle = room.Handle;
    entry.Area = room.Area;
    result.Links.push_back(entry);
    // The first link of a number removes it from the leftovers. Ids from text nodes, tagged
    // attributes or layer "0" may not be in the list, so a miss is normal.
    auto hit = std::find(result.Unlinked.begin(), result.Unlinked.end(), id);
    if (hit != result.Unlinked.end()) result.Unlinked.erase(hit);
  };
  auto linkLayers = [&](std::list<LayerRecord>& layers, const std::string& roomLayer, bool unique) {
    for (LayerRecord& layer : layers) {
      if (!MatchesLayer(layer, roomLayer)) continue;
      // ProcessNearestTL searches only marked layers, so the marks set during linking decide which
      // texts it can offer later.
      layer.LinkMark = true;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (PolylineRecord& room : group.Polylines)
          for (const std::string& textLayer : TextLayerNames) {
            std::string id;
            if (ProcessTL(view, nodes, room, textLayer, attributeTags, id)) handleLink(room, id, unique);
          }
    }
  };
  for (const std::string& roomLayer : RoomLayerNames) {
    linkLayers(view.Layers, roomLayer, true);
    // Names of rooms inside groups are not made unique and are not recorded as used, unlike those
    // on the view's own layers.
    for (GroupRecord& group : view.Groups) linkLayers(group.Layers, roomLayer, false);
  }
  return result;
}

// The sources are tried in a fixed order, text nodes first, then the view's own layers, then its
// groups, and the first text inside the outline wins. When nothing fits, id is left untouched and
// the result is false.
bool RoomLinker::ProcessTL(ViewRecord& view, std::list<TextNode>& nodes, const PolylineRecord& room,
                           const std::string& textLayer, const OdArray<OdString>& attributeTags,
                           std::string& id) const {
  // Text nodes of this view, whatever the text layer.
  for (TextNode& node : nodes) {
    // The node list covers several views, so nodes with another serial are passed over.
    if (node.ViewSerial != view.Serial) continue;
    if (InsideOutline(room, node.Corner1.x, node.Corner1.y)) {
      id = Ascii(node.Text);
      node.Used = true;
      return true;
    }
    node.Used = false;
  }
  for (LayerRecord& layer : view.Layers) {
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
  for (GroupRecord& block : view.Groups) {
    for (LayerRecord& layer : block.Layers) {
      // Inside a block, content on layer "0" takes on the layer of the insertion, so its texts are
      // considered along with those of the text layer.
      if (!MatchesLayer(layer, textLayer) && !EqualsNoCase(layer.NarrowName, std::string("0"))) continue;
      layer.LinkMark = true;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (FontGroupRecord& font : group.FontGroups)
          for (TextRecord& text : font.Texts) {
            bool candidate = text.LinkCandidate;
            // A text that is no candidate by itself still counts if its attribute tag is in the
            // list, letter case ignored. With an empty list only candidates remain.
            if (!candidate) {
              for (const OdString& tag : attributeTags)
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

// Appends to the given list in the order the texts are met. Only candidates on the named text
// layers are gathered; tagged attributes and block texts on layer "0" are not, so they do not show
// up as unlinked.
void RoomLinker::SetUpUnlinked(ViewRecord& view, std::vector<std::string>& list) const {
  auto collect = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!ContainsNoCase(TextLayerNames, layer.NarrowName)) continue;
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
  collect(view.Layers);
  for (GroupRecord& group : view.Groups) collect(group.Layers);
}

// Both names start as copies of the id and are changed byte for byte, so one index serves all
// three strings. "1.01" keeps its dot in name and becomes "1_01" in realName; control characters
// become underscores in both.
void RoomLinker::FixRoomId(const std::string& id, std::string& name, std::string& realName, bool unique) {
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
  // This has to follow the search for "&#x", because it turns "#" into an underscore and the
  // pattern would no longer be found.
  for (char& c : name)
    if (std::string("*%^$#@! ").find(c) != std::string::npos) c = '_';
  // Uniqueness comes last since the replacements can make different ids equal: "A 1" and "A#1"
  // both give "A_1", and the second is handed out as "A_1_0". Used names are kept for the life of
  // the linker, so they also count across views.
  if (unique) {
    while (std::find(UsedRoomNames.begin(), UsedRoomNames.end(), name) != UsedRoomNames.end()) name += "_0";
    UsedRoomNames.push_back(name);
  }
}

void RoomLinker::ProcessRLHB(ViewRecord& view) const {
  auto mark = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!ContainsNoCase(RoomLayerNames, layer.NarrowName)) continue;
      // Clearing the mark keeps ProcessNearestTL from taking texts off the room layers.
      layer.LinkMark = false;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (PolylineRecord& path : group.Polylines)
          if (path.IsClosed) path.IsRoom = true;
    }
  };
  mark(view.Layers);
  for (GroupRecord& group : view.Groups) mark(group.Layers);
}

// Nodes and layer texts compete for one shared best distance, and at most one of the two pointers
// is set. With a node at 5 and a text at 3 the text wins; on a tie the one met first stays, so a
// node beats a text. The id is only returned; storing it in the room is left to the caller.
bool RoomLinker::ProcessNearestTL(ViewRecord* view, std::list<TextNode>& nodes, PolylineRecord& room,
                                  std::string& id) const {
  double best = 99999999999.0;
  TextNode* bestNode = nullptr;
  TextRecord* bestText = nullptr;
  for (TextNode& node : nodes) {
    // Without a view the serial test falls away and nodes of every view are accepted.
    if (node.Used || (view && node.ViewSerial != view->Serial)) continue;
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
  if (view) {
    search(view->Layers);
    for (GroupRecord& group : view->Groups) search(group.Layers);
  }
  if (bestNode) {
    id = Ascii(bestNode->Text);
    // Marking the node as used takes it out of the next search, so it is not offered to another
    // room.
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

// Reads the ids that LinkRooms or LinkAttributeRoomIds stored, so it shows something only after
// one of them. The map is empty until both layer lists have been set.
void RoomLinker::CheckRLTL(ViewRecord& view) const {
  if (RoomTextLayerMap.empty()) return;
  auto list = [&](std::list<LayerRecord>& layers) {
    for (LayerRecord& layer : layers) {
      if (!ContainsNoCase(RoomLayerNames, layer.NarrowName)) continue;
      for (ColorGroupRecord& group : layer.ColorGroups)
        for (PolylineRecord& path : group.Polylines)
          if (!path.LinkId.empty() && IsDebugLevel(0)) WriteStdoutLine("RL/TL: " + path.LinkId);
    }
  };
  list(view.Layers);
  for (GroupRecord& group : view.Groups) list(group.Layers);
}

// Sets marks only on the view's own layers; layers inside groups are left as they are.
void RoomLinker::ProcessTLOnly(ViewRecord& view) const {
  if (!RoomLayerNames.empty() || TextLayerNames.empty()) return;
  for (LayerRecord& layer : view.Layers)
    if (ContainsNoCase(TextLayerNames, layer.NarrowName)) layer.LinkMark = true;
}

// An attribute goes to the first outline that contains it. If several lie in one room, the last
// replaces the earlier ids. Only LinkId is written: IsLinked and the link report are not touched,
// and outlines in groups are not searched.
void RoomLinker::LinkAttributeRoomIds(ViewRecord& view, const OdArray<TextItem>& attributes) const {
  for (const TextItem& item : attributes) {
    const OdGePoint3d& position = item.Position;
    bool done = false;
    for (LayerRecord& layer : view.Layers) {
      if (done || !ContainsNoCase(RoomLayerNames, layer.NarrowName)) continue;
      for (ColorGroupRecord& group : layer.ColorGroups) {
        for (PolylineRecord& path : group.Polylines)
          if (InsideOutline(path, position.x, position.y)) {
            path.LinkId = Ascii(item.GetText());
            done = true;
            break;
          }
        // The inner break leaves only the polylines, so the flag is needed to end the colour
        // groups here and to skip the remaining layers above.
        if (done) break;
      }
    }
  }
}
