// The whole scene model in one include.
#pragma once

#include "scene/animation.h"
#include "scene/graphics3d_object.h"
#include "scene/graphics3d_scene.h"
#include "scene/material.h"
#include "scene/mesh.h"
#include "scene/mesh_attribute_collection.h"
#include "scene/model.h"
#include "scene/skeleton.h"
#include "scene/texture.h"
#include "scene/transform.h"
