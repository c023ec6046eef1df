// SEModel file writer: header, bones (names, then one record each), one block
// per mesh and one record per material. Strings are ASCII with a zero byte.
#include "export/semodel/semodel_translator.h"

#include "numerics/conversions.h"
#include "platform/binary_io.h"
#include "platform/errors.h"
#include "scene/scene.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Ostrel::Graphics3D::SEModel {
namespace {

using Platform::BinaryWriter;
using Skeletal::Skeleton;

constexpr std::uint8_t DataPresenceFlags = 0x07;  // bones, meshes, materials
constexpr std::uint8_t BoneDataFlags = 0x07;      // global transforms, local transforms, scales
constexpr std::uint8_t MeshDataFlags = 0x0F;      // UV layers, normals, colours, weights

void WriteString(BinaryWriter& writer, std::u16string_view text) {
    writer.WriteAscii(text);
    writer.Write(std::uint8_t{0});
}

void WriteZeros(BinaryWriter& writer, std::int64_t count) {
    static constexpr std::uint8_t zeros[4096] = {};
    while (count > 0) {
        const std::size_t chunk = count < std::int64_t{sizeof zeros} ? static_cast<std::size_t>(count) : sizeof zeros;
        writer.WriteBytes(std::span(zeros, chunk));
        count -= static_cast<std::int64_t>(chunk);
    }
}

// The first count elements of a flat array as raw little-endian images; an
// array that ends early has what it holds written before the error.
template <typename T>
void WriteElements(BinaryWriter& writer, std::span<const T> elements, std::int32_t count) {
    const std::size_t wanted = count > 0 ? static_cast<std::size_t>(count) : 0;
    const std::size_t available = std::min(wanted, elements.size());
    // An empty store may have no array at all: nothing to hand on.
    if (available > 0)
        writer.WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(elements.data()), available * sizeof(T)));
    if (available < wanted) throw Platform::IndexOutOfRangeException();
}

// An index or count in 1, 2 or 4 bytes: the narrow forms keep the low bits.
void WriteIndex(BinaryWriter& writer, std::int32_t value, int width) {
    if (width == 1)
        writer.Write(static_cast<std::uint8_t>(value));
    else if (width == 2)
        writer.Write(static_cast<std::uint16_t>(value));
    else
        writer.Write(value);
}

int IndexWidth(std::int64_t largest) { return largest <= 0xFF ? 1 : largest <= 0xFFFF ? 2 : 4; }

std::int32_t Count32(std::size_t count) { return static_cast<std::int32_t>(count); }

void WriteBones(BinaryWriter& writer, const Skeleton& skeleton) {
    for (const auto& bone : skeleton.Bones) WriteString(writer, bone->Name);

    // Parents by identity: a bone's index is its position in Bones.
    std::unordered_map<const Graphics3DObject*, std::int32_t> indexOf;
    indexOf.reserve(skeleton.Bones.size());
    for (std::size_t i = 0; i < skeleton.Bones.size(); ++i) indexOf.emplace(skeleton.Bones[i].get(), Count32(i));

    for (const auto& bone : skeleton.Bones) {
        std::int32_t parent = -1;
        if (bone->Parent() != nullptr) {
            const auto found = indexOf.find(bone->Parent());
            if (found != indexOf.end()) parent = found->second;
        }
        const Transform& rest = bone->RestTransform;
        const Vector3 worldPosition = rest.WorldPosition.value_or(Vector3{});
        const Quaternion worldRotation = rest.WorldRotation.value_or(Quaternion::Identity());
        const Vector3 localPosition = rest.LocalPosition.value_or(Vector3{});
        const Quaternion localRotation = rest.LocalRotation.value_or(Quaternion::Identity());
        // Bones carry no scale of their own.
        const Vector3 scale{1, 1, 1};

        writer.Write(std::uint8_t{0});
        writer.Write(parent);
        writer.WriteValue(worldPosition);
        writer.WriteValue(worldRotation);
        writer.WriteValue(localPosition);
        writer.WriteValue(localRotation);
        writer.WriteValue(scale);
    }
}

void WriteMesh(BinaryWriter& writer, const Mesh& mesh, std::int32_t boneCount,
               const std::unordered_map<const Material*, std::int32_t>& materialIndex) {
    const std::int32_t n = mesh.Positions.Count();
    const std::int32_t vertexCount = mesh.Positions.VertexCount();
    const std::int32_t layers = mesh.UVLayers.Count() > 0 ? mesh.UVLayers.Dimension() : 1;
    const std::int32_t influences =
        mesh.Influences.Count() > 0 && boneCount > 0 ? mesh.Influences.Dimension() : 0;

    writer.Write(std::uint8_t{0});
    writer.Write(static_cast<std::uint8_t>(layers));
    writer.Write(static_cast<std::uint8_t>(influences));
    writer.Write(n);
    writer.Write(mesh.Faces.Count());

    WriteElements(writer, mesh.Positions.Elements(), n);

    // A store is written only when it covers the positions' vertices;
    // otherwise its place is zero-filled.
    const auto& uvs = mesh.UVLayers;
    if (uvs.VertexCount() == vertexCount && uvs.Dimension() >= 1) {
        const std::span<const Vector2> elements = uvs.Elements();
        for (std::int64_t v = 0; v < n; ++v) {
            for (std::int64_t layer = 0; layer < layers; ++layer) {
                const std::int64_t at = v * uvs.Dimension() + layer;
                if (static_cast<std::uint64_t>(at) >= elements.size()) throw Platform::IndexOutOfRangeException();
                writer.WriteValue(elements[static_cast<std::size_t>(at)]);
            }
        }
    } else {
        WriteZeros(writer, std::int64_t{vertexCount} * layers * 8);
    }

    if (mesh.Normals.VertexCount() == vertexCount && mesh.Normals.Dimension() >= 1)
        WriteElements(writer, mesh.Normals.Elements(), n);
    else
        WriteZeros(writer, std::int64_t{vertexCount} * 12);

    const auto& colours = mesh.Colours;
    if (colours.VertexCount() == vertexCount && colours.Dimension() >= 1) {
        const std::span<const Vector4> elements = colours.Elements();
        for (std::int64_t i = 0; i < n; ++i) {
            if (static_cast<std::uint64_t>(i) >= elements.size()) throw Platform::IndexOutOfRangeException();
            const Vector4& c = elements[static_cast<std::size_t>(i)];
            // The product is taken in single precision before the conversion.
            const float scaled[4] = {c.X * 255.0f, c.Y * 255.0f, c.Z * 255.0f, c.W * 255.0f};
            for (const float component : scaled) writer.Write(Numerics::ToUInt8Bits(component));
        }
    } else {
        WriteZeros(writer, std::int64_t{vertexCount} * 4);
    }

    if (influences > 0) {
        // With as many slots written as the store has, vertex v slot s is
        // simply flat element v x I + s: the first n x I elements in order.
        const int boneWidth = IndexWidth(boneCount);
        const std::span<const BoneInfluence> elements = mesh.Influences.Elements();
        const std::int64_t total = std::int64_t{n} * influences;
        for (std::int64_t i = 0; i < total; ++i) {
            if (static_cast<std::uint64_t>(i) >= elements.size()) throw Platform::IndexOutOfRangeException();
            const BoneInfluence& influence = elements[static_cast<std::size_t>(i)];
            WriteIndex(writer, influence.Bone, boneWidth);
            writer.Write(influence.Weight);
        }
    }

    const int cornerWidth = IndexWidth(n);
    for (const Face& face : mesh.Faces) {
        WriteIndex(writer, face.A, cornerWidth);
        WriteIndex(writer, face.B, cornerWidth);
        WriteIndex(writer, face.C, cornerWidth);
    }

    for (const Material* material : mesh.Materials) {
        const auto found = materialIndex.find(material);
        writer.Write(found != materialIndex.end() ? found->second : std::int32_t{-1});
    }
}

void WriteMaterial(BinaryWriter& writer, const Material& material) {
    WriteString(writer, material.Name);
    writer.Write(std::uint8_t{1});  // simple material
    for (const std::u16string_view slot : {u"DiffuseMap", u"NormalMap", u"SpecularMap"}) {
        const auto found = material.Textures.find(slot);
        const bool present = found != material.Textures.end() && found->second != nullptr;
        WriteString(writer, present ? std::u16string_view(found->second->FilePath) : std::u16string_view());
    }
}

}  // namespace

void SEModelTranslator::Write(Platform::Stream& stream, const std::string&, const Graphics3DScene& scene) {
    Skeleton* skeleton = nullptr;
    scene.TryGetFirstSkeleton(skeleton);
    const Model* model = scene.GetFirstInstance<Model>();
    const std::int32_t boneCount = skeleton != nullptr ? Count32(skeleton->Bones.size()) : 0;
    const std::int32_t meshCount = model != nullptr ? Count32(model->Meshes.size()) : 0;
    const std::int32_t materialCount = model != nullptr ? Count32(model->Materials.size()) : 0;

    // The writer flushes and leaves the stream open when it ends, also on failure.
    BinaryWriter writer(stream, BinaryWriter::OnFinish::LeaveOpen);

    static constexpr char magic[7] = {'S', 'E', 'M', 'o', 'd', 'e', 'l'};
    writer.WriteBytes(std::span(reinterpret_cast<const std::uint8_t*>(magic), sizeof magic));
    writer.Write(std::uint16_t{1});
    writer.Write(std::uint16_t{0x14});
    writer.Write(DataPresenceFlags);
    writer.Write(BoneDataFlags);
    writer.Write(MeshDataFlags);
    writer.Write(boneCount);
    writer.Write(meshCount);
    writer.Write(materialCount);
    WriteZeros(writer, 3);

    if (skeleton != nullptr) WriteBones(writer, *skeleton);

    if (model != nullptr) {
        // Material indices by identity, the first position of each material.
        std::unordered_map<const Material*, std::int32_t> materialIndex;
        materialIndex.reserve(model->Materials.size());
        for (std::size_t i = 0; i < model->Materials.size(); ++i)
            materialIndex.emplace(model->Materials[i].get(), Count32(i));

        for (const auto& mesh : model->Meshes) WriteMesh(writer, *mesh, boneCount, materialIndex);
        for (const auto& material : model->Materials) WriteMaterial(writer, *material);
    }

    writer.Finish();
}

}  // namespace Ostrel::Graphics3D::SEModel
