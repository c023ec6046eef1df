// Packed vertex attribute decoding: component layouts per type code, bounds
// and their errors, and the bit-exact position/normal/UV decoding of a vertex.
#include "resources/vertex_decoding.h"

#include "platform/errors.h"
#include "support/expect_throw.h"
#include "support/resource_builder.h"

#include "support/standard_errors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace {

using Platform::Bytes;
using Sorvane::AssetParsers::MeshAttribute;
using Sorvane::Resources::AttributeLanes;
using Sorvane::AssetParsers::AttributeSizes;
using Type = Sorvane::AssetParsers::AttributeType;
using Sorvane::Resources::ReadVertex;
using Sorvane::Resources::MeshResourceAttribute;
using namespace Sorvane::Testing;

// Builds an attribute of the given type at the given offset, taking its byte size from
// AttributeSizes indexed by the type's numeric code, so only codes inside that 17-entry table may
// be passed here.
MeshAttribute Attr(Type type, std::int32_t offset = 0) {
    MeshAttribute attribute;
    attribute.Type = type;
    attribute.Offset = offset;
    attribute.Size = AttributeSizes[static_cast<std::size_t>(type)].Bytes;
    return attribute;
}

// Gathers the four double-precision current components in X, Y, Z, W order, so a whole decoded
// attribute can be compared as one array.
std::array<double, 4> Current(const MeshResourceAttribute& a) {
    return {a.CurrentX(), a.CurrentY(), a.CurrentZ(), a.CurrentW()};
}

// Compares floats by their IEEE bit pattern, so -0.0 differs from 0.0 and a one-ulp difference
// fails a test instead of passing.
std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// Copied out as plain strings because EXPECT_THROW_MSG checks the exception's message text.
const std::string OutOfRange = Expected::OutOfRange.message;
const std::string OutOfRangeLength = Expected::OutOfRangeLength.message;

// The table is indexed by type code. The codes whose component count is 0 (6, 9 to 12, 14 and 16)
// are also among the codes that Read rejects as unsupported in a later test.
TEST(AttributeSizes, MatchTheVertexLayoutTable) {
    const std::array<int, 17> bytes = {4, 8, 12, 16, 4, 4, 4, 4, 8, 4, 8, 16, 8, 8, 1, 4, 2};
    const std::array<int, 17> components = {1, 2, 3, 4, 4, 4, 0, 2, 4, 0, 0, 0, 0, 4, 0, 1, 0};
    for (std::size_t type = 0; type < AttributeSizes.size(); ++type) {
        EXPECT_EQ(AttributeSizes[type].Bytes, bytes[type]) << type;
        EXPECT_EQ(AttributeSizes[type].Components, components[type]) << type;
    }
}

// Compares each component's double bit pattern, so single-precision rounding (0.1f widened to
// double) and the sign of -0.0 must come out exactly. Components the type lacks must read as zero,
// e.g. Float1 leaves Y, Z and W at 0.
TEST(MeshResourceAttribute, DecodesEverySupportedType) {
    const auto f = [](float v) { return static_cast<double>(v); };
    struct Case {
        Type type;
        Bytes bytes;
        std::int32_t components;
        std::array<double, 4> expected;
    };
    const std::vector<Case> cases = {
        {Type::Float1, {0x00, 0x00, 0xC0, 0x3F}, 1, {1.5, 0, 0, 0}},
        {Type::Float2, {0x00, 0x00, 0xC0, 0x3F, 0x00, 0x00, 0x00, 0xC0}, 2, {1.5, -2, 0, 0}},
        {Type::Float3, {}, 3, {0.1f, -0.25, 3e38f, 0}},
        {Type::Float4, {}, 4, {1, 2, 3, f(-0.0f)}},
        // Colour bytes: X from byte 2, Y from 1, Z from 0, W from 3, each a single-precision quotient.
        {Type::Bgra8UNorm, {10, 20, 30, 40}, 4, {f(30.0f / 255.0f), f(20.0f / 255.0f), f(10.0f / 255.0f), f(40.0f / 255.0f)}},
        {Type::Bgra8UNorm, {0, 255, 128, 1}, 4, {f(128.0f / 255.0f), 1.0, 0.0, f(1.0f / 255.0f)}},
        {Type::UInt8x4, {1, 2, 3, 255}, 4, {1, 2, 3, 255}},
        {Type::Int16x2, {0xFF, 0xFF, 0x05, 0x00}, 2, {-1, 5, 0, 0}},
        {Type::Int16x4, {0x00, 0x80, 0xFF, 0x7F, 0xFF, 0xFF, 0x00, 0x00}, 4, {-32768, 32767, -1, 0}},
        {Type::UInt16x4, {0x00, 0x00, 0xFF, 0xFF, 0x01, 0x00, 0x00, 0x80}, 4, {0, 65535, 1, 32768}},
        {Type::UInt32, {0xFF, 0xFF, 0xFF, 0xFF}, 1, {4294967295.0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.type)));
        Bytes buffer = c.bytes;
        // Cases given without bytes are encoded from their expected values. The assertion then
        // checks that each buffer holds exactly one attribute of the table's size.
        if (buffer.empty()) EncodeAttribute(buffer, c.type, c.expected);
        ASSERT_EQ(buffer.size(), AttributeSizes[static_cast<std::size_t>(c.type)].Bytes);
        // The stride equals the buffer size, so only vertex 0 lies inside the buffer.
        MeshResourceAttribute reader(buffer, Attr(c.type), static_cast<std::int32_t>(buffer.size()));
        reader.Read(0);
        EXPECT_EQ(reader.ComponentCount(), c.components);
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(Current(reader)[i]), std::bit_cast<std::uint64_t>(c.expected[i]))
                << "component " << i;
        }
        // The single-precision getters must equal the expected value narrowed to float.
        EXPECT_EQ(reader.CurrentXSingle(), static_cast<float>(c.expected[0]));
        EXPECT_EQ(reader.CurrentWSingle(), static_cast<float>(c.expected[3]));
    }
}

TEST(MeshResourceAttribute, AddressesVertexByStrideAndOffset) {
    // Stride 6: a 2-byte filler, then an Int16x2 attribute at offset 2.
    Bytes buffer;
    // Each 6-byte vertex v holds -100, v*10 and -v. Vertex 3 starts at 18, so offset 2 reads bytes
    // 20 to 23, giving 30 and -3.
    for (std::int16_t v = 0; v < 4; ++v) {
        const std::int16_t values[3] = {-100, static_cast<std::int16_t>(v * 10), static_cast<std::int16_t>(-v)};
        EncodeInt16s(buffer, values);
    }
    MeshResourceAttribute reader(buffer, Attr(Type::Int16x2, 2), 6);
    reader.Read(3);
    EXPECT_EQ(Current(reader), (std::array<double, 4>{30, -3, 0, 0}));
    // A later read replaces every component, so the reader carries no state over from vertex 3.
    reader.Read(1);
    EXPECT_EQ(Current(reader), (std::array<double, 4>{10, -1, 0, 0}));
    // index x stride is 32-bit arithmetic: 2^30 x 4 wraps to 0, so it reads vertex 0.
    MeshResourceAttribute narrow(buffer, Attr(Type::Int16x2, 2), 4);
    // Reading vertex 1 first leaves -100 and 10 as the current values. The result {0, 0} therefore
    // proves that the wrapped index really read bytes 2 to 5 again.
    narrow.Read(1);
    narrow.Read(0x40000000);
    EXPECT_EQ(Current(narrow), (std::array<double, 4>{0, 0, 0, 0}));
    narrow.Read(0);
    // 0x40000001 x 4 wraps to 4, so offset 2 reads bytes 6 to 9, which hold vertex 1's -100 and
    // 10.
    narrow.Read(0x40000001);
    EXPECT_EQ(Current(narrow), (std::array<double, 4>{-100, 10, 0, 0}));
}

TEST(MeshResourceAttribute, LastVertexEndingAtBufferEndDecodes) {
    Bytes buffer;
    // Three 12-byte vertices fill 36 bytes. Vertex 2's read ends exactly at the buffer end and
    // must still succeed.
    for (int v = 0; v < 3; ++v) EncodeAttribute(buffer, Type::Float3, {double(v), 1, 2, 0});
    MeshResourceAttribute reader(buffer, Attr(Type::Float3), 12);
    reader.Read(2);
    EXPECT_EQ(Current(reader), (std::array<double, 4>{2, 1, 2, 0}));
}

TEST(MeshResourceAttribute, ShortReadKeepsComponentsDecodedBeforeIt) {
    // Vertex 1 has only its first two floats in the buffer.
    Bytes buffer;
    EncodeAttribute(buffer, Type::Float4, {1, 2, 3, 4});
    EncodeAttribute(buffer, Type::Float2, {5, 6});
    // The buffer is 24 bytes long, so vertex 1 at byte 16 has room for two floats only.
    MeshResourceAttribute reader(buffer, Attr(Type::Float4), 16);
    reader.Read(0);
    EXPECT_THROW_MSG(reader.Read(1), Platform::ArgumentOutOfRangeException, OutOfRangeLength);
    // Components are stored as each one is decoded: X and Y become 5 and 6, while Z and W keep
    // vertex 0's values.
    EXPECT_EQ(Current(reader), (std::array<double, 4>{5, 6, 3, 4}));

    // Colour bytes are read X (byte 2) first: with three bytes left, W fails after X, Y, Z.
    const Bytes colour = {10, 20, 30};
    // A read that runs out on a single byte throws IndexOutOfRange, not the length error that
    // wider components give.
    MeshResourceAttribute bytes(colour, Attr(Type::Bgra8UNorm), 4);
    EXPECT_THROW(bytes.Read(0), Platform::IndexOutOfRangeException);
    EXPECT_EQ(bytes.CurrentZ(), static_cast<double>(10.0f / 255.0f));
    EXPECT_EQ(bytes.CurrentW(), 0.0);
}

TEST(MeshResourceAttribute, RejectsStartOutsideBuffer) {
    const Bytes buffer(16, 0);
    struct Case {
        std::int32_t index, stride, offset;
    };
    // The cases are a negative index, a negative offset, a start at 20 past 16 bytes, and a start
    // at 17. The last case relies on 0x7FFFFFFF x 2 wrapping to -2 in 32-bit arithmetic. A start
    // exactly at byte 16 instead gives the length error, as the (Float1, 0) case below shows.
    for (const Case c : {Case{-1, 4, 0}, Case{0, 4, -1}, Case{5, 4, 0}, Case{0, 0, 17}, Case{0x7FFFFFFF, 2, 0}}) {
        SCOPED_TRACE(std::to_string(c.index) + " x " + std::to_string(c.stride) + " + " + std::to_string(c.offset));
        MeshResourceAttribute reader(buffer, Attr(Type::Float1, c.offset), c.stride);
        EXPECT_THROW_MSG(reader.Read(c.index), Platform::ArgumentOutOfRangeException, OutOfRange);
    }
}

TEST(MeshResourceAttribute, RejectsComponentCutShortByItsWidth) {
    // The attribute starts 1 byte short of what its first component needs
    // (or exactly at the end); the error depends on the component width.
    struct Case {
        Type type;
        std::size_t bytesLeft;
        bool byteComponents;
    };
    const std::vector<Case> cases = {
        {Type::Float1, 3, false},   {Type::Float2, 7, false},     {Type::Float3, 11, false},
        {Type::Float4, 15, false},  {Type::Int16x2, 3, false},    {Type::Int16x4, 7, false},
        {Type::UInt16x4, 7, false}, {Type::UInt32, 3, false},     {Type::Float1, 0, false},
        {Type::Bgra8UNorm, 3, true}, {Type::UInt8x4, 3, true},    {Type::UInt8x4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(static_cast<int>(c.type)) + ", " + std::to_string(c.bytesLeft) + " bytes");
        // The attribute starts at offset 8 of vertex 0. Each bytesLeft is one less than the
        // attribute's full size, or 0, so a later component runs short. For example, Float3 with
        // 11 bytes reads two floats and then finds 3 bytes for the third.
        const Bytes buffer(8 + c.bytesLeft, 0);
        MeshResourceAttribute reader(buffer, Attr(c.type, 8), 4);
        if (c.byteComponents) {
            EXPECT_THROW_MSG(reader.Read(0), Platform::IndexOutOfRangeException,
                             "Index was outside the bounds of the array.");
        } else {
            EXPECT_THROW_MSG(reader.Read(0), Platform::ArgumentOutOfRangeException, OutOfRangeLength);
        }
    }
}

TEST(MeshResourceAttribute, RejectsUnsupportedTypeBeforeReading) {
    const Bytes buffer(32, 0x11);
    // These attributes are built without Attr because codes 17 and 255 lie past the AttributeSizes
    // table. The buffer is filled with 0x11, so any byte actually read would show up as a nonzero
    // component.
    for (const int type : {6, 9, 10, 11, 12, 14, 16, 17, 255}) {
        MeshAttribute attribute;
        attribute.Type = Type{static_cast<std::uint8_t>(type)};
        MeshResourceAttribute unsupported(buffer, attribute, 4);
        EXPECT_THROW_MSG(unsupported.Read(0), Platform::NotSupportedException,
                         "Unsupported attribute type: " + std::to_string(type));
        // All components staying zero shows that the type is checked before any byte is read.
        EXPECT_EQ(Current(unsupported), (std::array<double, 4>{}));
    }
}

TEST(MeshResourceAttribute, LanesCarryTheFirstUnsignedComponentOnly) {
    Bytes u16;
    EncodeUInt16s(u16, {1023, 7, 8, 9});
    MeshResourceAttribute a13(u16, Attr(Type::UInt16x4), 8);
    // For UInt16x4 and UInt32, every lane holds the first component. The ordinary components are
    // decoded as well, so Y still reads 7.
    EXPECT_EQ(a13.Read<AttributeLanes>(0), (AttributeLanes{1023, 1023, 1023, 1023}));
    EXPECT_EQ(a13.CurrentY(), 7.0);

    Bytes u32;
    EncodeUInt32(u32, 0xFFFFFFFFu);
    MeshResourceAttribute a15(u32, Attr(Type::UInt32), 4);
    EXPECT_EQ(a15.Read<AttributeLanes>(0), (AttributeLanes{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}));

    Bytes raw;
    EncodeRawBytes(raw, {200, 1, 2, 3});
    MeshResourceAttribute a5(raw, Attr(Type::UInt8x4), 4);
    // UInt8x4 leaves the lanes empty, even though its X component decodes to 200.
    EXPECT_EQ(a5.Read<AttributeLanes>(0), (AttributeLanes{}));
    EXPECT_EQ(a5.CurrentX(), 200.0);
}

// Position (Int16x4), normal (UInt16x4) and UV (Int16x2) attributes in one
// buffer, stride 8 + 8 + 4.
struct VertexFixture {
    Bytes buffer;
    // The readers start over empty buffers. Each Add rebuilds all three over the grown buffer with
    // the same attributes, so readers replaced by a test must be replaced again after any later
    // Add.
    MeshResourceAttribute position{{}, Attr(Type::Int16x4, 0), 20};
    MeshResourceAttribute normal{{}, Attr(Type::UInt16x4, 8), 20};
    MeshResourceAttribute uv{{}, Attr(Type::Int16x2, 16), 20};

    // Appends one 20-byte vertex: four int16 position values, the normal lane followed by three
    // zero lanes, and two int16 UV values.
    void Add(std::array<std::int16_t, 4> p, std::uint16_t lane, std::array<std::int16_t, 2> t) {
        EncodeInt16s(buffer, p);
        EncodeUInt16s(buffer, {lane, 0, 0, 0});
        EncodeInt16s(buffer, t);
        position = MeshResourceAttribute(buffer, position.Attribute(), 20);
        normal = MeshResourceAttribute(buffer, normal.Attribute(), 20);
        uv = MeshResourceAttribute(buffer, uv.Attribute(), 20);
    }
};

struct Decoded {
    Ostrel::Vector3 p, n;
    Ostrel::Vector2 t;
};

Decoded Decode(VertexFixture& f, std::int32_t index) {
    Decoded d;
    ReadVertex(index, f.position, f.normal, f.uv, d.p, d.n, d.t);
    return d;
}

std::array<std::uint32_t, 3> Bits(Ostrel::Vector3 v) { return {Bits(v.X), Bits(v.Y), Bits(v.Z)}; }

// The normal comes from the position's W together with the low 10 bits of the normal's first lane.
// The hex expectations fix the exact order of float operations, so reordering or regrouping the
// arithmetic in ReadVertex breaks them.
TEST(ReadVertex, DecodesOctahedralNormalsBitExactly) {
    struct Case {
        std::array<std::int16_t, 4> position;
        std::uint16_t lane;
        std::array<std::uint32_t, 3> positionBits, normalBits;
    };
    const std::vector<Case> cases = {
        // Equator points of the octahedron.
        {{0, 0, 0, 0}, 1023, {0, 0, 0}, {0, Bits(1.0f), 0}},
        {{0, 0, 0, 0}, 0, {0, 0, 0}, {0, Bits(-1.0f), 0}},
        // Only the low 10 bits count.
        {{0, 0, 0, 0}, 1024, {0, 0, 0}, {0, Bits(-1.0f), 0}},
        // Folded corners; the zero signs follow x and y.
        {{0, 0, 0, 32767}, 1023, {0, 0, 0}, {0, 0, Bits(-1.0f)}},
        {{0, 0, 0, -32767}, 0, {0, 0, 0}, {Bits(-0.0f), Bits(-0.0f), Bits(-1.0f)}},
        // Unit extremes of the position.
        {{32767, -32768, 0, 0}, 511, {Bits(1.0f), 0xBF800100, 0}, {0, 0xBA804014, 0x3F7FFFF8}},
        // General cases, unfolded and folded.
        {{1000, -2000, 12345, 16000}, 300, {0x3CFA01F4, 0xBD7A01F4, 0x3EC0E582}, {0x3F411A58, 0xBF238510, 0x3E1B5C2B}},
        {{-5, 7, 32767, -20000}, 900, {0xB9200140, 0x396001C0, 0x3F800000}, {0xBED12BAE, 0x3F297561, 0xBF20E0C4}},
        {{0, 0, 0, 12000}, 700, {0, 0, 0}, {0x3F20B77C, 0x3F21BA16, 0x3EE8D047}},
        // Rounding witnesses: a multiplication by the reciprocal (513), y divided
        // by 1023 before doubling (84), the length summed in the stated order (1001).
        {{513, 0, 0, -32767}, 84, {0x3C804100, 0, 0}, {0xBE456E8D, 0x80000000, 0xBF7B325C}},
        {{0, 0, 0, -32105}, 1001, {0, 0, 0}, {0xBD3BD183, 0x3CB0723C, 0xBF7FABD9}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("W " + std::to_string(c.position[3]) + ", lane " + std::to_string(c.lane));
        VertexFixture f;
        // Each case gets a fresh fixture holding a single vertex with a zero UV.
        f.Add(c.position, c.lane, {0, 0});
        const Decoded d = Decode(f, 0);
        EXPECT_EQ(Bits(d.p), c.positionBits);
        EXPECT_EQ(Bits(d.n), c.normalBits);
    }
}

TEST(ReadVertex, DecodesUvInTwelveBitUnits) {
    VertexFixture f;
    // A UV of ±4095 maps exactly to ±1. The Y results show the scale is applied as one
    // multiplication by a rounded constant, so dividing by 4095 instead would change the last bit.
    f.Add({}, 0, {4095, 2048});
    f.Add({}, 0, {-4095, 3});
    Decoded d = Decode(f, 0);
    EXPECT_EQ(Bits(d.t.X), Bits(1.0f));
    EXPECT_EQ(Bits(d.t.Y), 0x3F000801u);  // 0.50012213
    d = Decode(f, 1);
    EXPECT_EQ(Bits(d.t.X), Bits(-1.0f));
    EXPECT_EQ(Bits(d.t.Y), 0x3A400C02u);  // 3 x K12, one unit above 3 / 4095
}

TEST(ReadVertex, NormalOfOtherTypesReadsAsLaneZero) {
    // A float position has no W: x = 0; a non-integer normal gives y = -1.
    Bytes buffer;
    EncodeAttribute(buffer, Type::Float3, {32767, 0, 0});
    EncodeAttribute(buffer, Type::UInt8x4, {255, 255, 255, 255});
    EncodeAttribute(buffer, Type::Float2, {0, 0});
    // The stride of 24 is 12 + 4 + 8. A float position X of 32767 still decodes to 1.0, the same
    // scale as Int16x4.
    MeshResourceAttribute position(buffer, Attr(Type::Float3, 0), 24);
    MeshResourceAttribute normal(buffer, Attr(Type::UInt8x4, 12), 24);
    MeshResourceAttribute uv(buffer, Attr(Type::Float2, 16), 24);
    Ostrel::Vector3 p, n;
    Ostrel::Vector2 t;
    ReadVertex(0, position, normal, uv, p, n, t);
    EXPECT_EQ(p, (Ostrel::Vector3{1.0f, 0, 0}));
    EXPECT_EQ(n, (Ostrel::Vector3{0, -1.0f, 0}));
}

// ReadVertex reads position, normal and UV in that order, and writes p, n and t only after all
// three reads succeed.
TEST(ReadVertex, FailsAtFirstFailingReadAndWritesNothing) {
    VertexFixture f;
    f.Add({1, 2, 3, 4}, 5, {6, 7});
    const Ostrel::Vector3 sentinel{9, 9, 9};
    Ostrel::Vector3 p = sentinel, n = sentinel;
    Ostrel::Vector2 t{9, 9};

    // The normal reader runs off the buffer: the UV reader is never asked.
    f.normal = MeshResourceAttribute(f.buffer, Attr(Type::UInt16x4, 16), 20);
    EXPECT_THROW(ReadVertex(0, f.position, f.normal, f.uv, p, n, t), Platform::ArgumentOutOfRangeException);
    // The position reader has already decoded X = 1, yet p stays untouched.
    EXPECT_EQ(f.position.CurrentX(), 1.0);
    EXPECT_EQ(f.uv.CurrentX(), 0.0);
    EXPECT_EQ(p, sentinel);
    EXPECT_EQ(n, sentinel);
    EXPECT_EQ(t, (Ostrel::Vector2{9, 9}));

    // An unsupported position type fails first.
    f.position = MeshResourceAttribute(f.buffer, Attr(Type::Undecoded6, 0), 20);
    EXPECT_THROW(ReadVertex(0, f.position, f.normal, f.uv, p, n, t), Platform::NotSupportedException);
    EXPECT_EQ(p, sentinel);
}

}  // namespace
