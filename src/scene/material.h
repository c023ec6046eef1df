// A material: a scene object with its textures by slot name.
#pragma once

#include "scene/graphics3d_object.h"
#include "scene/texture.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Ostrel::Graphics3D {

class Material final : public Graphics3DObject {
public:
    explicit Material(std::u16string name) : Graphics3DObject(std::move(name)) {}

    // Slot name ("DiffuseMap", "NormalMap", "SpecularMap", ...) to texture,
    // compared exactly, with case. The material owns its textures; find()
    // takes a std::u16string_view as well.
    std::map<std::u16string, std::unique_ptr<Texture>, std::less<>> Textures;
};

}  // namespace Ostrel::Graphics3D
