// Any bytes: the decoder must agree with the plain model on the output or on failing, and the
// check must fail exactly when decoding does and count the same length.

#include <cstdint>
#include <cstdlib>

#include "codec/rle.h"
#include "codec/rle_stream.h"
#include "tests/codec/rle_model.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1 << 16)) {
        return -1;
    }
    const quob::ByteBuffer stream(data, data + size);
    const auto expected = quob::test::ModelDecode(stream);

    quob::MemorySource source(data, size);
    bool checked = true;
    std::uint64_t checkedLength = 0;
    try {
        checkedLength = quob::RleCheckStream(source);
    } catch (const quob::RleStreamError&) {
        checked = false;
    }

    quob::ByteBuffer buffer = stream;
    try {
        quob::RleDecode(buffer);
    } catch (const quob::RleStreamError&) {
        if (expected || checked || buffer != stream) {
            std::abort();
        }
        return 0;
    }
    // An empty input decodes to nothing here, where the model has no byte 0 to read.
    if (size == 0) {
        return buffer.empty() ? 0 : (std::abort(), 0);
    }
    if (!expected || *expected != buffer || !checked || checkedLength != buffer.size()) {
        std::abort();
    }
    return 0;
}
