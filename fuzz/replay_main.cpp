// A main for builds without libFuzzer: replays the files named on the command
// line (and every file in the directories named), so a crashing input can be
// debugged with any compiler and debugger.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

// Defined by the entry point linked into the same executable, which runs the chosen target.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Returns false only when the file cannot be opened; what the target does with the bytes is not
// checked here, and a fault in it ends the process.
bool Replay(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "cannot read %s\n", path.string().c_str());
        return false;
    }
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::fprintf(stderr, "replaying %s (%zu bytes)\n", path.string().c_str(), bytes.size());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <input file or directory>...\n", argv[0]);
        return 2;
    }
    std::size_t replayed = 0;
    bool ok = true;
    for (int i = 1; i < argc; ++i) {
        const fs::path argument = argv[i];
        std::error_code error;
        // With the error code, a path that does not exist counts as not a directory and goes to
        // Replay, which reports it.
        if (fs::is_directory(argument, error)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::recursive_directory_iterator(argument)) {
                if (entry.is_regular_file()) files.push_back(entry.path());
            }
            // Sorted so that each run replays a directory's files in the same order.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                // Replay is called first, so every file is still replayed after one fails to open.
                ok = Replay(file) && ok;
                ++replayed;
            }
        } else {
            ok = Replay(argument) && ok;
            ++replayed;
        }
    }
    std::fprintf(stderr, "replayed %zu input(s)\n", replayed);
    // Exit code 1 when any input could not be read; 2 was the usage error.
    return ok ? 0 : 1;
}
