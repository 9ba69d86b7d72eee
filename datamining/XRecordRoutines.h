// Result-buffer chains and XRecords for the room data of the facility modes: chains built from
// the rows of the parameter file's XData sections, code XRecords in a dictionary, a room's
// XRecord read, changed or created through its handle; and the routines beneath them that turn
// chains into items (and JSON objects) and items back into chains.
//
// None of these catches the kit's errors; they reach the calling mode.
#pragma once

#include <ostream>
#include <string>

#include "datamining/DataMiningState.h"
#include "kit/db/DbDatabase.h"
#include "kit/db/DbDictionary.h"
#include "kit/db/ResBuf.h"

// The registered application of the facility product's room data.
inline constexpr const wchar_t* kFacilityApplication = L"QUORVA_RMT";

// ---- Chains and code XRecords ----------------------------------------------------------------------

// A new node of the group code linked after the node (replacing its successor); returns it.
OdResBufPtr AppendResBuf(OdResBuf* node, int groupCode);
// The chain of the first row's items: the item of index 1 starts it with (1071, 1); every other
// item appends a node of its code with its real (1040), integer (1071) or string (1000) value.
// No rows, or items before the head, are reported and skipped.
void BuildResBufChain(OdResBufPtr& head, const OdArray<XDataUpdate>& rows);
// Unless the dictionary has an entry named with the code's decimal text: a new XRecord there
// holding (1071, 1), (1071, code), (1071, 1), (1000, text). Returns 0.
int CreateDictionaryXRecord(OdDbDatabase* database, OdDbDictionary* dictionary, int code, const OdString& text);
// The XRecord of the key in the state's facility data dictionary: its id, and its items in
// place of the first row's items. 1 when the key names an XRecord; 0 otherwise (and for no
// rows, reported).
int ReadXRecordItems(OdDbDatabase* database, const OdString& key, OdDbObjectId& id, OdArray<XDataUpdate>& rows,
                     const DataMiningState& state);
// Applies the update to the XRecords under the object of the handle; 1 when the handle names
// an object.
int ModifyXRecordByHandle(OdDbDatabase* database, const OdDbHandle& handle, const XDataUpdate& update);
// Creates the facility XRecord of the room polyline the update's handle names (a lightweight
// polyline on a room layer); 1 when done.
int CreateXRecordForRoom(OdDbDatabase* database, const XDataUpdate& update, const DataMiningState& state);

// ---- Items and chains ----------------------------------------------------------------------------

// The first item of the update with the index.
bool FindItemByIndex(int index, const XDataItemArray& items, XDataItem& item);
// Sets the value of each node whose position (from 1) has an item of the same group code.
// Returns 1.
int ModifyXRecordItems(OdResBuf* chain, const XDataUpdate& update);
// Gathers one item per node into the record (integers as 1071, reals of 1040, everything else
// as its value text) and, with a stream, writes one JSON object per node ("Code", "Value"),
// separated by commas unless the first-object flag is set (it is then cleared).
void OutputXData(std::ostream* stream, const OdResBuf* chain, bool& first, XDataItemList& record);
// Sets the node's value from the item by the item's group code (a node that takes neither an
// integer, a real nor a text keeps its value, reported).
void DumpXRecordItem(OdResBuf* node, const XDataItem& item);
// The facility XRecord entry ("TEIGHA_OBJECTS" / "QUORVA_RMT", made when the drawing lacks it) and
// the update's items, in index order, as the object's extended data of "QUORVA_RMT" (the chain
// begins with that application unless the first item names one). Items whose group code cannot
// be extended data are reported and skipped.
void CreateXRecordObject(OdDbDatabase* database, const OdDbObjectId& id, const XDataUpdate& update);
// Applies the update to every XRecord under the object (dictionaries walked) and stores them.
void ModifyObject(const OdDbObjectId& id, const XDataUpdate& update);
// Gathers the items of every XRecord under the object (dictionaries walked depth first).
void DumpObject(std::ostream* stream, const OdDbObjectId& id, bool& first, XDataItemList& record);
// The text of the occurrence-th (from 1) gathered item of a group code under the object.
bool GetDictionaryItem(const OdDbObjectId& id, const OdString& name, int groupCode, OdString& text, int occurrence);
bool GetXDataItem(const XDataItemList& record, int groupCode, OdString& text, int occurrence);

// A real as the value texts give it: 0 for magnitudes up to 5.1e-05, "%.4f" without trailing
// zeros below 1000000 (one digit after the point stays), "%.4E" above.
std::string RealValueText(double value);
// The value text of a node as OutputXData gives it.
std::string ResBufValueText(const OdResBuf* node);
