// Reading and switching the state of layers of the current drawing, and the boxes of the
// border layers of DGN sheet templates.
#include "engine/Kv2017.h"
#include "engine/PreprocessSteps.h"
#include "kit/db/DbTables.h"
#include "log/Messages.h"
#include "log/RunLog.h"
#include "translate/TransDatabase.h"

namespace {

// The border size (0..3 for A..D) a layer name stands for, -1 for none. A prefix up to and
// including the first "|" (an external reference's name) is removed first, unless the "|" is the
// name's first character.
int BorderSize(OdString name) {
  const int bar = name.find(L'|');
  // "Site|B size Border" has its bar at 4, so "B size Border" is left and gives 1. Only the first
  // bar is cut at: "a|b|Plot shape" leaves "b|Plot shape", which matches nothing.
  if (bar > 0) name = name.mid(bar + 1);
  // The row is the size that is returned, so the rows must stay in A to D order. Whole names are
  // compared, which keeps "Plot shape" (3) from also catching "Plot shape A" (0).
  static const wchar_t* const names[4][2] = {{L"A size Border", L"Plot shape A"},
                                             {L"B size Border", L"Plot shape B"},
                                             {L"C size Border", L"Plot shape C"},
                                             {L"d size Border", L"Plot shape"}};
  for (int size = 0; size < 4; ++size)
    for (const wchar_t* border : names[size])
      if (name.iCompare(border) == 0) return size;
  return -1;
}

}  // namespace

// False covers three cases the caller cannot tell apart: no drawing, no such layer, and a layer
// that is off or frozen.
bool CKv2017::GetLayerStatus(const OdString& name) {
  TraceScope trace("GetLayerStatus");
  LogValue("GetLayerStatus", name);
  if (m_kit.Database.isNull()) return false;
  OdDbSymbolTablePtr layers = m_kit.Database->getLayerTableId().safeOpenObject();
  const OdDbObjectId id = layers->getAt(name);
  if (id.isNull()) return false;
  OdDbLayerTableRecordPtr layer = id.safeOpenObject();
  return !layer->isOff() && !layer->isFrozen();
}

// Changes only the off flag. A frozen layer switched on here still reads as false in
// GetLayerStatus, and m_layerList is left as it was, unlike with SetLayersOn and SetLayersOff. An
// unknown name is passed over silently.
void CKv2017::SetLayerStatus(const OdString& name, bool on) {
  TraceScope trace("SetLayerStatus");
  LogValue("SetLayerStatus", name);
  if (m_kit.Database.isNull()) return;
  OdDbSymbolTablePtr layers = m_kit.Database->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  const OdDbObjectId id = layers->getAt(name);
  if (id.isNull()) return;
  OdDbLayerTableRecordPtr layer = id.safeOpenObject(OdDb::kForWrite);
  layer->setIsOff(!on);
}

// Returns how many of the four sizes are marked as found, 0 to 4. The flags are read as well as
// written and are not reset here: one that is already true on entry counts in the result, and its
// box is extended instead of replaced. For a fresh measurement the caller must pass all four as
// false.
int CKv2017::CalculateBorderExtents(const OdDbBlockTableRecord* block, bool& foundA, OdGeExtents3d& boxA,
                                    bool& foundB, OdGeExtents3d& boxB, bool& foundC, OdGeExtents3d& boxC,
                                    bool& foundD, OdGeExtents3d& boxD) {
  TraceScope trace("CalculateBorderExtents");
  VerboseMessage("Calculate Border Extents");
  // Both arrays point at the caller's variables in A to D order, so the number from BorderSize
  // indexes them directly.
  bool* found[4] = {&foundA, &foundB, &foundC, &foundD};
  OdGeExtents3d* boxes[4] = {&boxA, &boxB, &boxC, &boxD};
  ForEveryEntity(block, OdDb::kForRead, [&](OdDbEntity* entity) {
    const int size = BorderSize(entity->layer());
    if (size < 0) return;
    OdGeExtents3d extents;
    // An entity without extents must not set the flag, or its size would count as found with a box
    // that was never filled.
    if (entity->getGeomExtents(extents) != eOk) return;
    // The first box overwrites whatever the caller passed in; later ones widen it. Boxes 0..10 and
    // 5..20 in x on one border layer end as 0..20.
    if (*found[size]) {
      boxes[size]->addExt(extents);
    } else {
      *found[size] = true;
      *boxes[size] = extents;
    }
  });
  return static_cast<int>(foundA) + static_cast<int>(foundB) + static_cast<int>(foundC) + static_cast<int>(foundD);
}

namespace {

// Switches the named layers (letter case ignored) off or on, in the drawing and in the list.
void SwitchLayers(OdDbDatabase* drawing, const OdStringArray& names, bool on, std::vector<CKv2017::LayerState>& list) {
  OdDbSymbolTablePtr layers = drawing->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  for (const OdString& name : names) {
    bool matched = false;
    // The table is walked to its end for each name, with no stop at a match, and the comparison
    // ignores letter case.
    for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
      OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject(OdDb::kForWrite);
      if (layer->getName().iCompare(name) != 0) continue;
      layer->setIsOff(!on);
      matched = true;
    }
    if (!matched) LogValue("Unable to find Layer", name);
    // The list is brought into line even when the drawing had no such layer, so a matching entry
    // changes regardless of the message above.
    for (CKv2017::LayerState& entry : list)
      if (entry.Name.iCompare(name) == 0) entry.On = on;
  }
}

void SwitchAllLayers(OdDbDatabase* drawing, bool on, std::vector<CKv2017::LayerState>& list) {
  // Frozen layers stay frozen; only the off flag changes, in the table and then in the list.
  OdDbSymbolTablePtr layers = drawing->getLayerTableId().safeOpenObject(OdDb::kForWrite);
  for (OdDbSymbolTableIteratorPtr it = layers->newIterator(); !it->done(); it->step()) {
    OdDbLayerTableRecordPtr layer = it->getRecordId().safeOpenObject(OdDb::kForWrite);
    layer->setIsOff(!on);
  }
  for (CKv2017::LayerState& entry : list) entry.On = on;
}

}  // namespace

// Returns 0 in every case, also without a drawing, when neither the layers nor m_layerList change.
int CKv2017::SetLayersOff(const OdStringArray& names) {
  TraceScope trace("SetLayersOff");
  VerboseMessage("Set Layers Off");
  if (!m_kit.Database.isNull()) SwitchLayers(m_kit.Database.get(), names, false, m_layerList);
  return 0;
}

int CKv2017::SetLayersOn(const OdStringArray& names) {
  TraceScope trace("SetLayersOn");
  VerboseMessage("Set Layers On");
  if (!m_kit.Database.isNull()) SwitchLayers(m_kit.Database.get(), names, true, m_layerList);
  return 0;
}

int CKv2017::SetAllLayersOff() {
  TraceScope trace("SetAllLayersOff");
  VerboseMessage("Set All Layers Off");
  if (!m_kit.Database.isNull()) SwitchAllLayers(m_kit.Database.get(), false, m_layerList);
  return 0;
}

int CKv2017::SetAllLayersOn() {
  TraceScope trace("SetAllLayersOn");
  VerboseMessage("Set All Layers On");
  if (!m_kit.Database.isNull()) SwitchAllLayers(m_kit.Database.get(), true, m_layerList);
  return 0;
}
