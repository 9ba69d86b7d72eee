// The drawing model's reads of the current drawing's layer and text-style tables.
#include "TransDatabase.h"

#include "TRANS_BASE2.h"
#include "TransSupport.h"

bool LookupLayerTableEntry(const OdString&, int&, std::string&) { return false; }

bool ReadLayerTableStates(const OdString&, bool&, bool&, bool&, bool&) { return false; }

bool TRANS_BASE2::CheckLayerStatus(const OdString& name) {
  KV_TRACE("CheckLayerStatus");
  bool off = false, frozen = false, hidden = false, plottable = false;
  if (!ReadLayerTableStates(name, off, frozen, hidden, plottable)) return false;
  LastLayerPlottable = plottable;
  return !off && !frozen && !hidden;
}

void TRANS_BASE2::ReadTextStyleTable(OdDbDatabase*) { TextStyleFonts.clear(); }
