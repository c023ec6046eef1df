// Real directories: whether a path is one, creating them, listing one.
#pragma once

#include "platform/paths.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Platform {

// Whether the path, in the system's form (SystemPathOf), is a directory.
bool IsDirectory(const SystemString& path);

#ifndef _WIN32
// The longest name the file system of an existing directory takes (NAME_MAX
// there); none when the directory cannot be asked (it is missing), SIZE_MAX
// when the file system sets no limit. Windows has one limit for every name
// (WindowsPath::MaxNameUnits).
std::optional<std::size_t> LongestNameIn(const SystemString& directory);
#endif

// Creates the directory and its missing parents; an existing one is fine. A
// path longer than the system takes is refused before anything is created.
void CreateDirectories(const std::string& path);

// One entry of a directory, named as the system names it.
struct DirectoryEntry {
    SystemString name;
    bool isDirectory = false;
};

// The files and subdirectories of one real directory, in the system's order.
// Only entries that lead to a file or are a directory of their own are given:
// a link counts as what it points to when that is a file; a link to a
// directory (on Windows a reparse point that stands for another name:
// symbolic links, junctions, mounted volumes) is left out, since it could
// lead back up the tree; so is a dangling link, and anything that is neither
// file nor directory (a FIFO, a device). A directory that is missing, or an
// empty path, fails with the directory-not-found error.
std::vector<DirectoryEntry> ReadDirectory(const std::string& directory);

}  // namespace Platform
