// Writing a fuzzed archive to the scratch directory.
#include "fuzz/scratch_archive.h"

#include "fuzz/fuzz_support.h"
#include "numerics/conversions.h"
#include "platform/paths.h"

#include <cstring>
#include <span>
#include <vector>

namespace Sorvane::Fuzz {
namespace {

std::int32_t LoadInt32(Input bytes, std::size_t at) {
    std::int32_t value;
    std::memcpy(&value, bytes.data() + at, sizeof value);
    return value;
}

// The body length the table's own records claim, summed as mounting sums it.
std::int32_t ClaimedBodySize(Input toc) {
    // A table shorter than the 4096-byte header claims nothing here and is always written.
    constexpr std::size_t HeaderBlock = 4096;
    if (toc.size() < HeaderBlock) return 0;
    // Offsets 8 and 12 hold the start and length of the record run, read as unsigned.
    const std::uint64_t start = static_cast<std::uint32_t>(LoadInt32(toc, 8));
    const std::uint64_t length = static_cast<std::uint32_t>(LoadInt32(toc, 12));
    // The run must lie inside the header, so every read in the loop stays within the table.
    if (start > HeaderBlock || HeaderBlock - start < length) return 0;
    std::int32_t total = 0;
    // Each record takes 16 bytes plus 8 for each count in the low four bits of its first byte, so
    // a first byte of 0x12 gives 32 bytes; at least 12 bytes must remain for the value at offset
    // 8.
    for (std::uint64_t position = 0; position < length && length - position >= 12;
         position += 16 + 8 * std::uint64_t{toc[start + position] & 0x0Fu}) {
        total = Ostrel::Numerics::WrapAdd(total, LoadInt32(toc, start + position + 8));
    }
    return total;
}

}  // namespace

std::optional<ScratchArchive> WriteScratchArchive(Input input) {
    const Split parts = SplitPrefixed(input);
    // The check comes before anything is written, so a refused input writes no scratch files.
    if (ClaimedBodySize(parts.First) > MaxClaimedSize) return std::nullopt;
    ScratchArchive archive{Platform::Path::Join(ScratchDirectory(), "fuzz.rmdtoc"),
                           Platform::Path::Join(ScratchDirectory(), "fuzz.pack")};
    WriteFile(archive.TocPath, parts.First);
    WriteFile(archive.PackPath, parts.Rest);
    return archive;
}

void PointReferencesAt(Pack2Toc& toc, const std::string& packPath) {
    for (PackReference& reference : toc.References()) {
        // References that already name the scratch pack are left unchanged.
        if (reference.FilePath() != packPath) reference = PackReference(packPath);
    }
}

}  // namespace Sorvane::Fuzz
