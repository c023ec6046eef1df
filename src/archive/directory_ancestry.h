// The parent links of a table's directories while mounting links them, with
// a cheap test for "would this move make a directory its own ancestor".
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sorvane {

// A link-cut forest over the nodes 0..count-1 (no re-rooting): Link, Cut and
// Root cost O(log n) amortised, so deep or hostile trees stay cheap.
class DirectoryAncestry {
public:
    explicit DirectoryAncestry(std::size_t count);

    // Makes parent the parent of child, which must have no parent.
    void Link(std::size_t child, std::size_t parent);
    // Detaches child from its parent, if it has one.
    void Cut(std::size_t child);
    // The top of node's tree.
    std::size_t Root(std::size_t node);

private:
    // Splay-tree links; 0 is "none", node i lives at i + 1. A parent that does
    // not list the node as a child is its path parent.
    struct Node {
        std::uint32_t left = 0;
        std::uint32_t right = 0;
        std::uint32_t parent = 0;
    };

    bool IsSplayRoot(std::uint32_t x) const;
    void Rotate(std::uint32_t x);
    void Splay(std::uint32_t x);
    void Access(std::uint32_t x);

    std::vector<Node> nodes_;
};

}  // namespace Sorvane
