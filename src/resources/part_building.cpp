// Level-0 parts to meshes: each part's triangles, read from the shared index
// buffer in part order, name the vertices it decodes (once each, numbered in
// order of first use) from the shared vertex buffers.
#include "resources/part_building.h"

#include "io/span_reader.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "resources/vertex_decoding.h"

#include <algorithm>
#include <array>
#include <optional>
#include <unordered_map>

namespace Sorvane::Resources {
namespace {

using Ostrel::Graphics3D::BoneInfluence;
using Ostrel::Graphics3D::Face;
using Ostrel::Graphics3D::Mesh;
using Ostrel::Graphics3D::Model;
using Ostrel::Graphics3D::MeshAttributeCollection;
using Ostrel::IO::SpanReader;
using Usage = AssetParsers::AttributeUsage;

// Every vertex of a mesh has this many influence slots from the start.
constexpr std::int32_t InfluenceSlots = 16;
// A weight component of 255 is a weight of 1.
constexpr float FullWeight = 255.0f;
// Positions are stored this many times their decoded size.
constexpr float OutputScale = 100.0f;

// The remap is a table while the claimed vertex count exceeds what the
// triangles can name by no more than this.
constexpr std::int64_t RemapTableSlack = 1024;

// Bytes per index of a part: 4 for 32-bit indices, 2 for 16-bit ones.
std::int64_t IndexWidth(const AssetParsers::MeshPart& part) { return part.IndexSize == 4 ? 4 : 2; }

// The next index; fewer bytes left than its width: the reader's length error.
std::int64_t ReadIndex(SpanReader& indices, std::int64_t width) {
    if (width == 4) return indices.Read<std::int32_t>();
    return indices.Read<std::uint16_t>();
}

// Whole indices of that width from the reader's position to the buffer's end.
std::int64_t IndicesLeft(const SpanReader& indices, std::int64_t width) {
    return (std::int64_t{indices.Length()} - indices.Position()) / width;
}

// Index -> output vertex number + 1 (0: not emitted yet). A part may claim
// any VertexCount; its triangles can name at most three indices each, so a
// count far beyond what the index buffer can hold gets a hash map instead of
// a table of that size.
class VertexRemap {
public:
    VertexRemap(std::int32_t vertexCount, std::int64_t namableIndices) : count_(vertexCount) {
        if (vertexCount < 0) throw Platform::OverflowException();
        if (vertexCount <= namableIndices + RemapTableSlack) {
            dense_.assign(static_cast<std::size_t>(vertexCount), 0);
        } else {
            useMap_ = true;
            sparse_.reserve(static_cast<std::size_t>(namableIndices));
        }
    }

    std::int32_t& operator[](std::int64_t index) {
        if (index < 0 || index >= count_) throw Platform::IndexOutOfRangeException();
        if (useMap_) return sparse_[static_cast<std::int32_t>(index)];
        return dense_[static_cast<std::size_t>(index)];
    }

private:
    std::int32_t count_;
    bool useMap_ = false;
    std::vector<std::int32_t> dense_;
    std::unordered_map<std::int32_t, std::int32_t> sparse_;
};

// A reader of the attribute over the vertex buffer it lives in, with that buffer's stride.
MeshResourceAttribute ReaderFor(const AssetParsers::MeshPart& part, const AssetParsers::MeshAttribute& attribute,
                                const MeshBuffers& buffers) {
    if (attribute.InSecondBuffer) return MeshResourceAttribute(buffers.Vertex1, attribute, part.Stride1);
    return MeshResourceAttribute(buffers.Vertex0, attribute, part.Stride0);
}

// The part's first attribute of that usage; none is the no-matching-element error.
const AssetParsers::MeshAttribute& FirstOfUsage(const AssetParsers::MeshPart& part, AssetParsers::AttributeUsage usage) {
    const auto found = std::find_if(part.Attributes.begin(), part.Attributes.end(),
                                    [usage](const AssetParsers::MeshAttribute& a) { return a.Usage == usage; });
    if (found == part.Attributes.end()) {
        throw Platform::InvalidOperationException(std::string(Platform::Messages::NoMatchingElement));
    }
    return *found;
}

// Builds the mesh of one part. The constructor picks the attribute readers and
// the material; Build() reads the part's triangles from the index reader,
// which it leaves at the next part's first index.
class PartBuilder {
public:
    PartBuilder(const MeshBody& body, const MeshBuffers& buffers, const AssetParsers::MeshPart& part,
                SpanReader& indices, Model& model)
        : body_(body),
          part_(part),
          indices_(indices),
          remap_(part.VertexCount, NamableIndices(part, indices)) {
        mesh_ = std::make_unique<Mesh>();
        position_.emplace(ReaderFor(part, FirstOfUsage(part, Usage::Position), buffers));
        normal_.emplace(ReaderFor(part, FirstOfUsage(part, Usage::Normal), buffers));
        uv_.emplace(ReaderFor(part, FirstOfUsage(part, Usage::UV), buffers));
        for (const AssetParsers::MeshAttribute& attribute : part.Attributes) {
            if (attribute.Usage == Usage::BoneIndices) boneIndices_.push_back(ReaderFor(part, attribute, buffers));
            if (attribute.Usage == Usage::BoneWeights) weights_.push_back(ReaderFor(part, attribute, buffers));
        }
        mesh_->Positions = MeshAttributeCollection<Ostrel::Vector3>();
        mesh_->Normals = MeshAttributeCollection<Ostrel::Vector3>();
        mesh_->Tangents = MeshAttributeCollection<Ostrel::Vector3>();
        mesh_->UVLayers = MeshAttributeCollection<Ostrel::Vector2>();
        mesh_->Influences = MeshAttributeCollection<BoneInfluence>(0, InfluenceSlots);
        if (part.MaterialIndex < 0 || static_cast<std::size_t>(part.MaterialIndex) >= model.Materials.size()) {
            throw Platform::ArgumentOutOfRangeException::ListIndex();
        }
        mesh_->Materials.push_back(model.Materials[static_cast<std::size_t>(part.MaterialIndex)].get());
    }

    std::unique_ptr<Mesh> Build() {
        // Each store is sized once for the vertices the part will emit, instead
        // of doubling its way there (the influence store holds InfluenceSlots a vertex).
        const std::int32_t planned = PlannedVertexCount();
        mesh_->Faces.SetCapacity(CompleteTriangles());
        if (planned > 0) {
            mesh_->Positions.SetCapacity(planned);
            mesh_->Normals.SetCapacity(planned);
            mesh_->UVLayers.SetCapacity(planned);
            if (!weights_.empty()) mesh_->Influences.SetCapacity(planned);
        }
        for (std::int32_t face = 0; face < part_.FaceCount; ++face) {
            std::array<std::int64_t, 3> corner;
            for (std::int64_t& index : corner) index = ReadIndex(indices_, IndexWidth(part_));
            std::array<std::int32_t, 3> vertex;
            for (int c = 0; c < 3; ++c) vertex[c] = remap_[corner[c]];
            // All three are looked up first: an index named twice in a new
            // triangle is emitted twice.
            for (int c = 0; c < 3; ++c) {
                if (vertex[c] == 0) vertex[c] = Emit(corner[c]);
            }
            mesh_->Faces.Add(Face{vertex[0] - 1, vertex[1] - 1, vertex[2] - 1});
        }
        for (std::int32_t i = 0; i < mesh_->Positions.Count(); ++i) mesh_->Positions.Set(i, mesh_->Positions[i] * OutputScale);
        return std::move(mesh_);
    }

private:
    // The indices the part's triangles can name from what the buffer holds.
    static std::int64_t NamableIndices(const AssetParsers::MeshPart& part, const SpanReader& indices) {
        return std::clamp<std::int64_t>(std::int64_t{part.FaceCount} * 3, 0, IndicesLeft(indices, IndexWidth(part)));
    }

    // The triangles of the part that the index buffer holds in full.
    std::int32_t CompleteTriangles() const {
        if (part_.FaceCount <= 0) return 0;
        return static_cast<std::int32_t>(std::min<std::int64_t>(part_.FaceCount, IndicesLeft(indices_, IndexWidth(part_)) / 3));
    }

    // The number of vertices Build() emits when nothing fails: a dry run of
    // its remapping over the complete triangles left in the index buffer. It
    // stops at the first index that Build() would refuse, or whose position
    // lies outside its vertex buffer, so the count is backed by both buffers'
    // bytes. It never throws.
    std::int32_t PlannedVertexCount() const {
        const auto triangles = static_cast<std::size_t>(CompleteTriangles());
        if (part_.VertexCount <= 0 || triangles == 0) return 0;
        // Only where the remap is a table: a larger claim is not worth a bitmap.
        if (static_cast<std::int64_t>(part_.VertexCount) > 3 * static_cast<std::int64_t>(triangles) + RemapTableSlack) {
            return 0;
        }
        const std::int64_t width = IndexWidth(part_);
        const auto positionBytes = static_cast<std::int64_t>(position_->Buffer().size());
        const std::int64_t stride = position_->Stride();
        const std::int64_t offset = position_->Attribute().Offset;
        std::vector<std::uint8_t> emitted(static_cast<std::size_t>(part_.VertexCount));
        // A copy of the index reader: the triangles it reads are whole, so no read fails.
        SpanReader ahead = indices_;
        std::int32_t count = 0;
        for (std::size_t t = 0; t < triangles; ++t) {
            std::array<std::int64_t, 3> corner;
            for (std::int64_t& index : corner) {
                index = ReadIndex(ahead, width);
                if (index < 0 || index >= part_.VertexCount) return count;
                const std::int64_t start = index * stride + offset;
                if (start < 0 || start >= positionBytes) return count;
            }
            std::array<std::uint8_t, 3> seen;
            for (int c = 0; c < 3; ++c) seen[c] = emitted[static_cast<std::size_t>(corner[c])];
            for (int c = 0; c < 3; ++c) {
                if (seen[c]) continue;
                emitted[static_cast<std::size_t>(corner[c])] = 1;
                ++count;
            }
        }
        return count;
    }

    // Decodes vertex `index` as the next output vertex; returns its remap entry.
    std::int32_t Emit(std::int64_t index) {
        const auto i = static_cast<std::int32_t>(index);
        const std::int32_t n = mesh_->Positions.Count();
        Ostrel::Vector3 position;
        Ostrel::Vector3 normal;
        Ostrel::Vector2 uv;
        ReadVertex(i, *position_, *normal_, *uv_, position, normal, uv);
        for (std::size_t k = 0; k < weights_.size(); ++k) {
            if (k >= boneIndices_.size()) throw Platform::ArgumentOutOfRangeException::ListIndex();
            MeshResourceAttribute& bones = boneIndices_[k];
            MeshResourceAttribute& weights = weights_[k];
            bones.Read(i);
            weights.Read(i);
            const std::array<double, 4> slots = {bones.CurrentX(), bones.CurrentY(), bones.CurrentZ(), bones.CurrentW()};
            const std::array<float, 4> amounts = {weights.CurrentXSingle(), weights.CurrentYSingle(),
                                                  weights.CurrentZSingle(), weights.CurrentWSingle()};
            for (int c = 0; c < 4; ++c) {
                mesh_->Influences.Add(BoneInfluence{BoneOfSlot(slots[c]), amounts[c] / FullWeight}, n);
            }
        }
        remap_[index] = n + 1;
        mesh_->Positions.Add(position * body_.PositionScale + part_.Center);
        mesh_->Normals.Add(normal);
        mesh_->UVLayers.Add(uv);
        return n + 1;
    }

    // The bone that a bone-index component names through the first bone table.
    std::int32_t BoneOfSlot(double slot) const {
        if (body_.BoneTables.empty()) throw Platform::ArgumentOutOfRangeException::ListIndex();
        const std::vector<std::int32_t>& table = body_.BoneTables.front();
        const std::int32_t at = Ostrel::Numerics::ToInt32Saturating(slot);
        if (at < 0 || static_cast<std::size_t>(at) >= table.size()) {
            throw Platform::ArgumentOutOfRangeException::ListIndex();
        }
        return table[static_cast<std::size_t>(at)];
    }

    const MeshBody& body_;
    const AssetParsers::MeshPart& part_;
    SpanReader& indices_;
    VertexRemap remap_;
    std::unique_ptr<Mesh> mesh_;
    std::optional<MeshResourceAttribute> position_, normal_, uv_;
    std::vector<MeshResourceAttribute> boneIndices_, weights_;
};

}  // namespace

std::unique_ptr<Model> BuildModel(const MeshBody& body, const MeshBuffers& buffers) {
    auto model = std::make_unique<Model>(u"vek");
    model->Materials.reserve(body.MaterialNames.size());
    for (const std::u16string& name : body.MaterialNames) {
        model->Materials.push_back(std::make_unique<Ostrel::Graphics3D::Material>(name));
    }
    SpanReader indices(buffers.Index);
    if (!body.Lods.empty()) {
        for (const AssetParsers::MeshPart& part : body.Lods.front().Parts) {
            model->Meshes.push_back(PartBuilder(body, buffers, part, indices, *model).Build());
        }
    }
    return model;
}

}  // namespace Sorvane::Resources
