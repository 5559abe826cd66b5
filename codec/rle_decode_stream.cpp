// Decoder. Three read positions move through the stream independently: the literal lengths
// from index 1, the repeat counts from just after the terminator, the literal bytes from the
// start of the data section. Each may run on into the following sections of an odd stream;
// only reading past the end of the input is an error.

#include <algorithm>
#include <cstring>
#include <memory>

#include "codec/block_io.h"
#include "codec/rle_engine.h"
#include "codec/rle_stream.h"
#include "codec/run_scan.h"

namespace quob {

namespace rle_detail {

namespace {

constexpr std::size_t kScanBlock = std::size_t{256} << 10;
constexpr std::size_t kCountCursorBlock = std::size_t{64} << 10;
constexpr std::size_t kDataCursorBlock = std::size_t{256} << 10;
constexpr std::uint64_t kDecodeProgressStep = std::uint64_t{4} << 20;

[[noreturn]] void ThrowNoStream(const char* what) {
    throw RleStreamError(what);
}

struct SectionLayout {
    std::uint64_t terminator = 0;
    std::uint64_t dataStart = 0;
};

// The terminator is the (Z + 1)-th byte 00 after byte 0; every byte before it that is not FF
// ends one length entry, and section 2 ends after as many bytes that are not FF.
SectionLayout LocateSections(ByteSource& in) {
    const std::uint64_t size = in.Size();
    const std::size_t blockSize =
        static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, size));
    std::unique_ptr<std::uint8_t[]> block(new std::uint8_t[blockSize]);
    std::uint8_t zeroCount = 0;
    ReadExact(in, 0, &zeroCount, 1);

    SectionLayout layout;
    std::uint64_t zerosSeen = 0;
    std::uint64_t entries = 0;
    bool found = false;
    for (std::uint64_t offset = 1; offset < size && !found;) {
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size - offset));
        ReadExact(in, offset, block.get(), n);
        const std::uint8_t* p = block.get();
        const std::uint8_t* end = p + n;
        for (;;) {
            const auto* zero = static_cast<const std::uint8_t*>(
                std::memchr(p, 0, static_cast<std::size_t>(end - p)));
            if (zero == nullptr) {
                entries += CountCountEnds(p, static_cast<std::size_t>(end - p));
                break;
            }
            entries += CountCountEnds(p, static_cast<std::size_t>(zero - p));
            if (zerosSeen == zeroCount) {
                layout.terminator = offset + static_cast<std::uint64_t>(zero - block.get());
                found = true;
                break;
            }
            ++zerosSeen;
            ++entries;
            p = zero + 1;
        }
        offset += n;
    }
    if (!found) {
        ThrowNoStream("run-length stream without a terminator");
    }

    layout.dataStart = layout.terminator + 1;
    std::uint64_t remaining = entries;
    for (std::uint64_t offset = layout.terminator + 1; remaining > 0;) {
        if (offset >= size) {
            ThrowNoStream("run-length stream with too few repeat counts");
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size - offset));
        ReadExact(in, offset, block.get(), n);
        const std::size_t ends = CountCountEnds(block.get(), n);
        if (ends < remaining) {
            remaining -= ends;
            offset += n;
            continue;
        }
        for (std::size_t k = 0;; ++k) {
            if (block[k] != 0xFF && --remaining == 0) {
                layout.dataStart = offset + k + 1;
                break;
            }
        }
    }
    return layout;
}

// The output of a small stream is small too, though it may be up to 255 times as long.
std::size_t SinkCapacity(std::uint64_t inputSize) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(
        BufferedSink::kDefaultCapacity, std::max<std::uint64_t>(4096, inputSize * 8)));
}

// Output of a real decode: literal bytes and repeats go to a buffered sink.
class DecodeOutput {
  public:
    DecodeOutput(ByteSource& in, std::uint64_t dataStart, ByteSink& out)
        : data_(in, dataStart, kDataCursorBlock), sink_(out, SinkCapacity(in.Size())) {}
    std::uint64_t DataPosition() const { return data_.Position(); }
    void CopyLiterals(std::uint64_t n) { last_ = data_.CopyTo(sink_, n, last_); }
    void RepeatLast(std::uint64_t n) { sink_.Fill(last_, n); }
    std::uint64_t Finish() {
        sink_.Flush();
        return sink_.Written();
    }

  private:
    SourceCursor data_;
    BufferedSink sink_;
    std::uint8_t last_ = 0;
};

// Output of a check: only positions and lengths, no byte is read from the data section.
class CheckOutput {
  public:
    CheckOutput(ByteSource& in, std::uint64_t dataStart) : size_(in.Size()), position_(dataStart) {}
    std::uint64_t DataPosition() const { return position_; }
    void CopyLiterals(std::uint64_t n) {
        if (n > size_ - position_) {
            ThrowNoStream("run-length stream ends early");
        }
        position_ += n;
        decoded_ += n;
    }
    void RepeatLast(std::uint64_t n) { decoded_ += n; }
    std::uint64_t Finish() const { return decoded_; }

  private:
    std::uint64_t size_;
    std::uint64_t position_;
    std::uint64_t decoded_ = 0;
};

template <class Output>
void RunPasses(ByteSource& in, const SectionLayout& layout, Output& output,
               const RleProgress& progress) {
    const std::uint64_t size = in.Size();
    SourceCursor lengths(in, 1, kCountCursorBlock);
    SourceCursor repeats(in, layout.terminator + 1, kCountCursorBlock);
    std::uint8_t c = lengths.Next();
    std::uint8_t r = repeats.Next();
    std::uint64_t nextProgress = kDecodeProgressStep;
    do {
        if (c == 0) {
            output.CopyLiterals(size - output.DataPosition());
            break;
        }
        output.CopyLiterals(c);
        while (c == 0xFF) {
            c = lengths.Next();
            output.CopyLiterals(c);
        }
        c = lengths.Next();
        output.RepeatLast(r);
        while (r == 0xFF) {
            r = repeats.Next();
            output.RepeatLast(r);
        }
        r = repeats.Next();
        if (progress && output.DataPosition() >= nextProgress) {
            progress(output.DataPosition());
            nextProgress = output.DataPosition() + kDecodeProgressStep;
        }
    } while (output.DataPosition() < size);
}

}  // namespace

std::uint64_t DecodeStream(ByteSource& in, ByteSink* out, const RleProgress& progress) {
    if (in.Size() == 0) {
        return 0;
    }
    const SectionLayout layout = LocateSections(in);
    if (out == nullptr) {
        CheckOutput check(in, layout.dataStart);
        RunPasses(in, layout, check, progress);
        return check.Finish();
    }
    DecodeOutput output(in, layout.dataStart, *out);
    RunPasses(in, layout, output, progress);
    const std::uint64_t decoded = output.Finish();
    if (progress) {
        progress(in.Size());
    }
    return decoded;
}

}  // namespace rle_detail

std::uint64_t RleDecode(ByteSource& in, ByteSink& out, const RleProgress& progress) {
    return rle_detail::DecodeStream(in, &out, progress);
}

std::uint64_t RleCheckStream(ByteSource& in, const RleProgress& progress) {
    return rle_detail::DecodeStream(in, nullptr, progress);
}

}  // namespace quob
