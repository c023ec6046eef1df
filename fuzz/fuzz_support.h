// What the fuzz targets share: an in-memory virtual file, the scratch
// directory that file-based targets write their inputs to, and saving a
// model as a Cast file into memory.
#pragma once

#include "fuzz/fuzz_targets.h"
#include "io/virtual_file.h"
#include "platform/errors.h"
#include "platform/stream.h"
#include "scene/model.h"

#include <cstdint>
#include <span>
#include <string>
#include <utility>

namespace Sorvane::Fuzz {

// A virtual file whose content is a fixed byte block.
class MemoryFile final : public Ostrel::IO::FileSystem::VirtualFile {
public:
    MemoryFile(std::u16string name, Input content)
        : VirtualFile(std::move(name), static_cast<std::int64_t>(content.size())),
          content_(content.begin(), content.end()) {}
    Platform::ByteArray ReadAllBytes() override { return Platform::ByteArray(content_); }

private:
    Platform::Bytes content_;
};

// A directory of this process's own below the system's temporary directory
// (in memory when the system has one), removed at exit.
const std::string& ScratchDirectory();

// Replaces the file's content.
void WriteFile(const std::string& path, Input content);

// Writes the model through the Cast translator into a memory stream.
void SaveToMemory(Ostrel::Graphics3D::Model& model);

// Notes an input the system refused with this error (printed when the
// environment sets SORVANE_FUZZ_VERBOSE).
void Refused(const Platform::Exception& error);

// Aborts with a message: an invariant of a parser does not hold.
[[noreturn]] void Fail(const char* what);

}  // namespace Sorvane::Fuzz
