// The size of a drawing's spaces in drawn primitives, counted from its block structure before
// anything is drawn, so that a drawing whose nested blocks would draw more than the run's limit
// is refused at once instead of being drawn until time or memory run out.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "kit/db/DbDatabase.h"

class DrawingSizeEstimate {
 public:
  explicit DrawingSizeEstimate(OdDbDatabase* database) : m_database(database) {}
  // The entities a block draws, counting through every reference it holds (a multiple insert
  // once per cell, a reference's attributes too). Each block is counted once and the count is
  // reused for every reference; a block that references itself counts its own entities only.
  double BlockPrimitives(OdDbStub* blockId);
  // The largest count over model space and the layouts.
  double LargestSpacePrimitives();

 private:
  double EntityPrimitives(OdDbStub* entityId);
  OdDbDatabase* m_database;
  std::unordered_map<OdDbStub*, double> m_counts;
  std::unordered_set<OdDbStub*> m_counting;
};
