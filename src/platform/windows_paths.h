// The extended-length form of a Windows path ("\\?\"), in which every file
// operation of the Windows build reaches the system. Plain text work, so that
// every build compiles and tests it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform::WindowsPath {

// "\\?\..." and "\\.\...": paths in the system's own namespaces, which go to
// it as they are.
bool IsDevicePath(std::u16string_view path);

// The extended-length form of a full path (absolute and normalised, as the
// system's GetFullPathNameW gives it): "\\?\C:\x" for a drive path,
// "\\?\UNC\server\share\x" for a network path; a device path stays as it is.
std::u16string ToExtendedLength(std::u16string_view fullPath);

// Every supported Windows takes an extended-length path shorter than this
// many UTF-16 units, whatever its long-path setting.
inline constexpr std::size_t MaxPathUnits = 32767;

}  // namespace Platform::WindowsPath
