// Block attribute overrides of the parameter document's "Blocks" section.
#include "common/BlockAttributeOverride.h"

#include "common/CommonRoutines.h"

bool BlockAttributeOverride::Matches(const std::string& blockName, const std::string& handle) const {
  return EqualsNoCase(blockName, BlockName) && (Handle.empty() || EqualsNoCase(handle, Handle));
}

bool BlockAttributeOverride::SetAttribute(const std::string& blockName, const std::string& handle,
                                          std::string tag, std::string value) {
  Trim(tag);
  Trim(value);
  if (!Matches(blockName, handle)) return false;
  // A later value for the same tag replaces the earlier one. Tags keep their case, so "Name" and
  // "NAME" are separate entries.
  Attributes[tag] = value;
  return true;
}

bool BlockAttributeOverrideList::ContainsBlock(std::string blockName) const {
  Trim(blockName);
  MakeLower(blockName);
  // A plain comparison is enough because AddAttribute stores the names already trimmed and in
  // lower case.
  for (const std::string& name : BlockNames)
    if (name == blockName) return true;
  return false;
}

void BlockAttributeOverrideList::AddAttribute(std::string blockName, const std::string& handle,
                                              std::string tag, std::string value) {
  Trim(blockName);
  MakeLower(blockName);
  bool listed = ContainsBlock(blockName);
  bool matched = false;
  if (listed) {
    for (BlockAttributeOverride& record : Overrides) {
      // A record without a handle matches here whatever handle is given, so a value for handle
      // "1F" then goes into that record and no separate one is made. The other way round, an empty
      // handle does not match a record for "1F" and leads to a new record.
      if (record.Matches(blockName, handle)) {
        record.SetAttribute(blockName, handle, tag, value);
        matched = true;
      }
    }
  }
  if (matched) return;
  Trim(tag);
  Trim(value);
  if (!listed) BlockNames.push_back(blockName);
  BlockAttributeOverride record;
  record.BlockName = blockName;
  record.Handle = handle;
  record.Attributes[tag] = value;
  Overrides.push_back(record);
}

bool BlockAttributeOverrideList::FindAttributes(const std::string& blockName, const std::string& handle,
                                                std::map<std::string, std::string>& values) const {
  if (!ContainsBlock(blockName)) return false;
  // The first match wins and records are not merged, so the order of creation decides between a
  // record for one handle and one for the whole block.
  for (const BlockAttributeOverride& record : Overrides) {
    if (record.Matches(blockName, handle)) {
      record.GetAttributes(values);
      return true;
    }
  }
  return false;
}
