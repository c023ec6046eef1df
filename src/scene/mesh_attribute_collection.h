// The per-vertex store every mesh attribute lives in: one flat element array
// with the same number of slots (Dimension) for every vertex, so several values
// per vertex need no per-vertex allocation and writers take the array whole.
#pragma once

#include "numerics/conversions.h"
#include "platform/errors.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Ostrel::Graphics3D {

template <typename T>
class MeshAttributeCollection {
    // Elements are plain values: slots nobody wrote yet are left untouched and
    // set to T{} only when they come into view.
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

public:
    // Walks the Count flat elements in store order, unfilled slots as default
    // values. Appending while walking is allowed; a Set is not.
    class Enumerator {
    public:
        explicit Enumerator(const MeshAttributeCollection& store) : store_(&store), version_(store.version_) {}

        bool MoveNext() {
            if (version_ == store_->version_ && index_ < store_->Count()) {
                current_ = store_->elements_.At(static_cast<std::size_t>(index_));
                ++index_;
                return true;
            }
            return MoveNextRare();
        }
        const T& Current() const { return current_; }
        void Dispose() {}

    private:
        bool MoveNextRare() {
            if (version_ != store_->version_)
                throw Platform::InvalidOperationException(std::string(Platform::Messages::CollectionModified));
            // Count + 1 in 64 bits: Count may be the largest Int32.
            index_ = static_cast<std::int64_t>(store_->Count()) + 1;
            current_ = T{};
            return false;
        }

        const MeshAttributeCollection* store_;
        std::int64_t index_ = 0;
        std::int32_t version_;
        T current_{};
    };

    // Range-for over the enumerator: for (const T& value : store).
    class Iterator {
    public:
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        explicit Iterator(const MeshAttributeCollection& store) : enumerator_(store) { more_ = enumerator_.MoveNext(); }
        const T& operator*() const { return enumerator_.Current(); }
        Iterator& operator++() {
            more_ = enumerator_.MoveNext();
            return *this;
        }
        struct Sentinel {};
        friend bool operator==(const Iterator& it, Sentinel) { return !it.more_; }

    private:
        Enumerator enumerator_;
        bool more_ = false;
    };

    MeshAttributeCollection() = default;

    // capacity 0 or less gives empty arrays; Capacity x Dimension beyond Int32
    // throws OverflowException.
    MeshAttributeCollection(std::int32_t capacity, std::int32_t dimension) : dimension_(dimension) {
        if (capacity > 0) {
            elements_ = ElementArray(ElementCountFor(capacity));
            slotCounts_.resize(static_cast<std::size_t>(capacity));
        }
    }

    MeshAttributeCollection(const MeshAttributeCollection&) = default;
    MeshAttributeCollection& operator=(const MeshAttributeCollection&) = default;
    // Moving takes the arrays and leaves the source a new, empty store.
    MeshAttributeCollection(MeshAttributeCollection&& other) noexcept
        : elements_(std::move(other.elements_)),
          slotCounts_(std::move(other.slotCounts_)),
          dimension_(std::exchange(other.dimension_, 1)),
          version_(std::exchange(other.version_, 0)),
          vertexCount_(std::exchange(other.vertexCount_, 0)) {
        other.slotCounts_.clear();
    }
    MeshAttributeCollection& operator=(MeshAttributeCollection&& other) noexcept {
        if (this != &other) {
            elements_ = std::exchange(other.elements_, {});
            slotCounts_ = std::exchange(other.slotCounts_, {});
            dimension_ = std::exchange(other.dimension_, 1);
            version_ = std::exchange(other.version_, 0);
            vertexCount_ = std::exchange(other.vertexCount_, 0);
        }
        return *this;
    }

    // Append mode: the next free slot of the vertex being filled; the vertex
    // counts once all of its Dimension slots are filled.
    void Add(const T& value) {
        if (vertexCount_ == Capacity()) Grow(static_cast<std::int64_t>(vertexCount_) + 1);
        const std::size_t n = static_cast<std::size_t>(vertexCount_);
        const std::int64_t at = static_cast<std::int64_t>(n) * dimension_ + slotCounts_[n];
        // Only a store made with Dimension 0 gets here without room.
        if (at < 0 || static_cast<std::uint64_t>(at) >= elements_.size()) throw Platform::IndexOutOfRangeException();
        elements_.Write(static_cast<std::size_t>(at), value);
        if (++slotCounts_[n] >= dimension_) vertexCount_ = static_cast<std::int32_t>(n) + 1;
    }

    // Vertex mode: the next free slot of the given vertex. A full vertex gives
    // every vertex one more slot; unwritten vertices below it count as held.
    void Add(const T& value, std::int32_t vertex) {
        if (vertex < 0) throw Platform::IndexOutOfRangeException();
        if (vertex >= Capacity()) Grow(static_cast<std::int64_t>(vertex) + 1);
        const std::size_t v = static_cast<std::size_t>(vertex);
        if (slotCounts_[v] >= dimension_) GrowDimension(static_cast<std::int64_t>(slotCounts_[v]) + 1);
        const std::int64_t at = static_cast<std::int64_t>(v) * dimension_ + slotCounts_[v];
        elements_.Write(static_cast<std::size_t>(at), value);
        if (vertex >= vertexCount_) {
            vertexCount_ = vertex + 1;
            // Every held vertex reads in full: the rest of this one's slots too.
            elements_.DefaultUpTo(static_cast<std::size_t>(Count()));
        }
        ++slotCounts_[v];
    }

    // A run of whole vertices after the held ones, checked once: rows holds
    // Dimension values per vertex, of which the first `held` count as filled
    // (the rest should be empty values). The store grows as Add would; the
    // vertex after the held ones must not be partly filled.
    void AddVertices(std::span<const T> rows, std::int32_t held) {
        const auto dimension = static_cast<std::size_t>(dimension_);
        if (held < 0 || held > dimension_ || dimension == 0 || rows.size() % dimension != 0)
            throw Platform::ArgumentOutOfRangeException::ForParameter("held");
        const std::size_t count = rows.size() / dimension;
        if (count == 0) return;
        const std::int64_t needed = static_cast<std::int64_t>(vertexCount_) + static_cast<std::int64_t>(count);
        if (needed > Capacity()) Grow(needed);
        const auto first = static_cast<std::size_t>(vertexCount_);
        if (slotCounts_[first] != 0) throw Platform::InvalidOperationException();
        std::copy_n(rows.data(), rows.size(), elements_.Run(first * dimension, rows.size()));
        std::fill_n(slotCounts_.begin() + static_cast<std::ptrdiff_t>(first), count, held);
        vertexCount_ = static_cast<std::int32_t>(needed);
    }

    // Room for `vertices` whole vertices after the held ones, for the caller
    // to fill and then hold with CommitVertices; null where the capacity is
    // smaller (the store does not grow here) or the vertex after the held
    // ones is partly filled. Either way AddVertices is the way in instead.
    T* VertexRoom(std::size_t vertices) {
        const auto first = static_cast<std::size_t>(vertexCount_);
        if (dimension_ <= 0 || vertices > static_cast<std::size_t>(Capacity()) - first) return nullptr;
        if (first < slotCounts_.size() && slotCounts_[first] != 0) return nullptr;
        return elements_.Data() + first * static_cast<std::size_t>(dimension_);
    }
    // Holds the first `count` vertices of the room, every slot of which the
    // caller wrote, as AddVertices would have held them (`held` filled slots each).
    void CommitVertices(std::size_t count, std::int32_t held) {
        const auto dimension = static_cast<std::size_t>(dimension_);
        const auto first = static_cast<std::size_t>(vertexCount_);
        if (held < 0 || held > dimension_ || count > static_cast<std::size_t>(Capacity()) - first)
            throw Platform::ArgumentOutOfRangeException::ForParameter("held");
        if (count == 0) return;
        elements_.Run(first * dimension, count * dimension);
        std::fill_n(slotCounts_.begin() + static_cast<std::ptrdiff_t>(first), count, held);
        vertexCount_ = static_cast<std::int32_t>(first + count);
    }

    // Sets each of the Count elements to transform(element), as the
    // indexer's set would one by one: Version rises once per element.
    template <typename Transform>
    void SetEach(Transform&& transform) {
        const auto count = static_cast<std::size_t>(std::max(Count(), 0));
        T* values = elements_.Data();
        for (std::size_t i = 0; i < count; ++i) values[i] = transform(values[i]);
        version_ = Ostrel::Numerics::WrapAdd(version_, static_cast<std::int32_t>(count));
    }

    // VertexCount x Dimension: the elements enumeration, CopyTo and writers take.
    std::int32_t Count() const { return static_cast<std::int32_t>(static_cast<std::int64_t>(vertexCount_) * dimension_); }
    std::int32_t Dimension() const { return dimension_; }
    std::int32_t VertexCount() const { return vertexCount_; }
    std::int32_t Version() const { return version_; }
    // Capacity in vertices.
    std::int32_t Capacity() const { return static_cast<std::int32_t>(slotCounts_.size()); }

    // The whole flat array (Capacity x Dimension); slot s of vertex v is at
    // v x Dimension + s and only indices below Count are meaningful.
    std::span<const T> Elements() const { return elements_.Whole(); }
    // The Count flat elements alone: what the whole array holds below Count,
    // without setting the room above it.
    std::span<const T> Values() const {
        return {elements_.Data(), static_cast<std::size_t>(std::max(Count(), 0))};
    }
    // Filled slots per vertex, one entry per vertex of Capacity.
    std::span<const std::int32_t> SlotCounts() const { return slotCounts_; }

    // Any index below Capacity x Dimension is accepted, also at or above Count.
    const T& operator[](std::int32_t index) const {
        CheckIndex(index);
        return elements_.At(static_cast<std::size_t>(index));
    }
    // The indexer's set: raises Version, so running enumerations fail.
    void Set(std::int32_t index, const T& value) {
        CheckIndex(index);
        elements_.Write(static_cast<std::size_t>(index), value);
        // A 32-bit counter that wraps; signed overflow would be undefined.
        version_ = Ostrel::Numerics::WrapAdd(version_, 1);
    }

    // Copies the Count flat elements into destination from index on.
    void CopyTo(std::span<T> destination, std::int32_t index) const {
        if (index < 0) throw Platform::ArgumentOutOfRangeException::NonNegative("arrayIndex");
        const std::size_t count = static_cast<std::size_t>(Count());
        if (destination.size() < static_cast<std::size_t>(index) ||
            destination.size() - static_cast<std::size_t>(index) < count)
            throw Platform::ArgumentException(
                "Destination array was not long enough. Check the destination index, length, and the array's lower bounds.",
                "destinationArray");
        std::copy_n(elements_.Data(), count, destination.begin() + index);
    }

    Enumerator GetEnumerator() const { return Enumerator(*this); }
    Iterator begin() const { return Iterator(*this); }
    typename Iterator::Sentinel end() const { return {}; }

    // Capacity's set. 0 or less empties both arrays; otherwise the arrays get
    // value vertices, keeping their contents only when Count is above 0. A
    // capacity below VertexCount would lose held vertices and is refused.
    void SetCapacity(std::int32_t value) {
        if (value == Capacity()) return;
        if (value < vertexCount_) throw Platform::ArgumentOutOfRangeException::ForParameter("value");
        if (value <= 0) {
            elements_ = {};
            slotCounts_ = {};
            return;
        }
        const std::size_t elementCount = ElementCountFor(value);
        if (Count() > 0) {
            elements_ = elements_.Resized(elementCount);
            slotCounts_.resize(static_cast<std::size_t>(value));
        } else {
            elements_ = ElementArray(elementCount);
            slotCounts_.assign(static_cast<std::size_t>(value), 0);
        }
    }

    // Capacity 4 from empty, else doubled, at least min. Doubling stops where
    // Capacity x Dimension would leave Int32; a min beyond that overflows.
    void Grow(std::int64_t min) {
        constexpr std::int64_t limit = std::numeric_limits<std::int32_t>::max();
        std::int64_t capacity = Capacity() == 0 ? 4 : 2 * static_cast<std::int64_t>(Capacity());
        if (dimension_ > 0) capacity = std::min(capacity, limit / dimension_);
        if (capacity < min) capacity = min;
        if (capacity > limit) throw Platform::OverflowException();
        SetCapacity(static_cast<std::int32_t>(capacity));
    }

    // Gives every vertex newDimension slots; each held value keeps its vertex
    // and slot. Copies the whole array, so it runs only when a vertex overflows.
    void GrowDimension(std::int64_t newDimension) {
        if (newDimension < 0 || newDimension > std::numeric_limits<std::int32_t>::max())
            throw Platform::OverflowException();
        const std::int32_t next = static_cast<std::int32_t>(newDimension);
        ElementArray grown(ElementCountFor(Capacity(), next));
        const std::size_t keep = static_cast<std::size_t>(std::max(0, std::min(next, dimension_)));
        for (std::size_t v = 0; v < static_cast<std::size_t>(vertexCount_); ++v) {
            for (std::size_t s = 0; s < keep; ++s)
                grown.Write(v * static_cast<std::size_t>(next) + s,
                            elements_.At(v * static_cast<std::size_t>(dimension_) + s));
        }
        // Only the held vertices carry over; their new slots read as empty.
        grown.DefaultUpTo(static_cast<std::size_t>(vertexCount_) * static_cast<std::size_t>(next));
        elements_ = std::move(grown);
        dimension_ = next;
    }

private:
    // The flat array, allocated without being filled. Elements below Filled
    // hold a written value or T{}; those above it were never written and read
    // as T{}, which is set in place before anything hands them out whole.
    class ElementArray {
    public:
        ElementArray() = default;
        // Raw memory: allocating T[] would run T's member initializers over
        // every slot, which is the fill this array exists to avoid.
        explicit ElementArray(std::size_t size)
            : data_(size == 0 ? nullptr : static_cast<T*>(::operator new(size * sizeof(T)))), size_(size) {}
        ElementArray(const ElementArray& other) : ElementArray(other.size_) {
            std::copy_n(other.Data(), other.filled_, Data());
            filled_ = other.filled_;
        }
        ElementArray& operator=(const ElementArray& other) {
            if (this != &other) *this = ElementArray(other);
            return *this;
        }
        ElementArray(ElementArray&& other) noexcept
            : data_(std::move(other.data_)),
              size_(std::exchange(other.size_, 0)),
              filled_(std::exchange(other.filled_, 0)) {}
        ElementArray& operator=(ElementArray&& other) noexcept {
            if (this != &other) {
                data_ = std::move(other.data_);
                size_ = std::exchange(other.size_, 0);
                filled_ = std::exchange(other.filled_, 0);
            }
            return *this;
        }

        std::size_t size() const { return size_; }
        T* Data() const { return data_.get(); }

        const T& At(std::size_t at) const {
            static constexpr T Empty{};
            return at < filled_ ? Data()[at] : Empty;
        }
        void Write(std::size_t at, const T& value) {
            if (at >= filled_) {
                std::fill(Data() + filled_, Data() + at, T{});
                filled_ = at + 1;
            }
            Data()[at] = value;
        }
        // The count elements from first on, for the caller to write every one
        // of them; unwritten elements before first are set to T{}.
        T* Run(std::size_t first, std::size_t count) {
            if (first > filled_) std::fill(Data() + filled_, Data() + first, T{});
            filled_ = std::max(filled_, first + count);
            return Data() + first;
        }
        // Sets the unwritten elements below end to T{}; the values they read
        // as already, so this changes nothing a reader sees.
        void DefaultUpTo(std::size_t end) const {
            end = std::min(end, size_);
            if (end <= filled_) return;
            std::fill(Data() + filled_, Data() + end, T{});
            filled_ = end;
        }
        // The array whole, its unwritten tail set to T{} first.
        std::span<const T> Whole() const {
            DefaultUpTo(size_);
            return {Data(), size_};
        }
        // A copy of size elements keeping the written front.
        ElementArray Resized(std::size_t size) const {
            ElementArray resized(size);
            resized.filled_ = std::min(filled_, size);
            std::copy_n(Data(), resized.filled_, resized.Data());
            return resized;
        }

    private:
        struct Release {
            void operator()(T* data) const { ::operator delete(data); }
        };
        std::unique_ptr<T, Release> data_;
        std::size_t size_ = 0;
        mutable std::size_t filled_ = 0;
    };

    std::size_t ElementCountFor(std::int32_t capacity) const { return ElementCountFor(capacity, dimension_); }
    static std::size_t ElementCountFor(std::int32_t capacity, std::int32_t dimension) {
        const std::int64_t elements = static_cast<std::int64_t>(capacity) * dimension;
        if (elements < 0 || elements > std::numeric_limits<std::int32_t>::max()) throw Platform::OverflowException();
        return static_cast<std::size_t>(elements);
    }
    void CheckIndex(std::int32_t index) const {
        if (index < 0 || static_cast<std::size_t>(index) >= elements_.size()) throw Platform::IndexOutOfRangeException();
    }

    ElementArray elements_;
    std::vector<std::int32_t> slotCounts_;
    std::int32_t dimension_ = 1;
    std::int32_t version_ = 0;
    std::int32_t vertexCount_ = 0;
};

}  // namespace Ostrel::Graphics3D
