// The buffer routines run the streaming engine over memory, so both forms give the same bytes.

#include <cstring>

#include "codec/rle.h"
#include "codec/rle_engine.h"
#include "codec/rle_stream.h"

namespace quob {

namespace {

class VectorSink final : public ByteSink {
  public:
    explicit VectorSink(ByteBuffer& target) : target_(target) {}
    void Write(const std::uint8_t* data, std::size_t n) override {
        target_.insert(target_.end(), data, data + n);
        appended_ = target_.size();
    }
    bool WritesAhead() override { return true; }
    void WriteAhead(std::uint64_t distance, const std::uint8_t* data, std::size_t n) override {
        const auto at = static_cast<std::size_t>(appended_ + distance);
        if (target_.size() < at + n) {
            target_.resize(at + n);
        }
        std::memcpy(target_.data() + at, data, n);
    }
    void AppendWrittenAhead(std::uint64_t n) override { appended_ += n; }

  private:
    ByteBuffer& target_;
    std::uint64_t appended_ = 0;
};

}  // namespace

void RleEncode(ByteBuffer& buffer, bool& hasRuns) {
    hasRuns = false;
    MemorySource source(buffer.data(), buffer.size());
    ByteBuffer encoded;
    VectorSink sink(encoded);
    const RleMeasurement measured = rle_detail::EncodeStream(
        source, &sink, [&](std::uint64_t size) { encoded.reserve(static_cast<std::size_t>(size)); },
        {});
    buffer.swap(encoded);
    hasRuns = measured.hasRuns;
}

void RleDecode(ByteBuffer& buffer) {
    MemorySource source(buffer.data(), buffer.size());
    // Decoded at once, without a checking pass first: the output grows as it comes and replaces
    // the buffer only when the whole stream was consistent.
    ByteBuffer decoded;
    decoded.reserve(buffer.size());
    VectorSink sink(decoded);
    rle_detail::DecodeStream(source, &sink, {});
    buffer.swap(decoded);
}

}  // namespace quob
