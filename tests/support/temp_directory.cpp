// Unique temporary directories for tests that write real files.
#include "support/temp_directory.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>

namespace Sorvane::Testing {

namespace fs = std::filesystem;

TempDirectory::TempDirectory() {
    static std::atomic<unsigned> counter{0};
    std::random_device random;
    const fs::path base = fs::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            base / ("sorvane-test-" + std::to_string(random()) + "-" + std::to_string(counter++));
        std::error_code error;
        if (fs::create_directory(candidate, error)) {
            path_ = candidate.string();
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary directory");
}

TempDirectory::~TempDirectory() {
    std::error_code error;
    fs::remove_all(fs::path(path_), error);
}

std::string TempDirectory::operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }

}  // namespace Sorvane::Testing
