// Extended-data items, their lists and the two records that carry one.
#include "datamining/XDataRecords.h"

#include <cstdio>
#include <cwchar>

#include "common/NameRoutines.h"
#include "common/TextConversions.h"

// Builds single extended-data values and keeps them in ordered lists that can be searched by name,
// value or index. The group code set by a constructor decides which value field is filled, and
// GetText later picks the field to print by that same code. Adds put the item at the end, and the
// named string and integer adds search first and refuse a repeat. Searches run from the front and
// stop at the first match, leaving the output argument as it was when nothing matches.
XDataItem::XDataItem(const OdString& value) : Code(1000), StringValue(value), IntValue(0) {}

XDataItem::XDataItem(int value) : Code(1071), IntValue(value) {}

XDataItem::XDataItem(double value) : Code(1040), IntValue(0), RealValue(value) {}

XDataItem::XDataItem(int code, const OdString& name, const OdString& text) : Code(code), Name(name), IntValue(0) {
  if (code == 1071) {
    // Read as wcstol reads it, kept in 32 bits.
    IntValue = static_cast<int>(static_cast<long long>(std::wcstoll(text.c_str(), nullptr, 10)));
  } else if (code == 1040) {
    RealValue = std::wcstod(text.c_str(), nullptr);
  } else {
    // A 1070 text lands here too: IntValue stays 0 and the number remains text, which SetNodeValue
    // turns into an integer when it fills a node.
    StringValue = text;
  }
}

std::string XDataItem::GetText() const {
  char buffer[64];
  switch (Code) {
    case 1000:
    case 1001:
    case 1005:
      return OdStringToUtf8(StringValue);
    case 1070:
    case 1071:
      std::snprintf(buffer, sizeof(buffer), "%d", IntValue);
      return buffer;
    case 1040:
      std::snprintf(buffer, sizeof(buffer), "%f", RealValue);
      return buffer;
    default:
      return std::string();
  }
}

// ---- The item list -------------------------------------------------------------------------------

void XDataItemList::Append(XDataItem item) {
  // Counted before the push, so the first item gets 1.
  item.Index = NextIndex();
  Items.push_back(std::move(item));
}

bool XDataItemList::AddItem(XDataItem& item) {
  item.Index = NextIndex();
  Items.push_back(item);
  return true;
}

bool XDataItemList::AddStringItem(const OdString& name, const OdString& value) {
  if (FindStringItem(name, value)) return false;
  XDataItem item(value);
  item.Name = name;
  Append(item);
  return true;
}

bool XDataItemList::AddIntItem(const OdString& name, int value) {
  if (FindIntItem(name, value)) return false;
  XDataItem item(value);
  item.Name = name;
  Append(item);
  return true;
}

bool XDataItemList::AddTypedItem(int code, const OdString& text) {
  Append(XDataItem(code, OdString(), text));
  return true;
}

bool XDataItemList::AddRealItem(double value) {
  Append(XDataItem(value));
  return true;
}

bool XDataItemList::AddIntValue(int value) {
  Append(XDataItem(value));
  return true;
}

bool XDataItemList::AddCodeItem(const CodeEntry& entry) {
  XDataItem item(entry.Code, OdString(), entry.Name);
  // An index given by the entry does not shift the count: with two items in the list, an entry of
  // index 7 keeps 7 and the next plain add gets 4. Indexes can have gaps or repeats, so find items
  // by Index, not by their place in Items.
  item.Index = entry.Index > 0 ? entry.Index : NextIndex();
  Items.push_back(item);
  return true;
}

bool XDataItemList::FindStringItem(const OdString& name, const OdString& value) const {
  for (const XDataItem& item : Items)
    if (item.Name.iCompare(name) == 0 && item.StringValue.iCompare(value) == 0) return true;
  return false;
}

bool XDataItemList::FindIntItem(const OdString& name, int value) const {
  for (const XDataItem& item : Items)
    if (item.Name.iCompare(name) == 0 && item.IntValue == value) return true;
  return false;
}

bool XDataItemList::FindNameByValue(const OdString& value, OdString& name) const {
  for (const XDataItem& item : Items)
    if (item.StringValue.iCompare(value) == 0) {
      name = item.Name;
      return true;
    }
  return false;
}

bool XDataItemList::FindNameByInt(int value, OdString& name) const {
  for (const XDataItem& item : Items)
    if (item.IntValue == value) {
      name = item.Name;
      return true;
    }
  return false;
}

bool XDataItemList::GetItemText(int index, OdString& text) const {
  for (const XDataItem& item : Items)
    if (item.Index == index) {
      // GetText returns UTF-8, hence the conversion back.
      text = Utf8ToOdString(item.GetText());
      return true;
    }
  return false;
}

bool XDataItemList::GetItem(int index, XDataItem& out) const {
  for (const XDataItem& item : Items)
    if (item.Index == index) {
      out = item;
      return true;
    }
  return false;
}

void XDataUpdate::Clear() {
  // Saved first, as the assignment below resets the whole object, the item list included.
  const OdDbHandle second = SecondHandle;
  *this = XDataUpdate();
  SecondHandle = second;
}
