// The Cast string hash.
#include "cast/cast_hasher.h"

namespace Druvo::CastHasher {

std::uint64_t Compute(std::u16string_view text) {
    std::uint64_t hash = 0xCBD29CE484222325ull;
    for (const char16_t unit : text) {
        hash ^= static_cast<std::uint64_t>(unit & 0xFF);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

}  // namespace Druvo::CastHasher
