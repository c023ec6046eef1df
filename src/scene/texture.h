// A texture: a scene object naming a texture image file.
#pragma once

#include "scene/graphics3d_object.h"

#include <string>
#include <utility>

namespace Ostrel::Graphics3D {

class Texture final : public Graphics3DObject {
public:
    explicit Texture(std::u16string name, std::u16string filePath = {})
        : Graphics3DObject(std::move(name)), FilePath(std::move(filePath)) {}

    std::u16string FilePath;
};

}  // namespace Ostrel::Graphics3D
