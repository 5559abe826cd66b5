// Any non-empty input: the encoding is the model's (the described encoder's under the
// zero-count limit), it decodes back, and the streaming forms over short reads give the same
// bytes.

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "codec/rle.h"
#include "codec/rle_stream.h"
#include "tests/codec/codec_path_skip.h"
#include "tests/codec/rle_model.h"
#include "tests/support/memory_bytes.h"

namespace {

using quob::test::TrickleSource;
using quob::test::VectorSink;

void Require(bool condition) {
    if (!condition) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    quob::test::EndWhenForcedCodecPathIsMissing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const quob::ByteBuffer input(data, data + size);
    bool modelRuns = false;
    const quob::ByteBuffer expected = quob::test::ModelEncode(input, modelRuns);
    // Under the zero-count limit the stream is the one the byte-by-byte encoder writes.
    bool literalRuns = false;
    if (const auto described = quob::test::LiteralEncode(input, literalRuns)) {
        Require(*described == expected && literalRuns == modelRuns);
    }

    quob::ByteBuffer buffer = input;
    bool hasRuns = false;
    quob::RleEncode(buffer, hasRuns);
    Require(buffer == expected && hasRuns == modelRuns);
    Require(quob::test::ModelDecode(buffer) == input);

    TrickleSource source(data, size, 5);
    VectorSink encoded;
    Require(quob::RleEncode(source, encoded).encodedSize == expected.size());
    Require(encoded.bytes == expected);

    TrickleSource stream(encoded.bytes, 5);
    Require(quob::RleCheckStream(stream) == size);
    VectorSink decoded;
    Require(quob::RleDecode(stream, decoded) == size && decoded.bytes == input);
    return 0;
}
