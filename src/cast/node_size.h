// Checked node sizes shared by CastNode::DataSize and the writer.
#pragma once

#include "cast/cast_node.h"

#include <cstdint>
#include <vector>

namespace Druvo::Detail {

// Size of node and its subtree, summed in 64 bits; OverflowException once it
// leaves the signed 32-bit range. With preorder given, every node's size is
// appended in the order the writer visits the nodes, parents first.
std::int32_t MeasureNode(const CastNode& node, std::vector<std::int32_t>* preorder);

}  // namespace Druvo::Detail
