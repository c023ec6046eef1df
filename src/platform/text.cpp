/*
 * Converts between UTF-8 and UTF-16, or between generalized UTF-8 that keeps unpaired surrogates
 * and UTF-16, and compares, hashes and classifies UTF-16 units using generated tables. Decode and
 * Encode do every conversion, and their surrogates flag picks the strict or the generalized form.
 * Case mapping and the white-space test read a unit's kind through KindOf. ToUpperInvariant is the
 * one folding that both EqualsIgnoreCase and HashIgnoreCase use, so names that compare equal also
 * hash alike.
 */
#include "text.h"

#include <cstdint>

namespace Platform::Text {
namespace {

// U+FFFD, written in place of input that cannot be kept.
constexpr char16_t Replacement = 0xFFFD;

struct CaseDeltas {
    std::uint16_t upper;
    std::uint16_t lower;
};

// Built from the Unicode Character Database by scripts/generate-unicode-tables.py,
// so that every build compares and hashes names alike without a run-time library.
#include "unicode_tables.inc"

// A two-level lookup: the unit's bits above CaseBlockShift pick a block through CaseBlockIndex,
// and its low CaseBlockShift bits pick the kind within that block in CaseBlockKinds. Blocks with
// the same index entry share one run of kinds.
std::uint8_t KindOf(char16_t unit) {
    return CaseBlockKinds[(CaseBlockIndex[unit >> CaseBlockShift] << CaseBlockShift) | (unit & ((1u << CaseBlockShift) - 1))];
}

// Writes the code point in 1 to 4 bytes, by range; for example, U+00E9 gives C3 A9. A surrogate
// unit reaches the three-byte branch unchanged, which is how ToWtf8 keeps it.
void AppendUtf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// Above U+FFFF the code becomes a pair: U+1F600 minus 0x10000 is 0xF600, giving D83D and DE00. A
// lone surrogate code from Decode stays one unit.
void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
    } else {
        code -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (code >> 10));
        out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
    }
}

}  // namespace

namespace {

// Well-formed sequences (Unicode table 3-7); on a bad byte the maximal subpart
// consumed so far becomes one replacement character. With surrogates allowed,
// ED A0..BF xx, the three-byte form of a surrogate, decodes to that unit.
std::u16string Decode(std::string_view bytes, bool surrogates) {
    std::u16string out;
    out.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char lead = p[i];
        if (lead < 0x80) {
            out += static_cast<char16_t>(lead);
            ++i;
            continue;
        }
        int need = 0;
        char32_t code = 0;
        unsigned char lo = 0x80, hi = 0xBF;
        // C0 and C1 fall in none of these ranges, since they could only start overlong forms.
        // They, F5 to FF, and stray continuation bytes all go to the one-byte replacement below.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            code = lead & 0x0F;
            // The first continuation byte's range carries the rules. E0 needs A0 or more (no
            // overlong form), and ED allows at most 9F unless surrogates are allowed. F0 needs at
            // least 90, and F4 allows at most 8F (nothing past U+10FFFF).
            if (lead == 0xE0) lo = 0xA0;
            if (lead == 0xED && !surrogates) hi = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            code = lead & 0x07;
            if (lead == 0xF0) lo = 0x90;
            if (lead == 0xF4) hi = 0x8F;
        } else {
            out += Replacement;
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        bool ok = true;
        for (int k = 0; k < need; ++k, ++j) {
            // When the input ends in the middle of a sequence, the bytes read so far become one
            // replacement.
            if (j >= n) {
                ok = false;
                break;
            }
            const unsigned char b = p[j];
            const unsigned char low = k == 0 ? lo : 0x80;
            const unsigned char high = k == 0 ? hi : 0xBF;
            // A bad continuation byte is not consumed: j stays on it, and the next pass reads it
            // as a lead byte. So E2 82 41 gives one U+FFFD, then "A".
            if (b < low || b > high) {
                ok = false;
                break;
            }
            // With surrogates allowed, ED A0 80 builds 0xD800 here.
            code = (code << 6) | (b & 0x3F);
        }
        if (ok) {
            AppendUtf16(out, code);
        } else {
            out += Replacement;
        }
        i = j;
    }
    return out;
}

std::string Encode(std::u16string_view text, bool surrogates) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        // A valid pair becomes one four-byte sequence: D83D DE00 gives U+1F600.
        if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            const char32_t code = 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            AppendUtf8(out, code);
            ++i;
        } else if ((IsHighSurrogate(unit) || IsLowSurrogate(unit)) && !surrogates) {
            AppendUtf8(out, Replacement);
        } else {
            AppendUtf8(out, unit);
        }
    }
    return out;
}

}  // namespace

std::u16string FromUtf8(std::string_view bytes) { return Decode(bytes, false); }

std::string ToUtf8(std::u16string_view text) { return Encode(text, false); }

std::u16string FromWtf8(std::string_view bytes) { return Decode(bytes, true); }

std::string ToWtf8(std::u16string_view text) { return Encode(text, true); }

// Counts what Encode writes without building the string. An unpaired surrogate takes 3 bytes in
// either form.
std::size_t Utf8Length(std::u16string_view text) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            length += 1;
        } else if (unit < 0x800) {
            length += 2;
        } else if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
            length += 4;
            ++i;
        } else {
            length += 3;  // BMP character, or an unpaired surrogate written as U+FFFD
        }
    }
    return length;
}

// Each byte becomes the unit of the same value, so ASCII text is unchanged.
std::u16string FromLatin1(std::string_view bytes) {
    std::u16string out(bytes.size(), u'\0');
    for (std::size_t i = 0; i < bytes.size(); ++i) out[i] = static_cast<unsigned char>(bytes[i]);
    return out;
}

// Each non-ASCII character becomes one '?', a surrogate pair included.
std::string ToAscii(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            out += static_cast<char>(unit);
        } else {
            out += '?';
            if (IsHighSurrogate(unit) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) ++i;
        }
    }
    return out;
}

char16_t ToUpperInvariant(char16_t unit) {
    if (unit < 0x80) return (unit >= u'a' && unit <= u'z') ? static_cast<char16_t>(unit - 32) : unit;
    // The table's delta is added and cast back to 16 bits, so the sum wraps.
    return static_cast<char16_t>(unit + CaseKinds[KindOf(unit)].upper);
}

char16_t ToLowerInvariant(char16_t unit) {
    if (unit < 0x80) return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit + 32) : unit;
    return static_cast<char16_t>(unit + CaseKinds[KindOf(unit)].lower);
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Units compare by their upper case one by one, so the lengths must match first, and a
        // mapping to several units is never considered.
        if (a[i] != b[i] && ToUpperInvariant(a[i]) != ToUpperInvariant(b[i])) return false;
    }
    return true;
}

bool EndsWithIgnoreCase(std::u16string_view text, std::u16string_view suffix) {
    return text.size() >= suffix.size() && EqualsIgnoreCase(text.substr(text.size() - suffix.size()), suffix);
}

std::size_t HashIgnoreCase(std::u16string_view text) {
    // FNV-1a over the folded units. Folding goes through upper case so that two
    // units that compare equal (same upper case) always hash alike.
    std::uint64_t h = 0xCBF29CE484222325ull;
    for (const char16_t unit : text) {
        // Equal units fold alike, so names that EqualsIgnoreCase accepts get one hash. With a
        // 32-bit size_t, only the low bits are kept.
        h ^= ToUpperInvariant(unit);
        h *= 0x100000001B3ull;
    }
    return static_cast<std::size_t>(h);
}

bool IsWhiteSpace(char16_t unit) {
    // Space, and the controls 0x09 to 0x0D (tab through carriage return).
    if (unit < 0x80) return unit == u' ' || (unit >= 0x09 && unit <= 0x0D);
    return KindOf(unit) == WhiteSpaceKind;
}

// Empty text counts as white space.
bool IsEmptyOrWhiteSpace(std::u16string_view text) {
    for (const char16_t unit : text) {
        if (!IsWhiteSpace(unit)) return false;
    }
    return true;
}

// to_string gives only ASCII digits and '-', so widening it as Latin-1 is exact.
std::u16string ToText(long long value) {
    const std::string digits = std::to_string(value);
    return FromLatin1(digits);
}

std::u16string ToText(unsigned long long value) {
    const std::string digits = std::to_string(value);
    return FromLatin1(digits);
}

}  // namespace Platform::Text
