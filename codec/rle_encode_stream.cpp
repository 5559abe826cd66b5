// Encoder: a first parse measures the stream and keeps sections 1 and 2, in memory while they
// are small and in scratch files beyond that; the data section is then written by
// walking the input with those counts. When no scratch file can be used, the count sections
// are produced by parsing the input again, once per section, so memory stays bounded either way.

#include <algorithm>
#include <cstdint>
#include <memory>

#include "codec/block_io.h"
#include "codec/count_section.h"
#include "codec/rle_engine.h"
#include "codec/rle_stream.h"
#include "codec/segment_parser.h"

namespace quob {

namespace rle_detail {

namespace {

constexpr std::uint64_t kInMemorySectionsCap = std::uint64_t{8} << 20;
constexpr std::size_t kDataCursorBlock = std::size_t{256} << 10;

enum class CountStore {
    kNone,     // only measured: the sections are parsed again when written
    kMemory,   // kept in memory
    kSpilled,  // kept in scratch files
};

struct EncodePlan {
    ParseTotals totals;
    std::uint64_t inputSize = 0;
    std::uint64_t lengthsSize = 0;  // section 1 without Z and terminator
    std::uint64_t repeatsSize = 0;
    std::uint64_t repeatedBytes = 0;  // input bytes not in the data section
    CountStore store = CountStore::kMemory;
    CountSection lengths;
    CountSection repeats;

    std::uint64_t EncodedSize() const {
        return inputSize == 0 ? 0 : 2 + lengthsSize + repeatsSize + inputSize - repeatedBytes;
    }
    void DropCounts() {
        store = CountStore::kNone;
        lengths.Clear();
        repeats.Clear();
    }
};

// Reports progress over several passes as one rising figure that ends at the input size.
class PassProgress {
  public:
    PassProgress(const RleProgress& progress, std::uint64_t size, int passes)
        : progress_(progress), size_(size), passes_(static_cast<std::uint64_t>(passes)) {}
    void StartPass(int index) { pass_ = static_cast<std::uint64_t>(index); }
    void operator()(std::uint64_t done) const {
        if (progress_) {
            progress_((pass_ * size_ + done) / passes_);
        }
    }

  private:
    const RleProgress& progress_;
    std::uint64_t size_;
    std::uint64_t passes_;
    std::uint64_t pass_ = 0;
};

// Measures the input; keepCounts: keep the count sections for writing them.
void Measure(ByteSource& in, bool keepCounts, ScratchSpace* scratch, EncodePlan& plan,
             const PassProgress& progress) {
    plan.inputSize = in.Size();
    plan.store = keepCounts ? CountStore::kMemory : CountStore::kNone;
    plan.totals = ParseSegments(
        in,
        [&](std::uint64_t literals, std::uint64_t repeats) {
            plan.lengthsSize += literals / 255 + 1;
            plan.repeatsSize += repeats / 255 + 1;
            plan.repeatedBytes += repeats;
            if (plan.store == CountStore::kNone) {
                return;
            }
            if (plan.store == CountStore::kMemory &&
                plan.lengthsSize + plan.repeatsSize > kInMemorySectionsCap) {
                if (plan.lengths.Spill(scratch) && plan.repeats.Spill(scratch)) {
                    plan.store = CountStore::kSpilled;
                } else {
                    plan.DropCounts();
                    return;
                }
            }
            plan.lengths.Append(literals);
            plan.repeats.Append(repeats);
        },
        progress);
    if (plan.store == CountStore::kSpilled && !(plan.lengths.Finish() && plan.repeats.Finish())) {
        plan.DropCounts();
    }
}

// Copies the literal stretches of the input to out, skipping the repeated bytes.
class DataSectionWriter {
  public:
    DataSectionWriter(ByteSource& in, BufferedSink& out)
        : cursor_(in, 0, kDataCursorBlock), out_(out), size_(in.Size()) {}

    void Segment(std::uint64_t literals, std::uint64_t repeats) {
        cursor_.CopyTo(out_, literals, 0);
        cursor_.Skip(repeats);
    }

    // Segment() for each pair literals[k], repeats[k]. Inputs of short segments have one per few
    // bytes, so this loop keeps its positions in locals: a store through a byte pointer may alias
    // any member and would force the members back to memory for every segment.
    void Segments(const std::uint64_t* literals, const std::uint64_t* repeats, std::size_t count) {
        std::size_t k = 0;
        while (k < count) {
            std::size_t available = 0;
            const std::uint8_t* const window = cursor_.Buffered(available);
            std::size_t used = 0;
            std::size_t room = 0;
            std::uint8_t* const first = out_.Room(room);
            std::uint8_t* dst = first;
            for (; k < count; ++k) {
                const std::uint64_t n = literals[k];
                if (n > kShortStretch || n > room || n > available - used ||
                    repeats[k] > available - used - n) {
                    break;
                }
                for (std::size_t b = 0; b < n; ++b) {
                    dst[b] = window[used + b];
                }
                dst += n;
                room -= n;
                used += n + repeats[k];
            }
            out_.Commit(static_cast<std::size_t>(dst - first));
            cursor_.Advance(used);
            if (k < count) {
                Segment(literals[k], repeats[k]);
                ++k;
            }
        }
    }

    void Finish() { cursor_.CopyTo(out_, size_ - cursor_.Position(), 0); }
    std::uint64_t Position() const { return cursor_.Position(); }

  private:
    static constexpr std::size_t kShortStretch = 16;

    SourceCursor cursor_;
    BufferedSink& out_;
    std::uint64_t size_;
};

void WriteKept(ByteSource& in, const EncodePlan& plan, BufferedSink& out, PassProgress& progress) {
    out.Put(plan.totals.zeroCount);
    plan.lengths.WriteTo(out);
    out.Put(0);
    plan.repeats.WriteTo(out);
    progress.StartPass(1);
    DataSectionWriter data(in, out);
    CountSection::Reader lengthReader(plan.lengths);
    CountSection::Reader repeatReader(plan.repeats);
    constexpr std::size_t kBatch = 4096;
    std::uint64_t literals[kBatch];
    std::uint64_t repeats[kBatch];
    std::uint64_t nextProgress = kProgressStep;
    for (std::uint64_t left = plan.totals.segments; left > 0;) {
        const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(left, kBatch));
        lengthReader.Take(literals, count);
        repeatReader.Take(repeats, count);
        data.Segments(literals, repeats, count);
        left -= count;
        if (data.Position() >= nextProgress) {
            progress(data.Position());
            nextProgress = data.Position() + kProgressStep;
        }
    }
    data.Finish();
}

void WriteReparsed(ByteSource& in, const EncodePlan& plan, BufferedSink& out,
                   PassProgress& progress) {
    out.Put(plan.totals.zeroCount);
    progress.StartPass(3);
    ParseSegments(
        in, [&](std::uint64_t literals, std::uint64_t) { out.PutCount(literals); }, progress);
    out.Put(0);
    progress.StartPass(4);
    ParseSegments(
        in, [&](std::uint64_t, std::uint64_t repeats) { out.PutCount(repeats); }, progress);
    progress.StartPass(5);
    DataSectionWriter data(in, out);
    ParseSegments(
        in, [&](std::uint64_t literals, std::uint64_t repeats) { data.Segment(literals, repeats); },
        progress);
    data.Finish();
}

}  // namespace

RleMeasurement EncodeStream(ByteSource& in, ByteSink* out,
                            const std::function<void(std::uint64_t)>& onMeasured,
                            const RleProgress& progress, ScratchSpace* scratch) {
    const std::uint64_t size = in.Size();
    // Measuring is the first half of the reported progress when the stream is written too.
    PassProgress measureProgress(progress, size, out ? 2 : 1);
    EncodePlan plan;
    Measure(in, out != nullptr, scratch, plan, measureProgress);
    const RleMeasurement result{plan.EncodedSize(), plan.totals.segments > 0};
    if (out == nullptr || size == 0) {
        return result;
    }
    if (onMeasured) {
        onMeasured(result.encodedSize);
    }
    BufferedSink sink(*out, static_cast<std::size_t>(std::min<std::uint64_t>(
                                BufferedSink::kDefaultCapacity, result.encodedSize)));
    if (plan.store != CountStore::kNone) {
        PassProgress writeProgress(progress, size, 2);
        WriteKept(in, plan, sink, writeProgress);
    } else {
        PassProgress writeProgress(progress, size, 6);
        WriteReparsed(in, plan, sink, writeProgress);
    }
    sink.Flush();
    if (progress) {
        progress(size);
    }
    return result;
}

}  // namespace rle_detail

RleMeasurement RleMeasureStream(ByteSource& in, const RleProgress& progress) {
    return rle_detail::EncodeStream(in, nullptr, {}, progress);
}

RleMeasurement RleEncode(ByteSource& in, ByteSink& out, const RleProgress& progress,
                         ScratchSpace* scratch) {
    return rle_detail::EncodeStream(in, &out, {}, progress, scratch);
}

}  // namespace quob
