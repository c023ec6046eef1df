#include "scene/scene.h"
#include <gtest/gtest.h>
