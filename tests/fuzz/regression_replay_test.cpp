// Replays every input a fuzzer once broke a parser with
// (tests/fuzz_regressions/<target>/<what it broke>) through its target: each
// must now be refused with the system's own error, or accepted.
#include "fuzz/fuzz_targets.h"
#include "platform/stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::vector<std::string> TargetNames() {
    std::vector<std::string> names;
    for (const Sorvane::Fuzz::Target& target : Sorvane::Fuzz::Targets()) names.emplace_back(target.Name);
    return names;
}

class FuzzRegressions : public testing::TestWithParam<std::string> {};

TEST_P(FuzzRegressions, ReplaysEveryKeptInputWithoutFault) {
    const auto& targets = Sorvane::Fuzz::Targets();
    const auto target = std::find_if(targets.begin(), targets.end(),
                                     [&](const Sorvane::Fuzz::Target& t) { return t.Name == GetParam(); });
    ASSERT_NE(target, targets.end());

    const fs::path folder = fs::path(SORVANE_FUZZ_REGRESSIONS) / GetParam();
    std::vector<fs::path> inputs;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (entry.is_regular_file()) inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& input : inputs) {
        SCOPED_TRACE(input.filename().string());
        std::ifstream in(input, std::ios::binary);
        const Platform::Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // A fault aborts the test binary; an unexpected error kind escapes here.
        EXPECT_NO_THROW(Sorvane::Fuzz::Run(target->Function, bytes));
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzRegressions, testing::ValuesIn(TargetNames()),
                         [](const testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
