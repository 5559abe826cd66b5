#pragma once

// The one encoder and decoder behind both the buffer and the streaming routines.

#include <cstdint>
#include <functional>

#include "codec/rle_stream.h"

namespace quob::rle_detail {

// Measures `in` and, when out is given, writes its encoding there; onMeasured(encodedSize) is
// called before the first byte is written. scratch: see RleEncode.
RleMeasurement EncodeStream(ByteSource& in, ByteSink* out,
                            const std::function<void(std::uint64_t)>& onMeasured,
                            const RleProgress& progress, ScratchSpace* scratch = nullptr);

// Decodes `in` into out, or only checks it and counts the decoded bytes when out is null.
std::uint64_t DecodeStream(ByteSource& in, ByteSink* out, const RleProgress& progress);

}  // namespace quob::rle_detail
