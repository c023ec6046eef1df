#include "platform/system_paths.h"

#include <climits>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace Platform {

SystemString SystemPathOf(std::string_view path) { return std::string(path); }

std::string MessagePath(const SystemString& path) {
    if (path.empty()) return {};
    // A relative path is named from the working directory; where that cannot
    // be known (it has been removed), as it was opened, relative.
    std::string full;
    bool rooted = path.front() == '/';
    if (!rooted) {
        std::error_code error;
        const std::filesystem::path current = std::filesystem::current_path(error);
        if (!error) {
            full = current.native();
            rooted = true;
        }
    }
    full += '/';
    full += path;
    std::string named;
    named.reserve(full.size());
    for (std::size_t start = 0; start < full.size();) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        const std::string_view part = std::string_view(full).substr(start, end - start);
        if (!part.empty() && part != ".") {
            if (rooted || !named.empty()) named += '/';
            named += part;
        }
        start = end + 1;
    }
    if (named.empty()) return rooted ? "/" : ".";
    return named;
}

bool IsTooLong(const SystemString& path) {
    // The kernel takes a path of fewer than PATH_MAX bytes, as given.
    return path.size() >= PATH_MAX;
}

}  // namespace Platform
