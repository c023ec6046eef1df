// Small helpers shared by the archive tests: capturing a failure's kind and
// message, names of a directory's children, content patterns.
#pragma once

#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace Sorvane::Testing {

inline const std::string OutOfRange = "Specified argument was out of the range of valid values.";
inline const std::string OutOfRangeLength = OutOfRange + " (Parameter 'length')";
inline const std::string ListIndexOutOfRange =
    "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter 'index')";

struct Failure {
    std::string type;
    std::string message;
    bool operator==(const Failure&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Failure& failure) {
    return out << failure.type << ": " << failure.message;
}

template <typename Action>
Failure FailureOf(Action&& action) {
    try {
        action();
    } catch (const Platform::Exception& error) {
        return {std::string(error.TypeName()), error.Message()};
    }
    return {"<none>", ""};
}

inline Failure ArgumentOutOfRange(std::string message = OutOfRange) {
    return {"System.ArgumentOutOfRangeException", std::move(message)};
}

inline std::string Utf8(std::u16string_view text) { return Platform::Text::ToUtf8(text); }

inline std::vector<std::string> DirectoryNames(const Ostrel::IO::FileSystem::VirtualDirectory& directory) {
    std::vector<std::string> names;
    for (const auto* child : directory.Directories()) names.push_back(Utf8(child->Name()));
    return names;
}

inline std::vector<std::string> FileNames(const Ostrel::IO::FileSystem::VirtualDirectory& directory) {
    std::vector<std::string> names;
    for (const auto* file : directory.Files()) names.push_back(Utf8(file->Name()));
    return names;
}

// Bytes that differ from buffer to buffer and compress somewhat.
inline Platform::Bytes Pattern(std::size_t length, std::uint32_t seed = 1) {
    Platform::Bytes bytes(length);
    std::uint32_t state = seed;
    for (std::size_t i = 0; i < length; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = (i % 7 < 3) ? static_cast<std::uint8_t>(i / 7) : static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

// Open file descriptors of this process, to see that nothing leaks.
inline int OpenDescriptorCount() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++count;
        closedir(fds);
    }
    return count;
}

}  // namespace Sorvane::Testing
