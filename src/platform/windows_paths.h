// Windows paths in the extended-length form ("\\?\"), in which every file
// operation of the Windows build reaches the system, and how its directory
// listing takes an entry. Plain text and numbers, so that every build
// compiles and tests them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Platform::WindowsPath {

// "\\" and "/" both separate names.
template <typename Unit>
constexpr bool IsSeparator(Unit c) {
    return c == Unit('\\') || c == Unit('/');
}

// "\\?\..." and "\\.\...": paths in the system's own namespaces, which go to
// it as they are.
bool IsDevicePath(std::u16string_view path);

// The extended-length form of a full path (absolute and normalised, as the
// system's GetFullPathNameW gives it): "\\?\C:\x" for a drive path,
// "\\?\UNC\server\share\x" for a network path; a device path stays as it is.
std::u16string ToExtendedLength(std::u16string_view fullPath);
// The path as people write it: without "\\?\" ("\\?\UNC\" gives "\\"); any
// other path as it is.
std::u16string FromExtendedLength(std::u16string_view path);

// How many units of a device path its root takes, trailing separator
// included: "\\?\C:\", "\\?\UNC\server\share\", or the first name after the
// prefix ("\\?\Volume{...}\"). No name above the root can be removed.
std::size_t RootLength(std::u16string_view devicePath);
// The path of the directory that holds the last name of a device path, or
// none ("") when that name is the root or the path is no device path.
std::u16string ParentOf(std::u16string_view devicePath);
// A relative path below a device path, which the system takes exactly as it
// is: every "/" becomes "\", empty and "." parts go, and ".." takes away the
// name before it, never the root. Every other name stays unit for unit.
std::u16string Append(std::u16string_view devicePath, std::u16string_view relative);

// Every supported Windows takes an extended-length path shorter than this
// many UTF-16 units, whatever its long-path setting, and names of at most
// MaxNameUnits units.
inline constexpr std::size_t MaxPathUnits = 32767;
inline constexpr std::size_t MaxNameUnits = 255;
// Whether the system would refuse a path for its length or one name's.
bool IsTooLong(std::u16string_view path);

// What the directory listing makes of an entry, from its attributes and the
// reparse tag the listing gives with them.
enum class EntryKind {
    Skipped,
    File,
    Directory,
    // A link to another name: a file only if opening it leads to a file.
    FileIfItLeadsToOne,
};
// A reparse point stands for another name only when its tag says so (the
// name-surrogate bit: symbolic links, junctions, mounted volumes); such a
// directory is not entered, as it could lead back up the tree. Any other
// reparse point (a cloud file or folder, a deduplicated file) is what its
// attributes say. A reparse point without a tag is taken for a link: no real
// one has tag 0, and that is how some listings show a link.
EntryKind KindOfEntry(std::uint32_t attributes, std::uint32_t reparseTag);

// The values of the Windows headers, for builds that have none.
inline constexpr std::uint32_t AttributeDirectory = 0x10;
inline constexpr std::uint32_t AttributeReparsePoint = 0x400;
inline constexpr std::uint32_t TagNameSurrogate = 0x20000000;

}  // namespace Platform::WindowsPath
