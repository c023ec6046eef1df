// Reading mounted files' content back out of the pack data files.
#include "archive/pack2_file_system.h"
#include "support/archive_builder.h"
#include "support/temp_directory.h"
#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <lz4.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace Sorvane::Testing {
namespace {

// Fixture holding one table with two packs and a "data" directory. Tests add files, call Mount
// once, and read files back by the indices the builder returned.
class PackFileTest : public ::testing::Test {
protected:
    // temp_ is declared before builder_, so it is constructed first and its path is ready here.
    // Reordering those members would hand the builder an unconstructed directory.
    PackFileTest() : builder_(temp_.Path(), "game.rmdtoc") {
        pack0_ = builder_.AddPack("game.pack0");
        pack1_ = builder_.AddPack("game.pack1");
        dir_ = builder_.AddDirectory("data");
    }

    // Mounts what was built and returns the files in record order.
    Pack2Toc& Mount() {
        // Writes the table and packs to disk first, since MountTOC reads the table from its path.
        builder_.Write();
        return fs_.MountTOC(builder_.TocPath());
    }
    // Maps the builder's file index to that file's record index in the mounted table, so lookups
    // do not assume records follow the order files were added.
    Pack2File& File(Pack2Toc& toc, int id) { return *toc.Files()[image_fileRecord(id)]; }
    // Rebuilds the image on every call just to read fileRecord, so it is meant for use after all
    // files were added.
    std::size_t image_fileRecord(int id) { return builder_.Image().fileRecord[static_cast<std::size_t>(id)]; }

    TempDirectory temp_;
    ArchiveBuilder builder_;
    Pack2FileSystem fs_;
    int pack0_ = 0, pack1_ = 0, dir_ = 0;
};

// big is split into 65,536-byte chunks (five for 300,000 bytes) of stored and LZ4 kinds spread
// over both packs. One file therefore reads through both streams and the decoder.
TEST_F(PackFileTest, ReadsBackAcrossStoredAndLz4BuffersInSeveralPacks) {
    const Platform::Bytes big = Pattern(300'000, 3);
    const Platform::Bytes small = Pattern(5, 4);
    FileOptions split;
    split.chunks = SplitIntoChunks(big.size(), 65536, {BufferKind::Stored, BufferKind::LZ4, BufferKind::LZ4},
                                   {pack0_, pack1_});
    // Junk between buffers: each read must position its file.
    builder_.AppendRaw(pack0_, Pattern(33, 9));
    const int bigId = builder_.AddFile(dir_, "big.bin", big, split);
    // Junk in pack1 as well, so small's buffer does not start where big's chunks there end.
    builder_.AppendRaw(pack1_, Pattern(17, 8));
    FileOptions lz4;
    // small is a single LZ4 buffer in pack1.
    lz4.chunks = {{small.size(), BufferKind::LZ4, pack1_, std::nullopt}};
    const int smallId = builder_.AddFile(dir_, "small.bin", small, lz4);
    // A file with no content and no buffers reads as empty.
    const int emptyId = builder_.AddFile(dir_, "empty.bin", {});

    Pack2Toc& toc = Mount();
    EXPECT_EQ(File(toc, bigId).ReadAllBytes(), big);
    EXPECT_EQ(File(toc, smallId).ReadAllBytes(), small);
    EXPECT_EQ(File(toc, bigId).ReadAllBytes(), big);  // again, after the other file moved the shared streams
    EXPECT_EQ(File(toc, emptyId).ReadAllBytes(), Platform::Bytes{});
}

// Packs open lazily. A read needing no buffers opens nothing, the first buffered read opens its
// pack, and later reads reuse that stream.
TEST_F(PackFileTest, OpensEachPackOnceOnFirstNeedAndKeepsItOpen) {
    const int a = builder_.AddFile(dir_, "a.bin", Pattern(100, 1));
    const int b = builder_.AddFile(dir_, "b.bin", Pattern(200, 2));
    FileOptions none;
    none.size = 64;
    // Size 64 with no buffers, so the read must produce 64 zeros without touching a pack.
    const int zeros = builder_.AddFile(dir_, "zeros.bin", {}, none);
    Pack2Toc& toc = Mount();
    auto& references = toc.References();
    ASSERT_EQ(references.size(), 2u);
    EXPECT_EQ(references[0].Stream(), nullptr);

    EXPECT_EQ(File(toc, zeros).ReadAllBytes(), Platform::Bytes(64, 0));
    EXPECT_EQ(references[0].Stream(), nullptr);  // no buffers, nothing opened

    EXPECT_EQ(File(toc, b).ReadAllBytes(), Pattern(200, 2));
    // Files added without chunks were read from pack0, the first listed pack, which the now-open
    // stream shows.
    Platform::Stream* opened = references[0].Stream();
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(File(toc, a).ReadAllBytes(), Pattern(100, 1));
    EXPECT_EQ(File(toc, b).ReadAllBytes(), Pattern(200, 2));
    // The very same stream object is reused; the pack was not reopened.
    EXPECT_EQ(references[0].Stream(), opened);
    // No file here uses pack1, so it was never opened.
    EXPECT_EQ(references[1].Stream(), nullptr);
}

// Parts of a file's range that no buffer writes read as zeros, both after the last buffer and
// between buffers.
TEST_F(PackFileTest, FillsWhatNoBufferWritesWithZeros) {
    const Platform::Bytes content = Pattern(100, 5);
    FileOptions larger;
    larger.size = 130;
    // 100 content bytes in a 130-byte file leave 30 zero bytes at the end.
    const int tail = builder_.AddFile(dir_, "tail.bin", content, larger);

    // An LZ4 buffer that claims more than it yields: the rest of its range is
    // zero and the next buffer starts after the claimed size.
    // A short period makes liblz4 copy ahead past its output, which must not show.
    Platform::Bytes first(300);
    // Values 1 to 13 repeat every 13 bytes, the short period the comment above relies on.
    for (std::size_t i = 0; i < first.size(); ++i) first[i] = static_cast<std::uint8_t>(1 + (i * 7) % 13);
    const Platform::Bytes second = Pattern(50, 7);
    Platform::Bytes both = first;
    both.insert(both.end(), second.begin(), second.end());
    FileOptions shortLz4;
    // The LZ4 buffer yields 300 bytes but claims 400, so bytes 300 to 399 are zero and the stored
    // buffer starts at 400. 400 + 50 = 450 is the file size.
    shortLz4.chunks = {{first.size(), BufferKind::LZ4, pack0_, 400}, {second.size(), BufferKind::Stored, pack1_, {}}};
    shortLz4.size = 450;
    const int gap = builder_.AddFile(dir_, "gap.bin", both, shortLz4);

    // A small LZ4 buffer claiming more than its stored bytes can reach leaves
    // a stretch no buffer writes before the next one; a claim of megabytes
    // past the last buffer leaves a long tail.
    const Platform::Bytes few = Pattern(8, 3);
    Platform::Bytes fewThenSecond = few;
    fewThenSecond.insert(fewThenSecond.end(), second.begin(), second.end());
    FileOptions reachLz4;
    // 8 decoded bytes claimed as 6000 leave 5,992 zero bytes before second starts at 6000. 6000 +
    // 50 = 6050.
    reachLz4.chunks = {{few.size(), BufferKind::LZ4, pack0_, 6000}, {second.size(), BufferKind::Stored, pack1_, {}}};
    reachLz4.size = 6050;
    const int unreached = builder_.AddFile(dir_, "unreached.bin", fewThenSecond, reachLz4);
    FileOptions megabytes;
    // 3 << 20 is 3,145,728 bytes, of which all but the first 100 are zero.
    megabytes.size = 3 << 20;
    const int longTail = builder_.AddFile(dir_, "long-tail.bin", content, megabytes);

    Pack2Toc& toc = Mount();
    Platform::Bytes expected = content;
    expected.resize(130, 0);
    EXPECT_EQ(File(toc, tail).ReadAllBytes(), expected);

    expected = first;
    expected.resize(400, 0);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(File(toc, gap).ReadAllBytes(), expected);

    expected = few;
    expected.resize(6000, 0);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(File(toc, unreached).ReadAllBytes(), expected);

    expected = content;
    expected.resize(3 << 20, 0);
    EXPECT_EQ(File(toc, longTail).ReadAllBytes(), expected);
}

// Each case gives one file hand-encoded buffer records over the same 64 bytes. Those bytes are
// stored plainly in pack0 and LZ4-compressed in pack1, and the read must return them or fail with
// exactly the listed error.
TEST_F(PackFileTest, RejectsBadBuffers) {
    const Platform::Bytes content = Pattern(64, 1);
    // AppendRaw returns the offset in the pack where the bytes were written, which the records
    // below point at.
    const std::int64_t stored = builder_.AppendRaw(pack0_, content);
    const Platform::Bytes block = CompressLz4(content);
    const std::int64_t compressed = builder_.AppendRaw(pack1_, block);
    const auto block32 = static_cast<std::int32_t>(block.size());
    // liblz4's return value when the 64-byte block must fit in 63 bytes. The case whose decoded
    // size is 63 must report this value.
    Platform::Bytes tooSmall(63);
    const int lz4Result = LZ4_decompress_safe(reinterpret_cast<const char*>(block.data()),
                                              reinterpret_cast<char*>(tooSmall.data()), block32, 63);

    struct Case {
        const char* name;
        Platform::Bytes buffers;
        std::int32_t size;
        Thrown expected;
    };
    const auto record = [](std::uint8_t kind, std::uint8_t pack, std::int64_t offset, std::int32_t decompressed,
                           std::int32_t compressedSize = 0) {
        return EncodeBufferRecord(kind, pack, offset, decompressed, compressedSize);
    };
    // Two 32-byte stored records, back to back in pack0, which together cover all 64 bytes.
    auto twoRecords = record(0x00, 0, stored, 32);
    const auto more = record(0x00, 0, stored + 32, 32);
    twoRecords.insert(twoRecords.end(), more.begin(), more.end());
    // A complete LZ4 record cut to 13 bytes, too short to hold every field.
    Platform::Bytes cutRecord = record(0x10, 1, compressed, 64, block32);
    cutRecord.resize(13);
    std::vector<Case> cases = {
        {"stored, exact", record(0x00, 0, stored, 64), 64, Thrown{}},
        {"two stored halves", twoRecords, 64, Thrown{}},
        {"lz4, exact", record(0x10, 1, compressed, 64, block32), 64, Thrown{}},
        {"kind 1", record(0x01, 0, stored, 64), 64, {"System.NotImplementedException", "1"}},
        {"kind 0x20", record(0x20, 0, stored, 64), 64, {"System.NotImplementedException", "32"}},
        {"kind 0x30", record(0x30, 0, stored, 64), 64, {"System.NotImplementedException", "48"}},
        {"kind 0x11", record(0x11, 0, stored, 64), 64, {"System.NotImplementedException", "17"}},
        {"record cut short", cutRecord, 64, ArgumentOutOfRange(OutOfRangeLength)},
        {"negative stored size", record(0x10, 1, compressed, 64, -1), 64, ArgumentOutOfRange()},
        {"pack index past the list", record(0x00, 2, stored, 64), 64, ArgumentOutOfRange(ListIndexOutOfRange)},
        {"negative offset", record(0x00, 0, -1, 64), 64,
         ArgumentOutOfRange("Non-negative number required. (Parameter 'value')")},
        {"stored bytes past the pack's end", record(0x00, 0, stored + 1, 64), 64,
         {"System.IO.EndOfStreamException", "Unable to read beyond the end of the stream."}},
        {"offset far past the pack's end", record(0x00, 0, std::int64_t{1} << 38, 64), 64,
         {"System.IO.EndOfStreamException", "Unable to read beyond the end of the stream."}},
        {"huge stored size", record(0x10, 1, compressed, 64, 0x7FFFFFFF), 64,
         {"System.IO.EndOfStreamException", "Unable to read beyond the end of the stream."}},
        {"range past the file's size", record(0x00, 0, stored, 64), 63, ArgumentOutOfRange()},
        {"negative decompressed size", record(0x10, 1, compressed, -1, block32), 64, ArgumentOutOfRange()},
        {"lz4 output larger than its range", record(0x10, 1, compressed, 63, block32), 64,
         {"Ostrel.Compression.CompressionException",
          "Failed to decompress data. (Operation: decompression, Details: " + std::to_string(lz4Result) + ")"}},
        {"negative file size", {}, -1, {"System.OverflowException", "Arithmetic operation resulted in an overflow."}},
    };
    // All cases share one table. Mounting accepts every record, and each error appears only when
    // that file is read.
    std::vector<int> ids;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        FileOptions options;
        options.rawBuffers = cases[i].buffers;
        options.size = cases[i].size;
        ids.push_back(builder_.AddFile(dir_, "case" + std::to_string(i), {}, options));
    }
    Pack2Toc& toc = Mount();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Pack2File& file = File(toc, ids[i]);
        Platform::ByteArray result;
        EXPECT_EQ(ThrownBy([&] { result = file.ReadAllBytes(); }), cases[i].expected) << cases[i].name;
        // Cases expected to succeed must return the original 64 bytes exactly.
        if (cases[i].expected.type.empty()) {
            EXPECT_EQ(result, content) << cases[i].name;
        }
    }
}

// A pack that fails to open is not kept as open, so a later read tries again and succeeds once the
// file is back.
TEST_F(PackFileTest, RetriesOpeningAMissingPack) {
    const Platform::Bytes content = Pattern(40, 2);
    FileOptions inPack1;
    inPack1.chunks = {{content.size(), BufferKind::Stored, pack1_, std::nullopt}};
    const int id = builder_.AddFile(dir_, "late.bin", content, inPack1);
    Pack2Toc& toc = Mount();
    const std::string path = builder_.PackPath(pack1_);
    // Moving the pack after mounting works because the mount opened no pack.
    std::filesystem::rename(path, path + ".away");

    const Thrown missing = ThrownBy([&] { File(toc, id).ReadAllBytes(); });
    EXPECT_EQ(missing.type, "System.IO.FileNotFoundException");
    // The error message names the pack that could not be opened.
    EXPECT_NE(missing.message.find("game.pack1"), std::string::npos) << missing;
    // The failed open left the reference without a stream, which is what lets the next read retry.
    EXPECT_EQ(toc.References()[1].Stream(), nullptr);

    std::filesystem::rename(path + ".away", path);
    EXPECT_EQ(File(toc, id).ReadAllBytes(), content);
}

TEST_F(PackFileTest, RefusesAPackNameHoldingNul) {
    // The name cut at its NUL would be game.pack1, which holds the bytes.
    const Platform::Bytes content = Pattern(40, 5);
    // 15 bytes with a NUL at index 10; the length argument keeps the bytes after it.
    const std::string name("game.pack1\0.old", 15);
    // The extra reference's returned index is used below as the pack index.
    const int cutName = builder_.AddReference(name);
    FileOptions options;
    // The buffer names the NUL-holding reference while the bytes it points at actually live in
    // pack1.
    options.rawBuffers = EncodeBufferRecord(0x00, static_cast<std::uint8_t>(cutName),
                                            builder_.AppendRaw(pack1_, content),
                                            static_cast<std::int32_t>(content.size()));
    options.size = static_cast<std::int32_t>(content.size());
    const int id = builder_.AddFile(dir_, "cut.bin", {}, options);
    Pack2Toc& toc = Mount();

    // FilePath keeps the whole name, NUL and ".old" included.
    ASSERT_EQ(toc.References()[static_cast<std::size_t>(cutName)].FilePath(), temp_ / name);
    // The open uses the whole name, finds no such file, and never reads game.pack1.
    EXPECT_EQ(ThrownBy([&] { File(toc, id).ReadAllBytes(); }),
              (Thrown{"System.IO.FileNotFoundException", "Could not find file '" + (temp_ / name) + "'."}));
    // As with a missing pack, the failed open leaves the reference unopened.
    EXPECT_EQ(toc.References()[static_cast<std::size_t>(cutName)].Stream(), nullptr);
}

}  // namespace
}  // namespace Sorvane::Testing
