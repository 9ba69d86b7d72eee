// The modes this build does not contain yet (the lease-plan mode). Each
// says so and ends the run with a failure; a mode's own source file replaces its entry here when
// it is added.
#include <string>

#include "ModeEntries.h"
#include "log/Messages.h"

namespace {
int NotAvailable(const char* mode) {
  PrintMessage((std::string(mode) + " is not available in this build").c_str());
  return kModeNotAvailable;
}
}  // namespace

int CreateDummyEntities(OdString, OdString, OdString, OdString, OdString) {
  return NotAvailable("CreateDummyEntities");
}
