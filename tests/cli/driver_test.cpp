// The built Sorvane.CLI end to end: archives written by the test builders,
// the program run in a scratch working directory, its console lines, exit
// status, output tree and side files, and the ".cast" files read back.
#include "cast/cast_hasher.h"
#include "platform/errors.h"
#include "platform/paths.h"
#include "platform/stream.h"
#include "platform/system_paths.h"
#include "platform/text.h"
#include "support/archive_builder.h"
#include "support/cast_reader.h"
#include "support/mesh_body_builder.h"
#include "support/resource_builder.h"
#include "support/temp_directory.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace Sorvane::Testing {
namespace {

namespace fs = std::filesystem;

const float K16 = 1.0f / 32767.0f;
const float K12 = 1.0f / 4095.0f;

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

Platform::Bytes ReadBytes(const fs::path& path) {
    const std::string text = ReadText(path);
    return Platform::Bytes(text.begin(), text.end());
}

#ifdef _WIN32
// One argument quoted so that the started program's runtime splits it back
// out unchanged: backslashes count only before a quote.
std::wstring QuoteArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(2 * backslashes, L'\\');
    quoted += L'"';
    return quoted;
}

std::wstring Wide(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())).wstring(); }
#endif

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Every file below a directory, as paths relative to it with '/'.
std::vector<std::string> FilesBelow(const fs::path& root) {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), root).generic_string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(root_ / "in");
        fs::create_directories(root_ / "work");
    }

    std::string In() const { return (root_ / "in").string(); }
    fs::path Work() const { return root_ / "work"; }

    // Runs the converter in the working directory, standard output and error into files.
    RunResult RunCli(const std::vector<std::string>& args) const { return RunProgram(SORVANE_CLI_PATH, args); }

    RunResult RunProgram(const std::string& program, const std::vector<std::string>& args) const {
        const std::string outPath = (root_ / "stdout").string();
        const std::string errPath = (root_ / "stderr").string();
        RunResult run;
        run.status = Start(program, args, outPath, errPath);
        run.out = ReadText(outPath);
        run.err = ReadText(errPath);
        return run;
    }

    // Where a started program's standard output or error goes, owned by the caller until handed to Launch.
#ifdef _WIN32
    using Output = HANDLE;
    static Output OpenOutput(const std::string& path) {
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        return CreateFileW(Wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    }
    static bool IsOpen(Output output) { return output != INVALID_HANDLE_VALUE; }
    static void CloseOutput(Output output) {
        if (IsOpen(output)) CloseHandle(output);
    }
#else
    using Output = int;
    static Output OpenOutput(const std::string& path) {
        return open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
    static bool IsOpen(Output output) { return output >= 0; }
    static void CloseOutput(Output output) {
        if (IsOpen(output)) close(output);
    }
#endif

    // Runs the program in the working directory with standard output and
    // error on the outputs, which it closes once the program has them; then
    // calls whileRunning, if given, before it waits. On Windows its exit code,
    // elsewhere its wait status (SIGPIPE left as it is, or ignored); -1 if it
    // did not start.
#ifdef _WIN32
    int Launch(const std::string& program, const std::vector<std::string>& args, Output out, Output err,
               [[maybe_unused]] bool ignoreSigpipe = false, const std::function<void()>& whileRunning = {}) const {
        std::wstring commandLine = QuoteArgument(Wide(program));
        for (const std::string& arg : args) commandLine += L" " + QuoteArgument(Wide(arg));
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = INVALID_HANDLE_VALUE;
        startup.hStdOutput = out;
        startup.hStdError = err;
        PROCESS_INFORMATION process{};
        const bool started = IsOpen(out) && IsOpen(err) &&
                             CreateProcessW(Wide(program).c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                                            nullptr, Work().wstring().c_str(), &startup, &process);
        CloseOutput(out);
        CloseOutput(err);
        if (!started) return -1;
        if (whileRunning) whileRunning();
        WaitForSingleObject(process.hProcess, INFINITE);
        DWORD code = 0;
        const int status = GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return status;
    }
#else
    int Launch(const std::string& program, const std::vector<std::string>& args, Output out, Output err,
               bool ignoreSigpipe = false, const std::function<void()>& whileRunning = {}) const {
        std::vector<std::string> argvText = {program};
        argvText.insert(argvText.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& text : argvText) argv.push_back(text.data());
        argv.push_back(nullptr);
        const std::string work = Work().string();

        const pid_t child = IsOpen(out) && IsOpen(err) ? fork() : -1;
        if (child == 0) {
            if (ignoreSigpipe) signal(SIGPIPE, SIG_IGN);
            // Kept through exec: SIGALRM ends a run that overstays.
            if (timeLimit_ != 0) alarm(timeLimit_);
            if (chdir(work.c_str()) != 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(127);
            execv(argv[0], argv.data());
            _exit(127);
        }
        CloseOutput(out);
        CloseOutput(err);
        if (child < 0) return -1;
        if (whileRunning) whileRunning();
        int status = -1;
        if (waitpid(child, &status, 0) != child) return -1;
        return status;
    }
#endif

    // Runs the program in the working directory with standard output and
    // error written to the files; its exit status, or -1 if it did not end normally.
    int Start(const std::string& program, const std::vector<std::string>& args, const std::string& outPath,
              const std::string& errPath) const {
        const int status = Launch(program, args, OpenOutput(outPath), OpenOutput(errPath));
#ifdef _WIN32
        return status;
#else
        return status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
    }

    // Runs the converter with standard output a pipe whose reader has gone,
    // standard error into the file; as Launch.
    int RunIntoClosedPipe(const std::vector<std::string>& args, const std::string& errPath,
                          bool ignoreSigpipe = false) const {
#ifdef _WIN32
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE ends[2] = {nullptr, nullptr};
        if (!CreatePipe(&ends[0], &ends[1], &inherited, 0)) return -1;
        CloseHandle(ends[0]);
#else
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) != 0) return -1;
        close(ends[0]);
#endif
        return Launch(SORVANE_CLI_PATH, args, ends[1], OpenOutput(errPath), ignoreSigpipe);
    }

    const TempDirectory temp_;
    const fs::path root_{temp_.Path()};
#ifndef _WIN32
    // Seconds after which a started program is ended (0: never), for runs that
    // a fault would make wait for ever; such a run then did not end normally.
    unsigned timeLimit_ = 0;
#endif
};

// Console lines as the tool writes them: paths, written here with '/', with
// the system's separator, and each line with the system's line end.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::string line : lines) {
        std::replace(line.begin(), line.end(), '/', Platform::Path::Separator);
        text += line;
        text += Platform::NewLine;
    }
    return text;
}

std::uint64_t Hash(std::u16string_view name) { return Druvo::CastHasher::Compute(name); }

// ---- Meshes of the scenarios ------------------------------------------------------

struct SkinnedVertex {
    StandardVertex raw;
    Ostrel::Vector3 normal;
    Ostrel::Vector2 uv;
};

// Four vertices whose normals and UVs decode exactly.
std::vector<SkinnedVertex> HeroVertices() {
    std::vector<SkinnedVertex> vertices(4);
    vertices[0].raw = {.position = {32767, 0, 0, 0}, .normal = 1023, .uv = {4095, 0}, .bones = {0, 1, 2, 0}, .weights = {255, 0, 0, 0}};
    vertices[0].normal = {0, 1, 0};
    vertices[0].uv = {1, 0};
    vertices[1].raw = {.position = {0, 16384, 0, 0}, .normal = 0, .uv = {0, 4095}, .bones = {1, 2, 0, 0}, .weights = {128, 127, 0, 0}};
    vertices[1].normal = {0, -1, 0};
    vertices[1].uv = {0, 1};
    vertices[2].raw = {.position = {0, 0, -32768, 32767}, .normal = 1023, .uv = {2048, 1024}, .bones = {2, 2, 2, 2}, .weights = {51, 51, 51, 102}};
    vertices[2].normal = {0, 0, -1};
    vertices[2].uv = {2048 * K12, 1024 * K12};
    vertices[3].raw = {.position = {-100, 200, 300, 0}, .normal = 1023, .uv = {0, 0}, .bones = {0, 0, 0, 0}, .weights = {0, 0, 0, 0}};
    vertices[3].normal = {0, 1, 0};
    vertices[3].uv = {0, 0};
    return vertices;
}

constexpr float HeroScale = 0.5f;
const Ostrel::Vector3 HeroCenter{1, 2, 3};
const std::vector<std::int32_t> HeroBoneTable = {2, 0, 1};

BuiltMeshBody HeroMesh(std::uint64_t skeletonId, std::vector<std::uint64_t> materials) {
    MeshBodySpec spec;
    spec.skeletonId = skeletonId;
    spec.boneTables = {HeroBoneTable, {7, 7}};
    spec.positionScale = HeroScale;
    spec.center = HeroCenter;
    spec.materialIds = std::move(materials);
    spec.vertexLayout = StandardLayout(true);
    for (const SkinnedVertex& vertex : HeroVertices()) spec.vertices.push_back(ToVertexSpec(vertex.raw, true));
    MeshPartSpec first;
    first.triangles = {{0, 1, 2}, {2, 1, 3}};
    MeshPartSpec distant;
    distant.lodIndex = 1;
    distant.triangles = {{1, 1, 1}};
    MeshPartSpec second;
    second.triangles = {{3, 2, 0}};
    second.indexSize = 4;
    second.materialIndex = 2;
    spec.parts = {first, distant, second};
    spec.layoutCount = 2;
    return BuildMeshBody(spec);
}

// One triangle of three plain vertices.
BuiltMeshBody PlainMesh(std::vector<std::uint64_t> materials, std::uint64_t skeletonId = 0) {
    MeshBodySpec spec;
    spec.skeletonId = skeletonId;
    spec.materialIds = std::move(materials);
    spec.vertexLayout = StandardLayout(false);
    for (std::int16_t i = 0; i < 3; ++i) spec.vertices.push_back(ToVertexSpec({.position = {i, i, i, 0}}, false));
    MeshPartSpec part;
    part.triangles = {{0, 1, 2}};
    spec.parts = {part};
    return BuildMeshBody(spec);
}

SkeletonResourceLayout HeroSkeleton() {
    SkeletonResourceSpec spec;
    spec.bones = {
        {.rotation = {0, 0, 0, 1}, .translation = {0, 0, 0, 0}, .parent = -1, .id = 1},
        {.rotation = {0.5f, 0.5f, 0.5f, 0.5f}, .translation = {0, 0, 1.5f, 9}, .parent = 0, .id = 2},
        {.rotation = {0, 1, 0, 0}, .translation = {0.25f, -2, 0, 0}, .parent = 1, .id = 3},
    };
    spec.names = {"root", "spine", "head"};
    return BuildSkeletonResource(spec);
}

SkeletonResourceLayout SmallSkeleton() {
    SkeletonResourceSpec spec;
    spec.bones = {{.parent = -1, .id = 40}};
    return BuildSkeletonResource(spec);
}

const Platform::Bytes MaterialContent = {'m', 'a', 't'};

// ---- Success --------------------------------------------------------------------

TEST_F(Driver, ConvertsEveryMeshOfTheArchiveWithSkeletonAndMaterials) {
    const SkeletonResourceLayout skeleton = HeroSkeleton();
    {
        ArchiveBuilder archive(In(), "game.rmdtoc");
        const int pack = archive.AddPack("game.pack");
        const int characters = archive.AddDirectory("characters");
        const int hero = archive.AddDirectory("hero", characters);
        const int props = archive.AddDirectory("props");
        const int materials = archive.AddDirectory("materials");
        const BuiltMeshBody heroMesh = HeroMesh(50, {60, 61, 60});
        FileOptions compressed;
        compressed.chunks = SplitIntoChunks(heroMesh.body.size(), 100, {BufferKind::LZ4, BufferKind::Stored}, {pack});
        AddMeshFile(archive, hero, "hero.binfbx", heroMesh, std::nullopt, compressed);
        AddResourceFile(archive, hero, "hero.skeleton", skeleton.bytes, 50);
        AddMeshFile(archive, props, "rock.binfbx", PlainMesh({62}));
        AddResourceFile(archive, materials, "skin.tga.material", MaterialContent, 60);
        AddResourceFile(archive, materials, "cloth.material", MaterialContent, 61);
        AddResourceFile(archive, materials, "stone.material", MaterialContent, 62);
        archive.Write();
    }

    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Lines({In() + "/game.rmdtoc", "game/characters/hero/hero.binfbx", "game/props/rock.binfbx"}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"Test.binskeleton", "game/characters/hero/hero.binfbx.cast",
                                                            "game/props/rock.binfbx.cast", "test.obj"}));
    EXPECT_EQ(ReadBytes(Work() / "Test.binskeleton"), skeleton.bytes);
    EXPECT_EQ(fs::file_size(Work() / "test.obj"), 0u);

    const CastNodeRecord root = ReadCastFile((Work() / "game/characters/hero/hero.binfbx.cast").string());
    ASSERT_EQ(root.Kind(), "root");
    ASSERT_EQ(root.Children.size(), 2u);
    const CastNodeRecord& meta = root.Children[0];
    EXPECT_EQ(meta.Kind(), "meta");
    EXPECT_EQ(meta.Property("up").String(), "z");
    EXPECT_EQ(meta.Property("s").String(), "Sorvane.CLI");
    const CastNodeRecord& model = root.Children[1];
    ASSERT_EQ(model.Kind(), "modl");
    std::string kinds;
    for (const auto& child : model.Children) kinds += child.Kind() + " ";
    EXPECT_EQ(kinds, "skel mesh mesh matl matl matl ");

    // Bones: named, parented, rest pose in centimetres.
    const auto bones = model.Children[0].ChildrenOfKind("bone");
    ASSERT_EQ(bones.size(), 3u);
    const std::vector<std::string> names = {"root", "spine", "head"};
    const std::vector<std::uint32_t> parents = {0xFFFFFFFF, 0, 1};
    const std::vector<Ostrel::Vector3> positions = {{0, 0, 0}, {0, 0, 150}, {25, -200, 0}};
    const std::vector<Ostrel::Vector4> rotations = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0, 1, 0, 0}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(bones[i]->PropertyNames(), "n,lp,lr,p");
        EXPECT_EQ(bones[i]->Property("n").String(), names[i]);
        EXPECT_EQ(bones[i]->Property("p").Single<std::uint32_t>(), parents[i]);
        EXPECT_EQ(bones[i]->Property("lp").Single<Ostrel::Vector3>(), positions[i]);
        EXPECT_EQ(bones[i]->Property("lr").Single<Ostrel::Vector4>(), rotations[i]);
    }

    // Meshes: vertices in order of first use, decoded, scaled, centred, in centimetres.
    const std::vector<SkinnedVertex> vertices = HeroVertices();
    const auto expectMesh = [&](const CastNodeRecord& mesh, std::vector<int> order, std::vector<std::uint32_t> faces,
                                std::u16string material) {
        EXPECT_EQ(mesh.PropertyNames(), "vp,vn,vt,ul,u0,mi,wb,wv,f,m");
        std::vector<Ostrel::Vector3> vp, vn;
        std::vector<Ostrel::Vector2> u0;
        std::vector<std::uint32_t> wb;
        std::vector<float> wv;
        for (const int index : order) {
            const auto& v = vertices[static_cast<std::size_t>(index)];
            const Ostrel::Vector3 decoded{v.raw.position[0] * K16, v.raw.position[1] * K16, v.raw.position[2] * K16};
            vp.push_back((decoded * HeroScale + HeroCenter) * 100.0f);
            vn.push_back(v.normal);
            u0.push_back(v.uv);
            for (int c = 0; c < 16; ++c) {
                wb.push_back(c < 4 ? static_cast<std::uint32_t>(HeroBoneTable[v.raw.bones[c]]) : 0);
                wv.push_back(c < 4 ? v.raw.weights[c] / 255.0f : 0.0f);
            }
        }
        EXPECT_EQ(mesh.Property("vp").Values<Ostrel::Vector3>(), vp);
        EXPECT_EQ(mesh.Property("vn").Values<Ostrel::Vector3>(), vn);
        EXPECT_EQ(mesh.Property("vt").ValueCount, 0u);
        EXPECT_EQ(mesh.Property("ul").Single<std::uint32_t>(), 1u);
        EXPECT_EQ(mesh.Property("u0").Values<Ostrel::Vector2>(), u0);
        EXPECT_EQ(mesh.Property("mi").Single<std::uint32_t>(), 16u);
        EXPECT_EQ(mesh.Property("wb").Values<std::uint32_t>(), wb);
        EXPECT_EQ(mesh.Property("wv").Values<float>(), wv);
        EXPECT_EQ(mesh.Property("f").Values<std::uint32_t>(), faces);
        EXPECT_EQ(mesh.Property("m").Single<std::uint64_t>(), Hash(material));
    };
    expectMesh(model.Children[1], {0, 1, 2, 3}, {0, 1, 2, 2, 1, 3}, u"skin.tga");
    expectMesh(model.Children[2], {3, 2, 0}, {0, 1, 2}, u"skin.tga");

    // Materials: one per listed ID, repeats kept, named after the file without its last extension.
    const std::vector<std::u16string> materialNames = {u"skin.tga", u"cloth", u"skin.tga"};
    for (std::size_t i = 0; i < 3; ++i) {
        const CastNodeRecord& material = model.Children[3 + i];
        EXPECT_EQ(material.Property("n").String(), Platform::Text::ToUtf8(materialNames[i]));
        EXPECT_EQ(material.Property("t").String(), "pbr");
        EXPECT_EQ(material.Hash, Hash(materialNames[i]));
    }

    // A mesh without skeleton: a model of one mesh and its material.
    const CastNodeRecord rock = ReadCastFile((Work() / "game/props/rock.binfbx.cast").string());
    const CastNodeRecord& rockModel = rock.Children.at(1);
    ASSERT_EQ(rockModel.Children.size(), 2u);
    EXPECT_EQ(rockModel.Children[0].Kind(), "mesh");
    EXPECT_EQ(rockModel.Children[0].Property("wb").ValueCount, 0u);
    EXPECT_EQ(rockModel.Children[0].Property("f").Values<std::uint32_t>(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(rockModel.Children[1].Property("n").String(), "stone");
}

TEST_F(Driver, FindsTablesAtAnyDepthWhateverTheCaseOfTheirExtension) {
    fs::create_directories(In() + "/sub/deep");
    {
        ArchiveBuilder archive(In() + "/sub/deep", "MAIN.RMDTOC");
        archive.AddPack("main.pack");
        AddMeshFile(archive, archive.AddDirectory("meshes"), "a.binfbx", PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    fs::copy_file(In() + "/sub/deep/MAIN.RMDTOC", In() + "/sub/deep/MAIN.rmdtoc.bak");
    // A second argument is not searched.
    const std::string other = (root_ / "other").string();
    fs::create_directories(other);
    fs::copy_file(In() + "/sub/deep/MAIN.RMDTOC", other + "/other.rmdtoc");

    const RunResult run = RunCli({In(), other});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines({In() + "/sub/deep/MAIN.RMDTOC", "MAIN/meshes/a.binfbx"}));
    EXPECT_TRUE(fs::exists(Work() / "MAIN/meshes/a.binfbx.cast"));
}

// Names outside ASCII, and a blank, in the argument, the table's file name
// and the virtual names arrive, print and name the output unchanged (on
// Windows the argument travels as UTF-16 and redirected lines stay UTF-8).
TEST_F(Driver, NamesOutsideAsciiPassThroughUnchanged) {
    const std::string folder = Platform::Text::ToUtf8(u"\u00DCber \u65E5\u672C");
    const std::string table = Platform::Text::ToUtf8(u"g\u00E4me.rmdtoc");
    const std::string directory = Platform::Text::ToUtf8(u"\u03C8");
    const std::string mesh = Platform::Text::ToUtf8(u"\u00DF.binfbx");
    fs::create_directories(In() + "/ascii");
    {
        ArchiveBuilder archive(In() + "/ascii", "game.rmdtoc");
        archive.AddPack("game.pack");
        AddMeshFile(archive, archive.AddDirectory(directory), mesh, PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    // The builder names files through narrow paths; the names outside ASCII come after.
    const auto path = [](const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); };
    fs::rename(path(In() + "/ascii/game.rmdtoc"), path(In() + "/ascii/" + table));
    fs::rename(path(In() + "/ascii"), path(In() + "/" + folder));

    const RunResult run = RunCli({In() + Platform::Path::Separator + folder});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string name = table.substr(0, table.size() - 7);
    EXPECT_EQ(run.out, Lines({In() + "/" + folder + "/" + table, name + "/" + directory + "/" + mesh}));
    EXPECT_TRUE(fs::is_regular_file(Work() / path(name + "/" + directory + "/" + mesh + ".cast")));
}

// The archive that the run command converts by default.
TEST_F(Driver, ConvertsTheGeneratedSample) {
    ASSERT_EQ(RunProgram(SORVANE_MAKE_SAMPLE_PATH, {In()}).status, 0);
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines({In() + "/sample.rmdtoc", "sample/characters/hero/hero.binfbx", "sample/props/blade.binfbx"}));

    const CastNodeRecord hero = ReadCastFile((Work() / "sample/characters/hero/hero.binfbx.cast").string());
    const CastNodeRecord& model = hero.Children.at(1);
    const auto bones = model.Children.at(0).ChildrenOfKind("bone");
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(bones[2]->Property("n").String(), "head");
    EXPECT_EQ(bones[2]->Property("p").Single<std::uint32_t>(), 1u);
    const auto meshes = model.ChildrenOfKind("mesh");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(model.ChildrenOfKind("matl").size(), 2u);
    for (const CastNodeRecord* mesh : meshes) {
        for (const Ostrel::Vector3& n : mesh->Property("vn").Values<Ostrel::Vector3>()) {
            EXPECT_NEAR(n.X * n.X + n.Y * n.Y + n.Z * n.Z, 1.0f, 1e-5f);
        }
        const auto weights = mesh->Property("wv").Values<float>();
        for (std::size_t v = 0; v < weights.size(); v += 16) {
            EXPECT_NEAR(weights[v] + weights[v + 1] + weights[v + 2] + weights[v + 3], 1.0f, 1e-6f);
        }
    }
    const CastNodeRecord blade = ReadCastFile((Work() / "sample/props/blade.binfbx.cast").string());
    EXPECT_EQ(blade.Children.at(1).ChildrenOfKind("mesh").at(0)->Property("f").ValueCount, 9u);
}

// Windows without its long-path setting takes 260 characters in an ordinary
// path; the tool writes through the extended-length form, which takes them all.
TEST_F(Driver, WritesOutputPathsFarPastTwoHundredAndSixtyCharacters) {
    std::string directory = "deep";
    {
        ArchiveBuilder archive(In(), "long.rmdtoc");
        archive.AddPack("long.pack");
        int parent = archive.AddDirectory("deep");
        for (char level = 'a'; level < 'k'; ++level) {
            const std::string name(150, level);
            parent = archive.AddDirectory(name, parent);
            directory += "/" + name;
        }
        AddMeshFile(archive, parent, "m.binfbx", PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string mesh = "long/" + directory + "/m.binfbx";
    EXPECT_EQ(run.out, Lines({In() + "/long.rmdtoc", mesh}));
    std::string output = Platform::Path::Join(Work().string(), mesh + ".cast");
    std::replace(output.begin(), output.end(), '/', Platform::Path::Separator);
    ASSERT_GT(output.size(), 1'500u);
    // Read back through the platform layer: the test's own runtime is held to 260 characters.
    EXPECT_GT(Platform::FileStream::OpenRead(output)->Length(), 0);
}

// ---- Failures of one mesh -------------------------------------------------------------

TEST_F(Driver, AFailedMeshCostsOnlyItselfAndTheRunEndsWithStatusZero) {
    const SkeletonResourceLayout first = HeroSkeleton();
    const SkeletonResourceLayout last = SmallSkeleton();
    {
        ArchiveBuilder archive(In(), "game.rmdtoc");
        archive.AddPack("game.pack");
        const int meshes = archive.AddDirectory("meshes");
        const int other = archive.AddDirectory("other");
        AddMeshFile(archive, meshes, "a.binfbx", PlainMesh({1}, 50));

        // No "rend::MeshMetadata" record: an empty message.
        const BuiltMeshBody plain = PlainMesh({1});
        FileOptions resourceOnly;
        resourceOnly.metadata = {ResourceRecord(900)};
        archive.AddFile(meshes, "b.binfbx", plain.body, resourceOnly);

        MeshBodySpec versioned;
        versioned.version = 0x4E;
        AddMeshFile(archive, meshes, "c.binfbx", BuildMeshBody(versioned));
        AddMeshFile(archive, meshes, "d.binfbx", PlainMesh({1, 999}));

        // A name of length -1.
        MeshBodySpec badName;
        badName.nameGroups = {{"x"}};
        BuiltMeshBody badNameMesh = BuildMeshBody(badName);
        LittleEndian::Patch(badNameMesh.body, badNameMesh.offsets.nameGroupSizes + 4, std::int32_t{-1});
        AddMeshFile(archive, meshes, "e.binfbx", badNameMesh);

        // A skipped block that leads back to its own start, claimed 2^31 - 1 times.
        MeshBodySpec looping;
        looping.skippedBlocks = {{.n = 0, .m = -4}};
        BuiltMeshBody loopingMesh = BuildMeshBody(looping);
        LittleEndian::Patch(loopingMesh.body, loopingMesh.offsets.skippedBlockCount, std::int32_t{0x7FFFFFFF});
        AddMeshFile(archive, meshes, "f.binfbx", loopingMesh);

        AddMeshFile(archive, meshes, "g.binfbx", PlainMesh({1}, 77));
        AddMeshFile(archive, other, "h.binfbx", PlainMesh({1}, 51));
        AddResourceFile(archive, other, "first.skeleton", first.bytes, 50);
        AddResourceFile(archive, other, "last.skeleton", last.bytes, 51);
        AddResourceFile(archive, other, "m.material", MaterialContent, 1);
        archive.Write();
    }

    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Lines({
                           In() + "/game.rmdtoc",
                           "game/meshes/a.binfbx",
                           "game/meshes/b.binfbx",
                           "",
                           "game/meshes/c.binfbx",
                           "Invalid Mesh Resource version: 78, expecting: 0x4D",
                           "game/meshes/d.binfbx",
                           "The given key '999' was not present in the dictionary.",
                           "game/meshes/e.binfbx",
                           "count ('-1') must be a non-negative value. (Parameter 'count')",
                           "Actual value was -1.",
                           "game/meshes/f.binfbx",
                           "Found invalid data while decoding.",
                           "game/meshes/g.binfbx",
                           "The given key '77' was not present in the dictionary.",
                           "game/other/h.binfbx",
                       }));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"Test.binskeleton", "game/meshes/a.binfbx.cast",
                                                            "game/other/h.binfbx.cast", "test.obj"}));
    EXPECT_EQ(ReadBytes(Work() / "Test.binskeleton"), last.bytes) << "the last mesh with a skeleton wins";
    EXPECT_EQ(fs::file_size(Work() / "test.obj"), 0u);
}

TEST_F(Driver, EveryMeshFailingStillEndsWithStatusZero) {
    {
        ArchiveBuilder archive(In(), "broken.rmdtoc");
        archive.AddPack("broken.pack");
        const int meshes = archive.AddDirectory("meshes");
        MeshBodySpec versioned;
        versioned.version = 0xFFFFFFFF;
        AddMeshFile(archive, meshes, "v.binfbx", BuildMeshBody(versioned));
        const BuiltMeshBody plain = PlainMesh({1});
        archive.AddFile(meshes, "w.binfbx", plain.body);
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines({In() + "/broken.rmdtoc", "broken/meshes/v.binfbx",
                              "Invalid Mesh Resource version: 4294967295, expecting: 0x4D", "broken/meshes/w.binfbx", ""}));
    EXPECT_TRUE(FilesBelow(Work()).empty()) << "both fail before any file is touched";
}

// A table of contents named "...rmdtoc" mounts as a directory "..", and one
// named "..rmdtoc" as ".": their meshes are refused, not written above or
// beside the output tree.
TEST_F(Driver, RefusesOutputDirectoriesThatLeaveTheWorkingDirectory) {
    for (const std::string name : {"...rmdtoc", "..rmdtoc", "good.rmdtoc"}) {
        ArchiveBuilder archive(In(), name);
        archive.AddPack(name + ".pack");
        AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, Lines({In() + "/...rmdtoc", In() + "/..rmdtoc", In() + "/good.rmdtoc", "../sub/m.binfbx",
                              "The output directory '../sub' does not lie below the working directory.", "./sub/m.binfbx",
                              "The output directory './sub' does not lie below the working directory.",
                              "good/sub/m.binfbx"}));
    EXPECT_FALSE(fs::exists(root_ / "sub"));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"good/sub/m.binfbx.cast", "test.obj"}));
}

// The name of the one material of a written mesh.
std::string MaterialOf(const fs::path& cast) {
    return ReadCastFile(cast.string()).Children.at(1).ChildrenOfKind("matl").at(0)->Property("n").String();
}

// Windows drops a trailing dot or space from each part of a path: the table
// "x..rmdtoc" would write into the output of "x.rmdtoc", a directory "sp "
// into "sp", and the table "....rmdtoc" into "..". There they are refused
// before anything is created for them; elsewhere they are ordinary names.
TEST_F(Driver, RefusesOutputDirectoriesThatWindowsWouldRename) {
    struct Table {
        std::string folder, name, directory, material;
        std::uint64_t id;
    };
    // "x." is mounted after "x", so that on Windows it would overwrite x's output.
    fs::create_directories(In() + "/later");
    for (const Table& table : std::vector<Table>{{"", "x.rmdtoc", "sub", "x_skin", 11},
                                                 {"/later", "x..rmdtoc", "sub", "dot_skin", 12},
                                                 {"", "y.rmdtoc", "sp ", "y_skin", 13},
                                                 {"", "....rmdtoc", "sub", "dots_skin", 14}}) {
        ArchiveBuilder archive(In() + table.folder, table.name);
        archive.AddPack(table.name + ".pack");
        AddMeshFile(archive, archive.AddDirectory(table.directory), "m.binfbx", PlainMesh({table.id}));
        AddResourceFile(archive, archive.AddDirectory("mat"), table.material + ".material", MaterialContent, table.id);
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> tables = {In() + "/....rmdtoc", In() + "/x.rmdtoc", In() + "/y.rmdtoc",
                                             In() + "/later/x..rmdtoc"};
#ifdef _WIN32
    EXPECT_EQ(run.out, Lines({tables[0], tables[1], tables[2], tables[3], ".../sub/m.binfbx",
                              "The output directory '.../sub' holds the part '...', which ends in a dot that Windows would drop.",
                              "x/sub/m.binfbx", "y/sp /m.binfbx",
                              "The output directory 'y/sp ' holds the part 'sp ', which ends in a space that Windows would drop.",
                              "x./sub/m.binfbx",
                              "The output directory 'x./sub' holds the part 'x.', which ends in a dot that Windows would drop."}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"test.obj", "x/sub/m.binfbx.cast"}));
    EXPECT_FALSE(fs::exists(Work() / "y"));
    EXPECT_FALSE(fs::exists(root_ / "sub"));
#else
    EXPECT_EQ(run.out, Lines({tables[0], tables[1], tables[2], tables[3], ".../sub/m.binfbx", "x/sub/m.binfbx",
                              "y/sp /m.binfbx", "x./sub/m.binfbx"}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{".../sub/m.binfbx.cast", "test.obj", "x./sub/m.binfbx.cast",
                                                            "x/sub/m.binfbx.cast", "y/sp /m.binfbx.cast"}));
    EXPECT_EQ(MaterialOf(Work() / "x./sub/m.binfbx.cast"), "dot_skin");
#endif
    EXPECT_EQ(MaterialOf(Work() / "x/sub/m.binfbx.cast"), "x_skin");
}

// "CONIN$" and "CONOUT$" name the console up to Windows 10, with any
// extension and in any directory: a mesh so named would write its bytes onto
// the console. Refused on every version, so that a run writes the same files.
TEST_F(Driver, RefusesFileNamesThatNameTheConsoleOnWindows) {
    {
        ArchiveBuilder archive(In(), "dev.rmdtoc");
        archive.AddPack("dev.pack");
        const int sub = archive.AddDirectory("sub");
        for (const std::string name : {"CONOUT$.binfbx", "conin$.txt.binfbx", "m.binfbx"}) {
            AddMeshFile(archive, sub, name, PlainMesh({1}));
        }
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
#ifdef _WIN32
    EXPECT_EQ(run.out, Lines({In() + "/dev.rmdtoc", "dev/sub/CONOUT$.binfbx", "The output file 'CONOUT$.binfbx.cast' names a device.",
                              "dev/sub/conin$.txt.binfbx", "The output file 'conin$.txt.binfbx.cast' names a device.",
                              "dev/sub/m.binfbx"}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"dev/sub/m.binfbx.cast", "test.obj"}));
#else
    EXPECT_EQ(run.out, Lines({In() + "/dev.rmdtoc", "dev/sub/CONOUT$.binfbx", "dev/sub/conin$.txt.binfbx", "dev/sub/m.binfbx"}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"dev/sub/CONOUT$.binfbx.cast", "dev/sub/conin$.txt.binfbx.cast",
                                                            "dev/sub/m.binfbx.cast", "test.obj"}));
#endif
}

#ifdef _WIN32
// The short name that the file system gives an entry of this name, asked of a
// directory made for the purpose; "" when it gives none.
std::string ShortNameOf(const fs::path& scratch, const std::string& name) {
    fs::create_directories(scratch / name);
    WIN32_FIND_DATAW found;
    const HANDLE find = FindFirstFileW((scratch / name).wstring().c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return {};
    FindClose(find);
    return fs::path(found.cAlternateFileName).string();
}
#endif

// Windows finds an entry by its short (8.3) name as well as by its own: once
// a mesh has made "longtablename" or "game/characters", a table whose top
// directory is the short name of the first, or a directory named as the short
// name of the second, would write into it. There they are refused before
// anything is made for them; elsewhere they are ordinary names.
TEST_F(Driver, RefusesNamesThatAreTheShortNameOfAnotherEntryOnWindows) {
#ifdef _WIN32
    const std::string longShort = ShortNameOf(root_ / "probe", "longtablename");
    const std::string charactersShort = ShortNameOf(root_ / "probe", "characters");
    if (longShort.empty() || charactersShort.empty()) GTEST_SKIP() << "the file system gives no short names";
#else
    const std::string longShort = "LONG~X20";
    const std::string charactersShort = "CHAR~DBK";
#endif
    struct Directory {
        std::string name, material;
        std::uint64_t id;
    };
    struct Table {
        std::string folder, name;
        std::vector<Directory> directories;
    };
    // The short-named table is mounted last.
    fs::create_directories(In() + "/later");
    for (const Table& table : std::vector<Table>{
             {"", "game.rmdtoc", {{"characters", "char_skin", 21}, {charactersShort, "char_short_skin", 22}}},
             {"", "longtablename.rmdtoc", {{"sub", "long_skin", 23}}},
             {"/later", longShort + ".rmdtoc", {{"sub", "long_short_skin", 24}}}}) {
        ArchiveBuilder archive(In() + table.folder, table.name);
        archive.AddPack(table.name + ".pack");
        const int materials = archive.AddDirectory("mat");
        for (const Directory& directory : table.directories) {
            AddMeshFile(archive, archive.AddDirectory(directory.name), "m.binfbx", PlainMesh({directory.id}));
            AddResourceFile(archive, materials, directory.material + ".material", MaterialContent, directory.id);
        }
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::vector<std::string> tables = {In() + "/game.rmdtoc", In() + "/longtablename.rmdtoc",
                                             In() + "/later/" + longShort + ".rmdtoc"};
    const std::string charactersOutput = "game/" + charactersShort;
    const std::string longOutput = longShort + "/sub";
#ifdef _WIN32
    EXPECT_EQ(run.out, Lines({tables[0], tables[1], tables[2], "game/characters/m.binfbx", charactersOutput + "/m.binfbx",
                              "The output directory '" + charactersOutput + "' holds the part '" + charactersShort +
                                  "', which is the short name of 'characters'.",
                              "longtablename/sub/m.binfbx", longOutput + "/m.binfbx",
                              "The output directory '" + longOutput + "' holds the part '" + longShort +
                                  "', which is the short name of 'longtablename'."}));
    EXPECT_EQ(FilesBelow(Work()),
              (std::vector<std::string>{"game/characters/m.binfbx.cast", "longtablename/sub/m.binfbx.cast", "test.obj"}));
#else
    EXPECT_EQ(run.out, Lines({tables[0], tables[1], tables[2], "game/characters/m.binfbx", charactersOutput + "/m.binfbx",
                              "longtablename/sub/m.binfbx", longOutput + "/m.binfbx"}));
    EXPECT_EQ(FilesBelow(Work()),
              (std::vector<std::string>{longOutput + "/m.binfbx.cast", charactersOutput + "/m.binfbx.cast",
                                        "game/characters/m.binfbx.cast", "longtablename/sub/m.binfbx.cast", "test.obj"}));
    EXPECT_EQ(MaterialOf(Work() / charactersOutput / "m.binfbx.cast"), "char_short_skin");
    EXPECT_EQ(MaterialOf(Work() / longOutput / "m.binfbx.cast"), "long_short_skin");
#endif
    EXPECT_EQ(MaterialOf(Work() / "game/characters/m.binfbx.cast"), "char_skin");
    EXPECT_EQ(MaterialOf(Work() / "longtablename/sub/m.binfbx.cast"), "long_skin");
}

// The output file's whole path is checked before its directory is made: a
// file whose path reaches the system's limit, in a directory whose own path
// stays below it, fails as creating the file would and leaves nothing behind.
// So does a file name or a directory part longer than the file system takes
// (255 on Windows and on the usual file systems elsewhere).
TEST_F(Driver, RefusesOutputPathsTooLongBeforeMakingTheirDirectory) {
#ifdef _WIN32
    // The system counts the full path in its extended-length form.
    const std::size_t limit = 32767;
    const std::size_t before = std::string_view(R"(\\?\)").size() + Work().wstring().size() + 1;
#else
    // The kernel counts the path as given, relative to the working directory.
    const std::size_t limit = PATH_MAX;
    const std::size_t before = 0;
#endif
    const std::string suffix = ".binfbx";
    std::string directory = "path";
    std::string longName;
    {
        ArchiveBuilder archive(In(), "path.rmdtoc");
        archive.AddPack("path.pack");
        int parent = ArchiveBuilder::NoParent;
        for (char level = 'a'; before + directory.size() + 201 + 1 + 20 < limit; level = level == 'z' ? 'a' : level + 1) {
            const std::string name(200, level);
            parent = archive.AddDirectory(name, parent);
            directory += "/" + name;
        }
        // The file's path is exactly as long as the system refuses; its directory's is far shorter.
        longName = std::string(limit - before - directory.size() - 1 - (suffix + ".cast").size(), 'm') + suffix;
        ASSERT_LT(longName.size() + 5, 255u);
        AddMeshFile(archive, parent, longName, PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    // 256 units with ".cast"; a directory part of 256.
    const std::string wideName = std::string(251 - suffix.size(), 'n') + suffix;
    const std::string widePart(256, 'p');
    {
        ArchiveBuilder archive(In(), "name.rmdtoc");
        archive.AddPack("name.pack");
        AddMeshFile(archive, archive.AddDirectory("sub"), wideName, PlainMesh({1}));
        AddMeshFile(archive, archive.AddDirectory("sub", archive.AddDirectory(widePart)), "m.binfbx", PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    const std::string work = Work().string();
    const std::string longFile = directory + "/" + longName;
    const std::string wideFile = "name/sub/" + wideName;
    const std::string widePartDirectory = "name/" + widePart + "/sub";
    EXPECT_EQ(run.out, Lines({In() + "/name.rmdtoc", In() + "/path.rmdtoc", wideFile,
                              "File name too long : '" + work + "/" + wideFile + ".cast'",
                              widePartDirectory + "/m.binfbx", "File name too long : '" + work + "/" + widePartDirectory + "'",
                              longFile, "File name too long : '" + work + "/" + longFile + ".cast'"}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"test.obj"}));
    EXPECT_FALSE(fs::exists(Work() / "path"));
    EXPECT_FALSE(fs::exists(Work() / "name"));
}

#ifndef _WIN32
// One table "t" of two meshes that convert, "sub/a.binfbx" and "sub/b.binfbx".
void WriteTwoMeshArchive(const std::string& in) {
    ArchiveBuilder archive(in, "t.rmdtoc");
    archive.AddPack("t.pack");
    const int sub = archive.AddDirectory("sub");
    AddMeshFile(archive, sub, "a.binfbx", PlainMesh({1}));
    AddMeshFile(archive, sub, "b.binfbx", PlainMesh({1}));
    AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
    archive.Write();
}

// Outputs go only into regular files. A FIFO where a mesh's ".cast" goes
// fails that mesh and receives nothing (held open for reading here, it would
// keep whatever were written into it); the next mesh converts.
TEST_F(Driver, WritesNoMeshIntoAFifo) {
    WriteTwoMeshArchive(In());
    fs::create_directories(Work() / "t/sub");
    const std::string fifo = (Work() / "t/sub/a.binfbx.cast").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    timeLimit_ = 30;
    const RunResult run = RunCli({In()});
    char byte = 0;
    EXPECT_LE(read(reader, &byte, 1), 0) << "bytes were written into the FIFO";
    close(reader);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Lines({In() + "/t.rmdtoc", "t/sub/a.binfbx", "The path '" + fifo + "' is not a regular file.",
                              "t/sub/b.binfbx"}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"t/sub/b.binfbx.cast", "test.obj"}));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

// A FIFO named "test.obj" without a reader fails every mesh, which creates
// that file, and makes no run wait for a reader.
TEST_F(Driver, ASideFileThatIsAFifoFailsEveryMeshWithoutWaiting) {
    WriteTwoMeshArchive(In());
    const std::string fifo = (Work() / "test.obj").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
    timeLimit_ = 30;
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0) << "-1: the run waited until it was ended";
    EXPECT_EQ(run.err, "");
    const std::string refused = "The path '" + fifo + "' is not a regular file.";
    EXPECT_EQ(run.out, Lines({In() + "/t.rmdtoc", "t/sub/a.binfbx", refused, "t/sub/b.binfbx", refused}));
    EXPECT_TRUE(FilesBelow(Work()).empty());
    EXPECT_FALSE(fs::exists(Work() / "t"));
}
#endif

// ---- Failures that end the run -------------------------------------------------------------

TEST_F(Driver, WithoutArgumentReportsTheIndexErrorAndFails) {
    const RunResult run = RunCli({});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Lines({"Unhandled exception. System.IndexOutOfRangeException: Index was outside the bounds of the array."}));
}

// One table of one mesh that converts: the table's line is the run's first.
void WriteOneMeshArchive(const std::string& in) {
    ArchiveBuilder archive(in, "one.rmdtoc");
    archive.AddPack("one.pack");
    AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({1}));
    AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
    archive.Write();
}

#ifndef _WIN32
// Standard output on a full disk: the first line fails, and the run ends
// there as any error outside a mesh ends it, before anything is converted.
TEST_F(Driver, AConsoleLineThatCannotBeWrittenEndsTheRunWithTheReport) {
    WriteOneMeshArchive(In());
    const std::string errPath = (root_ / "stderr").string();
    EXPECT_EQ(Start(SORVANE_CLI_PATH, {In()}, "/dev/full", errPath), 1);
    EXPECT_EQ(ReadText(errPath), Lines({"Unhandled exception. System.IO.IOException: No space left on device"}));
    EXPECT_TRUE(FilesBelow(Work()).empty());
    // Nowhere to report it either: the status alone tells.
    EXPECT_EQ(Start(SORVANE_CLI_PATH, {In()}, "/dev/full", "/dev/full"), 1);
}
#endif

// A reader that has gone away ends the run at its first line, as it ends
// other tools: quietly, nothing converted after it. On Linux by SIGPIPE, even
// where the parent ignores that signal; on Windows with status 1.
TEST_F(Driver, AClosedPipeEndsTheRunQuietly) {
    WriteOneMeshArchive(In());
    const std::string errPath = (root_ / "stderr").string();
#ifdef _WIN32
    EXPECT_EQ(RunIntoClosedPipe({In()}, errPath), 1);
    EXPECT_EQ(ReadText(errPath), "");
    EXPECT_TRUE(FilesBelow(Work()).empty());
#else
    for (const bool ignoreSigpipe : {false, true}) {
        const int status = RunIntoClosedPipe({In()}, errPath, ignoreSigpipe);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status << (ignoreSigpipe ? " ignored" : "");
        EXPECT_EQ(ReadText(errPath), "");
        EXPECT_TRUE(FilesBelow(Work()).empty());
    }
#endif
}

#ifndef _WIN32
// Standard output a pipe that the parent left non-blocking, already full when
// the run starts and then read slowly: each line waits for room, and arrives
// once and in order, the two longer than the pipe holds included.
TEST_F(Driver, ASlowReaderOfANonBlockingPipeGetsEveryLine) {
    std::vector<std::string> lines = {In() + "/slow.rmdtoc"};
    {
        ArchiveBuilder archive(In(), "slow.rmdtoc");
        archive.AddPack("slow.pack");
        const int sub = archive.AddDirectory("sub");
        for (int i = 100; i < 164; ++i) {
            const std::string name = std::to_string(i) + std::string(200, 'm') + ".binfbx";
            AddMeshFile(archive, sub, name, PlainMesh({1}));
            lines.push_back("slow/sub/" + name);
        }
        // A path longer than the system takes: the mesh's line and its message each outgrow the pipe.
        int parent = ArchiveBuilder::NoParent;
        std::string directory = "slow";
        for (char level = 'a'; directory.size() < PATH_MAX; ++level) {
            parent = archive.AddDirectory(std::string(200, level), parent);
            directory += "/" + std::string(200, level);
        }
        AddMeshFile(archive, parent, "deep.binfbx", PlainMesh({1}));
        lines.push_back(directory + "/deep.binfbx");
        lines.push_back("File name too long : '" + Work().string() + "/" + directory + "'");
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    int ends[2];
    ASSERT_EQ(pipe2(ends, O_CLOEXEC), 0);
    ASSERT_EQ(fcntl(ends[1], F_SETPIPE_SZ, 4096), 4096);
    ASSERT_EQ(fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK), 0);
    const std::string filler(4096, 'x');
    ASSERT_EQ(write(ends[1], filler.data(), filler.size()), static_cast<ssize_t>(filler.size()));
    ASSERT_LT(write(ends[1], "x", 1), 0);
    ASSERT_EQ(errno, EAGAIN);

    std::string out;
    const std::string errPath = (root_ / "stderr").string();
    const int status = Launch(SORVANE_CLI_PATH, {In()}, ends[1], OpenOutput(errPath), false, [&] {
        // Nothing until the run has met the full pipe, then a little at a
        // time, so that the pipe is full again and again.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        char buffer[512];
        for (;;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            const ssize_t got = read(ends[0], buffer, sizeof buffer);
            if (got <= 0) break;
            out.append(buffer, static_cast<std::size_t>(got));
        }
    });
    close(ends[0]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(ReadText(errPath), "");
    EXPECT_EQ(out, filler + Lines(lines));
    // Every mesh but the deep one, and "test.obj".
    EXPECT_EQ(FilesBelow(Work()).size(), 64u + 1u);
}
#endif

TEST_F(Driver, AMissingDirectoryEndsTheRun) {
    const RunResult run = RunCli({In() + "/missing"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err.rfind("Unhandled exception. System.IO.DirectoryNotFoundException: Could not find a part of the path '", 0), 0u)
        << run.err;
}

TEST_F(Driver, ADirectoryWithoutTablesConvertsNothing) {
    fs::create_directories(In() + "/deeper");
    std::ofstream(In() + "/notes.txt") << "x";
    std::ofstream(In() + "/deeper/old.rmdtoc.bak") << "x";
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_TRUE(FilesBelow(Work()).empty());
}

// An empty argument names no directory, not the working directory.
TEST_F(Driver, AnEmptyArgumentNamesNoDirectory) {
    {
        ArchiveBuilder archive(Work().string(), "here.rmdtoc");
        archive.AddPack("here.pack");
        AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({}));
        archive.Write();
    }
    const RunResult run = RunCli({""});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, Lines({"Unhandled exception. System.IO.DirectoryNotFoundException: Could not find a part of the path ''."}));
    EXPECT_EQ(FilesBelow(Work()), (std::vector<std::string>{"here.pack", "here.rmdtoc"}));
}

TEST_F(Driver, ASecondTableOfTheSameNameEndsTheRunBeforeAnyMesh) {
    for (const auto& [folder, name] : std::vector<std::pair<std::string, std::string>>{{"a", "game.rmdtoc"}, {"b", "GAME.rmdtoc"}}) {
        fs::create_directories(In() + "/" + folder);
        ArchiveBuilder archive(In() + "/" + folder, name);
        archive.AddPack("p.pack");
        AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({}));
        archive.Write();
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Lines({In() + "/a/game.rmdtoc", In() + "/b/GAME.rmdtoc"}));
    EXPECT_EQ(run.err, Lines({"Unhandled exception. System.IO.IOException: Directory:  already contains a directory with the name: GAME"}));
    EXPECT_TRUE(FilesBelow(Work()).empty());
}

// A mount's own message names the table as its line shows it: the argument
// as typed joined with the names below it, never the path it was opened by.
TEST_F(Driver, AFailedMountNamesTheTableAsPrinted) {
    ArchiveBuilder archive(In(), "ring.rmdtoc");
    const int outer = archive.AddDirectory("outer");
    archive.AddDirectory("inner", outer);
    TocImage image = archive.Image();
    // "outer" would become a child of "inner", its own child.
    image.PatchDirectory(image.directoryRecord[1], DirectoryField::FirstSubdirectory,
                         static_cast<std::int32_t>(image.directoryRecord[0]));
    image.PatchDirectory(image.directoryRecord[1], DirectoryField::SubdirectoryCount, 1);
    archive.Write(image);

    const RunResult run = RunCli({Platform::Path::Join("..", "in")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, Lines({"../in/ring.rmdtoc"}));
    EXPECT_EQ(run.err, Lines({"Unhandled exception. System.IO.IOException: Directory cycle in table of contents "
                              "'../in/ring.rmdtoc': 'outer' would contain itself."}));
}

// The links are made on the build machine by the ctest fixture (make_links.sh):
// in/linked.rmdtoc leads to a table elsewhere, in/folder.rmdtoc and in/sibling
// to the directory that holds it, in/up to the parent of in, and
// in/dangling.rmdtoc nowhere. Followed, the links to directories would mount
// both tables a second time and end the run.
TEST_F(Driver, ListsOnlyFilesFollowingLinksToFilesButNotToDirectories) {
    const fs::path links = fs::path(SORVANE_LINKS_PATH).make_preferred();
    const std::string in = (links / "in").string();
    const std::string elsewhere = (links / "elsewhere").string();
    ASSERT_TRUE(fs::is_directory(in)) << "the links are made by the ctest fixture Driver.MakeLinks";
    {
        // Its pack by an absolute name: the table is listed as a file of in.
        ArchiveBuilder archive(elsewhere, "real.rmdtoc");
        archive.AddPack((fs::path(elsewhere) / "real.pack").string());
        AddMeshFile(archive, archive.AddDirectory("meshes"), "x.binfbx", PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    {
        ArchiveBuilder archive(in, "a.rmdtoc");
        archive.AddPack("a.pack");
        AddMeshFile(archive, archive.AddDirectory("m"), "a.binfbx", PlainMesh({2}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "n.material", MaterialContent, 2);
        archive.Write();
    }

    const RunResult run = RunCli({in});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out, Lines({in + "/a.rmdtoc", in + "/linked.rmdtoc", "a/m/a.binfbx", "linked/meshes/x.binfbx"}));
    EXPECT_TRUE(fs::exists(Work() / "a/m/a.binfbx.cast"));
    EXPECT_TRUE(fs::exists(Work() / "linked/meshes/x.binfbx.cast"));
}


// The path by which the system takes a name exactly as it is: on Windows the
// extended-length form, in which the ordinary path rules do not apply.
std::string Exact(const std::string& path) { return Platform::Path::FromSystem(Platform::SystemPathOf(path)); }

// Names that the ordinary path rules of Windows would change: a trailing dot
// or space is dropped ("d." and "d " would open "d"), and, up to Windows 10,
// a device name with any extension opens the device. Each table listed is opened exactly as
// listed, and so is each pack data file a table names beside itself. Where
// such a name would become an output directory, Windows refuses it for that
// mesh; elsewhere these are ordinary names.
TEST_F(Driver, OpensEveryListedNameExactlyAsListed) {
    const std::string in = Exact(In());
    struct Table {
        std::string folder, name, pack;
        std::uint64_t id;
    };
    const std::vector<Table> tables = {
        {"", "AUX.rmdtoc", "AUX.rmdtoc.pack", 1}, {"", "CON.rmdtoc", "CON.pack", 2},
        {"", "nul.rmdtoc", "nul.pack", 3},        {"AUX", "inside.rmdtoc", "inside.pack", 4},
        {"d", "plain.rmdtoc", "plain.pack", 5},  {"d ", "spaced.rmdtoc", "spaced.pack.", 6},
        {"d.", "dotted.rmdtoc", "dotted.pack", 7}, {"refs", "refs_aux.rmdtoc", "AUX.bin.pak", 8},
        {"refs", "refs_dot.rmdtoc", "sample.pak.", 9},
    };
    for (const Table& table : tables) {
        ArchiveBuilder archive(Platform::Path::Join(in, table.folder), table.name);
        archive.AddPack(table.pack);
        AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({table.id}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "skin" + std::to_string(table.id) + ".material",
                        MaterialContent, table.id);
        archive.Write();
    }
    // What "sample.pak." would be read as, were its trailing dot dropped.
    std::ofstream(In() + "/refs/sample.pak", std::ios::binary) << std::string(4096, '\xFF');

    const RunResult run = RunCli({std::string("..") + Platform::Path::Separator + "in"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::vector<std::string> lines = {"../in/AUX.rmdtoc", "../in/CON.rmdtoc", "../in/nul.rmdtoc", "../in/AUX/inside.rmdtoc",
                                      "../in/d/plain.rmdtoc", "../in/d /spaced.rmdtoc", "../in/d./dotted.rmdtoc",
                                      "../in/refs/refs_aux.rmdtoc", "../in/refs/refs_dot.rmdtoc"};
    std::vector<std::string> written;
    for (const std::string top : {"AUX", "CON", "nul", "inside", "plain", "spaced", "dotted", "refs_aux", "refs_dot"}) {
        lines.push_back(top + "/sub/m.binfbx");
#ifdef _WIN32
        if (top == "AUX" || top == "CON" || top == "nul") {
            lines.push_back("The output directory '" + top + "/sub' holds the part '" + top + "', which names a device.");
            continue;
        }
#endif
        written.push_back(top + "/sub/m.binfbx.cast");
    }
    EXPECT_EQ(run.out, Lines(lines));
    written.push_back("test.obj");
    std::sort(written.begin(), written.end());
    EXPECT_EQ(FilesBelow(Work()), written);
    EXPECT_EQ(MaterialOf(Work() / "dotted/sub/m.binfbx.cast"), "skin7");
    EXPECT_EQ(MaterialOf(Work() / "refs_dot/sub/m.binfbx.cast"), "skin9");
}

#ifdef _WIN32
// "Z:" is the current directory of drive Z, and the names below it join
// without a separator: "Z:" and "in" name "in" there, where "Z:\in" would
// name another directory, at the drive's root.
TEST_F(Driver, SearchesTheCurrentDirectoryOfABareDrive) {
    const std::string work = fs::absolute(Work()).string();
    ASSERT_EQ(work[1], ':');
    {
        ArchiveBuilder archive(Work().string() + "\\tables", "t.rmdtoc");
        archive.AddPack("t.pack");
        AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({1}));
        AddResourceFile(archive, archive.AddDirectory("mat"), "m.material", MaterialContent, 1);
        archive.Write();
    }
    const RunResult run = RunCli({work.substr(0, 2)});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines({work.substr(0, 2) + "tables/t.rmdtoc", "t/sub/m.binfbx"}));
    EXPECT_TRUE(fs::exists(Work() / "t/sub/m.binfbx.cast"));
}
#endif

// A pack data file is read only when it is a regular file: a device or a FIFO
// in its place fails that mesh as a missing file would, and a FIFO never
// makes the run wait for a writer. On Windows the absolute reference
// "\\.\NUL" is the device NUL on every version.
TEST_F(Driver, ReadsPackDataOnlyFromRegularFiles) {
#ifdef _WIN32
    const std::vector<std::string> references = {R"(\\.\NUL)"};
    const std::vector<std::string> named = {R"(\\.\NUL)"};
#else
    const std::vector<std::string> references = {"/dev/null", In() + "/fifo.pack"};
    const std::vector<std::string> named = {"/dev/null", In() + "/fifo.pack"};
#endif
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < references.size(); ++i) {
        const std::string name = "t" + std::to_string(i);
        {
            ArchiveBuilder archive(In(), name + ".rmdtoc");
            archive.AddUnstoredPack(references[i]);
            AddMeshFile(archive, archive.AddDirectory("sub"), "m.binfbx", PlainMesh({}));
            archive.Write();
        }
        lines.push_back(In() + "/" + name + ".rmdtoc");
    }
#ifndef _WIN32
    ASSERT_EQ(mkfifo((In() + "/fifo.pack").c_str(), 0644), 0);
#endif
    for (std::size_t i = 0; i < references.size(); ++i) {
        lines.push_back("t" + std::to_string(i) + "/sub/m.binfbx");
        lines.push_back("Could not find file '" + named[i] + "'.");
    }
    const RunResult run = RunCli({In()});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, Lines(lines));
}

}  // namespace
}  // namespace Sorvane::Testing
