// A virtual file whose content is held in memory, for tests that need a file
// outside any mounted archive. Header only: a suite using it links the I/O
// library itself.
#pragma once

#include "io/virtual_file.h"
#include "platform/byte_array.h"
#include "platform/stream.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace Sorvane::Testing {

class MemoryFile final : public Ostrel::IO::FileSystem::VirtualFile {
public:
    explicit MemoryFile(std::u16string name, Platform::Bytes content = {})
        : VirtualFile(std::move(name), static_cast<std::int64_t>(content.size())), content_(std::move(content)) {}
    Platform::ByteArray ReadAllBytes() override { return Platform::ByteArray(content_); }

private:
    Platform::Bytes content_;
};

}  // namespace Sorvane::Testing
