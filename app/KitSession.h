// Starting and stopping the drawing kit for a run: the assertion hook, the kit with the
// program's host services, the static module map, and the graphics system.
#pragma once

// The names of the modules built into the program, in registration order.
extern const wchar_t* const StaticModuleNames[];
extern const int StaticModuleCount;

// Sets the assertion hook, starts the kit with AppServices (progress output off) and registers
// the static module map.
void StartKit();
// Starts the kit's graphics system (not needed for DWG or DXF output).
void StartGraphicsSystem();
bool IsGraphicsSystemStarted();
// Releases the kit objects the program holds (the current database among them) and stops the
// graphics system when it runs.
void StopGraphicsSystem();
// Releases the kit objects the program holds, then shuts the kit down; does nothing when the
// kit is not started.
void StopKit();
bool IsKitStarted();

// Stops whatever part of the kit is still running when a run leaves early.
class KitSessionGuard {
 public:
  KitSessionGuard() = default;
  ~KitSessionGuard() {
    StopGraphicsSystem();
    StopKit();
  }
  KitSessionGuard(const KitSessionGuard&) = delete;
  KitSessionGuard& operator=(const KitSessionGuard&) = delete;
};
