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
// Stops the graphics system when it runs. The kit objects of a run (its drawing among them)
// belong to the engine, which is gone by then.
void StopGraphicsSystem();
// Shuts the kit down; does nothing when the kit is not started. Every kit object must be
// released before (the engine releases the run's when it goes).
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
