// The DX3 compare of facility data: the stamped blocks of a drawing with their values in both
// drawings, the run's state handed to the report writers, and the writers of the text report,
// the XData file and the entity count per layer.
#pragma once

#include <sstream>
#include <string>

#include "datamining/DataMiningState.h"
#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbDatabase.h"
#include "kit/kernel/OdArray.h"
#include "kit/kernel/OdString.h"

// One stamped block: its handle (the same in both drawings), its value in the input drawing and
// in the compare drawing (empty when the compare drawing has none).
struct XDataChange {
  OdDbHandle Handle;
  OdString Value;
  OdString CompareValue;
};

class XDataChangeList {
 public:
  bool Find(const OdDbHandle& handle) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  bool Get(int index, XDataChange& change) const;
  // Appends an entry for a new handle; otherwise replaces the values of the handle's entry.
  void Set(const OdDbHandle& handle, const OdString& value, const OdString& compareValue);
  // False for an index past the end; otherwise whether both values are equal, ignoring case.
  bool IsUnchanged(int index) const;

 private:
  OdArray<XDataChange> m_entries;
};

// What one DX3 run found, for its reports.
struct DX3Run {
  OdDbDatabase* Input = nullptr;
  OdDbDatabase* Compare = nullptr;  // null without a compare drawing
  OdString InputName;
  bool CompareAvailable = false;
  bool FieldChanged = false;
  OdString FloorCode;
  OdString FloorPolylineHandle;
  OdStringArray RoomList;
  std::ostringstream FieldChangeText;
  XDataChangeList BlockChanges;
  OdStringArray LayerNames;
  OdArray<int> LayerCounts;
};

// The label of a room field by its position (from 0) in the report's field table.
std::string RoomFieldLabel(int position);

// Counts the block's entities per layer (in order of first appearance), following block
// references: entities on "0" inside a block count under the inherited layer, a reference counts
// under its own layer when its block counted anything. True when the block is not anonymous and
// has an entity. Nesting deeper than the drawing can hold, or a block that holds itself, is not
// followed.
bool CountEntities(const OdDbBlockTableRecord* block, const OdString& inheritedLayer, OdStringArray& names,
                   OdArray<int>& counts);

// The "Parameters" object of the XData file: the drawing's name, the run's layer lists and the
// attribute keys of a conversion.
void OutputJSONParameters(const OdString& input, std::ostream& out, const DataMiningState& state,
                          const OdStringArray& attributeKeys);

// The text report "<input>.txt" (the input's final extension replaced) and the XData file
// "<input>_xdata.json"; false, with a message, when a file cannot be written.
bool WriteDX3Report(DX3Run& run);
bool WriteDX3XDataFile(const DX3Run& run, const DataMiningState& state);
