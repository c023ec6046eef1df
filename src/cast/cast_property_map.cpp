// Insertion-ordered property storage with exact-name lookup.
#include "cast/cast_property_map.h"

namespace Druvo {

// Until the index is built, which happens only past ScanLimit entries, a linear scan is used;
// after that the hash lookup is used. NotFound is the largest size_t and is never a valid
// position.
std::size_t CastPropertyMap::IndexOf(std::u16string_view name) const {
    if (index_.empty()) {
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            if (entries_[i].Name == name) return i;
        }
        return NotFound;
    }
    const auto found = index_.find(name);
    return found == index_.end() ? NotFound : found->second;
}

CastProperty* CastPropertyMap::Find(std::u16string_view name) const {
    const std::size_t i = IndexOf(name);
    return i == NotFound ? nullptr : entries_[i].Property.get();
}

// Replacing a property keeps the entry's name and position, so the index stays correct.
void CastPropertyMap::Store(std::u16string name, std::unique_ptr<CastProperty> property) {
    const std::size_t i = IndexOf(name);
    if (i != NotFound) {
        entries_[i].Property = std::move(property);
        return;
    }
    entries_.push_back({std::move(name), std::move(property)});
    if (!index_.empty()) {
        index_.emplace(entries_.back().Name, entries_.size() - 1);
    } else if (entries_.size() > ScanLimit) {
        for (std::size_t k = 0; k < entries_.size(); ++k) index_.emplace(entries_[k].Name, k);
    }
}

}  // namespace Druvo
