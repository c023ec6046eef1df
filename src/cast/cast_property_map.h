// The named properties of one Cast node, in the order each name was first
// stored. Storing under a present name replaces the property in place.
#pragma once

#include "cast/cast_property.h"

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Druvo {

class CastPropertyMap {
public:
    struct Entry {
        std::u16string Name;
        std::unique_ptr<CastProperty> Property;
    };
    using const_iterator = std::vector<Entry>::const_iterator;

    CastPropertyMap() = default;
    CastPropertyMap(const CastPropertyMap&) = delete;
    CastPropertyMap& operator=(const CastPropertyMap&) = delete;

    // Stores property under name (compared exactly, unit by unit): a new name
    // goes to the end, a present one keeps its place and drops its old
    // property. Returns the stored property. A null property is refused.
    template <std::derived_from<CastProperty> T>
    T& Set(std::u16string name, std::unique_ptr<T> property) {
        if (!property) throw Platform::ArgumentNullException("property");
        T& stored = *property;
        Store(std::move(name), std::unique_ptr<CastProperty>(std::move(property)));
        return stored;
    }

    // The property under name, or null.
    CastProperty* Find(std::u16string_view name) const;
    bool Contains(std::u16string_view name) const { return Find(name) != nullptr; }

    std::size_t Count() const noexcept { return entries_.size(); }
    bool Empty() const noexcept { return entries_.empty(); }
    const_iterator begin() const noexcept { return entries_.begin(); }
    const_iterator end() const noexcept { return entries_.end(); }

private:
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const noexcept {
            return std::hash<std::u16string_view>{}(name);
        }
    };
    static constexpr std::size_t NotFound = static_cast<std::size_t>(-1);
    // Nodes hold a handful of properties: below this many a scan is cheaper
    // than keeping an index.
    static constexpr std::size_t ScanLimit = 8;

    void Store(std::u16string name, std::unique_ptr<CastProperty> property);
    std::size_t IndexOf(std::u16string_view name) const;

    std::vector<Entry> entries_;
    std::unordered_map<std::u16string, std::size_t, NameHash, std::equal_to<>> index_;
};

}  // namespace Druvo
