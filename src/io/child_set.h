// The set of child directories or files of one directory: unique names ignoring
// case, kept in insertion order, where an add reuses the most recently freed place.
#pragma once

#include "platform/errors.h"
#include "platform/text.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ostrel::IO::FileSystem {

// Holds non-owning pointers: the nodes must outlive their membership. Adding,
// removing and looking up by name take constant time. Every add and remove
// bumps Version(), which walks compare to notice changes made under them.
// Iterating with begin()/end() fails the same way as a walk: stepping after a
// change raises "Collection was modified; ...".
template <typename Node>
class ChildSet {
public:
    class Iterator;

    ChildSet() = default;
    ChildSet(const ChildSet&) = delete;
    ChildSet& operator=(const ChildSet&) = delete;

    std::size_t Count() const { return count_; }
    bool Empty() const { return count_ == 0; }

    // The member whose name equals name ignoring case, or nullptr.
    Node* Find(std::u16string_view name) const {
        if (indexed_) {
            const auto found = index_.find(name);
            return found == index_.end() ? nullptr : slots_[found->second];
        }
        for (Node* member : slots_) {
            if (member != nullptr && Platform::Text::EqualsIgnoreCase(member->Name(), name)) return member;
        }
        return nullptr;
    }
    bool Contains(const Node* node) const { return node != nullptr && Find(node->Name()) == node; }

    // False, and nothing changes, when a member of that name is already here.
    bool Add(Node* node) {
        const std::u16string_view name = node->Name();
        std::size_t slot = slots_.size();
        if (!freeSlots_.empty()) slot = freeSlots_.back();
        if (indexed_) {
            if (!index_.try_emplace(name, slot).second) return false;
        } else if (Find(name) != nullptr) {
            return false;
        }
        if (slot == slots_.size()) {
            slots_.push_back(node);
        } else {
            freeSlots_.pop_back();
            slots_[slot] = node;
        }
        ++count_;
        ++version_;
        if (!indexed_ && count_ > ScanLimit) BuildIndex();
        return true;
    }

    // Removes this very node; false when it is not a member.
    bool Remove(const Node* node) {
        std::size_t slot = slots_.size();
        if (indexed_) {
            const auto found = index_.find(std::u16string_view(node->Name()));
            if (found == index_.end() || slots_[found->second] != node) return false;
            slot = found->second;
            index_.erase(found);
        } else {
            for (std::size_t i = 0; i < slots_.size(); ++i) {
                if (slots_[i] == node) slot = i;
            }
            if (slot == slots_.size()) return false;
        }
        slots_[slot] = nullptr;
        freeSlots_.push_back(slot);
        --count_;
        ++version_;
        return true;
    }

    // Positional access for walks: places 0..SlotCount()-1, freed places are nullptr.
    std::size_t SlotCount() const { return slots_.size(); }
    Node* At(std::size_t slot) const { return slots_[slot]; }
    std::uint64_t Version() const { return version_; }

    Iterator begin() const { return Iterator(this, 0); }
    std::default_sentinel_t end() const { return {}; }

    class Iterator {
    public:
        using value_type = Node*;
        using difference_type = std::ptrdiff_t;

        Iterator() = default;
        Node* operator*() const { return set_->slots_[slot_]; }
        Iterator& operator++() {
            if (version_ != set_->version_) {
                throw Platform::InvalidOperationException(std::string(Platform::Messages::CollectionModified));
            }
            ++slot_;
            SkipFree();
            return *this;
        }
        void operator++(int) { ++*this; }
        friend bool operator==(const Iterator& it, std::default_sentinel_t) { return it.AtEnd(); }

    private:
        friend class ChildSet;
        Iterator(const ChildSet* set, std::size_t slot) : set_(set), slot_(slot), version_(set->version_) { SkipFree(); }
        bool AtEnd() const { return slot_ >= set_->slots_.size(); }
        void SkipFree() {
            while (slot_ < set_->slots_.size() && set_->slots_[slot_] == nullptr) ++slot_;
        }

        const ChildSet* set_ = nullptr;
        std::size_t slot_ = 0;
        std::uint64_t version_ = 0;
    };

private:
    // Small sets, the usual case, are scanned; a hash index is built once a
    // set outgrows this and kept from then on.
    static constexpr std::size_t ScanLimit = 8;

    void BuildIndex() {
        index_.reserve(count_ * 2);
        for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
            if (slots_[slot] != nullptr) index_.emplace(std::u16string_view(slots_[slot]->Name()), slot);
        }
        indexed_ = true;
    }

    std::vector<Node*> slots_;
    std::vector<std::size_t> freeSlots_;  // most recently freed last
    // Keys view the members' own names, which never change.
    std::unordered_map<std::u16string_view, std::size_t, Platform::Text::IgnoreCaseHash, Platform::Text::IgnoreCaseEqual>
        index_;
    std::size_t count_ = 0;
    std::uint64_t version_ = 0;
    bool indexed_ = false;
};

}  // namespace Ostrel::IO::FileSystem
