// XModel export is not implemented; the stub keeps the extensions claimed.
#include "export/xmodel/codx_model_translator.h"

#include "platform/errors.h"

namespace Ostrel::Graphics3D::CoDXAsset {

void CoDXModelTranslator::Write(Platform::Stream&, const std::string&, const Graphics3DScene&) {
    throw Platform::NotImplementedException();
}

}  // namespace Ostrel::Graphics3D::CoDXAsset
