// The archive of a mount_toc or convert input, written to the scratch
// directory: the table of contents, and one pack data file that every
// reference of the table is pointed at.
#pragma once

#include "archive/pack2_toc.h"
#include "fuzz/fuzz_targets.h"

#include <cstdint>
#include <optional>
#include <string>

namespace Sorvane::Fuzz {

// A file may claim any size up to 2 GiB and reading it gives that many bytes
// (zeros where no buffer writes), and a table's own records may claim a body
// of up to 2 GiB, which mounting allocates as untouched zeros. The cost is
// the claim's, not a fault, and only the sanitizers' bookkeeping of such
// blocks takes time: inputs that claim more than this are left out.
inline constexpr std::int64_t MaxClaimedSize = 8 << 20;

struct ScratchArchive {
    std::string TocPath;
    std::string PackPath;
};

// Input: UInt32 table length L, L bytes of ".rmdtoc", then the pack data
// file. None when the table's own records claim a body beyond MaxClaimedSize.
std::optional<ScratchArchive> WriteScratchArchive(Input input);

// Every pack data file of the table is the scratch pack, whatever the table
// names: a fuzzed name must not reach the machine's own files.
void PointReferencesAt(Pack2Toc& toc, const std::string& packPath);

}  // namespace Sorvane::Fuzz
