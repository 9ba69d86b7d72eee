// The engine's switch of the space being converted, which the drawing device and the writers
// read: the rest of a conversion's state belongs to the engine object (engine/Kv2017.h) and the
// records it owns (engine/RoomRecords.h).
//
// One conversion runs at a time on one thread. The run's drawing and kit objects belong to the
// engine (engine/ConversionKit.h), which releases them before the kit is shut down.
#pragma once

// Marks model space as the space being converted (or not) for the device and the writers.
void SetInModelSpace(bool inModelSpace);
