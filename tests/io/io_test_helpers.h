// Shared helpers of the I/O tests: a stream whose seeking and read sizes a
// test can choose, and the shared error expectation.
#pragma once

#include "platform/errors.h"
#include "platform/stream.h"
#include "support/expect_throw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <utility>

namespace IoTests {

// Bytes served at most chunk at a time; optionally unable to seek.
class ScriptedStream final : public Platform::Stream {
public:
    ScriptedStream(Platform::Bytes bytes, bool canSeek, std::size_t chunk = SIZE_MAX)
        : bytes_(std::move(bytes)), canSeek_(canSeek), chunk_(chunk) {}

    bool CanRead() const override { return true; }
    bool CanSeek() const override { return canSeek_; }
    bool CanWrite() const override { return false; }
    std::int64_t Length() const override { return static_cast<std::int64_t>(bytes_.size()); }
    std::int64_t Position() const override { return position_; }
    void SetPosition(std::int64_t position) override { position_ = position; }
    std::size_t Read(std::span<std::uint8_t> destination) override {
        ++reads;
        if (position_ >= Length()) return 0;
        const std::size_t count =
            std::min({destination.size(), chunk_, bytes_.size() - static_cast<std::size_t>(position_)});
        std::memcpy(destination.data(), bytes_.data() + position_, count);
        position_ += static_cast<std::int64_t>(count);
        return count;
    }
    void Write(std::span<const std::uint8_t>) override {}
    void Flush() override {}
    void Close() override {}

    int reads = 0;

private:
    Platform::Bytes bytes_;
    std::int64_t position_ = 0;
    bool canSeek_;
    std::size_t chunk_;
};

}  // namespace IoTests
