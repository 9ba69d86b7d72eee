// Extended data as the data-mining and facility modes hold it: one value (XDataItem), the item
// list that both records carry with its operations (XDataItemList), an XData definition or a
// set of values read from a drawing (XDataRecord) and the values of one room that an update
// writes (XDataUpdate).
//
// Names and string values are compared without regard to case, integers exactly. The searches
// do not look at the group code.
#pragma once

#include <string>

#include "datamining/MiningRecords.h"
#include "kit/db/DbObjectId.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// One value with its position in its list (from 1; -1 when not placed), its DXF group code
// (1000 string, 1001 application, 1005 handle, 1040 real, 1070/1071 integer) and name. Only the
// value field of its code is meaningful.
struct XDataItem {
  int Index = -1;
  int Code = 0;
  OdString Name;
  OdString StringValue;
  int IntValue = -1;
  double RealValue = 0.0;

  XDataItem() = default;
  // A string (1000), an integer (1071) or a real (1040); index -1, no name.
  explicit XDataItem(const OdString& value);
  explicit XDataItem(int value);
  explicit XDataItem(double value);
  // A value given as text: 1071 reads it as a decimal integer (0 without digits), 1040 as a
  // real (0 without a number); any other code keeps the text.
  XDataItem(int code, const OdString& name, const OdString& text);

  void SetIndex(int index) { Index = index; }
  void SetName(const OdString& name) { Name = name; }
  // The value as text: strings (1000, 1001, 1005) as UTF-8, integers (1070, 1071) "%d", reals
  // (1040) "%f"; empty for other codes.
  std::string GetText() const;
};

using XDataItemArray = OdArray<XDataItem>;

// The item list of XDataRecord and XDataUpdate. Every add appends at the end; the next index is
// the number of items before the addition plus 1.
class XDataItemList {
 public:
  XDataItemArray Items;

  // Gives the caller's item the next index, then appends a copy of it.
  bool AddItem(XDataItem& item);
  // False when an item with this name and value is there already.
  bool AddStringItem(const OdString& name, const OdString& value);
  bool AddIntItem(const OdString& name, int value);
  bool AddTypedItem(int code, const OdString& text);
  bool AddRealItem(double value);
  bool AddIntValue(int value);
  // The entry's code, its name as the value text; its index when above 0, else the next one.
  bool AddCodeItem(const CodeEntry& entry);

  bool FindStringItem(const OdString& name, const OdString& value) const;
  bool FindIntItem(const OdString& name, int value) const;
  bool FindNameByValue(const OdString& value, OdString& name) const;
  bool FindNameByInt(int value, OdString& name) const;
  // The first item whose index equals the one given.
  bool GetItemText(int index, OdString& text) const;
  bool GetItem(int index, XDataItem& item) const;
  int GetItemCount() const { return static_cast<int>(Items.size()); }

 protected:
  int NextIndex() const { return GetItemCount() + 1; }
  void Append(XDataItem item);
};

// An XData definition ("XData" section) or the values gathered from a drawing.
class XDataRecord : public XDataItemList {
 public:
  int Code = -1;
  OdString Name;
  OdString SecondName;
  int Index = -1;
  double Value = 0.0;

  XDataRecord() = default;
  XDataRecord(int code, const OdString& text) : Code(code), SecondName(text) {}
  void Clear() { *this = XDataRecord(); }
};

// The values of one room to write: the object they belong to, a second handle (the entity that
// carries a facility entry), the room number, its SysCode and whether it was applied.
class XDataUpdate : public XDataItemList {
 public:
  OdDbHandle Handle;
  OdDbHandle SecondHandle;
  OdString RoomNumber;
  int SysCode = 0;
  bool Processed = false;

  XDataUpdate() = default;
  explicit XDataUpdate(const OdDbHandle& handle) : Handle(handle) {}
  // Everything but the second handle back to its start value.
  void Clear();
  void SetProcessed(bool processed) { Processed = processed; }
  bool IsProcessed() const { return Processed; }
};
