// The second half of a mesh conversion: the level-0 parts of a mesh body
// become the meshes of a "vek" model, which is saved as a ".cast" file.
#pragma once

#include "io/virtual_file.h"
#include "resources/mesh_resource.h"
#include "resources/vertex_decoding.h"
#include "scene/model.h"

#include <memory>
#include <string>

namespace Sorvane::Resources {

// One mesh per level-0 part, one material per material name. Each part's
// vertices are the distinct indices its triangles name, in order of first use.
std::unique_ptr<Ostrel::Graphics3D::Model> BuildModel(const MeshBody& body, const MeshBuffers& buffers);

// Where a mesh file's ".cast" goes, relative to the working directory: its
// virtual directory path, or "root_files" when it has none. A path part that
// would leave the working directory ("." or "..", or a device name on Windows)
// fails with an IOException naming the path.
std::string OutputDirectoryFor(const Ostrel::IO::FileSystem::VirtualFile& file);

// True for the names Windows reserves for devices (CON, PRN, AUX, NUL,
// COM1-COM9, LPT1-LPT9), with or without an extension, ignoring case.
bool IsReservedDeviceName(std::u16string_view name);

// Creates the output directory and saves the model, with the skeleton, as
// "<name>.cast" in it through the translator factory.
void SaveModel(std::unique_ptr<Ostrel::Graphics3D::Model> model,
               std::unique_ptr<Ostrel::Graphics3D::Skeletal::Skeleton> skeleton,
               const Ostrel::IO::FileSystem::VirtualFile& file);

}  // namespace Sorvane::Resources
