// The records the data-mining modes keep of what they find in a drawing and of the rows of
// their parameter documents: block references with their attributes, rooms with the block
// references inside them, "Areas" entries, "Blocks" rows, code-table rows, "DX4_UPDATE" rows
// and polyline contours. Texts are TextItem (translate/DrawingModel.h), room outlines
// RoomOutline (engine/RoomRecords.h) and attributes AttributeValue (device/BlockAttributes.h).
//
// Names, tags and layers are compared without regard to case throughout.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "device/BlockAttributes.h"
#include "engine/RoomRecords.h"
#include "kit/ge/GePoint.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"
#include "translate/DrawingModel.h"

// A text item from its parts; the extents stay empty and the item unused.
TextItem MakeTextItem(const std::string& handle, const OdString& text, const OdString& layer,
                      const OdGePoint3d& position);

// One block reference: handle and layer, the name of its block, its attributes in the order
// added, its insertion point, whether a room took it and the room it stands in.
class BlockInstance : public EntityKey {
 public:
  OdString BlockName;
  std::vector<AttributeValue> Attributes;
  OdGePoint3d Position;
  bool Assigned = false;
  OdString RoomReference;

  BlockInstance() = default;
  // The room reference starts as the block name.
  BlockInstance(const std::string& handle, const OdString& layer, const OdString& blockName,
                const OdGePoint3d& position);
  // Handle, layer, block name and insertion point; the attributes are emptied.
  void Set(const std::string& handle, const OdString& layer, const OdString& blockName, const OdGePoint3d& position);
  // False, and nothing changes, when an attribute with the tag is there already.
  bool AddAttribute(const OdString& tag, const OdString& value, bool visible);
  int GetAttributeCount() const { return static_cast<int>(Attributes.size()); }
  // False (outputs untouched) for an index outside the attributes.
  bool GetAttribute(int index, OdString& tag, OdString& value, bool& visible) const;
};

// A room outline with the block references that stand inside it. The blocks are positions in
// the block list the cluster was built from, so the list may grow while clusters exist.
class RoomCluster : public RoomOutline {
 public:
  std::string RoomReference;
  std::vector<unsigned> Blocks;

  // False when the position is there already.
  bool AddBlock(unsigned blockIndex);
  // The first of the cluster's blocks (in the list it was built from) with that block name.
  bool FindBlock(const OdArray<BlockInstance>& blocks, const OdString& blockName, BlockInstance& block) const;
};

// One entry of an "Areas" list: the room id, a handle, the areas, one list of colour codes per
// hatch layer (by the layer's position in the hatch-layer list), the texts (at most one per
// layer) and the position of the room text found for it.
struct AreaRecord {
  std::string RoomId;
  std::string Handle;
  double Area = 0.0;
  double ExtraArea = 0.0;
  std::vector<std::vector<int>> ColorCodes;
  std::vector<TextItem> Texts;
  OdGePoint3d Position;

  // Empties the room id and the handle and zeroes the areas; codes, texts and position stay.
  void Clear();
  // The first text on the layer gives its content and is marked used.
  bool FindTextByLayer(const OdString& layer, OdString& text);
  // A text on a layer the area has already is joined to that one after a blank (true);
  // otherwise it is added (false).
  bool AddText(const TextItem& text);
};

// One row of a "Blocks" list. The four attribute values carry a flag telling they were given.
class BlockData {
 public:
  void SetBlockName(const std::string& text) { m_blockName = text; }
  void SetRoomId(const std::string& text) { m_roomId = text; }
  void SetHandle(const std::string& text) { m_handle = text; }
  void SetOccupancy(const std::string& text) { m_occupancy = text; m_hasOccupancy = true; }
  void SetFloorCovering(const std::string& text) { m_floorCovering = text; m_hasFloorCovering = true; }
  void SetDesignation(const std::string& text) { m_designation = text; m_hasDesignation = true; }
  void SetOrganization(const std::string& text) { m_organization = text; m_hasOrganization = true; }
  const std::string& GetBlockName() const { return m_blockName; }
  const std::string& GetRoomId() const { return m_roomId; }
  const std::string& GetHandle() const { return m_handle; }
  // The stored text; the result tells whether it was given.
  bool GetOccupancy(std::string& text) const { text = m_occupancy; return m_hasOccupancy; }
  bool GetFloorCovering(std::string& text) const { text = m_floorCovering; return m_hasFloorCovering; }
  bool GetDesignation(std::string& text) const { text = m_designation; return m_hasDesignation; }
  bool GetOrganization(std::string& text) const { text = m_organization; return m_hasOrganization; }

 private:
  std::string m_blockName, m_roomId, m_handle, m_occupancy, m_floorCovering, m_designation, m_organization;
  bool m_hasOccupancy = false, m_hasFloorCovering = false, m_hasDesignation = false, m_hasOrganization = false;
};

// One row of a code table ("XData_Codes", "Room_Data_Codes"), or one value of an update row:
// the item index asked for (0 or less for none), the DXF group code and the name (the value
// text of an update value).
struct CodeEntry {
  int Index = -1;
  int Code = -1;
  OdString Name;

  CodeEntry() = default;
  CodeEntry(int index, int code, const std::string& utf8Name);
  bool MatchName(const OdString& name, int& code) const;
};

// One row of the room-type and organisation tables: code, name and text, with "\u" and "\U+"
// escapes of the name and the text resolved.
struct TypeCodeEntry {
  int Code = 0;
  OdString Name;
  OdString Text;

  TypeCodeEntry() = default;
  TypeCodeEntry(int code, const std::string& utf8Name, const std::string& utf8Text);
  bool GetText(const OdString& name, OdString& text) const;
  bool GetCode(const OdString& name, int& code) const;
};

// One name/value pair of a "DX4_UPDATE" row before it enters the row's map.
struct DX4UpdateValue {
  std::string Name;
  std::string Value;
};

// One row of the "DX4_UPDATE" list.
struct DX4Update {
  std::string PolylineHandle;
  std::string BlockHandle;
  int SysCode = 0;
  std::map<std::string, std::string> Values;  // the first pair of a name wins
  bool Flag = false;

  void Clear();
};

// A polyline kept as its vertex chain (z = 0), for its first and last point.
class PolylineContour : public EntityKey {
 public:
  OdGePoint3dArray Points;

  // False (point untouched) with fewer than two vertices.
  bool GetFirstPoint(OdGePoint3d& point) const;
  bool GetLastPoint(OdGePoint3d& point) const;
};

// Text with its "\u" and "\U+" escapes resolved; text without one is returned as it is.
OdString DecodeTextEscapes(const OdString& text);
