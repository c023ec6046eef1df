// Shared pieces of the mesh tests: reading a built body back the way the
// converter does.
#pragma once

#include "platform/errors.h"
#include "platform/stream.h"
#include "resources/mesh_metadata.h"
#include "resources/mesh_resource.h"
#include "support/expect_throw.h"
#include "support/mesh_body_builder.h"

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace Sorvane::Testing {

// ReadBody needs the layouts from the metadata part of the built body, so they are parsed the same
// way the metadata tests parse a record.
inline std::vector<Metadatas::MeshFileLayout> LayoutsOf(const BuiltMeshBody& built) {
    Metadatas::MeshMetadata metadata;
    metadata.Parse(built.metadata);
    return metadata.Layouts;
}

// Names each material after its ID ("m7"); counts the LevelsBuilt calls.
struct RecordingEvents {
    RecordingEvents() = default;
    // Copying is deleted because the first callback captures this. A copied object's events would
    // still count into the original's levelsBuilt.
    RecordingEvents(const RecordingEvents&) = delete;
    RecordingEvents& operator=(const RecordingEvents&) = delete;

    int levelsBuilt = 0;
    Resources::MeshBodyEvents events{
        [this] { ++levelsBuilt; },
        [](std::uint64_t id) { return u"m" + std::u16string(1, static_cast<char16_t>(u'0' + id % 10)); }};
};

// The default events come from a temporary that lives until the end of the call's full expression,
// so its level count is lost.
inline Resources::MeshBody ReadBodyBytes(const Platform::Bytes& bytes,
                                         const std::vector<Metadatas::MeshFileLayout>& layouts,
                                         const Resources::MeshBodyEvents& events = RecordingEvents().events,
                                         Resources::MeshBuffers* buffers = nullptr) {
    Resources::MeshBody body = Resources::MeshResource::ReadBody(bytes, layouts, events);
    // The buffers are read only on request, and only after the body, because ReadBuffers takes the
    // body just read.
    if (buffers != nullptr) *buffers = Resources::MeshResource::ReadBuffers(bytes, body);
    return body;
}

}  // namespace Sorvane::Testing
