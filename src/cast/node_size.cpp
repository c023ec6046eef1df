// One bottom-up pass over a subtree that sizes every node record.
#include "cast/node_size.h"

#include "platform/errors.h"
#include "platform/text.h"

#include <cstddef>
#include <limits>
#include <memory>
#include <string>

namespace Druvo::Detail {

namespace {

// A node with no properties or children measures exactly this.
constexpr std::int64_t NodeHeaderSize = 24;
constexpr std::int64_t PropertyHeaderSize = 8;
constexpr std::int64_t MaxNodeSize = std::numeric_limits<std::int32_t>::max();

// size stays within 0..MaxNodeSize, so the subtraction cannot overflow.
std::int64_t Grow(std::int64_t size, std::int64_t bytes) {
    // This rejects negative counts and any sum past MaxNodeSize: 2147483600 plus 100 throws.
    if (bytes < 0 || bytes > MaxNodeSize - size) throw Platform::OverflowException();
    return size + bytes;
}

}  // namespace

std::int32_t MeasureNode(const CastNode& node, std::vector<std::int32_t>* preorder) {
    std::size_t slot = 0;
    if (preorder) {
        // The slot is taken before the children are visited and filled last, so a parent's entry
        // comes before its descendants' entries.
        slot = preorder->size();
        preorder->push_back(0);
    }
    std::int64_t size = NodeHeaderSize;
    for (const auto& [name, property] : node.Properties) {
        size = Grow(size, PropertyHeaderSize);
        size = Grow(size, static_cast<std::int64_t>(Platform::Text::Utf8Length(name)));
        // Each property adds 8 header bytes, its name's UTF-8 length and its data, and Grow checks
        // each addition.
        size = Grow(size, property->DataSize64());
    }
    for (const auto& child : node.Children()) size = Grow(size, MeasureNode(*child, preorder));
    if (preorder) (*preorder)[slot] = static_cast<std::int32_t>(size);
    // Grow kept size within MaxNodeSize, so the narrowing keeps its value.
    return static_cast<std::int32_t>(size);
}

}  // namespace Druvo::Detail
