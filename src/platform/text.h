// Text as the system holds it: UTF-16 code units (std::u16string), because
// lengths, case-insensitive comparisons and string hashes are defined on those
// units. Bytes leave and enter through the encoders here.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace Platform::Text {

// UTF-8 bytes to text; every maximal invalid subsequence becomes U+FFFD.
std::u16string FromUtf8(std::string_view bytes);
// Text to UTF-8 without byte-order mark; an unpaired surrogate becomes EF BF BD.
std::string ToUtf8(std::u16string_view text);
// Generalized UTF-8 (WTF-8): as ToUtf8, except that an unpaired surrogate is
// written in its own three-byte form instead of U+FFFD. Every UTF-16 text, the
// names a Windows file system holds among them, comes back unchanged through
// FromWtf8, while valid UTF-16 gives exactly its UTF-8.
std::string ToWtf8(std::u16string_view text);
// As FromUtf8, except that the three-byte form of a surrogate gives that unit.
std::u16string FromWtf8(std::string_view bytes);
// Number of bytes ToUtf8 would produce.
std::size_t Utf8Length(std::u16string_view text);
// Each byte becomes the character of the same code (0x00 to 0xFF).
std::u16string FromLatin1(std::string_view bytes);
// Text to ASCII: each character outside 0..127 becomes one '?', a surrogate
// pair counting as one character.
std::string ToAscii(std::u16string_view text);

constexpr bool IsHighSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
constexpr bool IsLowSurrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Invariant simple case mapping of one UTF-16 unit (surrogates map to themselves).
char16_t ToUpperInvariant(char16_t unit);
char16_t ToLowerInvariant(char16_t unit);
// Ordinal comparison of the invariant upper-cased units.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);
bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view suffix);
// Hash of the lower-case folded units: names equal ignoring case hash alike.
std::size_t HashIgnoreCase(std::u16string_view text);

// The Unicode White_Space property.
bool IsWhiteSpace(char16_t unit);
bool IsEmptyOrWhiteSpace(std::u16string_view text);

// Decimal digits as text.
std::u16string ToText(long long value);
std::u16string ToText(unsigned long long value);
inline std::u16string ToText(int value) { return ToText(static_cast<long long>(value)); }
inline std::u16string ToText(unsigned value) { return ToText(static_cast<unsigned long long>(value)); }
inline std::u16string ToText(long value) { return ToText(static_cast<long long>(value)); }
inline std::u16string ToText(unsigned long value) { return ToText(static_cast<unsigned long long>(value)); }

// Hasher and equality for unordered containers keyed by text ignoring case.
struct IgnoreCaseHash {
    using is_transparent = void;
    std::size_t operator()(std::u16string_view text) const noexcept { return HashIgnoreCase(text); }
};
struct IgnoreCaseEqual {
    using is_transparent = void;
    bool operator()(std::u16string_view a, std::u16string_view b) const noexcept { return EqualsIgnoreCase(a, b); }
};

}  // namespace Platform::Text
