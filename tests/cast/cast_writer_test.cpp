// Cast files byte for byte, and the writer's behaviour when writing fails.
#include "cast/cast_writer.h"
#include "cast/nodes.h"

#include "fake_property.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <vector>

using namespace Druvo;
using namespace Druvo::Nodes;
using Ostrel::Vector2;
using Ostrel::Vector3;
using Ostrel::Vector4;

namespace {

// Expected file bytes, built field by field.
struct Expect {
    // The expected output, built up in file order.
    Platform::Bytes bytes;

    // Copies the value's bytes in host memory order. The raw cases below, such as 0x1234 becoming
    // 34 12, fix this order as low byte first.
    template <typename T>
    Expect& Value(T value) {
        std::uint8_t raw[sizeof(T)];
        std::memcpy(raw, &value, sizeof(T));
        bytes.insert(bytes.end(), raw, raw + sizeof(T));
        return *this;
    }
    Expect& Raw(std::initializer_list<std::uint8_t> raw) {
        bytes.insert(bytes.end(), raw);
        return *this;
    }
    Expect& Text(std::string_view text) {
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    Expect& Append(const Platform::Bytes& more) {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    // The 16 bytes that start every file, taken exactly as the writer produces them.
    Expect& FileHeader() { return Raw({0x63, 0x61, 0x73, 0x74, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}); }
    // Node header of 4 + 4 + 8 + 4 + 4 = 24 bytes: four letters, int32 size, 64-bit hash, int32
    // property count and int32 child count. This is where an empty node's size of 24 comes from.
    Expect& Node(std::string_view letters, std::int32_t size, std::uint64_t hash, std::int32_t properties,
                 std::int32_t children) {
        return Text(letters).Value(size).Value(hash).Value(properties).Value(children);
    }
    // Property header of 8 bytes: uint16 identifier, uint16 name length in bytes, and int32 value
    // count. The name's UTF-8 bytes follow with no terminator, then the values.
    Expect& Property(std::uint16_t identifier, std::string_view name, std::int32_t count) {
        return Value(identifier).Value(static_cast<std::uint16_t>(name.size())).Value(count).Text(name);
    }
};

// Saves into memory and also checks that Save leaves the stream open.
Platform::Bytes SaveToBytes(const CastNode& root) {
    Platform::MemoryStream stream;
    CastWriter::Save(stream, root);
    EXPECT_TRUE(stream.IsOpen());
    return stream.Data();
}

// Records what reaches it, and can be told to fail on write.
class RecordingStream final : public Platform::Stream {
public:
    bool failWrites = false;
    Platform::Bytes written;
    int flushes = 0;
    bool closed = false;

    bool CanRead() const override { return false; }
    bool CanSeek() const override { return false; }
    bool CanWrite() const override { return !closed; }
    std::int64_t Length() const override { throw Platform::NotSupportedException(); }
    std::int64_t Position() const override { throw Platform::NotSupportedException(); }
    void SetPosition(std::int64_t) override { throw Platform::NotSupportedException(); }
    std::size_t Read(std::span<std::uint8_t>) override { throw Platform::NotSupportedException(); }
    void Write(std::span<const std::uint8_t> source) override {
        // While failWrites is set, every Write throws IOException and records nothing.
        if (failWrites) throw Platform::IOException("There is not enough space on the disk.");
        written.insert(written.end(), source.begin(), source.end());
    }
    void Flush() override { ++flushes; }
    void Close() override { closed = true; }
};

}  // namespace

// 16 header bytes plus one 24-byte node, whose size field (0x18) holds 24 and whose hash and
// counts are all zero.
TEST(CastWriter, EmptyRootIsFortyBytes) {
    const Platform::Bytes expected{0x63, 0x61, 0x73, 0x74, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                   0x72, 0x6F, 0x6F, 0x74, 0x18, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(SaveToBytes(CastNode(CastNodeIdentifier::Root)), expected);
}

// 16 + 24 + 8 + 1 + 3 = 52. The node's size field is 0x24 = 36 and it has 1 property. The text is
// written as UTF-8 followed by a zero byte, and counts as one value.
TEST(CastWriter, RootWithOneTextIsFiftyTwoBytes) {
    CastNode root(CastNodeIdentifier::Root);
    root.AddString(u"n", u"ab");
    const Platform::Bytes expected{0x63, 0x61, 0x73, 0x74, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                   0x72, 0x6F, 0x6F, 0x74, 0x24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                   1, 0, 0, 0, 0, 0, 0, 0,
                                   0x73, 0, 1, 0, 1, 0, 0, 0, 0x6E, 0x61, 0x62, 0};
    EXPECT_EQ(SaveToBytes(root), expected);
}

// Each case stores one property on an empty root and gives the exact record expected. The node
// size is then 24 plus the record's length, with one property and no children.
TEST(CastWriter, PropertyRecords) {
    struct Case {
        const char* what;
        std::function<void(CastNode&)> build;
        Expect record;
    };
    const Case cases[] = {
        {"empty text", [](CastNode& n) { n.AddString(u"s", u""); }, Expect().Property(0x73, "s", 1).Raw({0})},
        {"unpaired surrogate", [](CastNode& n) { n.AddString(u"s", u"\xDC00"); },
         Expect().Property(0x73, "s", 1).Raw({0xEF, 0xBF, 0xBD, 0})},
        {"empty array", [](CastNode& n) { n.AddArray<float>(u"kv"); }, Expect().Property(0x66, "kv", 0)},
        {"name with \u00E9", [](CastNode& n) { n.AddValue<std::uint8_t>(u"\u00E9", 5); },
         Expect().Property(0x62, "\xC3\xA9", 1).Raw({5})},
        {"Vector3", [](CastNode& n) { n.AddValue(u"lp", Vector3{1, 2, 3}); },
         Expect().Property(0x7633, "lp", 1).Raw({0, 0, 0x80, 0x3F, 0, 0, 0, 0x40, 0, 0, 0x40, 0x40})},
        {"bytes", [](CastNode& n) { n.AddArray<std::uint8_t>(u"b", std::vector<std::uint8_t>{1, 0xFF}); },
         Expect().Property(0x62, "b", 2).Raw({1, 0xFF})},
        {"shorts", [](CastNode& n) { n.AddValue<std::uint16_t>(u"h", 0x1234); },
         Expect().Property(0x68, "h", 1).Raw({0x34, 0x12})},
        {"integers", [](CastNode& n) { n.AddArray<std::uint32_t>(u"f", std::vector<std::uint32_t>{1, 0xFFFFFFFF}); },
         Expect().Property(0x69, "f", 2).Raw({1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {"64-bit integers", [](CastNode& n) { n.AddValue<std::uint64_t>(u"m", 0x0102030405060708ull); },
         Expect().Property(0x6C, "m", 1).Raw({8, 7, 6, 5, 4, 3, 2, 1})},
        {"floats", [](CastNode& n) { n.AddValue(u"fr", 30.0f); }, Expect().Property(0x66, "fr", 1).Value(30.0f)},
        {"doubles", [](CastNode& n) { n.AddValue(u"d", -0.5); }, Expect().Property(0x64, "d", 1).Value(-0.5)},
        {"Vector2", [](CastNode& n) { n.AddValue(u"u0", Vector2{0.25f, 4}); },
         Expect().Property(0x7632, "u0", 1).Value(0.25f).Value(4.0f)},
        {"Vector4", [](CastNode& n) { n.AddValue(u"lr", Vector4{1, 2, 3, 4}); },
         Expect().Property(0x7634, "lr", 1).Value(1.0f).Value(2.0f).Value(3.0f).Value(4.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CastNode root(CastNodeIdentifier::Root);
        c.build(root);
        const auto size = static_cast<std::int32_t>(24 + c.record.bytes.size());
        EXPECT_EQ(root.DataSize(), size);
        const Expect file = Expect().FileHeader().Node("root", size, 0, 1, 0).Append(c.record.bytes);
        EXPECT_EQ(SaveToBytes(root), file.bytes);
    }
}

// BorrowArray reads count elements that start at a byte pointer, stepping stride bytes between
// them. Each case must produce the same size and bytes as an ordinary copied array holding the
// same values. The borrowed sources stay alive here until every save is done.
TEST(CastWriter, BorrowedArraysWriteAsTheirCopies) {
    struct Pair {
        std::uint32_t bone;
        float weight;
    };
    // Enough pairs that a field of them is gathered in more than one block.
    std::vector<Pair> pairs(70000);
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = {static_cast<std::uint32_t>(i * 7), 0.5f * float(i)};
    const std::vector<Vector3> points{{1, 2, 3}, {4, 5, 6}};
    const std::vector<Vector2> columns{{0, 1}, {2, 3}, {4, 5}, {6, 7}};  // two vertices of two layers

    std::vector<std::uint32_t> bones;
    std::vector<float> weights;
    for (const Pair& pair : pairs) {
        bones.push_back(pair.bone);
        weights.push_back(pair.weight);
    }
    // The borrowed sources are passed as bytes so that an offset and a stride can pick one field
    // out of each record.
    const auto* pairBytes = reinterpret_cast<const std::byte*>(pairs.data());
    const auto* columnBytes = reinterpret_cast<const std::byte*>(columns.data());

    struct Case {
        const char* what;
        std::function<void(CastNode&)> borrow;
        std::function<void(CastNode&)> copy;
    };
    // For the second field the start moves past the 4-byte bone and the stride stays at
    // sizeof(Pair). The null pointer case with count 0 writes the same bytes as an empty array.
    const Case cases[] = {
        {"contiguous", [&](CastNode& n) { n.BorrowArray<Vector3>(u"vp", points); },
         [&](CastNode& n) { n.AddArray<Vector3>(u"vp", points); }},
        {"empty", [](CastNode& n) { n.BorrowArray<float>(u"wv", nullptr, 0, 8); },
         [](CastNode& n) { n.AddArray<float>(u"wv"); }},
        {"first field of each record",
         [&](CastNode& n) { n.BorrowArray<std::uint32_t>(u"wb", pairBytes, pairs.size(), sizeof(Pair)); },
         [&](CastNode& n) { n.AddArray<std::uint32_t>(u"wb", bones); }},
        {"second field of each record",
         [&](CastNode& n) { n.BorrowArray<float>(u"wv", pairBytes + sizeof(std::uint32_t), pairs.size(), sizeof(Pair)); },
         [&](CastNode& n) { n.AddArray<float>(u"wv", weights); }},
        {"one column of a layered store",
         [&](CastNode& n) {
             // The columns are stored vertex by vertex with two layers each. Starting one Vector2
             // in with a stride of two Vector2 picks {2,3} and {6,7}, layer 1 of each vertex.
             n.AddNode<MeshNode>().BorrowUVLayer(1, columnBytes + sizeof(Vector2), 2, 2 * sizeof(Vector2));
         },
         [](CastNode& n) { n.AddNode<MeshNode>().AddUVLayer(1).Values = {{2, 3}, {6, 7}}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CastNode borrowed(CastNodeIdentifier::Root);
        CastNode copied(CastNodeIdentifier::Root);
        c.borrow(borrowed);
        c.copy(copied);
        EXPECT_EQ(borrowed.DataSize(), copied.DataSize());
        EXPECT_EQ(SaveToBytes(borrowed), SaveToBytes(copied));
    }
}

// "a" keeps its first place with its new byte type. The size is 24 + (8 + 1 + 1) + (8 + 1 + 2) =
// 45.
TEST(CastWriter, ReplacedPropertyIsWrittenWhereItsNameFirstCame) {
    CastNode root(CastNodeIdentifier::Root);
    root.AddString(u"a", u"x");
    root.AddString(u"b", u"y");
    root.AddValue<std::uint8_t>(u"a", 9);
    const Expect file = Expect()
                            .FileHeader()
                            .Node("root", 24 + 10 + 11, 0, 2, 0)
                            .Property(0x62, "a", 1)
                            .Raw({9})
                            .Property(0x73, "b", 1)
                            .Raw({'y', 0});
    EXPECT_EQ(SaveToBytes(root), file.bytes);
}

// Each node is written as its header, then its properties, then each child's whole subtree in
// order. Traced sizes: material 35, model 24 + 35 + 24 = 83, metadata 36, root 24 + 10 + 83 + 36 =
// 153. The hash goes into its node's header.
TEST(CastWriter, ChildrenFollowPropertiesDepthFirst) {
    CastNode root(CastNodeIdentifier::Root);
    auto& model = root.AddNode<ModelNode>();
    auto& material = model.AddNode<MaterialNode>();
    material.AddString(u"n", u"m");
    material.Hash = 0x1122334455667788ull;
    model.AddNode<MeshNode>();
    root.AddNode<MetadataNode>().AddString(u"up", u"z");
    root.AddString(u"t", u"");

    const std::int32_t materialSize = 24 + 8 + 1 + 2;
    const std::int32_t modelSize = 24 + materialSize + 24;
    const std::int32_t metadataSize = 24 + 8 + 2 + 2;
    const std::int32_t rootSize = 24 + 8 + 1 + 1 + modelSize + metadataSize;
    const Expect file = Expect()
                            .FileHeader()
                            .Node("root", rootSize, 0, 1, 2)
                            .Property(0x73, "t", 1)
                            .Raw({0})
                            .Node("modl", modelSize, 0, 0, 2)
                            .Node("matl", materialSize, 0x1122334455667788ull, 1, 0)
                            .Property(0x73, "n", 1)
                            .Raw({'m', 0})
                            .Node("mesh", 24, 0, 0, 0)
                            .Node("meta", metadataSize, 0, 1, 0)
                            .Property(0x73, "up", 1)
                            .Raw({'z', 0});
    EXPECT_EQ(root.DataSize(), rootSize);
    EXPECT_EQ(SaveToBytes(root), file.bytes);
}

// Judging by the non-writable case below, the second argument makes the stream writable. Writing
// starts at position 2, so the first two bytes are kept, 40 bytes are written, and the stream ends
// at 42 bytes with its position at the end.
TEST(CastWriter, WritesAtTheStreamPosition) {
    Platform::MemoryStream stream(Platform::Bytes{0xAA, 0xBB, 0xCC, 0xDD}, true);
    stream.SetPosition(2);
    CastWriter::Save(stream, CastNode(CastNodeIdentifier::Root));
    const Platform::Bytes& data = stream.Data();
    ASSERT_EQ(data.size(), 42u);
    EXPECT_EQ(data[1], 0xBB);
    EXPECT_EQ(data[2], 0x63);
    EXPECT_EQ(stream.Position(), 42);
}

// A successful save writes its 40 bytes, flushes at least once and does not close the stream.
TEST(CastWriter, FlushesAndLeavesStreamOpen) {
    RecordingStream stream;
    CastNode root(CastNodeIdentifier::Root);
    CastWriter::Save(stream, root);
    EXPECT_EQ(stream.written.size(), 40u);
    EXPECT_GE(stream.flushes, 1);
    EXPECT_FALSE(stream.closed);
}

// A stream that cannot be written is rejected with ArgumentException before any byte is written.
TEST(CastWriter, RejectsStreamNotWritable) {
    Platform::MemoryStream stream(Platform::Bytes{}, false);
    try {
        CastWriter::Save(stream, CastNode(CastNodeIdentifier::Root));
        FAIL() << "no error raised";
    } catch (const Platform::ArgumentException& error) {
        EXPECT_EQ(error.Message(), "Stream was not writable.");
    }
    EXPECT_TRUE(stream.Data().empty());
}

// FakeProperty claims an identifier that its class does not match. An unknown identifier throws
// NotSupportedException, and a known one throws InvalidCastException. Either way the failing
// property's header has already been written.
TEST(CastWriter, FailedPropertyKeepsBytesBeforeIt) {
    struct Case {
        CastPropertyIdentifier identifier;  // claimed by a class that is not the matching one
        std::string error;
    };
    const Case cases[] = {
        {static_cast<CastPropertyIdentifier>(0x7A), "not supported: Specified method is not supported."},
        {CastPropertyIdentifier::String, "invalid cast: Specified cast is not valid."},
        {CastPropertyIdentifier::Vector3, "invalid cast: Specified cast is not valid."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.identifier));
        RecordingStream stream;
        CastNode root(CastNodeIdentifier::Root);
        root.AddString(u"a", u"");
        root.Properties.Set(u"q", std::make_unique<FakeProperty>(c.identifier, 0));
        std::string error;
        try {
            CastWriter::Save(stream, root);
        } catch (const Platform::NotSupportedException& e) {
            error = "not supported: " + e.Message();
        } catch (const Platform::InvalidCastException& e) {
            error = "invalid cast: " + e.Message();
        }
        EXPECT_EQ(error, c.error);
        // The root's size is 24 + 10 ("a" with an empty text) + 9 ("q" with no values). Everything
        // up to and including q's header stays written and is flushed, and the stream stays open.
        const Expect upToFailure = Expect()
                                       .FileHeader()
                                       .Node("root", 24 + 10 + 9, 0, 2, 0)
                                       .Property(0x73, "a", 1)
                                       .Raw({0})
                                       .Property(static_cast<std::uint16_t>(c.identifier), "q", 0);
        EXPECT_EQ(stream.written, upToFailure.bytes);
        EXPECT_GE(stream.flushes, 1);
        EXPECT_FALSE(stream.closed);
    }
}

// The stream's own IOException reaches the caller unchanged, and Save still leaves the stream
// open.
TEST(CastWriter, StreamErrorPassesThroughAndStreamStaysOpen) {
    RecordingStream stream;
    stream.failWrites = true;
    CastNode root(CastNodeIdentifier::Root);
    try {
        CastWriter::Save(stream, root);
        FAIL() << "no error raised";
    } catch (const Platform::IOException& error) {
        EXPECT_EQ(error.Message(), "There is not enough space on the disk.");
    }
    EXPECT_FALSE(stream.closed);
}

// Each mesh is 24 + 8 + 2 + 1100000000 bytes, but two of them exceed 2147483647. The overflow is
// found before the first byte is written.
TEST(CastWriter, RejectsTreeTooLargeBeforeWritingAnything) {
    // Two meshes that each fit a node size field but not together.
    CastNode root(CastNodeIdentifier::Root);
    for (int i = 0; i < 2; ++i) {
        root.AddNode<MeshNode>().Properties.Set(
            u"vp", std::make_unique<FakeProperty>(CastPropertyIdentifier::Vector3, 1'100'000'000));
    }
    RecordingStream stream;
    try {
        CastWriter::Save(stream, root);
        FAIL() << "no error raised";
    } catch (const Platform::OverflowException& error) {
        EXPECT_EQ(error.Message(), "Arithmetic operation resulted in an overflow.");
    }
    EXPECT_TRUE(stream.written.empty());
    EXPECT_FALSE(stream.closed);
}

// The name length is a 16-bit field. A 65535-byte name fits, giving 40 + 8 + 65535 + 1 bytes,
// where the 1 is the empty text's terminator.
TEST(CastWriter, RejectsNameLongerThanItsLengthField) {
    CastNode root(CastNodeIdentifier::Root);
    root.AddString(std::u16string(65535, u'n'), u"");
    EXPECT_EQ(SaveToBytes(root).size(), 40u + 8 + 65535 + 1);

    // This name needs 65536 bytes and throws OverflowException while writing. The stream keeps the
    // node header and the first property written in full.
    root.AddString(std::u16string(32768, u'\u00E9'), u"");  // 65536 bytes in UTF-8
    RecordingStream stream;
    EXPECT_THROW(CastWriter::Save(stream, root), Platform::OverflowException);
    EXPECT_EQ(stream.written.size(), 40u + 8 + 65535 + 1);  // everything before the long name
}
