// The block attribute sets: adding an attribute to the set of its reference, and finding a set.
#include "translate/BlockAttributeSets.h"

#include <cctype>

#include "common/StringUtils.h"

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

// The number key of a handle of 1 to 15 hexadecimal digits: their value with their count in the
// top four bits, so that two such handles have the same key exactly when they are equal ignoring
// case. False for any other text.
bool HandleNumber(const std::string& handle, std::uint64_t& key) {
  if (handle.empty() || handle.size() > 15) return false;
  std::uint64_t value = 0;
  for (const char c : handle) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
    else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
    else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
    else return false;
    value = value << 4 | digit;
  }
  key = static_cast<std::uint64_t>(handle.size()) << 60 | value;
  return true;
}

}  // namespace

void BlockAttributeList::Clear() {
  sets_.clear();
  index_.clear();
  numberIndex_.clear();
  lastMatch_ = 0;
}

int BlockAttributeList::AddAttribute(const std::string& key, const std::string& setId, OdString tag, OdString value,
                                     std::string elementId, int visible) {
  // The texts move into the entry and are trimmed there.
  BlockAttributeEntry entry;
  entry.Value = std::move(value);
  entry.Value.trimLeft(L' ');
  if (entry.Value.isEmpty() || entry.Value == L".") return 1;
  entry.Tag = std::move(tag);
  entry.Tag.trimLeft(L' ');
  entry.Visible = visible;
  entry.ElementId = std::move(elementId);
  // The attributes of one reference come one after the other: the set added to last is tried first.
  if (lastMatch_ < sets_.size() && EqualsNoCase(sets_[lastMatch_].Handle, key)) {
    sets_[lastMatch_].Attributes.push_back(std::move(entry));
    return 0;
  }
  std::uint64_t number = 0;
  bool created = false;
  if (HandleNumber(key, number)) {
    const auto [found, added] = numberIndex_.try_emplace(number, sets_.size());
    created = added;
    lastMatch_ = found->second;
  } else {
    const auto [found, added] = index_.try_emplace(HandleKey(key), sets_.size());
    created = added;
    lastMatch_ = found->second;
  }
  if (created) {
    BlockAttributeSet set;
    set.Handle = key;
    set.SetId = setId;
    // Most references carry more than one attribute: room for two spares the first regrowth.
    set.Attributes.reserve(2);
    sets_.push_back(std::move(set));
  }
  sets_[lastMatch_].Attributes.push_back(std::move(entry));
  return 0;
}

const BlockAttributeSet* BlockAttributeList::Find(const std::string& key) const {
  std::uint64_t number = 0;
  if (HandleNumber(key, number)) {
    const auto found = numberIndex_.find(number);
    return found == numberIndex_.end() ? nullptr : &sets_[found->second];
  }
  const auto found = index_.find(HandleKey(key));
  return found == index_.end() ? nullptr : &sets_[found->second];
}
