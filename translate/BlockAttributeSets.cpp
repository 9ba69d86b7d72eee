// The block attribute sets: adding an attribute to the set of its reference, and finding a set.
#include "BlockAttributeSets.h"

#include <cctype>

#include "StringUtils.h"

void BlockAttributeSet::Clear() {
  Handle.clear();
  SetId.clear();
  Attributes.clear();
}

namespace {

// The index key of a handle: every byte lower-cased as EqualsNoCase compares them.
std::string HandleKey(const std::string& handle) {
  std::string key(handle);
  for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return key;
}

}  // namespace

void BlockAttributeList::Clear() {
  sets_.clear();
  index_.clear();
  lastMatch_ = 0;
}

int BlockAttributeList::AddAttribute(const std::string& key, const std::string& setId, const OdString& tag,
                                     const OdString& value, const std::string& elementId, int visible) {
  OdString t(tag), v(value);
  t.trimLeft(L' ');
  v.trimLeft(L' ');
  if (v.isEmpty() || v == L".") return 1;
  BlockAttributeEntry entry;
  entry.Tag = t;
  entry.Value = v;
  entry.Visible = visible;
  entry.ElementId = elementId;
  // The attributes of one reference come one after the other: the set added to last is tried first.
  if (lastMatch_ < sets_.size() && EqualsNoCase(sets_[lastMatch_].Handle, key)) {
    sets_[lastMatch_].Attributes.push_back(std::move(entry));
    return 0;
  }
  const auto [found, created] = index_.try_emplace(HandleKey(key), sets_.size());
  if (created) {
    BlockAttributeSet set;
    set.Handle = key;
    set.SetId = setId;
    sets_.push_back(std::move(set));
  }
  lastMatch_ = found->second;
  sets_[lastMatch_].Attributes.push_back(std::move(entry));
  return 0;
}

const BlockAttributeSet* BlockAttributeList::Find(const std::string& key) const {
  const auto found = index_.find(HandleKey(key));
  return found == index_.end() ? nullptr : &sets_[found->second];
}
