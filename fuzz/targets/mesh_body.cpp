// A hostile mesh body with its metadata record: body rows, level-0 buffers,
// vertex decoding, model building and the Cast file, all in memory.
#include "fuzz/fuzz_support.h"
#include "platform/errors.h"
#include "platform/text.h"
#include "resources/mesh_metadata.h"
#include "resources/mesh_resource.h"
#include "resources/part_building.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

namespace Sorvane::Fuzz {

void MeshBody(Input input) {
    const Split parts = SplitPrefixed(input);
    Metadatas::MeshMetadata metadata;
    metadata.Parse(parts.First);

    Resources::MeshBodyEvents events;
    events.LevelsBuilt = [] {};
    // Some material IDs are missing from the index, as in a real archive.
    events.MaterialName = [](std::uint64_t id) -> std::u16string {
        if (id % 7 == 6) throw Platform::KeyNotFoundException::ForKey(id);
        return u"material_" + Platform::Text::ToText(id);
    };
    const Resources::MeshBody body = Resources::MeshResource::ReadBody(parts.Rest, metadata.Layouts, events);
    const Resources::MeshBuffers buffers = Resources::MeshResource::ReadBuffers(parts.Rest, body);
    const std::unique_ptr<Ostrel::Graphics3D::Model> model = Resources::BuildModel(body, buffers);
    SaveToMemory(*model);
}

}  // namespace Sorvane::Fuzz
