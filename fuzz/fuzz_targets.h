// The fuzz targets: each feeds one input to one parser that reads outside
// bytes. libFuzzer, the replay main and the regression test share them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace Sorvane::Fuzz {

using Input = std::span<const std::uint8_t>;
using TargetFunction = void (*)(Input);

// Input: UInt32 table length L, L bytes of ".rmdtoc", then the pack data file
// that every reference of the table is pointed at. Mounts, walks the tree and
// reads every file and its metadata records.
void MountToc(Input input);
// Input: as for MountToc. Mounts, then converts every "*.binfbx" of the tree
// as the driver does, into a scratch working directory.
void Convert(Input input);
// Input: a buffer record list, decoded record after record.
void UnpackBufferInfo(Input input);
// Input: a metadata block, searched for "r::ResourceMetadata" and
// "rend::MeshMetadata" with the class table of a small table of contents.
void Metadata(Input input);
// Input: one "rend::MeshMetadata" record.
void MeshMetadata(Input input);
// Input: UInt32 record length L, L bytes of "rend::MeshMetadata", then the
// mesh body. Reads the body and buffers, builds the model and writes it as a
// Cast file into memory.
void MeshBody(Input input);
// Input: a skeleton resource, read and written as a Cast file into memory.
void Skeleton(Input input);

struct Target {
    std::string_view Name;
    TargetFunction Function;
};

// Every target, by the name of its executable without the "fuzz_" prefix.
std::span<const Target> Targets();

// Runs a target on one input. The errors the system raises for bad input
// are the expected outcome and are swallowed (printed when the environment
// sets SORVANE_FUZZ_VERBOSE); anything else escapes.
void Run(TargetFunction target, Input input);

// Splits a UInt32 length-prefixed input into its two parts; the length is
// clamped to what follows it.
struct Split {
    Input First;
    Input Rest;
};
Split SplitPrefixed(Input input);

}  // namespace Sorvane::Fuzz
