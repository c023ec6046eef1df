#include "platform/system_paths.h"

#include <climits>
#include <filesystem>
#include <system_error>

namespace Platform {

SystemString SystemPathOf(std::string_view path) { return std::string(path); }

std::string MessagePath(const SystemString& path) {
    if (path.empty()) return {};
    std::string absolute;
    if (path.front() != '/') {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (!error) absolute = current.native();
    }
    absolute += '/';
    absolute += path;
    std::string named;
    named.reserve(absolute.size());
    for (std::size_t start = 0; start < absolute.size();) {
        std::size_t end = absolute.find('/', start);
        if (end == std::string::npos) end = absolute.size();
        const std::string_view part = std::string_view(absolute).substr(start, end - start);
        if (!part.empty() && part != ".") {
            named += '/';
            named += part;
        }
        start = end + 1;
    }
    return named.empty() ? std::string("/") : named;
}

bool IsTooLong(const SystemString& path) {
    // The kernel takes a path of fewer than PATH_MAX bytes, as given.
    return path.size() >= PATH_MAX;
}

}  // namespace Platform
