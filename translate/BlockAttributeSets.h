// The attribute values of the block references the drawing device met, grouped per reference,
// as the SVG writer's block groups list them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/kernel/OdString.h"

struct BlockAttributeEntry {
  OdString Tag;
  OdString Value;
  int Visible = 0;  // non-zero: the attribute is visible
  std::string ElementId;
};

// The attribute values of one block reference, keyed by the reference's handle.
struct BlockAttributeSet {
  std::string Handle;
  std::string SetId;
  std::vector<BlockAttributeEntry> Attributes;

  BlockAttributeSet() { Clear(); }
  void Clear();
};

// The sets the drawing device collected, in the order of their first attribute, with an index
// from the reference's handle (ignoring case) to its set.
class BlockAttributeList {
 public:
  void Clear();
  // Adds one attribute to the set of the key (created when missing). Leading blanks of the tag
  // and the value are dropped; an empty value or a single "." adds nothing (result 1); 0 when
  // added. The tag, value and element id are taken over (moved in when the caller has no further
  // use for them).
  int AddAttribute(const std::string& key, const std::string& setId, OdString tag, OdString value,
                   std::string elementId, int visible);
  // The set whose handle equals the key ignoring case, or null. The set stays valid until the
  // next AddAttribute or Clear.
  const BlockAttributeSet* Find(const std::string& key) const;
  // The sets in the order they were created.
  const std::vector<BlockAttributeSet>& Sets() const { return sets_; }

 private:
  std::vector<BlockAttributeSet> sets_;
  std::unordered_map<std::string, std::size_t> index_;  // handle in lower case -> position in sets_
  std::unordered_map<std::uint64_t, std::size_t> numberIndex_;  // hexadecimal handle's number key -> position
  std::size_t lastMatch_ = 0;                           // position of the set added to last
};
