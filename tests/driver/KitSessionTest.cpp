// Starting and stopping the kit for a run.
#include <gtest/gtest.h>

#include "tests/foundation/TestSupport.h"
#include "app/KitSession.h"
#include "kit/kernel/OdaCommon.h"
#include "kit/kernel/RxModule.h"
#include "kit/kernel/RxSystemServices.h"
#include "services/HostServices.h"

namespace {

// Starts and stops the kit inside the test process and checks its initialisation count, its
// modules and its assertion output along the way. The graphics system starts after the kit and
// stops before it. This state belongs to the whole process, so each test has to end with the kit
// stopped.
class KitSession : public kvtest::PrinterTest {};

TEST_F(KitSession, StartRegistersTheModulesAndStopReleasesTheDatabase) {
  ASSERT_EQ(StaticModuleCount, 26);
  StartKit();
  StartGraphicsSystem();
  EXPECT_TRUE(IsKitStarted());
  EXPECT_EQ(odInitializeCount(), 1);
  EXPECT_EQ(odrxSystemServices(), static_cast<OdRxSystemServices*>(&AppServices));
  EXPECT_TRUE(AppServices.isOutputDisabled());
  for (int i = 0; i < StaticModuleCount; ++i)
    EXPECT_TRUE(odrxDynamicLinker()->isModuleRegistered(StaticModuleNames[i])) << i;
  // The returned pointer is a temporary, but the module should stay loaded until StopKit, which
  // the check after the stop relies on.
  EXPECT_FALSE(odrxDynamicLinker()->loadModule(L"ExEntityIntersection", true).isNull());

  // The kit's assertions are reported at debug level 0 and never stop the program.
  DebugFlag = true;
  std::string out = kvtest::CaptureOut([] { odAssert("x > 0", "file.cpp", 12); });
  EXPECT_EQ(out, "\nAssertion Failed: x > 0\nfile: file.cpp\nline: 12\n");
  DebugFlag = false;
  EXPECT_EQ(kvtest::CaptureOut([] { odAssert("x > 0", "file.cpp", 12); }), "");

  StopGraphicsSystem();
  StopKit();
  EXPECT_FALSE(IsKitStarted());
  EXPECT_EQ(odInitializeCount(), 0);
  EXPECT_FALSE(odrxDynamicLinker()->isModuleLoaded(L"ExEntityIntersection"));
  StopKit();  // a second stop does nothing
  EXPECT_EQ(odInitializeCount(), 0);
}

TEST_F(KitSession, GuardStopsWhatAnEarlyExitLeaves) {
  {
    // The inner block ends without any stop call, so the guard's destructor has to stop both
    // systems before the checks run.
    KitSessionGuard guard;
    StartKit();
    StartGraphicsSystem();
  }
  EXPECT_FALSE(IsKitStarted());
  EXPECT_FALSE(IsGraphicsSystemStarted());
  EXPECT_EQ(odInitializeCount(), 0);
}

}  // namespace
