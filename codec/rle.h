#pragma once

// The run-length codec on whole buffers: the streaming routines of rle_stream.h run over memory.
// Stream layout: zero count Z, chunked literal lengths, terminator 00; chunked repeat counts;
// the literal bytes. Chunked count c: floor(c/255) bytes FF, then c mod 255.

#include <cstdint>
#include <vector>

namespace quob {

using ByteBuffer = std::vector<std::uint8_t>;

// Replaces `buffer` (at least one byte) with its encoding. hasRuns: at least one segment.
// Inputs whose literal lengths would need more than 255 zero entries get a shifted segment
// boundary, so every stream written here decodes back to its input.
// An empty buffer stays empty. On failure (std::bad_alloc) the buffer is unchanged.
void RleEncode(ByteBuffer& buffer, bool& hasRuns);

// Replaces `buffer` with the decoding of the stream it holds; an empty buffer stays empty.
// Throws RleStreamError when it is not a consistent stream, or std::bad_alloc when its output
// does not fit in memory; the buffer is then unchanged.
void RleDecode(ByteBuffer& buffer);

}  // namespace quob
