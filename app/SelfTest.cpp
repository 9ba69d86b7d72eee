#include "SelfTest.h"

#include "log/Messages.h"

int RunSelfTest() {
  PrintMessage("Self test is not available in this build");
  return -1;
}
