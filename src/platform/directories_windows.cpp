/*
 * Tests, creates and lists real directories through the wide-character Windows calls.
 * CreateDirectories walks up from the target to the deepest part that exists, then creates the
 * rest in order. ReadDirectory first confirms a directory and then lists it with a find handle,
 * keeping entries by their KindOfEntry and opening only possible links to files through
 * LeadsToAFile. System error codes become C runtime numbers (ErrorNumberOf) before the shared file
 * errors are raised.
 */
#include "platform/directories.h"

#include "platform/file_errors.h"
#include "platform/system_paths.h"
#include "platform/windows_paths.h"

#include <cerrno>

#include <windows.h>

namespace Platform {
namespace {

// Whether a link that is not a directory leads to a file: opening follows it.
bool LeadsToAFile(const SystemString& path) {
    // Access 0 asks for attributes only, and the backup-semantics flag lets the open succeed even
    // where the link leads to a directory, so that case is told apart by the attributes below
    // instead of failing.
    const HANDLE handle = CreateFileW(Wide(path), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    // A dangling link, or one that cannot be opened, counts as no file and is left out.
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION information{};
    const bool file = GetFileInformationByHandle(handle, &information) &&
                      (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
    CloseHandle(handle);
    return file;
}

}  // namespace

bool IsDirectory(const SystemString& path) {
    // A NUL inside would end the string the system reads early and so ask about another path.
    if (HoldsNul(path)) return false;
    const DWORD attributes = GetFileAttributesW(Wide(path));
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

void CreateDirectories(const std::string& path) {
    const SystemString target = CheckedSystemPath(path, EINVAL);
    if (IsDirectory(target)) return;
    // Below the root, the parts from the deepest one that exists down are
    // created in turn: the system's own helpers do not take "\\?\" paths.
    const std::size_t root = WindowsPath::IsDevicePath(target) ? WindowsPath::RootLength(target) : 0;
    std::vector<std::size_t> missing;
    std::size_t end = target.size();
    // Example: for C:\a\b\c where only C:\a exists, ends 8 and 6 are kept (C:\a\b\c, C:\a\b) and
    // the walk stops at end 4.
    while (end > root && GetFileAttributesW(Wide(target.substr(0, end))) == INVALID_FILE_ATTRIBUTES) {
        missing.push_back(end);
        end = target.rfind(u'\\', end - 1);
        if (end == SystemString::npos) break;
    }
    // Shallowest first, so each parent exists before its child; a part that exists by now passes
    // only if it is a directory.
    for (auto part = missing.rbegin(); part != missing.rend(); ++part) {
        const SystemString directory = target.substr(0, *part);
        if (!CreateDirectoryW(Wide(directory), nullptr)) {
            const DWORD error = GetLastError();
            if (error != ERROR_ALREADY_EXISTS || !IsDirectory(directory)) ThrowFileError(ErrorNumberOf(error), target);
        }
    }
    // Reached when something other than a directory already stands at the target.
    if (!IsDirectory(target)) ThrowFileError(EEXIST, target);
}

std::vector<DirectoryEntry> ReadDirectory(const std::string& directory) {
    // A path holding a NUL, or none at all, names no directory.
    const SystemString system = CheckedSystemPath(directory, ENOTDIR);
    if (system.empty()) ThrowDirectoryError(ENOENT, system);
    // Checked first so that a missing path or a file is not taken for an empty listing.
    const DWORD attributes = GetFileAttributesW(Wide(system));
    if (attributes == INVALID_FILE_ATTRIBUTES) ThrowDirectoryError(ErrorNumberOf(GetLastError()), system);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) ThrowDirectoryError(ENOTDIR, system);

    std::vector<DirectoryEntry> entries;
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileExW(Wide(WindowsPath::Append(system, u"*")), FindExInfoBasic, &found,
                                         FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (find == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return entries;  // nothing in it, not even "." (a drive's root)
        ThrowDirectoryError(ErrorNumberOf(error), system);
    }
    // Closes the find handle on every way out, thrown errors included.
    struct Closer {
        HANDLE handle;
        ~Closer() { FindClose(handle); }
    } closer{find};
    do {
        const std::u16string name(reinterpret_cast<const char16_t*>(found.cFileName));
        // A continue in this do-while still runs FindNextFileW, so skipping an entry advances the
        // listing.
        if (name == u"." || name == u"..") continue;
        // The listing gives the reparse tag of a reparse point here.
        switch (WindowsPath::KindOfEntry(found.dwFileAttributes, found.dwReserved0)) {
            case WindowsPath::EntryKind::Skipped:
                continue;
            case WindowsPath::EntryKind::FileIfItLeadsToOne:
                if (!LeadsToAFile(WindowsPath::Append(system, name))) continue;
                entries.push_back({name, false});
                break;
            case WindowsPath::EntryKind::File:
                entries.push_back({name, false});
                break;
            case WindowsPath::EntryKind::Directory:
                entries.push_back({name, true});
                break;
        }
    } while (FindNextFileW(find, &found));
    // Only ERROR_NO_MORE_FILES means the listing finished; the handle is still open here, so
    // FindClose has not yet touched the last error.
    if (const DWORD error = GetLastError(); error != ERROR_NO_MORE_FILES) {
        ThrowDirectoryError(ErrorNumberOf(error), system);
    }
    return entries;
}

}  // namespace Platform
