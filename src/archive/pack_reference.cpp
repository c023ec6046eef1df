// Lazy opening of a pack data file.
#include "archive/pack_reference.h"

namespace Sorvane {

Platform::Stream& PackReference::OpenStream() {
    // OpenRead raises before anything is stored, so a failure leaves no file.
    if (!stream_) stream_ = Platform::FileStream::OpenRead(filePath_);
    return *stream_;
}

}  // namespace Sorvane
