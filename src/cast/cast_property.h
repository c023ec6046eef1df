// Typed values of a Cast node: one text, or a list of one of nine fixed
// element types held contiguously so the writer emits them as one block.
#pragma once

#include "cast/cast_identifiers.h"
#include "numerics/conversions.h"
#include "numerics/vectors.h"
#include "platform/errors.h"

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <ranges>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Druvo {

class CastProperty {
public:
    CastProperty() = default;
    CastProperty(const CastProperty&) = delete;
    CastProperty& operator=(const CastProperty&) = delete;
    virtual ~CastProperty() = default;

    virtual CastPropertyIdentifier Identifier() const = 0;
    // Number of values announced in the property record.
    virtual std::int32_t ValueCount() const = 0;
    // Number of value bytes written, in signed 32-bit arithmetic.
    virtual std::int32_t DataSize() const = 0;
    // The same byte count without 32-bit wrap-around; node sizes are summed
    // from it so that an oversized tree is noticed instead of written corrupt.
    virtual std::int64_t DataSize64() const { return DataSize(); }
    // Diagnostic text; appears in the invalid-cast message of GetStringValue.
    virtual std::u16string ToString() const = 0;
};

class CastStringProperty final : public CastProperty {
public:
    explicit CastStringProperty(std::u16string value) : Value(std::move(value)) {}

    CastPropertyIdentifier Identifier() const override { return CastPropertyIdentifier::String; }
    std::int32_t ValueCount() const override { return 1; }
    // UTF-8 bytes plus the terminating zero byte.
    std::int32_t DataSize() const override;
    std::int64_t DataSize64() const override;
    std::u16string ToString() const override { return Value; }

    std::u16string Value;
};

// The nine element types an array property may hold; any other is refused
// when the program is built.
template <typename T>
concept CastElement = std::same_as<T, std::uint8_t> || std::same_as<T, std::uint16_t> ||
                      std::same_as<T, std::uint32_t> || std::same_as<T, std::uint64_t> ||
                      std::same_as<T, float> || std::same_as<T, double> || std::same_as<T, Ostrel::Vector2> ||
                      std::same_as<T, Ostrel::Vector3> || std::same_as<T, Ostrel::Vector4>;

template <CastElement T>
inline constexpr CastPropertyIdentifier ElementIdentifier =
    std::same_as<T, std::uint8_t>         ? CastPropertyIdentifier::Byte
    : std::same_as<T, std::uint16_t>      ? CastPropertyIdentifier::Short
    : std::same_as<T, std::uint32_t>      ? CastPropertyIdentifier::Integer32
    : std::same_as<T, std::uint64_t>      ? CastPropertyIdentifier::Integer64
    : std::same_as<T, float>              ? CastPropertyIdentifier::Float
    : std::same_as<T, double>             ? CastPropertyIdentifier::Double
    : std::same_as<T, Ostrel::Vector2>    ? CastPropertyIdentifier::Vector2
    : std::same_as<T, Ostrel::Vector3>    ? CastPropertyIdentifier::Vector3
                                          : CastPropertyIdentifier::Vector4;

// Selects the reserving constructor: CastArrayProperty<std::uint32_t>(Reserve{n})
// reserves n elements, where CastArrayProperty<std::uint32_t>(n) holds the value n.
struct Reserve {
    std::int32_t Capacity;
};

// Text form of an array property: "Druvo.CastArrayProperty<Float>" and so on,
// named after the element's property identifier.
std::u16string ArrayPropertyText(CastPropertyIdentifier identifier);

template <CastElement T>
class CastArrayProperty final : public CastProperty {
public:
    CastArrayProperty() = default;
    // Empty, with room for capacity elements; a negative capacity is refused.
    explicit CastArrayProperty(Reserve reserve) {
        if (reserve.Capacity < 0) throw Platform::ArgumentOutOfRangeException::NonNegative("capacity");
        Values.reserve(static_cast<std::size_t>(reserve.Capacity));
    }
    // Exactly one element.
    explicit CastArrayProperty(const T& value) : Values{value} {}
    // Takes over a list built elsewhere.
    explicit CastArrayProperty(std::vector<T>&& values) : Values(std::move(values)) {}
    // A copy of the sequence as it is now, in its order.
    template <std::ranges::input_range R>
        requires std::convertible_to<std::ranges::range_reference_t<R>, T>
    explicit CastArrayProperty(R&& values) {
        if constexpr (std::ranges::contiguous_range<R> && std::ranges::sized_range<R> &&
                      std::same_as<std::remove_cv_t<std::ranges::range_value_t<R>>, T>) {
            const T* first = std::ranges::data(values);
            Values.assign(first, first + std::ranges::size(values));
        } else {
            if constexpr (std::ranges::sized_range<R>) Values.reserve(std::ranges::size(values));
            for (auto&& value : values) Values.push_back(static_cast<T>(value));
        }
    }

    CastPropertyIdentifier Identifier() const override { return ElementIdentifier<T>; }
    // The count as the 32-bit field holds it; a list that long cannot be written anyway.
    std::int32_t ValueCount() const override { return static_cast<std::int32_t>(Values.size()); }
    std::int32_t DataSize() const override {
        return Ostrel::Numerics::WrapMul(ValueCount(), std::int32_t{sizeof(T)});
    }
    std::int64_t DataSize64() const override { return static_cast<std::int64_t>(Values.size() * sizeof(T)); }
    std::u16string ToString() const override { return ArrayPropertyText(ElementIdentifier<T>); }

    std::vector<T> Values;
};

// A list of T read in place from memory owned elsewhere, which must outlive
// the property: Count elements, the first at Data, each Stride bytes after the
// one before. The writer takes a model's arrays, or one field of each of their
// records, through it without copying them into the tree first. Announced and
// written exactly as a CastArrayProperty<T> holding the same values.
template <CastElement T>
class CastBorrowedArrayProperty final : public CastProperty {
public:
    // count elements from data on, stride bytes apart.
    CastBorrowedArrayProperty(const std::byte* data, std::size_t count, std::size_t stride)
        : data_(count == 0 ? nullptr : data), count_(count), stride_(stride) {
        if (count != 0 && data == nullptr) throw Platform::ArgumentNullException("data");
    }
    explicit CastBorrowedArrayProperty(std::span<const T> values)
        : CastBorrowedArrayProperty(reinterpret_cast<const std::byte*>(values.data()), values.size(), sizeof(T)) {}

    CastPropertyIdentifier Identifier() const override { return ElementIdentifier<T>; }
    std::int32_t ValueCount() const override { return static_cast<std::int32_t>(count_); }
    std::int32_t DataSize() const override {
        return Ostrel::Numerics::WrapMul(ValueCount(), std::int32_t{sizeof(T)});
    }
    std::int64_t DataSize64() const override { return static_cast<std::int64_t>(count_ * sizeof(T)); }
    std::u16string ToString() const override { return ArrayPropertyText(ElementIdentifier<T>); }

    const std::byte* Data() const noexcept { return data_; }
    std::size_t Count() const noexcept { return count_; }
    std::size_t Stride() const noexcept { return stride_; }
    // The elements lie back to back, so their bytes are the written bytes.
    bool Contiguous() const noexcept { return stride_ == sizeof(T); }

private:
    const std::byte* data_;
    std::size_t count_;
    std::size_t stride_;
};

}  // namespace Druvo
