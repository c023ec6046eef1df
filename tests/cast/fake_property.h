// A property that reports whatever identifier and size a test needs, to reach
// the writer's refusals without building gigabyte trees.
#pragma once

#include "cast/cast_property.h"

#include <cstdint>
#include <string>

class FakeProperty final : public Druvo::CastProperty {
public:
    FakeProperty(Druvo::CastPropertyIdentifier identifier, std::int64_t size) : identifier_(identifier), size_(size) {}

    Druvo::CastPropertyIdentifier Identifier() const override { return identifier_; }
    std::int32_t ValueCount() const override { return 0; }
    std::int32_t DataSize() const override { return static_cast<std::int32_t>(size_); }
    std::int64_t DataSize64() const override { return size_; }
    std::u16string ToString() const override { return u"FakeProperty"; }

private:
    Druvo::CastPropertyIdentifier identifier_;
    std::int64_t size_;
};
