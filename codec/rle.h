#pragma once

// The run-length codec on whole buffers and on single files.
// Stream layout: zero count Z, chunked literal lengths, terminator 00; chunked repeat counts;
// the literal bytes. Chunked count c: floor(c/255) bytes FF, then c mod 255.

#include <cstdint>
#include <string>
#include <vector>

namespace quob {

using ByteBuffer = std::vector<std::uint8_t>;

// Stores value at buffer[position] (growing the buffer when needed) and advances position.
void AppendByte(ByteBuffer& buffer, std::int32_t& position, std::uint8_t value);

// Returns buffer[position] and advances position. Throws RleStreamError outside the buffer.
std::uint8_t ReadByte(const ByteBuffer& buffer, std::int32_t& position);

// Replaces `buffer` (at least one byte) with its encoding. hasRuns: at least one segment.
// Inputs whose literal lengths would need more than 255 zero entries get a shifted segment
// boundary, so every stream written here decodes back to its input.
// On failure (out of memory) the buffer is unchanged.
void RleEncode(ByteBuffer& buffer, bool& hasRuns);

// Replaces `buffer` with the decoding of the stream it holds. Throws RleStreamError when it is
// not a consistent stream; the buffer is then unchanged.
void RleDecode(ByteBuffer& buffer);

// Reads the whole file. Throws on an I/O error or an empty file.
ByteBuffer LoadFile(const std::string& path);

// Rewrite one file in place with its encoding / decoding. Never throw.
// RleCompressFile: true when the file was rewritten and its encoding has a segment.
// RleDecompressFile: true when the file was rewritten.
// An empty, unreadable or (for decoding) inconsistent file is left unchanged with result false.
bool RleCompressFile(const std::string& path);
bool RleDecompressFile(const std::string& path);

}  // namespace quob
