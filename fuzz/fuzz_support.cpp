// The target table, the runner that tells expected errors from faults, and
// the scratch files of the file-based targets.
#include "fuzz/fuzz_support.h"

#include "export/translator_factory.h"
#include "platform/errors.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace Sorvane::Fuzz {
namespace {

namespace fs = std::filesystem;

// Seven targets, each name paired with its function; Targets returns a view of this array.
constexpr std::array<Target, 7> AllTargets = {{
    {"mount_toc", &MountToc},
    {"convert", &Convert},
    {"unpack_buffer_info", &UnpackBufferInfo},
    {"metadata", &Metadata},
    {"mesh_metadata", &MeshMetadata},
    {"mesh_body", &MeshBody},
    {"skeleton", &Skeleton},
}};

class Scratch {
public:
    // One directory per process id, so fuzzing processes that run side by side never share scratch
    // files.
    Scratch() {
        std::error_code error;
        const fs::path shm = "/dev/shm";
        // The error code keeps a failed check from throwing; without /dev/shm the system's
        // temporary directory is used.
        const fs::path base = fs::is_directory(shm, error) ? shm : fs::temp_directory_path();
        path_ = base / ("sorvane-fuzz-" + std::to_string(::getpid()));
        // This overload throws if the directory cannot be made.
        fs::create_directories(path_);
        text_ = path_.string();
    }
    // The error code overload keeps a failed removal from throwing out of the destructor.
    ~Scratch() {
        std::error_code error;
        fs::remove_all(path_, error);
    }
    const std::string& Text() const { return text_; }

private:
    fs::path path_;
    std::string text_;
};

}  // namespace

std::span<const Target> Targets() { return AllTargets; }

void Run(TargetFunction target, Input input) {
    try {
        target(input);
    } catch (const Platform::Exception& error) {
        Refused(error);
    }
}

Split SplitPrefixed(Input input) {
    // Fewer than four bytes give two empty parts.
    if (input.size() < 4) return {{}, {}};
    std::uint32_t length;
    std::memcpy(&length, input.data(), sizeof length);
    const Input rest = input.subspan(4);
    // For example, a length of 10 followed by only 6 bytes gives a first part of those 6 bytes and
    // an empty rest.
    const std::size_t first = std::min<std::size_t>(length, rest.size());
    return {rest.first(first), rest.subspan(first)};
}

const std::string& ScratchDirectory() {
    // Made on the first call and destroyed at exit, which removes the directory.
    static const Scratch scratch;
    return scratch.Text();
}

void WriteFile(const std::string& path, Input content) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) Fail("cannot write a scratch file");
    // Empty content skips the write and leaves an empty file, since "wb" truncates.
    if (!content.empty() && std::fwrite(content.data(), 1, content.size(), file) != content.size()) {
        Fail("cannot write a scratch file");
    }
    std::fclose(file);
}

void SaveToMemory(Ostrel::Graphics3D::Model& model) {
    Ostrel::Graphics3D::Translation::Graphics3DTranslatorFactory factory;
    factory.WithDefaultTranslators();
    Platform::MemoryStream stream;
    factory.Save(stream, "fuzz.cast", model);
}

void Refused(const Platform::Exception& error) {
    // The environment is read only once per process.
    static const bool verbose = std::getenv("SORVANE_FUZZ_VERBOSE") != nullptr;
    if (verbose) std::fprintf(stderr, "refused: %s\n", error.Message().c_str());
}

void Fail(const char* what) {
    std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
    // Aborting makes the fuzzer record the input as a crash.
    std::abort();
}

}  // namespace Sorvane::Fuzz
