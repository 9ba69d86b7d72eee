// Block attribute overrides: attribute values that the parameter document's "Blocks" section
// asks to write into the attributes of matching block references.
#pragma once

#include <list>
#include <map>
#include <string>

// One override record: a block (trimmed, lower case), optionally one reference of it by handle,
// and the tag -> value pairs to write (both trimmed).
class BlockAttributeOverride {
 public:
  std::string BlockName;
  std::string Handle;  // empty: every reference of the block
  std::map<std::string, std::string> Attributes;

  // True when the name equals the block name and the record's handle is empty or equals the
  // handle, both without regard to case; nothing is trimmed here.
  bool Matches(const std::string& blockName, const std::string& handle) const;
  // Sets the trimmed tag to the trimmed value when the record matches (name, handle).
  bool SetAttribute(const std::string& blockName, const std::string& handle, std::string tag,
                    std::string value);
  // Copies the tag -> value pairs into the map (replacing its content).
  void GetAttributes(std::map<std::string, std::string>& values) const { values = Attributes; }
};

class BlockAttributeOverrideList {
 public:
  std::list<std::string> BlockNames;             // every block that has a record, once each
  std::list<BlockAttributeOverride> Overrides;   // records in order of creation

  int Count() const { return static_cast<int>(Overrides.size()); }
  // The name, trimmed and lower-cased, has at least one record.
  bool ContainsBlock(std::string blockName) const;
  // Gives every matching record the value; creates a record when none matched.
  void AddAttribute(std::string blockName, const std::string& handle, std::string tag,
                    std::string value);
  // The values of the first record, in list order, that matches the block and the reference's
  // handle; false (the map unchanged) when the list does not name the block or no record matches.
  bool FindAttributes(const std::string& blockName, const std::string& handle,
                      std::map<std::string, std::string>& values) const;
};
