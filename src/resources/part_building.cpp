// Level-0 parts to meshes: each part's triangles, read from the shared index
// buffer in part order, name the vertices it decodes (once each, numbered in
// order of first use) from the shared vertex buffers.
#include "resources/part_building.h"

#include "io/little_endian.h"
#include "io/span_reader.h"
#include "numerics/conversions.h"
#include "platform/errors.h"
#include "resources/vertex_decoding.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

namespace Sorvane::Resources {
namespace {

using Ostrel::Graphics3D::BoneInfluence;
using Ostrel::Graphics3D::Face;
using Ostrel::Graphics3D::Mesh;
using Ostrel::Graphics3D::Model;
using Ostrel::Graphics3D::MeshAttributeCollection;
using Ostrel::IO::SpanReader;
using Type = AssetParsers::AttributeType;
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

    // The table of all VertexCount entries; null where a map stands in for it.
    std::int32_t* Table() { return useMap_ ? nullptr : dense_.data(); }

private:
    std::int32_t count_;
    bool useMap_ = false;
    std::vector<std::int32_t> dense_;
    std::unordered_map<std::int32_t, std::int32_t> sparse_;
};

// The first byte of vertex `index`'s attribute, for a vertex whose attribute
// bytes are known to lie in the buffer.
const std::uint8_t* BytesOf(const MeshResourceAttribute& reader, std::int32_t index) {
    return reader.Buffer().data() + static_cast<std::size_t>(index) * static_cast<std::size_t>(reader.Stride()) +
           static_cast<std::size_t>(reader.Attribute().Offset);
}

// N values of T in a row.
template <typename T, std::size_t N>
std::array<T, N> Load(const std::uint8_t* bytes) {
    return Ostrel::IO::LoadLittleEndian<std::array<T, N>>(bytes);
}

// OctahedralY of every 10-bit value, computed by the same operations.
const std::array<float, 1024>& OctahedralYs() {
    static const std::array<float, 1024> ys = [] {
        std::array<float, 1024> values;
        for (std::uint32_t v = 0; v < values.size(); ++v) values[v] = OctahedralY(v);
        return values;
    }();
    return ys;
}

// The weight of every byte value: raw (UInt8x4), and as a colour component
// (Bgra8UNorm, over 255 once more), by the same divisions as Emit().
struct WeightTables {
    std::array<float, 256> raw, colour;
};
const WeightTables& Weights() {
    static const WeightTables tables = [] {
        WeightTables made;
        for (std::size_t b = 0; b < 256; ++b) {
            made.raw[b] = static_cast<float>(b) / FullWeight;
            made.colour[b] = static_cast<float>(b) / 255.0f / FullWeight;
        }
        return made;
    }();
    return tables;
}

// UnitLength of each of count directions, in place. Packed square roots and
// divisions round every lane exactly as the single ones do, so four at a
// time give the same bits.
void ScaleToUnitLength(Ostrel::Vector3* directions, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; i + 4 <= count; i += 4) {
        alignas(16) std::array<float, 4> x, y, z;
        for (std::size_t k = 0; k < 4; ++k) {
            x[k] = directions[i + k].X;
            y[k] = directions[i + k].Y;
            z[k] = directions[i + k].Z;
        }
        const __m128 vx = _mm_load_ps(x.data()), vy = _mm_load_ps(y.data()), vz = _mm_load_ps(z.data());
        const __m128 length =
            _mm_sqrt_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz)));
        _mm_store_ps(x.data(), _mm_div_ps(vx, length));
        _mm_store_ps(y.data(), _mm_div_ps(vy, length));
        _mm_store_ps(z.data(), _mm_div_ps(vz, length));
        for (std::size_t k = 0; k < 4; ++k) directions[i + k] = {x[k], y[k], z[k]};
    }
#endif
    for (; i < count; ++i) directions[i] = UnitLength(directions[i]);
}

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
          indexBytes_(buffers.Index),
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
        const bool runs = RunsApply();
        const std::int32_t planned = runs ? RunVertexBound() : PlannedVertexCount();
        mesh_->Faces.SetCapacity(CompleteTriangles());
        if (planned > 0) {
            mesh_->Positions.SetCapacity(planned);
            mesh_->Normals.SetCapacity(planned);
            mesh_->UVLayers.SetCapacity(planned);
            if (!weights_.empty()) mesh_->Influences.SetCapacity(planned);
        }
        for (std::int32_t face = runs ? BuildRuns() : 0; face < part_.FaceCount; ++face) {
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
        mesh_->Positions.SetEach([](const Ostrel::Vector3& position) { return position * OutputScale; });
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
        // An index is refused from VertexCount on, and its position lies
        // outside the buffer once index x stride + offset reaches the end:
        // both are one bound on the index.
        const auto positionBytes = static_cast<std::int64_t>(position_->Buffer().size());
        const std::int64_t stride = position_->Stride();
        const std::int64_t offset = position_->Attribute().Offset;
        std::int64_t bound = part_.VertexCount;
        if (offset < 0 || offset >= positionBytes) {
            bound = 0;
        } else if (stride > 0) {
            bound = std::min(bound, (positionBytes - offset + stride - 1) / stride);
        }
        std::vector<std::uint8_t> emitted(static_cast<std::size_t>(part_.VertexCount));
        // The triangles read are whole, so no read fails.
        const std::uint8_t* const first = indexBytes_.data() + indices_.Position();
        if (width == 4) return CountEmitted<std::int32_t>(first, triangles, bound, emitted.data());
        return CountEmitted<std::uint16_t>(first, triangles, bound, emitted.data());
    }

    // Built in runs, a part emits each vertex below WholeVertices() that it
    // names once (an index named twice in a new triangle makes the stores
    // grow as before), so the range its complete triangles' indices span
    // bounds the count: one pass without a table, instead of the dry run.
    std::int32_t RunVertexBound() const {
        const auto indices = static_cast<std::size_t>(CompleteTriangles()) * 3;
        if (indices == 0) return 0;
        const std::uint8_t* const first = indexBytes_.data() + indices_.Position();
        const auto [low, high] = IndexWidth(part_) == 4 ? IndexRange<std::int32_t>(first, indices)
                                                        : IndexRange<std::uint16_t>(first, indices);
        const std::int64_t end = std::min({high + 1, std::int64_t{part_.VertexCount}, WholeVertices()});
        return static_cast<std::int32_t>(std::max<std::int64_t>(end - std::max<std::int64_t>(low, 0), 0));
    }

    template <typename Index>
    static std::pair<std::int64_t, std::int64_t> IndexRange(const std::uint8_t* indices, std::size_t count) {
        Index low = std::numeric_limits<Index>::max(), high = std::numeric_limits<Index>::min();
        for (std::size_t i = 0; i < count; ++i) {
            const auto index = Ostrel::IO::LoadLittleEndian<Index>(indices + i * sizeof(Index));
            low = std::min(low, index);
            high = std::max(high, index);
        }
        return {low, high};
    }

    // The dry run over whole triangles of indices: vertices emitted until the
    // first index at or above bound. emitted marks the indices seen.
    template <typename Index>
    static std::int32_t CountEmitted(const std::uint8_t* indices, std::size_t triangles, std::int64_t bound,
                                     std::uint8_t* emitted) {
        std::int32_t count = 0;
        for (std::size_t t = 0; t < triangles; ++t) {
            const auto corner = Load<Index, 3>(indices + t * 3 * sizeof(Index));
            for (const Index index : corner) {
                if constexpr (std::is_signed_v<Index>) {
                    if (index < 0) return count;
                }
                if (static_cast<std::int64_t>(index) >= bound) return count;
            }
            // All three are looked up before any is marked: an index named
            // twice in a new triangle is emitted twice.
            std::uint8_t& a = emitted[static_cast<std::size_t>(corner[0])];
            std::uint8_t& b = emitted[static_cast<std::size_t>(corner[1])];
            std::uint8_t& c = emitted[static_cast<std::size_t>(corner[2])];
            count += 3 - (a + b + c);
            a = 1;
            b = 1;
            c = 1;
        }
        return count;
    }

    // Whether BuildRuns() can decode the part: a table remap and the usual
    // vertex layout (16-bit position with the normal's x in W, the normal's y
    // in an unsigned lane, 16-bit UV, byte bone slots and byte or colour
    // weights, at most as many weight sets as fill the influence slots).
    bool RunsApply() {
        if (remap_.Table() == nullptr) return false;
        const Type normal = normal_->Attribute().Type;
        if (position_->Attribute().Type != Type::Int16x4 || (normal != Type::UInt16x4 && normal != Type::UInt32) ||
            uv_->Attribute().Type != Type::Int16x2) {
            return false;
        }
        if (4 * weights_.size() > InfluenceSlots || boneIndices_.size() < weights_.size()) return false;
        if (!weights_.empty() && body_.BoneTables.empty()) return false;
        for (std::size_t k = 0; k < weights_.size(); ++k) {
            const Type amounts = weights_[k].Attribute().Type;
            if (boneIndices_[k].Attribute().Type != Type::UInt8x4) return false;
            if (amounts != Type::Bgra8UNorm && amounts != Type::UInt8x4) return false;
        }
        return mesh_->Influences.VertexCount() == 0;
    }

    // The vertices below the returned index have every attribute's bytes
    // inside their buffer, so decoding them cannot fail.
    std::int64_t WholeVertices() const {
        std::int64_t whole = part_.VertexCount;
        const auto limit = [&whole](const MeshResourceAttribute& reader) {
            const auto size = static_cast<std::int64_t>(reader.Buffer().size());
            const std::int64_t end = std::int64_t{reader.Attribute().Offset} + reader.Attribute().Size;
            const std::int64_t stride = reader.Stride();
            whole = std::min(whole, size < end || stride <= 0 ? 0 : (size - end) / stride + 1);
        };
        limit(*position_);
        limit(*normal_);
        limit(*uv_);
        for (std::size_t k = 0; k < weights_.size(); ++k) {
            limit(boneIndices_[k]);
            limit(weights_[k]);
        }
        return whole;
    }

    // Builds the leading triangles whose every step is known to succeed, a
    // run of vertices at a time into the stores, and returns the first
    // triangle it leaves to the checked loop, with the index reader at it.
    // From there that loop fails exactly where and how it would have from the
    // start; the vertices and faces before it are the ones it would have made.
    std::int32_t BuildRuns() {
        if (part_.FaceCount <= 0) return 0;
        const std::int32_t triangles = CompleteTriangles();
        const std::int64_t whole = WholeVertices();
        std::int32_t* const remap = remap_.Table();
        const std::int64_t width = IndexWidth(part_);
        const std::uint8_t* const indexBytes = indexBytes_.data() + indices_.Position();
        const std::vector<std::int32_t>* const table = weights_.empty() ? nullptr : &body_.BoneTables.front();
        const std::size_t skins = weights_.size();

        constexpr std::size_t Run = 256;
        // A run is decoded straight into the stores' room where they have it
        // for a whole run; near the end of a store it is staged here and copied.
        // A triangle adds up to three vertices to a run before it is stored.
        std::array<Ostrel::Vector3, Run + 2> stagedPositions, stagedNormals;
        std::array<Ostrel::Vector2, Run + 2> stagedUvs;
        std::array<BoneInfluence, (Run + 2) * InfluenceSlots> stagedInfluences;
        std::array<Face, Run> stagedFaces;
        Ostrel::Vector3 *positions = nullptr, *normals = nullptr;
        Ostrel::Vector2* uvs = nullptr;
        BoneInfluence* influences = nullptr;
        Face* faces = nullptr;
        const auto room = [&] {
            const auto into = [](auto& store, std::size_t vertices, auto* staged) {
                auto* direct = store.VertexRoom(vertices);
                return direct != nullptr ? direct : staged;
            };
            positions = into(mesh_->Positions, Run + 2, stagedPositions.data());
            normals = into(mesh_->Normals, Run + 2, stagedNormals.data());
            uvs = into(mesh_->UVLayers, Run + 2, stagedUvs.data());
            if (skins > 0) influences = into(mesh_->Influences, Run + 2, stagedInfluences.data());
            faces = into(mesh_->Faces, Run, stagedFaces.data());
        };
        const auto hold = [](auto& store, auto* written, auto* staged, std::size_t vertices, std::int32_t held) {
            using Element = std::remove_pointer_t<decltype(staged)>;
            if (written == staged) {
                const std::size_t elements = vertices * static_cast<std::size_t>(store.Dimension());
                store.AddVertices(std::span<const Element>(staged, elements), held);
            } else {
                store.CommitVertices(vertices, held);
            }
        };
        std::size_t pending = 0, pendingFaces = 0;
        const std::array<float, 1024>& ys = OctahedralYs();
        const auto store = [&] {
            // The normals so far are directions; all of the run's at once to unit length.
            ScaleToUnitLength(normals, pending);
            hold(mesh_->Positions, positions, stagedPositions.data(), pending, 1);
            hold(mesh_->Normals, normals, stagedNormals.data(), pending, 1);
            hold(mesh_->UVLayers, uvs, stagedUvs.data(), pending, 1);
            if (skins > 0) {
                hold(mesh_->Influences, influences, stagedInfluences.data(), pending,
                     static_cast<std::int32_t>(4 * skins));
            }
            hold(mesh_->Faces, faces, stagedFaces.data(), pendingFaces, 1);
            pending = 0;
            pendingFaces = 0;
            room();
        };
        room();
        const auto indexAt = [indexBytes, width](std::size_t at) -> std::int64_t {
            if (width == 4) return Ostrel::IO::LoadLittleEndian<std::int32_t>(indexBytes + 4 * at);
            return Ostrel::IO::LoadLittleEndian<std::uint16_t>(indexBytes + 2 * at);
        };
        // A corner that is not emitted yet must be decodable, bone slots included.
        const auto fits = [&](std::int64_t index) {
            if (index < 0 || index >= whole) return false;
            return remap[index] != 0 || table == nullptr || SlotsFit(static_cast<std::int32_t>(index), *table);
        };
        const auto emit = [&](std::int64_t index) {
            const auto i = static_cast<std::int32_t>(index);
            DecodeWhole(i, ys, positions[pending], normals[pending], uvs[pending]);
            if (skins > 0) {
                BoneInfluence* const slots = influences + pending * InfluenceSlots;
                for (std::size_t k = 0; k < skins; ++k)
                    DecodeInfluences(boneIndices_[k], weights_[k], i, *table, slots + 4 * k);
                // The slots past the part's weight sets are empty.
                std::fill(slots + 4 * skins, slots + InfluenceSlots, BoneInfluence{});
            }
            const std::int32_t number = mesh_->Positions.Count() + static_cast<std::int32_t>(pending) + 1;
            remap[index] = number;
            ++pending;
            return number;
        };

        std::int32_t face = 0;
        for (; face < triangles; ++face) {
            const auto first = static_cast<std::size_t>(face) * 3;
            const std::int64_t a = indexAt(first), b = indexAt(first + 1), c = indexAt(first + 2);
            if (!fits(a) || !fits(b) || !fits(c)) break;
            // All three are looked up first: an index named twice in a new
            // triangle is emitted twice.
            std::int32_t va = remap[a], vb = remap[b], vc = remap[c];
            if (va == 0) va = emit(a);
            if (vb == 0) vb = emit(b);
            if (vc == 0) vc = emit(c);
            faces[pendingFaces++] = Face{va - 1, vb - 1, vc - 1};
            if (pending >= Run || pendingFaces == Run) store();
        }
        store();
        indices_.Seek(static_cast<std::int32_t>(face * 3 * width), Ostrel::IO::SeekMode::Current);
        return face;
    }

    // Every bone slot of the vertex names an entry of the bone table.
    bool SlotsFit(std::int32_t index, const std::vector<std::int32_t>& table) const {
        for (std::size_t k = 0; k < weights_.size(); ++k) {
            for (const std::uint8_t slot : Load<std::uint8_t, 4>(BytesOf(boneIndices_[k], index))) {
                if (slot >= table.size()) return false;
            }
        }
        return true;
    }

    // What Emit() makes of a vertex of the usual layout, before the output scale.
    // The normal comes out as its direction, for ScaleToUnitLength.
    void DecodeWhole(std::int32_t index, const std::array<float, 1024>& ys, Ostrel::Vector3& position,
                     Ostrel::Vector3& normal, Ostrel::Vector2& uv) const {
        const auto p = Load<std::int16_t, 4>(BytesOf(*position_, index));
        const std::uint32_t lane = normal_->Attribute().Type == Type::UInt32
                                       ? Ostrel::IO::LoadLittleEndian<std::uint32_t>(BytesOf(*normal_, index))
                                       : Ostrel::IO::LoadLittleEndian<std::uint16_t>(BytesOf(*normal_, index));
        const auto t = Load<std::int16_t, 2>(BytesOf(*uv_, index));
        const Ostrel::Vector3 decoded{static_cast<float>(p[0]) * PositionUnit, static_cast<float>(p[1]) * PositionUnit,
                                      static_cast<float>(p[2]) * PositionUnit};
        position = decoded * body_.PositionScale + part_.Center;
        normal = OctahedralDirection(static_cast<float>(p[3]) * PositionUnit, ys[lane & 0x3FFu]);
        uv = {static_cast<float>(t[0]) * UVUnit, static_cast<float>(t[1]) * UVUnit};
    }

    // One weight set's four influences, as Emit() makes them.
    static void DecodeInfluences(const MeshResourceAttribute& bones, const MeshResourceAttribute& weights,
                                 std::int32_t index, const std::vector<std::int32_t>& table, BoneInfluence* slots) {
        const auto bone = Load<std::uint8_t, 4>(BytesOf(bones, index));
        const auto raw = Load<std::uint8_t, 4>(BytesOf(weights, index));
        const WeightTables& tables = Weights();
        std::array<float, 4> amounts;
        if (weights.Attribute().Type == Type::Bgra8UNorm) {
            amounts = {tables.colour[raw[2]], tables.colour[raw[1]], tables.colour[raw[0]], tables.colour[raw[3]]};
        } else {
            amounts = {tables.raw[raw[0]], tables.raw[raw[1]], tables.raw[raw[2]], tables.raw[raw[3]]};
        }
        for (std::size_t c = 0; c < 4; ++c) slots[c] = BoneInfluence{table[bone[c]], amounts[c]};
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
    // The bytes indices_ reads.
    std::span<const std::uint8_t> indexBytes_;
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
