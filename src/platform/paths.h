// Paths as text. Paths are UTF-8; on Windows, where a name is any sequence of
// UTF-16 units, a name that is not valid UTF-16 keeps its unpaired surrogates
// in generalized UTF-8 (Text::ToWtf8): every name the system gives reaches it
// again unchanged.
#pragma once

#include <string>
#include <string_view>

namespace Platform {

// A name or path as the system holds it: UTF-16 on Windows, bytes elsewhere.
#ifdef _WIN32
using SystemString = std::u16string;
#else
using SystemString = std::string;
#endif

// A path holding a NUL names no file: the system would take it as the path
// cut at the NUL. Every operation of this layer refuses such a path instead.
bool HoldsNul(std::string_view path);
#ifdef _WIN32
bool HoldsNul(std::u16string_view path);
#endif

namespace Path {
#ifdef _WIN32
inline constexpr char Separator = '\\';
#else
inline constexpr char Separator = '/';
#endif
bool IsSeparator(char c);
// The first part when the second is empty, the second when the first is, else
// both with one separator between them: none after a trailing one, nor, on
// Windows, after a bare drive ("Y:" and "in" give "Y:in", in the current
// directory of drive Y, as the system reads it).
std::string Join(std::string_view first, std::string_view second);
// Whether the path starts at a root ("/x"; on Windows also "\x" and "C:...").
bool IsRooted(std::string_view path);
// A path relative to a directory: a rooted second part stands alone. On
// Windows, below a directory in the extended-length form ("\\?\"), which the
// system takes exactly as it is, the second part's "." and ".." are resolved
// here and its "/" become "\".
std::string Combine(std::string_view first, std::string_view second);
// Everything before the last separator; "" when there is none.
std::string GetDirectoryName(std::string_view path);
std::string GetFileName(std::string_view path);
std::string GetFileNameWithoutExtension(std::string_view path);

// A name or path as the system holds it, as a path.
std::string FromSystem(std::basic_string_view<SystemString::value_type> name);
// A path as text (UTF-16) for the virtual file system's names, and back: the
// exact units on Windows; elsewhere, where names are bytes, decoded as UTF-8.
std::u16string ToText(std::string_view path);
std::string FromText(std::u16string_view text);
}  // namespace Path

}  // namespace Platform
