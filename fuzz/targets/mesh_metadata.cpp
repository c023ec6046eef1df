// Parsing a hostile "rend::MeshMetadata" record.
#include "fuzz/fuzz_support.h"
#include "resources/mesh_metadata.h"

#include <vector>

namespace Sorvane::Fuzz {

// A record that parses must hold at least one layout, and the last of them must not be listed;
// anything else is a failure.
void MeshMetadata(Input input) {
    Metadatas::MeshMetadata record;
    record.Parse(input);
    if (record.Layouts.empty()) Fail("no mesh layout");
    if (record.Layouts.back().IsListed) Fail("the trailing layout is listed");
}

}  // namespace Sorvane::Fuzz
