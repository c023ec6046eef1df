// Unique temporary directories for tests that write real files.
#include "support/temp_directory.h"

#include <atomic>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#endif

namespace Sorvane::Testing {

namespace fs = std::filesystem;

// Up to 100 names are tried, each built from a random number and a process-wide atomic counter. A
// name that already exists makes create_directory report failure, and the loop moves on to the
// next name. The counter keeps the names distinct even if random_device repeats a value.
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
    // Only reached when all 100 attempts failed.
    throw std::runtime_error("cannot create a temporary directory");
}

namespace {

#ifdef _WIN32
// In the extended-length form, which reaches paths past 260 characters and
// names that an ordinary path would change. Directories go after everything
// below them; links to directories go as links.
void RemoveTree(const std::wstring& root) {
    // The walk uses an explicit stack. Files are deleted as they are met, and every visited
    // directory is recorded. A directory that cannot be listed is still recorded, so it is tried
    // at the end.
    std::vector<std::wstring> pending{root};
    std::vector<std::wstring> directories;
    while (!pending.empty()) {
        const std::wstring directory = std::move(pending.back());
        pending.pop_back();
        directories.push_back(directory);
        WIN32_FIND_DATAW found;
        const HANDLE find = FindFirstFileW((directory + L"\\*").c_str(), &found);
        if (find == INVALID_HANDLE_VALUE) continue;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            const std::wstring path = directory + L"\\" + name;
            if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
                // The attributes are cleared first so that read-only files can be deleted too.
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
                DeleteFileW(path.c_str());
            } else if ((found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
                // A directory reparse point is removed as a link and not descended into, so the
                // contents of its target are left alone.
                RemoveDirectoryW(path.c_str());
            } else {
                pending.push_back(path);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // Removal runs in reverse visiting order, so each directory goes after the directories found
    // inside it.
    for (auto directory = directories.rbegin(); directory != directories.rend(); ++directory) {
        RemoveDirectoryW(directory->c_str());
    }
}
#endif

}  // namespace

TempDirectory::~TempDirectory() {
#ifdef _WIN32
    // Failures are ignored here, so the destructor never throws.
    RemoveTree(L"\\\\?\\" + fs::absolute(fs::path(path_)).wstring());
#else
    // The error_code overload keeps remove_all from throwing inside the destructor.
    std::error_code error;
    fs::remove_all(fs::path(path_), error);
#endif
}

std::string TempDirectory::operator/(const std::string& name) const { return (fs::path(path_) / name).string(); }

}  // namespace Sorvane::Testing
