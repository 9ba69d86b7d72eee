// The data-mining records and their operations.
#include "datamining/MiningRecords.h"

#include <algorithm>

#include "common/TextConversions.h"

// Builds and searches the records that the modes fill. Lookups by name ignore case, take the first
// match in list order, and write their outputs only when they return true, so callers can set a
// default beforehand. A RoomCluster stores indexes into a separate array of blocks, not the blocks
// themselves, so that array must keep its order while clusters refer to it.
TextItem MakeTextItem(const std::string& handle, const OdString& text, const OdString& layer,
                      const OdGePoint3d& position) {
  TextItem item;
  item.Handle = handle;
  item.Text = text;
  item.Layer = layer;
  item.Position = position;
  return item;
}

// ---- BlockInstance -------------------------------------------------------------------------------

BlockInstance::BlockInstance(const std::string& handle, const OdString& layer, const OdString& blockName,
                             const OdGePoint3d& position)
    : BlockName(blockName), Position(position), RoomReference(blockName) {
  Handle = handle;
  Layer = layer;
}

// Reuses the object for another block. The old attributes must go, because AddAttribute would
// refuse new values for tags that are still present.
void BlockInstance::Set(const std::string& handle, const OdString& layer, const OdString& blockName,
                        const OdGePoint3d& position) {
  Handle = handle;
  Layer = layer;
  BlockName = blockName;
  Position = position;
  Attributes.clear();
}

// The first value of a tag wins. After "NAME", adding "name" returns false and changes nothing.
bool BlockInstance::AddAttribute(const OdString& tag, const OdString& value, bool visible) {
  for (const AttributeValue& attribute : Attributes)
    if (attribute.tag.iCompare(tag) == 0) return false;
  Attributes.push_back(AttributeValue{tag, value, visible});
  return true;
}

bool BlockInstance::GetAttribute(int index, OdString& tag, OdString& value, bool& visible) const {
  if (index < 0 || index >= GetAttributeCount()) return false;
  const AttributeValue& attribute = Attributes[static_cast<size_t>(index)];
  tag = attribute.tag;
  value = attribute.value;
  visible = attribute.visible;
  return true;
}

// ---- RoomCluster ---------------------------------------------------------------------------------

bool RoomCluster::AddBlock(unsigned blockIndex) {
  // An index is stored once, and the order of adding is kept; FindBlock searches in that order.
  if (std::find(Blocks.begin(), Blocks.end(), blockIndex) != Blocks.end()) return false;
  Blocks.push_back(blockIndex);
  return true;
}

bool RoomCluster::FindBlock(const OdArray<BlockInstance>& blocks, const OdString& blockName,
                            BlockInstance& block) const {
  for (unsigned index : Blocks) {
    // An index beyond the array is skipped, so a shorter array than the one the cluster was built
    // from causes no out-of-range access.
    if (index >= blocks.size()) continue;
    if (blocks[index].BlockName.iCompare(blockName) == 0) {
      block = blocks[index];
      return true;
    }
  }
  return false;
}

// ---- AreaRecord ----------------------------------------------------------------------------------

void AreaRecord::Clear() {
  RoomId.clear();
  Handle.clear();
  Area = 0.0;
  ExtraArea = 0.0;
}

bool AreaRecord::FindTextByLayer(const OdString& layer, OdString& text) {
  for (TextItem& item : Texts) {
    if (item.Layer.iCompare(layer) == 0) {
      text = item.Text;
      // Finding a text also marks it as used, which is why this lookup is not const.
      item.Used = true;
      return true;
    }
  }
  return false;
}

// Keeps one text per layer. "Coffee" followed by "House" on the same layer becomes "Coffee House"
// and returns true; the first text's handle and position stay. A false result means that a new
// entry was added.
bool AreaRecord::AddText(const TextItem& text) {
  for (TextItem& item : Texts) {
    if (item.Layer.iCompare(text.Layer) == 0) {
      item.Text = item.Text + L" " + text.Text;
      return true;
    }
  }
  Texts.push_back(text);
  return false;
}

// ---- Code tables ---------------------------------------------------------------------------------

CodeEntry::CodeEntry(int index, int code, const std::string& utf8Name)
    : Index(index), Code(code), Name(Utf8ToOdString(utf8Name)) {}

bool CodeEntry::MatchName(const OdString& name, int& code) const {
  if (Name.iCompare(name) != 0) return false;
  code = Code;
  return true;
}

// Name and text are decoded once, here, so later lookups compare against the readable form.
TypeCodeEntry::TypeCodeEntry(int code, const std::string& utf8Name, const std::string& utf8Text)
    : Code(code),
      Name(DecodeTextEscapes(Utf8ToOdString(utf8Name))),
      Text(DecodeTextEscapes(Utf8ToOdString(utf8Text))) {}

bool TypeCodeEntry::GetText(const OdString& name, OdString& text) const {
  if (Name.iCompare(name) != 0) return false;
  text = Text;
  return true;
}

bool TypeCodeEntry::GetCode(const OdString& name, int& code) const {
  if (Name.iCompare(name) != 0) return false;
  code = Code;
  return true;
}

void DX4Update::Clear() {
  PolylineHandle.clear();
  BlockHandle.clear();
  SysCode = 0;
  Values.clear();
}

// ---- PolylineContour -----------------------------------------------------------------------------

bool PolylineContour::GetFirstPoint(OdGePoint3d& point) const {
  // Fewer than two points do not make a contour, so a single point is reported as having no first
  // or last point.
  if (Points.size() < 2) return false;
  point = Points.first();
  return true;
}

bool PolylineContour::GetLastPoint(OdGePoint3d& point) const {
  if (Points.size() < 2) return false;
  point = Points.last();
  return true;
}

OdString DecodeTextEscapes(const OdString& text) {
  // Text with neither escape marker is returned unchanged, without going through the decoder.
  if (text.find(L"\\u") < 0 && text.find(L"\\U+") < 0) return text;
  return DecodeUnicodeEscapes(text);
}
