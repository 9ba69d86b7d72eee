// The modes this build does not contain yet (the facility, lease-plan and space-distance
// modes). Each says so and ends the run with a failure; a mode's own source file replaces its
// entry here when it is added.
#include <string>

#include "ModeEntries.h"
#include "log/Messages.h"

namespace {
int NotAvailable(const char* mode) {
  PrintMessage((std::string(mode) + " is not available in this build").c_str());
  return kModeNotAvailable;
}
}  // namespace

int RunDX4s(OdString, OdString, OdString, OdString, bool) { return NotAvailable("DX4s"); }
int RunDX4Update(OdString, OdString, OdString, OdString, bool) { return NotAvailable("DX4"); }
int ProcessDU1(OdString, OdString, OdString, OdString) { return NotAvailable("DU1"); }
int RunDU4(OdString, OdString, OdString) { return NotAvailable("DU4"); }
int ProcessBOA(OdString, OdString, OdString, OdString, OdString) { return NotAvailable("BOA"); }
int ProcessDX3(OdString, OdString, OdString, OdString, OdString, OdString) { return NotAvailable("DX3"); }
int CreateDistanceJSON(OdString, OdString, OdString, OdString, OdString, OdString) {
  return NotAvailable("CreateDistanceJSON");
}
int CreateDummyEntities(OdString, OdString, OdString, OdString, OdString) {
  return NotAvailable("CreateDummyEntities");
}
