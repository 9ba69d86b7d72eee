// The extents of entities for the model-space set-up: one extents collector of the drawing draws
// each entity (the box OdDbEntity::getGeomExtents gives), and lines, circles and straight
// polylines without width, the bulk of most drawings, are measured without drawing them. The
// same pass can give the box of the whole block as the kit draws it (the block's
// getGeomExtents), which the drawing device needs for its view: the block is then drawn once,
// whole, and its entities' boxes are taken from that drawing.
#pragma once

#include <vector>

#include "kit/db/DbBlockTableRecord.h"
#include "kit/db/DbEntity.h"
#include "kit/gs/GiContextForDbDatabase.h"
#include "kit/gs/GiExtentsCollector.h"

class EntityExtents {
 public:
  explicit EntityExtents(OdDbDatabase* database);
  // The entity's box; eInvalidExtents when it has none.
  OdResult Of(const OdDbEntity* entity, OdGeExtents3d& box);
  // The box of one entity of a block and the entity's class.
  struct Measured {
    const OdRxClass* cls = nullptr;
    OdGeExtents3d box;
  };
  // The box of a whole block as the kit draws it: known says it was measured, box is invalid
  // when the block draws nothing.
  struct Drawn {
    bool known = false;
    OdGeExtents3d box;
  };
  // The union of the extents of every entity of a block; eInvalidExtents when none has any.
  // With each, also every entity's box in the block's order; with drawn, the block's box as the
  // kit draws it (OdDbBlockTableRecord::getGeomExtents); with inReach, the union of the boxes
  // that lie within kReach on x and y and are not of block references (the extents a drawing
  // falls back to when the whole looks wrong), taken in the same pass so that no box per entity
  // need be kept for it.
  OdResult OfBlock(const OdDbBlockTableRecord* block, OdGeExtents3d& extents, std::vector<Measured>* each = nullptr,
                   Drawn* drawn = nullptr, OdGeExtents3d* inReach = nullptr);
  // Where the boxes of the texts drawn to be measured are kept for the drawing pass that follows
  // (null: nowhere); the memo outlives the measuring.
  void RememberTextBoxes(OdTextBoxMemo* memo);
  // The same for the layouts of the MTEXTs drawn to be measured.
  void RememberMTextLayouts(OdMTextLayoutMemo* memo);
  // How far from the origin a box may reach on x and y and still count in inReach.
  static constexpr double kReach = 1e8;
  // Whether the box stays within kReach on x and y (an invalid box does).
  static bool WithinReach(const OdGeExtents3d& box);

 private:
  // The box of a line, circle or straight thin polyline from its numbers; false for any other
  // entity.
  static bool Direct(const OdDbEntity* entity, OdGeExtents3d& box, OdResult& result);
  // Drawings nested this deep inside a block are measured again on their own: the vectorizer
  // stops at 64 levels, one of which the block takes.
  static constexpr int kNestingMargin = 60;

  OdStaticRxObject<OdGiContextForDbDatabase> context_;
  OdGiExtentsCollector collector_;
  OdTextBoxMemo* textBoxes_ = nullptr;
  OdMTextLayoutMemo* mtextLayouts_ = nullptr;
};
