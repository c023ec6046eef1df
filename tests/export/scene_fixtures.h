// Small scenes shared by the writer tests.
#pragma once

#include "scene/scene.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Sorvane::Testing {

using namespace Ostrel::Graphics3D;

inline Skeletal::SkeletonBone& AddBone(Skeletal::Skeleton& skeleton, std::u16string name,
                                       Graphics3DObject* parent = nullptr) {
    auto bone = std::make_unique<Skeletal::SkeletonBone>(std::move(name));
    bone->MoveTo(parent);
    skeleton.Bones.push_back(std::move(bone));
    return *skeleton.Bones.back();
}

inline Material& AddMaterial(Model& model, std::u16string name) {
    model.Materials.push_back(std::make_unique<Material>(std::move(name)));
    return *model.Materials.back();
}

inline Mesh& AddMesh(Model& model) {
    model.Meshes.push_back(std::make_unique<Mesh>());
    return *model.Meshes.back();
}

// A model with a three-bone chain (root, spine, head), two meshes and two
// materials, every store kind in use:
// - root: world and local position and rotation; spine: local position and
//   rotation; head: local position only.
// - mesh 0: 3 vertices with normals, one UV layer, two influence slots (vertex
//   0 fills one), one face, material stone.
// - mesh 1: 4 vertices, no normals, two UV layers, no influences, two faces,
//   materials metal then stone.
// - stone has a diffuse and a normal map; "m\u00E9tal" has no textures.
struct ModelFixture {
    Model model{u"vek"};
    Material* stone = nullptr;
    Material* metal = nullptr;

    ModelFixture() {
        model.Skeleton = std::make_unique<Skeletal::Skeleton>(u"skeleton");
        auto& root = AddBone(*model.Skeleton, u"root");
        root.RestTransform.LocalPosition = Ostrel::Vector3{0, 0, 1};
        root.RestTransform.LocalRotation = Ostrel::Quaternion{0, 0, 0, 1};
        root.RestTransform.WorldPosition = Ostrel::Vector3{0, 0, 1};
        root.RestTransform.WorldRotation = Ostrel::Quaternion{0, 0, 0, 1};
        auto& spine = AddBone(*model.Skeleton, u"spine", &root);
        spine.RestTransform.LocalPosition = Ostrel::Vector3{0, 0, 2};
        spine.RestTransform.LocalRotation = Ostrel::Quaternion{0, 0.5f, 0, 0.75f};
        auto& head = AddBone(*model.Skeleton, u"head", &spine);
        head.RestTransform.LocalPosition = Ostrel::Vector3{0, 0.25f, 3};

        stone = &AddMaterial(model, u"stone");
        stone->Textures.emplace(u"DiffuseMap", std::make_unique<Texture>(u"d", u"stone_d.png"));
        stone->Textures.emplace(u"NormalMap", std::make_unique<Texture>(u"n", u"stone_n.png"));
        metal = &AddMaterial(model, u"m\u00E9tal");

        Mesh& first = AddMesh(model);
        first.Positions.Add({0, 0, 0});
        first.Positions.Add({1, 0, 0});
        first.Positions.Add({0, 1, 0});
        for (int i = 0; i < 3; ++i) first.Normals.Add({0, 0, 1});
        first.UVLayers.Add({0, 0});
        first.UVLayers.Add({1, 0});
        first.UVLayers.Add({0, 1});
        first.Influences = MeshAttributeCollection<BoneInfluence>(0, 2);
        first.Influences.Add({0, 1.0f}, 0);
        first.Influences.Add({1, 0.5f}, 1);
        first.Influences.Add({2, 0.5f}, 1);
        first.Influences.Add({2, 0.75f}, 2);
        first.Influences.Add({1, 0.25f}, 2);
        first.Faces.Add({0, 1, 2});
        first.Materials.push_back(stone);

        Mesh& second = AddMesh(model);
        for (int i = 0; i < 4; ++i) second.Positions.Add({float(i), 2, 0});
        second.UVLayers = MeshAttributeCollection<Ostrel::Vector2>(0, 2);
        for (int i = 0; i < 8; ++i) second.UVLayers.Add({float(i), float(10 + i)});
        second.Faces.Add({0, 1, 2});
        second.Faces.Add({2, 1, 3});
        second.Materials.push_back(metal);
        second.Materials.push_back(stone);
    }
};

}  // namespace Sorvane::Testing
