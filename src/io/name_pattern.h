// Wildcard patterns for node names: "*", "*suffix" and the general file-name
// expressions with "*", "?" and the DOS wildcards "<", ">", '"', all ignoring case.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Ostrel::IO::FileSystem {

class NamePattern {
public:
    // An empty pattern matches nothing.
    explicit NamePattern(std::u16string_view pattern);

    // Never true for an empty name.
    bool Matches(std::u16string_view name) const;

private:
    enum class Kind : std::uint8_t { Nothing, Everything, Suffix, Exact, General };
    enum class Op : std::uint8_t { Star, DosStar, AnyOne, DosQuestion, DosDot, Literal };
    struct Token {
        Op op;
        char16_t upper;  // Literal only: the invariant upper case of the unit
    };

    bool MatchesGeneral(std::u16string_view name) const;

    Kind kind_;
    std::u16string text_;  // Suffix and Exact
    std::vector<Token> tokens_;
};

}  // namespace Ostrel::IO::FileSystem
