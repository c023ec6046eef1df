// The skeleton lookup a model export uses.
#include "scene/graphics3d_scene.h"

#include "scene/animation.h"
#include "scene/model.h"
#include "scene/skeleton.h"

#include <memory>

namespace Ostrel::Graphics3D {

bool Graphics3DScene::TryGetFirstSkeleton(Skeletal::Skeleton*& skeleton) const {
    // Exact class only: a root whose class derives from Skeleton is not found here.
    skeleton = GetFirstInstance<Skeletal::Skeleton>();
    if (skeleton == nullptr) {
        // A Model whose owned skeleton pointer is empty leaves skeleton null, so the search goes
        // on to the animation.
        if (const Model* model = GetFirstInstance<Model>()) skeleton = model->Skeleton.get();
    }
    if (skeleton == nullptr) {
        if (const Skeletal::SkeletonAnimation* animation = GetFirstInstance<Skeletal::SkeletonAnimation>())
            skeleton = animation->Skeleton;
    }
    return skeleton != nullptr;
}

}  // namespace Ostrel::Graphics3D
