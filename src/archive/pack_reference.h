// One pack data file of a table of contents, opened by the first read that needs it.
#pragma once

#include "platform/stream.h"

#include <memory>
#include <string>

namespace Sorvane {

class PackReference {
public:
    explicit PackReference(std::string filePath) : filePath_(std::move(filePath)) {}

    // The table's directory joined with the name the table gives.
    const std::string& FilePath() const { return filePath_; }
    // The open file, or nullptr before the first read that needed it.
    Platform::Stream* Stream() const { return stream_.get(); }

    // The open file, opening it now if needed. A failed open leaves no file,
    // so the next call tries again. The file stays open until Dispose.
    Platform::Stream& OpenStream();

    // Closes the file if it is open.
    void Dispose() { stream_.reset(); }

private:
    std::string filePath_;
    std::unique_ptr<Platform::Stream> stream_;
};

}  // namespace Sorvane
