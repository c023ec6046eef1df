// Name matching for the virtual tree's enumerations. The general case runs the
// expression as a small automaton over pattern positions, one name unit at a
// time, so any pattern costs at most name length times pattern length.
#include "io/name_pattern.h"

#include "platform/text.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Ostrel::IO::FileSystem {

namespace {

bool IsWildcard(char16_t unit) {
    return unit == u'*' || unit == u'?' || unit == u'<' || unit == u'>' || unit == u'"';
}

}  // namespace

NamePattern::NamePattern(std::u16string_view pattern) {
    if (pattern.empty()) {
        kind_ = Kind::Nothing;
        return;
    }
    if (pattern == u"*") {
        kind_ = Kind::Everything;
        return;
    }
    if (pattern.front() == u'*') {
        const std::u16string_view rest = pattern.substr(1);
        bool plain = true;
        for (const char16_t unit : rest) plain = plain && !IsWildcard(unit);
        if (plain) {
            // "*.binfbx": the text after the star is taken literally, escapes included.
            kind_ = Kind::Suffix;
            text_ = std::u16string(rest);
            return;
        }
    }
    bool literal = true;
    for (const char16_t unit : pattern) literal = literal && !IsWildcard(unit) && unit != u'\\';
    if (literal) {
        kind_ = Kind::Exact;
        text_ = std::u16string(pattern);
        return;
    }
    kind_ = Kind::General;
    tokens_.reserve(pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const char16_t unit = pattern[i];
        switch (unit) {
            case u'*': tokens_.push_back({Op::Star, 0}); break;
            case u'<': tokens_.push_back({Op::DosStar, 0}); break;
            case u'?': tokens_.push_back({Op::AnyOne, 0}); break;
            case u'>': tokens_.push_back({Op::DosQuestion, 0}); break;
            case u'"': tokens_.push_back({Op::DosDot, 0}); break;
            case u'\\':
                // The next unit stands for itself; a trailing backslash stands
                // for a backslash, which no valid name holds.
                if (i + 1 < pattern.size()) ++i;
                tokens_.push_back({Op::Literal, Platform::Text::ToUpperInvariant(pattern[i])});
                break;
            default: tokens_.push_back({Op::Literal, Platform::Text::ToUpperInvariant(unit)}); break;
        }
    }
}

bool NamePattern::Matches(std::u16string_view name) const {
    if (name.empty()) return false;
    switch (kind_) {
        case Kind::Nothing: return false;
        case Kind::Everything: return true;
        case Kind::Suffix: return Platform::Text::EndsWithIgnoreCase(name, text_);
        case Kind::Exact: return Platform::Text::EqualsIgnoreCase(name, text_);
        case Kind::General: return MatchesGeneral(name);
    }
    return false;
}

bool NamePattern::MatchesGeneral(std::u16string_view name) const {
    // live[i]: the name read so far can leave the pattern at token i
    // (i == tokens_.size() means the pattern is used up).
    const std::size_t accept = tokens_.size();
    // Short patterns, the usual case, keep their state on the stack.
    constexpr std::size_t inlineStates = 64;
    char inlineLive[inlineStates], inlineNext[inlineStates];
    std::vector<char> heapLive, heapNext;
    char* live = inlineLive;
    char* next = inlineNext;
    if (accept + 1 > inlineStates) {
        heapLive.resize(accept + 1);
        heapNext.resize(accept + 1);
        live = heapLive.data();
        next = heapNext.data();
    }
    std::fill(live, live + accept + 1, 0);
    const std::size_t lastDot = name.rfind(u'.');
    live[0] = 1;
    for (std::size_t pos = 0;; ++pos) {
        const bool atEnd = pos == name.size();
        const bool atDot = !atEnd && name[pos] == u'.';
        // Moves that consume nothing only go forward, so one pass closes them.
        for (std::size_t i = 0; i < accept; ++i) {
            if (!live[i]) continue;
            switch (tokens_[i].op) {
                case Op::Star:
                case Op::DosStar: live[i + 1] = 1; break;
                case Op::DosQuestion:
                    if (atEnd || atDot) live[i + 1] = 1;
                    break;
                case Op::DosDot:
                    if (atEnd) live[i + 1] = 1;
                    break;
                default: break;
            }
        }
        if (atEnd) return live[accept] != 0;

        const char16_t unit = name[pos];
        const char16_t upper = Platform::Text::ToUpperInvariant(unit);
        bool any = false;
        std::fill(next, next + accept + 1, 0);
        for (std::size_t i = 0; i < accept; ++i) {
            if (!live[i]) continue;
            const Token& token = tokens_[i];
            std::size_t to = accept + 1;  // none
            switch (token.op) {
                case Op::Star: to = i; break;
                // The DOS star runs over anything but the name's last dot.
                case Op::DosStar:
                    if (pos != lastDot) to = i;
                    break;
                case Op::AnyOne: to = i + 1; break;
                case Op::DosQuestion:
                    if (!atDot) to = i + 1;
                    break;
                case Op::DosDot:
                    if (atDot) to = i + 1;
                    break;
                case Op::Literal:
                    if (token.upper == upper) to = i + 1;
                    break;
            }
            if (to <= accept) {
                next[to] = 1;
                any = true;
            }
        }
        if (!any) return false;
        std::swap(live, next);
    }
}

}  // namespace Ostrel::IO::FileSystem
