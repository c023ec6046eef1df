// A hostile skeleton resource, read and written as the skeleton of a Cast model.
#include "fuzz/fuzz_support.h"
#include "resources/skeleton_resource.h"

#include <memory>
#include <string>

namespace Sorvane::Fuzz {

void Skeleton(Input input) {
    MemoryFile file(u"fuzz.binskeleton", input);
    Ostrel::Graphics3D::Model model(u"vek");
    model.Skeleton = Resources::SkeletonResource().Parse(nullptr, &file, u"");
    if (model.Skeleton == nullptr) Fail("no skeleton");
    SaveToMemory(model);
}

}  // namespace Sorvane::Fuzz
