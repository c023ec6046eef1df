// Finding and parsing records in a hostile metadata block.
#include "archive/pack2_file.h"
#include "archive/pack2_toc.h"
#include "archive/resource_metadata.h"
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"
#include "resources/mesh_metadata.h"

#include <memory>
#include <string>
#include <vector>

namespace Sorvane::Fuzz {

void Metadata(Input input) {
    Pack2Toc toc("fuzz.rmdtoc");
    // Both record classes, a near miss in letter case and an empty name.
    toc.Classes() = {u"r::ResourceMetadata", u"rend::MeshMetadata", u"rend::meshmetadata", u""};
    Pack2File file(u"fuzz.binfbx", 0, toc, Platform::Bytes(input.begin(), input.end()), {});
    try {
        std::unique_ptr<Metadatas::ResourceMetadata> resource;
        file.TryParseMetadata(Metadatas::ResourceMetadata::ClassName, resource);
    } catch (const Platform::Exception&) {
    }
    std::unique_ptr<Metadatas::MeshMetadata> mesh;
    if (file.TryParseMetadata(u"rend::MeshMetadata", mesh) && mesh->Layouts.empty()) Fail("no mesh layout");
}

}  // namespace Sorvane::Fuzz
