// Link-cut forest: splay trees over preferred paths, ordered by depth.
#include "archive/directory_ancestry.h"

namespace Sorvane {

// Holds one slot more than count, because slot 0 means none.
DirectoryAncestry::DirectoryAncestry(std::size_t count) : nodes_(count + 1) {}

// x tops its splay tree when it has no parent, or when its parent holds it only as a path parent
// and not as a left or right child.
bool DirectoryAncestry::IsSplayRoot(std::uint32_t x) const {
    const std::uint32_t p = nodes_[x].parent;
    return p == 0 || (nodes_[p].left != x && nodes_[p].right != x);
}

// Lifts x above p while keeping depth order; g's child link is changed only when p was a real
// child of g, otherwise x just takes over p's path parent.
void DirectoryAncestry::Rotate(std::uint32_t x) {
    const std::uint32_t p = nodes_[x].parent;
    const std::uint32_t g = nodes_[p].parent;
    if (!IsSplayRoot(p)) {
        if (nodes_[g].left == p) {
            nodes_[g].left = x;
        } else {
            nodes_[g].right = x;
        }
    }
    nodes_[x].parent = g;
    if (nodes_[p].left == x) {
        nodes_[p].left = nodes_[x].right;
        if (nodes_[x].right != 0) nodes_[nodes_[x].right].parent = p;
        nodes_[x].right = p;
    } else {
        nodes_[p].right = nodes_[x].left;
        if (nodes_[x].left != 0) nodes_[nodes_[x].left].parent = p;
        nodes_[x].left = p;
    }
    nodes_[p].parent = x;
}

void DirectoryAncestry::Splay(std::uint32_t x) {
    while (!IsSplayRoot(x)) {
        const std::uint32_t p = nodes_[x].parent;
        if (!IsSplayRoot(p)) {
            const std::uint32_t g = nodes_[p].parent;
            // When x and p lie on the same side, p is rotated first (zig-zig); otherwise x is
            // rotated twice (zig-zag).
            const bool sameSide = (nodes_[g].left == p) == (nodes_[p].left == x);
            Rotate(sameSide ? p : x);
        }
        Rotate(x);
    }
}

// Makes the path from x's tree root down to x one splay tree, with x at its top.
void DirectoryAncestry::Access(std::uint32_t x) {
    std::uint32_t below = 0;
    // At each step y is splayed, its deeper preferred path is swapped for the path built so far,
    // and the walk climbs by y's path parent.
    for (std::uint32_t y = x; y != 0; below = y, y = nodes_[y].parent) {
        Splay(y);
        nodes_[y].right = below;
    }
    Splay(x);
}

void DirectoryAncestry::Link(std::size_t child, std::size_t parent) {
    const auto c = static_cast<std::uint32_t>(child + 1);
    // After Access, c tops its splay tree with an empty right side, and with no parent its left
    // side is empty too, so this link makes c's tree a path child of parent.
    Access(c);
    nodes_[c].parent = static_cast<std::uint32_t>(parent + 1);
}

void DirectoryAncestry::Cut(std::size_t child) {
    const auto c = static_cast<std::uint32_t>(child + 1);
    Access(c);
    // After Access, the left subtree holds exactly c's ancestors, so detaching it separates them
    // from c.
    const std::uint32_t above = nodes_[c].left;
    if (above != 0) {
        nodes_[above].parent = 0;
        nodes_[c].left = 0;
    }
}

std::size_t DirectoryAncestry::Root(std::size_t node) {
    auto x = static_cast<std::uint32_t>(node + 1);
    Access(x);
    while (nodes_[x].left != 0) x = nodes_[x].left;
    Splay(x);
    return x - 1;
}

}  // namespace Sorvane
