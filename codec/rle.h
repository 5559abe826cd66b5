#pragma once

// The run-length codec on whole buffers and on single files.
// Stream layout: zero count Z, chunked literal lengths, terminator 00; chunked repeat counts;
// the literal bytes. Chunked count c: floor(c/255) bytes FF, then c mod 255.

#include <cstdint>
#include <string>
#include <vector>

namespace quob {

using ByteBuffer = std::vector<std::uint8_t>;

// Stores value at buffer[position] and advances position. A position at or past the end first
// grows the buffer to position + 1 bytes, content kept. Throws std::out_of_range when negative.
void AppendByte(ByteBuffer& buffer, std::int32_t& position, std::uint8_t value);

// Returns buffer[position] and advances position. Throws RleStreamError outside the buffer.
std::uint8_t ReadByte(const ByteBuffer& buffer, std::int32_t& position);

// Replaces `buffer` (at least one byte) with its encoding. hasRuns: at least one segment.
// Inputs whose literal lengths would need more than 255 zero entries get a shifted segment
// boundary, so every stream written here decodes back to its input.
// An empty buffer stays empty. On failure (std::bad_alloc) the buffer is unchanged.
void RleEncode(ByteBuffer& buffer, bool& hasRuns);

// Replaces `buffer` with the decoding of the stream it holds; an empty buffer stays empty.
// Throws RleStreamError when it is not a consistent stream, or std::bad_alloc when its output
// does not fit in memory; the buffer is then unchanged.
void RleDecode(ByteBuffer& buffer);

// Reads the whole file. Throws quob::Error on an I/O error, a file that is not a regular file
// (symbolic links are not followed) or an empty file.
ByteBuffer LoadFile(const std::string& path);

// Rewrite one file in place with its encoding / decoding. Never throw.
// RleCompressFile: true when the file was rewritten and its encoding has a segment.
// RleDecompressFile: true when the file was rewritten.
// The result goes to a hidden temporary file beside it, which replaces the file (keeping its
// mode) only when complete. On any failure the file is unchanged and no temporary file is left;
// an empty, unreadable, read-only, non-regular or (for decoding) inconsistent file fails so.
// Memory use does not grow with the file's size.
bool RleCompressFile(const std::string& path);
bool RleDecompressFile(const std::string& path);

}  // namespace quob
