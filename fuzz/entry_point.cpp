// libFuzzer's entry point for one target, chosen when the executable is built.
#include "fuzz/fuzz_targets.h"

#include <cstddef>
#include <cstdint>

#ifndef SORVANE_FUZZ_TARGET
#error "SORVANE_FUZZ_TARGET names the target function"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Sorvane::Fuzz::Run(&Sorvane::Fuzz::SORVANE_FUZZ_TARGET, Sorvane::Fuzz::Input(data, size));
    return 0;
}
