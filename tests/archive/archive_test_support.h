// Small helpers shared by the archive tests: expected argument errors, names
// of a directory's children, content patterns.
#pragma once

#include "io/virtual_directory.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "platform/text.h"
#include "support/expect_throw.h"
#include "support/standard_errors.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <io.h>
#include <stdlib.h>
#else
#include <dirent.h>
#endif

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sorvane::Testing {

inline const std::string OutOfRange = Expected::OutOfRange.message;
inline const std::string OutOfRangeLength = Expected::OutOfRangeLength.message;
inline const std::string ListIndexOutOfRange = Expected::ListIndex.message;

inline Thrown ArgumentOutOfRange(std::string message = OutOfRange) {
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

#ifdef _WIN32
inline void IgnoreInvalidParameter(const wchar_t*, const wchar_t*, const wchar_t*, unsigned, uintptr_t) {}

// Open descriptors of the C runtime, which every file stream holds one of,
// to see that nothing leaks. Probing a closed descriptor is an invalid
// parameter to the runtime, which would otherwise end the process.
inline int OpenDescriptorCount() {
    const _invalid_parameter_handler saved = _set_invalid_parameter_handler(IgnoreInvalidParameter);
    int count = 0;
    for (int fd = 0; fd < 8192; ++fd) {
        if (_get_osfhandle(fd) != -1) ++count;
    }
    _set_invalid_parameter_handler(saved);
    return count;
}
#else
// Open file descriptors of this process, to see that nothing leaks.
inline int OpenDescriptorCount() {
    int count = 0;
    if (DIR* fds = opendir("/proc/self/fd")) {
        while (readdir(fds) != nullptr) ++count;
        closedir(fds);
    }
    return count;
}
#endif

}  // namespace Sorvane::Testing
