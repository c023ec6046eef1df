// The 64-bit string hash that links a Cast mesh to its material.
#pragma once

#include <cstdint>
#include <string_view>

namespace Druvo::CastHasher {

// FNV-1a style over the low byte of each UTF-16 unit, from the basis
// 0xCBD29CE484222325 (one bit off the published FNV basis; files depend on it).
std::uint64_t Compute(std::u16string_view text);

}  // namespace Druvo::CastHasher
