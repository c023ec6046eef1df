// Writes a Cast node tree as a Cast file (version 1), front to back, without
// seeking.
#pragma once

#include "cast/cast_node.h"
#include "cast/cast_property.h"
#include "platform/binary_io.h"
#include "platform/stream.h"

#include <string_view>

namespace Druvo::CastWriter {

// The whole file at the stream's position. The stream stays open and is
// flushed, also when writing fails; the error then passes on unchanged.
// "Stream was not writable." for a stream that cannot be written. A tree too
// large for the 32-bit node size field is refused with OverflowException
// before its first byte.
void Save(Platform::Stream& stream, const CastNode& root);
// File header and root node on a writer the caller holds; neither flushes nor
// finishes it.
void Save(Platform::BinaryWriter& writer, const CastNode& root);
// One node record with its properties and all its descendants.
void SaveNode(Platform::BinaryWriter& writer, const CastNode& node);
// One property record. After its header and name: NotSupportedException for
// an unknown identifier, InvalidCastException for a class that does not match
// its identifier, OverflowException for a value block over 2^31 - 1 bytes.
// A name over 65535 UTF-8 bytes is refused with OverflowException before
// anything is written.
void SaveProperty(Platform::BinaryWriter& writer, std::u16string_view name, const CastProperty& property);

}  // namespace Druvo::CastWriter
