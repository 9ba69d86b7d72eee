// Result-buffer chains, XRecords and their items.
#include "datamining/XRecordRoutines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <set>

#include "common/NameRoutines.h"
#include "common/StringUtils.h"
#include "common/TextConversions.h"
#include "datamining/JsonReport.h"
#include "datamining/MiningDrawing.h"
#include "kit/db/DbPolyline.h"
#include "log/Messages.h"

namespace {

// Dictionaries are walked to this depth (a damaged drawing may nest them in a loop).
constexpr int kDeepestDictionary = 64;

}  // namespace

// Below a million the value gets four decimals, then loses trailing zeros down to one digit after
// the point: 12.5 gives "12.5" and 3 gives "3.0". From a million on it is written with an
// exponent: 1234567 gives "1.2346E+06".
std::string RealValueText(double value) {
  // Keeps tiny negative values from printing with a minus sign: -0.00003 would otherwise come out
  // as "-0.0".
  if (std::fabs(value) <= 5.1e-05) value = 0.0;
  char buffer[64];
  if (std::fabs(value) < 1000000.0) {
    std::snprintf(buffer, sizeof(buffer), "%.4f", value);
    std::string text = buffer;
    while (text.size() > 2 && text.back() == '0' && text[text.size() - 2] != '.') text.pop_back();
    return text;
  }
  std::snprintf(buffer, sizeof(buffer), "%.4E", value);
  return buffer;
}

namespace {

// Same purpose as the zero limit in RealValueText, sized for the single decimal that points are
// printed with.
double Coordinate(double value) { return std::fabs(value) <= 0.051 ? 0.0 : value; }

// The integer value of an item whose value is text (1070 items read from an update row).
int IntegerFromText(const OdString& text) { return std::atoi(OdStringToUtf8(text).c_str()); }

// Sets the node's value from the item by the item's group code. A node whose value is neither an
// integer, a real nor a text (a point, a flag, binary data) cannot take the item's text: it keeps
// its value and the item is reported.
void SetNodeValue(OdResBuf* node, const XDataItem& item) {
  switch (item.Code) {
    case 1070:
      // The text constructor converts only 1071 and 1040, so a 1070 value is still in StringValue
      // here. Text without leading digits gives 0, and the result is narrowed to 16 bits.
      node->setInt16(static_cast<OdInt16>(IntegerFromText(item.StringValue)));
      return;
    case 1071:
      node->setInt32(item.IntValue);
      return;
    case 1040:
      node->setDouble(item.RealValue);
      return;
    default:
      break;
  }
  // The remaining codes are told apart by the node's own type, so the node must already have the
  // group code the item is meant for.
  switch (OdDxfCode::_getType(node->restype())) {
    case OdDxfCode::Name:
    case OdDxfCode::String:
    case OdDxfCode::LayerName:
      node->setString(item.StringValue);
      return;
    case OdDxfCode::Handle:
    case OdDxfCode::SoftPointerId:
    case OdDxfCode::HardPointerId:
    case OdDxfCode::SoftOwnershipId:
    case OdDxfCode::HardOwnershipId: {
      // A handle is given as its hexadecimal text, with or without the brackets of its value text.
      OdString text = item.StringValue;
      // ResBufValueText writes a handle as "[2F]"; dropping the brackets lets a value that was
      // read out go back in unchanged.
      text.remove(L'[');
      text.remove(L']');
      node->setHandle(OdDbHandle(text));
      return;
    }
    default:
      PrintMessage("XData item of this group code cannot take a text, left unchanged", item.Code);
  }
}

// Whether extended data can hold a value of the group code as SetNodeValue gives it.
bool IsWritableXDataCode(int code) {
  // Both tests are needed: group code 1 is a string type but lies outside the extended-data range,
  // while 1010 lies inside it but is a point, which SetNodeValue cannot fill.
  switch (OdDxfCode::_getType(code)) {
    case OdDxfCode::Name:
    case OdDxfCode::String:
    case OdDxfCode::LayerName:
    case OdDxfCode::Handle:
    case OdDxfCode::Integer16:
    case OdDxfCode::Integer32:
    case OdDxfCode::Double:
      return code >= 1000 && code <= 1071;
    default:
      return false;
  }
}

void ModifyObjectAt(const OdDbObjectId& id, const XDataUpdate& update, int depth, std::set<OdDbStub*>& seen) {
  // The set stops loops and makes sure an object reached by two paths is changed once. Depth is
  // tested first, so an object met too deep is not marked and can still be handled through a
  // shorter path.
  if (depth > kDeepestDictionary || !seen.insert(id.stub()).second) return;
  OdDbObjectPtr object = id.openObject(OdDb::kForWrite);
  if (object.isNull()) return;
  if (OdDbDictionaryPtr dictionary = OdDbDictionary::cast(object.get()); !dictionary.isNull()) {
    for (OdDbDictionaryIteratorPtr it = dictionary->newIterator(); !it->done(); it->next())
      ModifyObjectAt(it->objectId(), update, depth + 1, seen);
  } else if (OdDbXrecordPtr xrecord = OdDbXrecord::cast(object.get()); !xrecord.isNull()) {
    OdResBufPtr chain = xrecord->rbChain();
    // Positions start again at 1 for each XRecord, so every record below a dictionary gets the
    // same update applied to its own chain.
    ModifyXRecordItems(chain.get(), update);
    // The edited chain replaces the record's contents as a whole.
    xrecord->setFromRbChain(chain.get());
  }
}

void DumpObjectAt(std::ostream* stream, const OdDbObjectId& id, bool& first, XDataItemList& record, int depth,
                  std::set<OdDbStub*>& seen) {
  // Same walk as ModifyObjectAt, but for reading. The first flag and the item list are shared by
  // the whole walk, so commas and indexes run on: with an empty list at the start, records of 3
  // and 2 nodes give indexes 1 to 5.
  if (depth > kDeepestDictionary || !seen.insert(id.stub()).second) return;
  OdDbObjectPtr object = id.openObject(OdDb::kForRead);
  if (object.isNull()) return;
  if (OdDbDictionaryPtr dictionary = OdDbDictionary::cast(object.get()); !dictionary.isNull()) {
    for (OdDbDictionaryIteratorPtr it = dictionary->newIterator(); !it->done(); it->next())
      DumpObjectAt(stream, it->objectId(), first, record, depth + 1, seen);
  } else if (OdDbXrecordPtr xrecord = OdDbXrecord::cast(object.get()); !xrecord.isNull()) {
    OdResBufPtr chain = xrecord->rbChain();
    OutputXData(stream, chain.get(), first, record);
  }
}

}  // namespace

// ---- Chains and code XRecords ----------------------------------------------------------------------

OdResBufPtr AppendResBuf(OdResBuf* node, int groupCode) {
  OdResBufPtr next = OdResBuf::newRb(groupCode);
  // Callers keep the returned node as the new tail, so a long chain grows without being walked
  // from its head.
  node->setNext(next.get());
  return next;
}

void BuildResBufChain(OdResBufPtr& head, const OdArray<XDataUpdate>& rows) {
  if (rows.isEmpty()) {
    PrintMessage("No XData rows to build a chain from");
    return;
  }
  // Only the first row goes into the chain. The caller's head stays as it was when there is no row
  // or no item of index 1.
  const XDataUpdate& row = rows.first();
  OdResBufPtr last;
  for (const XDataItem& item : row.Items) {
    // The item of index 1 opens the chain as the integer 1, whatever its own code and value are.
    // Items listed before it have nothing to hang on and are reported.
    if (item.Index == 1) {
      head = OdResBuf::newRb(1071);
      head->setInt32(1);
      last = head;
      continue;
    }
    if (last.isNull()) {
      PrintMessage("XData item before the item of index 1 skipped", item.Index);
      continue;
    }
    XDataItem source = item;
    // Takes the first item with this index, so items that share an index yield nodes with the same
    // code and value.
    row.GetItem(item.Index, source);
    last = AppendResBuf(last.get(), source.Code);
    switch (source.Code) {
      case 1040: last->setDouble(source.RealValue); break;
      case 1071: last->setInt32(source.IntValue); break;
      case 1000: last->setString(source.StringValue); break;
      default: break;
    }
  }
}

int CreateDictionaryXRecord(OdDbDatabase*, OdDbDictionary* dictionary, int code, const OdString& text) {
  OdString name;
  name.format(L"%d", code);
  // The key is the code in decimal, 42 becoming "42". An entry already there is left untouched,
  // and the result is 0 in both cases, so it does not tell whether a record was made.
  if (dictionary->has(name)) return 0;
  OdDbXrecordPtr xrecord = OdDbXrecord::createObject();
  dictionary->setAt(name, xrecord.get());
  // The chain has four nodes in fixed order: 1, the code, 1 and the text.
  OdResBufPtr head = OdResBuf::newRb(1071);
  head->setInt32(1);
  OdResBufPtr node = AppendResBuf(head.get(), 1071);
  node->setInt32(code);
  node = AppendResBuf(node.get(), 1071);
  node->setInt32(1);
  node = AppendResBuf(node.get(), 1000);
  node->setString(text);
  xrecord->setFromRbChain(head.get());
  return 0;
}

int ReadXRecordItems(OdDbDatabase*, const OdString& key, OdDbObjectId& id, OdArray<XDataUpdate>& rows,
                     const DataMiningState& state) {
  // The items read are stored in the first row, so the caller must supply one. On each return of 0
  // both id and the rows are unchanged.
  if (rows.isEmpty()) {
    PrintMessage("No XData rows to read XRecord items into", OdStringToUtf8(key));
    return 0;
  }
  if (state.FacilityDataDictionary.isNull()) return 0;
  const OdDbObjectId found = state.FacilityDataDictionary->getAt(key);
  if (!found.isValid()) return 0;
  OdDbXrecordPtr xrecord = OdDbXrecord::cast(found.openObject(OdDb::kForRead).get());
  if (xrecord.isNull()) return 0;
  id = found;
  XDataRecord record;
  // Without a stream this flag has no effect; DumpObject merely requires one.
  bool first = false;
  DumpObject(nullptr, found, first, record);
  // Replaces the row's items and leaves its handles and room number alone. Indexes follow the
  // chain from 1, as ModifyXRecordItems expects them.
  rows.first().Items = record.Items;
  return 1;
}

int ModifyXRecordByHandle(OdDbDatabase* database, const OdDbHandle& handle, const XDataUpdate& update) {
  const OdDbObjectId id = database->getOdDbObjectId(handle, false);
  if (!id.isValid()) return 0;
  ModifyObject(id, update);
  // Says that the handle was found, not that a value changed.
  return 1;
}

int CreateXRecordForRoom(OdDbDatabase* database, const XDataUpdate& update, const DataMiningState& state) {
  const OdDbObjectId id = database->getOdDbObjectId(update.Handle, false);
  if (!id.isValid()) return 0;
  OdDbObjectPtr object = id.openObject(OdDb::kForRead);
  // The exact class is required, so objects of derived classes are refused; the cast in the next
  // test relies on this one.
  if (!IsExactClass<OdDbPolyline>(object.get())) return 0;
  if (!IsInList(state.RoomLayerList, static_cast<OdDbPolyline*>(object.get())->layer())) return 0;
  CreateXRecordObject(database, id, update);
  return 1;
}

// ---- Items and chains ----------------------------------------------------------------------------

bool FindItemByIndex(int index, const XDataItemArray& items, XDataItem& item) {
  for (const XDataItem& candidate : items)
    if (candidate.Index == index) {
      item = candidate;
      return true;
    }
  return false;
}

int ModifyXRecordItems(OdResBuf* chain, const XDataUpdate& update) {
  int position = 0;
  for (OdResBuf* node = chain; node; node = node->next().get()) {
    // Every node counts, whether or not it is changed, so an item's Index is the node's place in
    // the chain starting from 1.
    ++position;
    XDataItem item;
    if (!FindItemByIndex(position, update.Items, item)) continue;
    // The debug line of an item whose code differs stays open; the next output continues it.
    const bool debug = IsDebugLevel(0);
    if (debug) std::cout << "     Modifying item #" << position << std::flush;
    // SetNodeValue picks the setter by the item's code, so a differing node is passed over. An
    // update thus changes values but never the codes or the length of a chain.
    if (item.Code != node->restype()) continue;
    SetNodeValue(node, item);
    if (debug) std::cout << " to " << ResBufValueText(node) << std::endl;
  }
  return 1;
}

std::string ResBufValueText(const OdResBuf* node) {
  char buffer[128];
  switch (node->dxfType()) {
    case OdDxfCode::Name:
    case OdDxfCode::String:
    case OdDxfCode::LayerName: {
      const std::string text = OdStringToUtf8(node->getString());
      // Two quote characters make an empty string visible in the output.
      return text.empty() ? std::string("\"\"") : text;
    }
    case OdDxfCode::Bool:
      return node->getBool() ? "true" : "false";
    case OdDxfCode::Integer8:
    case OdDxfCode::Integer16:
    case OdDxfCode::Integer32:
      std::snprintf(buffer, sizeof(buffer), "%d", static_cast<int>(node->getInt32()));
      return buffer;
    case OdDxfCode::Double:
      return RealValueText(node->getDouble());
    case OdDxfCode::Angle:
      // Angles are held in radians: half of pi prints as "90.0d".
      return RealValueText(node->getDouble() * 180.0 / OdaPI) + "d";
    case OdDxfCode::Point: {
      const OdGePoint3d& p = node->getPoint3d();
      // One decimal each, so (12.34, -0.04, 0) prints as "[12.3 0.0 0.0]".
      std::snprintf(buffer, sizeof(buffer), "[%.1f %.1f %.1f]", Coordinate(p.x), Coordinate(p.y), Coordinate(p.z));
      return buffer;
    }
    case OdDxfCode::BinaryChunk:
      return "<Binary Data>";
    case OdDxfCode::Handle:
    case OdDxfCode::SoftPointerId:
    case OdDxfCode::HardPointerId:
    case OdDxfCode::SoftOwnershipId:
    case OdDxfCode::HardOwnershipId:
      return "[" + OdStringToUtf8(node->getHandle().ascii()) + "]";
    default:
      return "Unknown";
  }
}

void OutputXData(std::ostream* stream, const OdResBuf* chain, bool& first, XDataItemList& record) {
  TraceScope trace("OutputXData");
  for (const OdResBuf* node = chain; node; node = node->next().get()) {
    const int code = node->restype();
    const std::string text = ResBufValueText(node);
    if (code == 1070 || code == 1071) {
      // The integer constructor sets code 1071, so a 1070 node is listed as 1071 and GetXDataItem
      // finds it under that code.
      XDataItem item(static_cast<int>(node->getInt32()));
      record.AddItem(item);
    } else if (code == 1040) {
      // Keeps the full double rather than the rounded text.
      XDataItem item(node->getDouble());
      record.AddItem(item);
    } else {
      // Stores the display form: a handle keeps its brackets and an empty string is two quote
      // characters, which the JSON output below turns back into an empty value.
      XDataItem item(code, OdString(), Utf8ToOdString(text));
      record.AddItem(item);
    }
    // With a null stream the nodes are just gathered into the record.
    if (!stream) continue;
    if (first)
      first = false;
    else
      *stream << ",\n";
    *stream << "\t\t\t\t{\n\t\t\t\t\"Code\": " << code << ",\n\t\t\t\t\"Value\": "
            << JsonString(text == "\"\"" ? std::string() : text) << "\n\t\t\t\t}";
  }
}

void DumpXRecordItem(OdResBuf* node, const XDataItem& item) {
  if (IsDebugLevel(0))
    WriteStdoutLine("     Item   code: " + std::to_string(item.Code) + "   value: " + item.GetText());
  // This fills the node; the line above is written only at debug level. The node must have been
  // created with the item's code.
  SetNodeValue(node, item);
}

void CreateXRecordObject(OdDbDatabase* database, const OdDbObjectId& id, const XDataUpdate& update) {
  TraceScope trace("CreateXRecordObject");
  OdDbObjectPtr object = id.openObject(OdDb::kForWrite);
  // Tested before the named dictionary is touched, so an object that cannot be opened leaves the
  // drawing as it was.
  if (object.isNull()) return;
  // The facility entry is made once: a drawing that has it keeps it and what it holds.
  OdDbDictionaryPtr named = database->getNamedObjectsDictionaryId().safeOpenObject(OdDb::kForWrite);
  const OdString objectsName(L"TEIGHA_OBJECTS"), entryName(kFacilityApplication);
  // Opened as a plain object first, to tell a missing entry, which is created, from one of another
  // class, which is kept. In the latter case the extended data are still written.
  OdDbObjectPtr existing = named->getAt(objectsName, OdDb::kForWrite);
  OdDbDictionaryPtr objects = OdDbDictionary::cast(existing.get());
  if (existing.isNull()) {
    objects = OdDbDictionary::createObject();
    named->setAt(objectsName, objects.get());
  } else if (objects.isNull()) {
    PrintMessage("TEIGHA_OBJECTS is no dictionary, the facility entry is not made");
  }
  if (!objects.isNull() && !objects->has(entryName)) {
    OdDbXrecordPtr xrecord = OdDbXrecord::createObject();
    objects->setAt(entryName, xrecord.get());
  }
  // Comes after the facility entry, so an empty update still makes that entry. It also guarantees
  // that items.first() below has an item.
  if (update.GetItemCount() == 0) return;

  // The items in index order; the chain begins with the application the data belong to.
  XDataItemArray items = update.Items;
  // Sorts a copy, as the update is const; items with equal indexes keep their order.
  std::stable_sort(items.begin(), items.end(),
                   [](const XDataItem& a, const XDataItem& b) { return a.Index < b.Index; });
  OdResBufPtr head, last;
  if (items.first().Code != 1001) {
    // Extended data must start with the name of a registered application, so it is registered
    // before the chain is attached. Items that begin with their own 1001 skip this.
    database->newRegApp(entryName);
    head = last = OdResBuf::newRb(1001, entryName);
  }
  for (const XDataItem& item : items) {
    if (!IsWritableXDataCode(item.Code)) {
      PrintMessage("XData item of this group code cannot be extended data, skipped", item.Code);
      continue;
    }
    // When no application node was put in front, the first writable item becomes the head.
    last = last.isNull() ? (head = OdResBuf::newRb(item.Code)) : AppendResBuf(last.get(), item.Code);
    DumpXRecordItem(last.get(), item);
  }
  // At least one value must follow the first node: setting a chain that holds only an application
  // name would remove that application's data from the object.
  if (!head.isNull() && !head->next().isNull()) object->setXData(head.get());
}

void ModifyObject(const OdDbObjectId& id, const XDataUpdate& update) {
  TraceScope trace("ModifyObject");
  // A new set for each call, so a later update can visit the same objects again.
  std::set<OdDbStub*> seen;
  ModifyObjectAt(id, update, 0, seen);
}

void DumpObject(std::ostream* stream, const OdDbObjectId& id, bool& first, XDataItemList& record) {
  TraceScope trace("DumpObject");
  std::set<OdDbStub*> seen;
  DumpObjectAt(stream, id, first, record, 0, seen);
}

bool GetXDataItem(const XDataItemList& record, int groupCode, OdString& text, int occurrence) {
  TraceScope trace("GetXDataItem");
  int count = 0;
  for (const XDataItem& item : record.Items) {
    // The count goes up only for items of the wanted code. Occurrences start at 1: among codes
    // 1000, 1071, 1000, the second 1000 is the third item. An occurrence of 0 or less finds
    // nothing.
    if (item.Code != groupCode || ++count != occurrence) continue;
    const bool number = item.Code == 1040 || item.Code == 1070 || item.Code == 1071;
    // GetText is empty for codes it does not know, so text values are taken straight from the
    // field.
    text = number ? Utf8ToOdString(item.GetText()) : item.StringValue;
    return true;
  }
  return false;
}

bool GetDictionaryItem(const OdDbObjectId& id, const OdString&, int groupCode, OdString& text, int occurrence) {
  TraceScope trace("GetDictionaryItem");
  XDataRecord record;
  bool first = false;
  // Gathers everything below the id first, so occurrences are counted across all its XRecords. An
  // id that cannot be opened leaves the record empty and the result false.
  DumpObject(nullptr, id, first, record);
  return GetXDataItem(record, groupCode, text, occurrence);
}
