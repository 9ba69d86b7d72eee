// The open-addressing index the text memos keep over their entries: its slots and its growth.
#pragma once

#include <cstddef>
#include <vector>

#include "kit/kernel/OdaCommon.h"

// A slot of the index: the entry's number plus one (0 for none) and a part of its hash.
struct OdMemoSlot {
  OdUInt32 entry = 0;
  OdUInt32 tag = 0;
};

inline OdUInt32 odMemoTag(size_t hash) { return static_cast<OdUInt32>(hash >> (sizeof(size_t) * 4)); }

// The slot of a key: the one whose entry (by its number) `holds` accepts, or the empty one where
// the key would go. The index always has an empty slot, so the search ends.
template <class Holds>
inline size_t odFindMemoSlot(const std::vector<OdMemoSlot>& slots, size_t hash, Holds&& holds) {
  const size_t mask = slots.size() - 1;
  const OdUInt32 tag = odMemoTag(hash);
  for (size_t i = hash & mask;; i = (i + 1) & mask) {
    const OdMemoSlot& s = slots[i];
    if (s.entry == 0 || (s.tag == tag && holds(s.entry - 1))) return i;
  }
}

// Doubles the index (to first slots when it has none) and places every entry again by its hash.
template <class Entries>
void odGrowMemoIndex(std::vector<OdMemoSlot>& slots, const Entries& entries, size_t first) {
  std::vector<OdMemoSlot> grown(slots.empty() ? first : slots.size() * 2);
  const size_t mask = grown.size() - 1;
  for (size_t k = 0; k < entries.size(); ++k) {
    size_t i = entries[k].hash & mask;
    while (grown[i].entry != 0) i = (i + 1) & mask;
    grown[i] = {static_cast<OdUInt32>(k + 1), odMemoTag(entries[k].hash)};
  }
  slots.swap(grown);
}
