// Extents of entities and of the spaces (model space, each layout) that a view accumulates.
#pragma once

#include "kit/ge/GeExtents.h"
#include "kit/gs/Gs.h"
#include "translate/ConversionFacts.h"

class OdDbEntity;
struct RunOptions;
class ExSimpleView;

// True when box holds the extents of the entity (its kind decides how they are taken), measured
// as an entity outside any block reference or table; the run's options say whether off and
// frozen layers and block references count; anonymousNames name the anonymous blocks.
bool GetEntityExtents(const OdDbEntity* entity, OdGeExtents3d& box, bool force, const RunOptions& options,
                      const AnonymousBlockNameMap& anonymousNames);
// The extents of an entity met by the view's dispatch: none inside nested blocks and none that
// collapse to a single point.
bool CalculateEntityExtents(const ExSimpleView* view, const OdDbEntity* entity, OdGeExtents3d& box);
// Reports the extents of a converted view.
void CalculateSvgExtents(OdGsDevice* device, const OdGeExtents3d& box);
bool GetSvgExtents(OdGsDevice* device, OdGeExtents3d& box);
void DrawExtentsFrame(ExSimpleView* view, const OdGeExtents3d& box);
// A box is valid when its maximum is not below its minimum on any axis.
bool IsValidBox(const OdGeExtents3d& box);
