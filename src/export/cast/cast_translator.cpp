// Cast export: scene to node tree.
#include "export/cast/cast_translator.h"

#include "platform/errors.h"

namespace Ostrel::Graphics3D::Cast {

void CastTranslator::Write(Platform::Stream&, const std::string&, const Graphics3DScene&) {
    throw Platform::NotImplementedException();
}

}  // namespace Ostrel::Graphics3D::Cast
