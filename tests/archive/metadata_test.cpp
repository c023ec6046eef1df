// Finding records in a file's metadata block, and the "r::ResourceMetadata" record.
#include "archive/pack2_file.h"
#include "archive/pack2_toc.h"
#include "archive/resource_metadata.h"
#include "support/archive_builder.h"
#include "archive_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Sorvane::Testing {
namespace {

using Metadatas::ResourceMetadata;

// A record type that keeps the bytes it was given.
class RawRecord final : public IMetadata {
public:
    // Copies exactly the span the lookup hands over, so a test can see which bytes an entry
    // selected.
    void Parse(std::span<const std::uint8_t> record) override { bytes.assign(record.begin(), record.end()); }
    Platform::Bytes bytes;
};

// Metadata entries name their class by index into toc_'s class list: 0 is "r::ResourceMetadata", 1
// is "rend::MeshMetadata", 2 is its upper-case twin.
class MetadataTest : public ::testing::Test {
protected:
    MetadataTest() : toc_("test.rmdtoc") {
        toc_.Classes() = {u"r::ResourceMetadata", u"rend::MeshMetadata", u"R::RESOURCEMETADATA"};
    }

    // Files are held in files_ behind unique_ptr, so references returned by earlier calls in a
    // loop stay valid while the vector grows.
    Pack2File& FileWith(Platform::Bytes metadata) {
        files_.push_back(std::make_unique<Pack2File>(u"file.bin", 0, toc_, std::move(metadata), Platform::Bytes{}));
        return *files_.back();
    }

    Pack2Toc toc_;
    std::vector<std::unique_ptr<Pack2File>> files_;
};

Platform::Bytes Concat(std::initializer_list<Platform::Bytes> parts) {
    Platform::Bytes all;
    for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

TEST_F(MetadataTest, ParsesTheFirstRecordOfTheClassAskedFor) {
    const Platform::Bytes first = ResourceMetadataBytes(0x1122334455667788);
    const Platform::Bytes second = ResourceMetadataBytes(42);
    const Platform::Bytes mesh = {1, 2, 3};
    // Entries are {class index, start, end} into the data area: the mesh bytes at 0..3, then two
    // 16-byte resource records at 3..19 and 19..35.
    const MetadataEntrySpec entries[] = {{1, 0, 3}, {0, 3, 19}, {0, 19, 35}};
    Pack2File& file = FileWith(EncodeMetadataBlock(entries, Concat({mesh, first, second})));

    std::unique_ptr<ResourceMetadata> resource;
    // Two entries match class 0; the first one wins, so the Id is 0x1122334455667788 and not 42.
    ASSERT_TRUE(file.TryParseMetadata(ResourceMetadata::ClassName, resource));
    EXPECT_EQ(resource->Id(), 0x1122334455667788u);

    std::unique_ptr<RawRecord> raw;
    ASSERT_TRUE(file.TryParseMetadata(u"rend::MeshMetadata", raw));
    EXPECT_EQ(raw->bytes, mesh);
}

TEST_F(MetadataTest, ComparesClassNamesCaseSensitively) {
    // Class index 2 names the upper-case spelling, which must not match the lower-case class name.
    const MetadataEntrySpec entries[] = {{2, 0, 16}};
    Pack2File& file = FileWith(EncodeMetadataBlock(entries, ResourceMetadataBytes(7)));
    std::unique_ptr<ResourceMetadata> resource;
    EXPECT_FALSE(file.TryParseMetadata(ResourceMetadata::ClassName, resource));
    // A failed lookup leaves the output pointer null.
    EXPECT_EQ(resource, nullptr);
    EXPECT_TRUE(file.TryParseMetadata(u"R::RESOURCEMETADATA", resource));
}

TEST_F(MetadataTest, NoEntriesGiveNoRecord) {
    const MetadataEntrySpec entry[] = {{0, 0, 16}};
    // An encoded entry is ignored when the header's count is zero or negative, and the lookup
    // returns false without throwing.
    for (const std::int32_t count : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        Pack2File& file = FileWith(EncodeMetadataBlock(entry, ResourceMetadataBytes(7), count));
        std::unique_ptr<ResourceMetadata> resource;
        EXPECT_FALSE(file.TryParseMetadata(ResourceMetadata::ClassName, resource)) << count;
    }
}

TEST_F(MetadataTest, RejectsWrongMagicWhateverTheClass) {
    // The magic is checked before any class lookup, so every class name fails the same way.
    Pack2File& file = FileWith(EncodeMetadataBlock({}, {}, 0, 0x504B4D45));
    for (const std::u16string_view className : {u"r::ResourceMetadata", u"anything"}) {
        std::unique_ptr<RawRecord> raw;
        EXPECT_EQ(ThrownBy([&] { file.TryParseMetadata(className, raw); }),
                  (Thrown{"System.NotSupportedException", "Unsupported file"}));
    }
}

TEST_F(MetadataTest, RejectsBadEntriesOnlyWhenReached) {
    const Platform::Bytes data = ResourceMetadataBytes(9);
    struct Case {
        const char* name;
        std::vector<MetadataEntrySpec> entries;
        std::optional<std::int32_t> count;
        Thrown expected;
        // A matching entry's record is made before its range is checked, so
        // the caller holds it, unfilled, whatever fails after the match.
        bool recordMade;
        bool withData = true;
    };
    const Case cases[] = {
        {"class index past the list", {{3, 0, 16}}, {}, ArgumentOutOfRange(ListIndexOutOfRange), false},
        {"negative class index", {{-1, 0, 16}}, {}, ArgumentOutOfRange(ListIndexOutOfRange), false},
        {"end before start", {{0, 8, 4}}, {}, ArgumentOutOfRange(), true},
        {"end past the block", {{0, 0, 17}}, {}, ArgumentOutOfRange(), true},
        {"entries past the block", {{1, 0, 0}}, 2, ArgumentOutOfRange(OutOfRangeLength), false, false},
        // The count puts the data area past the entries actually present.
        {"data area past the block", {{0, 0, 1}}, 100, ArgumentOutOfRange(), true},
        {"empty record", {{0, 5, 5}}, {}, ArgumentOutOfRange(OutOfRangeLength), true},
        {"match before a bad entry", {{0, 0, 16}, {99, 9, 1}}, {}, Thrown{}, true},
    };
    for (const Case& c : cases) {
        Pack2File& file =
            FileWith(EncodeMetadataBlock(c.entries, c.withData ? data : Platform::Bytes{}, c.count));
        std::unique_ptr<ResourceMetadata> resource;
        EXPECT_EQ(ThrownBy([&] { file.TryParseMetadata(ResourceMetadata::ClassName, resource); }), c.expected)
            << c.name;
        ASSERT_EQ(resource != nullptr, c.recordMade) << c.name;
        // A record that was made but whose parse failed keeps its default Id of 0.
        if (resource != nullptr && !c.expected.type.empty()) {
            EXPECT_EQ(resource->Id(), 0u) << c.name;
        }
    }
}

TEST_F(MetadataTest, ChecksResourceRecordVersions) {
    struct Case {
        Platform::Bytes record;
        Thrown expected;
    };
    Platform::Bytes longer = ResourceMetadataBytes(5);
    longer.resize(40, 0xAB);
    // The version is reported as an unsigned 32-bit decimal, e.g. 0xFFFFFFFF gives 4294967295.
    // Version 3 passes the version check but ID version 2 is refused, and bytes after the first 16
    // are ignored.
    const Case cases[] = {
        {ResourceMetadataBytes(5, 4), {"System.NotSupportedException", "r::ResourceMetadata Version: 4"}},
        {ResourceMetadataBytes(5, 0xFFFFFFFF),
         {"System.NotSupportedException", "r::ResourceMetadata Version: 4294967295"}},
        {ResourceMetadataBytes(5, 3, 2), {"System.NotSupportedException", "r::ResourceMetadata ID Version: 2"}},
        {longer, Thrown{}},
    };
    for (const Case& c : cases) {
        ResourceMetadata resource;
        EXPECT_EQ(ThrownBy([&] { resource.Parse(c.record); }), c.expected);
    }
    ResourceMetadata resource;
    resource.Parse(longer);
    EXPECT_EQ(resource.Id(), 5u);
}

// Cut a block at every length: each try either finds the record, finds none
// (shorter than a header) or fails with an error; never reads past the end.
TEST_F(MetadataTest, CutsAtEveryLengthFailCleanly) {
    // The resource record follows a non-matching 2-byte entry, so finding it means stepping past
    // the first entry.
    const MetadataEntrySpec entries[] = {{1, 0, 2}, {0, 2, 18}};
    Platform::Bytes data = {0xAA, 0xBB};
    const Platform::Bytes resource = ResourceMetadataBytes(77);
    data.insert(data.end(), resource.begin(), resource.end());
    const Platform::Bytes full = EncodeMetadataBlock(entries, data);
    for (std::size_t length = 0; length <= full.size(); ++length) {
        Pack2File& file = FileWith(Platform::Bytes(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(length)));
        std::unique_ptr<ResourceMetadata> parsed;
        const Thrown failure = ThrownBy([&] { file.TryParseMetadata(ResourceMetadata::ClassName, parsed); });
        // A block shorter than the 8-byte header yields no record and no error; any longer cut
        // short of the full block throws an argument error.
        if (length < 8) {
            EXPECT_EQ(failure.type, "") << length;
            EXPECT_EQ(parsed, nullptr);
        } else if (length < full.size()) {
            EXPECT_EQ(failure.type, "System.ArgumentOutOfRangeException") << length;
        } else {
            EXPECT_EQ(failure.type, "");
            EXPECT_EQ(parsed->Id(), 77u);
        }
    }
    // Parse alone needs 16 bytes: every shorter cut throws the length error, and 16 parses.
    for (std::size_t length = 0; length <= resource.size(); ++length) {
        const auto cut = std::make_unique<std::uint8_t[]>(length);
        std::copy_n(resource.begin(), length, cut.get());
        ResourceMetadata parsed;
        const Thrown failure = ThrownBy([&] { parsed.Parse({cut.get(), length}); });
        const Thrown expected = length < 16 ? ArgumentOutOfRange(OutOfRangeLength) : Thrown{};
        EXPECT_EQ(failure, expected) << length;
    }
}

}  // namespace
}  // namespace Sorvane::Testing
