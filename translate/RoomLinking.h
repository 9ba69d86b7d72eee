// Room linking: the room outlines on the room layers get the room numbers written on the text
// layers (texts and text nodes inside them), and the names rooms are given in the output.
//
// The linker owns the room and text layer lists and the names handed out; it works on one view of
// the drawing model at a time and writes the room ids, flags and marks into that view. The writer
// owns the linker and writes its side files.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "translate/DrawingModel.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// One room link found by ProcessRLTL, as the link report lists it.
struct RoomLinkEntry {
  std::string Name;
  std::string Handle;
  double Area = 0;
  std::string RealName;
};

// What one linking pass of a view found: the links in order and the room numbers left over.
struct RoomLinkResult {
  std::vector<RoomLinkEntry> Links;
  std::vector<std::string> Unlinked;
};

class RoomLinker {
 public:
  // ---- Layer lists (escaped layer names, ';'-separated) ----
  void SetRLayer(const OdString& list);
  void SetTLayer(const OdString& list);
  const std::vector<std::string>& RoomLayers() const { return RoomLayerNames; }
  const std::vector<std::string>& TextLayers() const { return TextLayerNames; }
  bool IsRoomLayer(const std::string& escapedName) const;
  bool IsTextLayer(const OdString& name) const;
  // The text layer paired with a room layer (letter case ignored); empty when none.
  std::string GetTextLayer(const std::string& roomLayer) const;

  // ---- Linking a view ----
  // Links every closed outline on a room layer to the number inside it, marks the layers looked
  // at, and collects the links and the numbers left unlinked. Numbers met twice get the text
  // layer postfix (textLayerPostfix, its "%DCNT" replaced) with their repeat count.
  // attributeTags: attribute tags whose texts also count as room numbers in blocks.
  RoomLinkResult LinkRooms(ViewRecord& view, std::list<TextNode>& nodes, const OdArray<OdString>& attributeTags,
                           const std::string& textLayerPostfix);
  // The room number inside the outline: a text node of the view, a candidate text on the text
  // layer, or in a block a candidate or tagged text on the text layer or layer "0".
  bool ProcessTL(ViewRecord& view, std::list<TextNode>& nodes, const PolylineRecord& room,
                 const std::string& textLayer, const OdArray<OdString>& attributeTags, std::string& id) const;
  // The candidate texts of the text layers, each once.
  void SetUpUnlinked(ViewRecord& view, std::vector<std::string>& list) const;
  // Marks the closed outlines on room layers as rooms (rooms named by their handles).
  void ProcessRLHB(ViewRecord& view) const;
  // The unused text node or marked-layer text of the view nearest to the outline's centre; without
  // a view, the nearest unused text node of any view.
  bool ProcessNearestTL(ViewRecord* view, std::list<TextNode>& nodes, PolylineRecord& room, std::string& id) const;
  // Debug listing of the linked rooms.
  void CheckRLTL(ViewRecord& view) const;
  // With text layers only: marks the text layers of the view.
  void ProcessTLOnly(ViewRecord& view) const;
  // Each attribute text inside a room outline becomes that room's id.
  void LinkAttributeRoomIds(ViewRecord& view, const OdArray<TextItem>& attributes) const;

  // ---- Room names ----
  // The output name (no characters outside ASCII, no markup or punctuation) and the real name
  // (no dots or commas) of a room id; unique: the name is made unique among those handed out.
  void FixRoomId(const std::string& id, std::string& name, std::string& realName, bool unique);

 private:
  void CreateRLTLMap(const std::vector<std::string>& roomLayers, const std::vector<std::string>& textLayers);

  std::vector<std::string> RoomLayerNames;
  std::vector<std::string> TextLayerNames;
  std::map<std::string, std::string> RoomTextLayerMap;
  std::vector<std::string> UsedRoomNames;
};
