// Encoder: a first parse measures the stream and keeps sections 1 and 2, in memory while they
// are small and in scratch files beyond that; the data section is then written by
// walking the input with those counts. When no scratch file can be used, the count sections
// are produced by parsing the input again, once per section, so memory stays bounded either way.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/block_io.h"
#include "codec/count_section.h"
#include "codec/rle_engine.h"
#include "codec/rle_stream.h"
#include "codec/segment_parser.h"

namespace quob {

namespace rle_detail {

namespace {

// Counts up to this size stay in memory (a few percent of a large mixed input); beyond it they go
// to scratch files, so memory stays bounded.
constexpr std::uint64_t kInMemorySectionsCap = std::uint64_t{24} << 20;
constexpr std::size_t kDataCursorBlock = std::size_t{256} << 10;

enum class CountStore {
    kNone,     // only measured: the sections are parsed again when written
    kMemory,   // kept in memory
    kSpilled,  // kept in scratch files
};

// Counts are taken in place this many at a time.
constexpr std::size_t kCountRoom = 4096;

struct EncodePlan {
    // The count sections of an input of `size` bytes take at most about half of it.
    explicit EncodePlan(std::uint64_t size) : lengths(BlockSize(size)), repeats(BlockSize(size)) {}
    static std::size_t BlockSize(std::uint64_t size) {
        return static_cast<std::size_t>(
            std::clamp<std::uint64_t>(size / 2 + 16, kCountRoom, CountSection::kLargestBlock));
    }

    ParseTotals totals;
    std::uint64_t inputSize = 0;
    CountStore store = CountStore::kMemory;
    CountSection lengths;
    CountSection repeats;

    std::uint64_t EncodedSize() const {
        return inputSize == 0
                   ? 0
                   : 2 + totals.lengthsSize + totals.repeatsSize + inputSize - totals.repeatedBytes;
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

// Room for counts nobody keeps.
struct DiscardedCounts {
    std::uint8_t lengths[kCountRoom];
    std::uint8_t repeats[kCountRoom];
};

// Keeps the count sections of the plan while they fit in memory or scratch files.
class KeptCounts {
  public:
    KeptCounts(EncodePlan& plan, ScratchSpace* scratch) : plan_(plan), scratch_(scratch) {}

    std::size_t Reserve(std::uint8_t*& lengths, std::uint8_t*& repeats) {
        MakeRoom(2 * kCountRoom);
        if (plan_.store == CountStore::kNone) {
            lengths = discarded_.lengths;
            repeats = discarded_.repeats;
        } else {
            lengths = plan_.lengths.Room(kCountRoom);
            repeats = plan_.repeats.Room(kCountRoom);
        }
        return kCountRoom;
    }
    void Commit(std::size_t n) {
        if (plan_.store != CountStore::kNone) {
            plan_.lengths.Commit(n);
            plan_.repeats.Commit(n);
        }
    }
    void Long(std::uint64_t literals, std::uint64_t repeats) {
        MakeRoom(literals / 255 + repeats / 255 + 2);
        if (plan_.store != CountStore::kNone) {
            plan_.lengths.Append(literals);
            plan_.repeats.Append(repeats);
        }
    }

  private:
    // Spills the sections before they would grow past the memory share, or drops them when
    // they cannot be spilled.
    void MakeRoom(std::uint64_t bytes) {
        if (plan_.store == CountStore::kMemory &&
            plan_.lengths.Size() + plan_.repeats.Size() + bytes > kInMemorySectionsCap) {
            if (plan_.lengths.Spill(scratch_) && plan_.repeats.Spill(scratch_)) {
                plan_.store = CountStore::kSpilled;
            } else {
                plan_.DropCounts();
            }
        }
    }

    EncodePlan& plan_;
    ScratchSpace* scratch_;
    DiscardedCounts discarded_;
};

// Measures the input; keepCounts: keep the count sections for writing them.
void Measure(ByteSource& in, bool keepCounts, ScratchSpace* scratch, EncodePlan& plan,
             const PassProgress& progress) {
    plan.inputSize = in.Size();
    plan.store = keepCounts ? CountStore::kMemory : CountStore::kNone;
    KeptCounts counts(plan, scratch);
    plan.totals = ParseSegments(in, counts, progress);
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

    // Writes `count` segments whose counts come from the two readers. This is the encoder's
    // second loop: where a segment's counts are one byte each, its literals at most 16 bytes and
    // all of its bytes buffered, whole batches run on plain pointers, each literal stretch moved
    // as one 16-byte copy (the buffers have slack behind them); the rest goes through Segment().
    void Segments(CountSection::Reader& lengths, CountSection::Reader& repeats,
                  std::uint64_t count) {
        while (count > 0) {
            std::size_t lengthsBuffered = 0;
            std::size_t repeatsBuffered = 0;
            const std::uint8_t* const lp = lengths.Buffered(lengthsBuffered);
            const std::uint8_t* const rp = repeats.Buffered(repeatsBuffered);
            std::size_t available = 0;
            const std::uint8_t* const window = cursor_.Buffered(available);
            std::size_t room = 0;
            std::uint8_t* const first = out_.Room(room);
            const std::size_t limit = static_cast<std::size_t>(std::min<std::uint64_t>(
                {count, lengthsBuffered, repeatsBuffered, room / kShortStretch}));
            const std::uint8_t* from = window;
            const std::uint8_t* const fromEnd = window + available;
            std::uint8_t* to = first;
            std::size_t k = 0;
            for (; k < limit; ++k) {
                const unsigned literalCount = lp[k];
                const unsigned repeatCount = rp[k];
                // literalCount - 1 wraps for 0, which only an FF chain ends in.
                if (literalCount - 1 >= kShortStretch || repeatCount == 0xFF ||
                    literalCount + repeatCount > static_cast<std::size_t>(fromEnd - from)) {
                    break;
                }
                Copy16(to, from);
                to += literalCount;
                from += literalCount + repeatCount;
            }
            lengths.Advance(k);
            repeats.Advance(k);
            cursor_.Advance(static_cast<std::size_t>(from - window));
            out_.Commit(static_cast<std::size_t>(to - first));
            count -= k;
            if (k == 0) {
                Segment(lengths.Next(), repeats.Next());
                --count;
            }
        }
    }

    void Finish() { cursor_.CopyTo(out_, size_ - cursor_.Position(), 0); }
    std::uint64_t Position() const { return cursor_.Position(); }

  private:
    static constexpr std::size_t kShortStretch = 16;

    static void Copy16(std::uint8_t* to, const std::uint8_t* from) { std::memcpy(to, from, 16); }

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
    // Progress comes between batches of segments, so about every few MiB of input.
    constexpr std::uint64_t kProgressBatch = std::uint64_t{1} << 16;
    for (std::uint64_t left = plan.totals.segments; left > 0;) {
        const std::uint64_t count = std::min(left, kProgressBatch);
        data.Segments(lengthReader, repeatReader, count);
        left -= count;
        progress(data.Position());
    }
    data.Finish();
}

// Writes one count section straight to the output while the input is parsed again.
template <bool kLengths>
class CountsToSink {
  public:
    explicit CountsToSink(BufferedSink& out) : out_(out) {}
    std::size_t Reserve(std::uint8_t*& lengths, std::uint8_t*& repeats) {
        std::size_t room = 0;
        std::uint8_t* const target = out_.Room(room);
        lengths = kLengths ? target : discarded_.lengths;
        repeats = kLengths ? discarded_.repeats : target;
        return std::min(room, kCountRoom);
    }
    void Commit(std::size_t n) { out_.Commit(n); }
    void Long(std::uint64_t literals, std::uint64_t repeats) {
        out_.PutCount(kLengths ? literals : repeats);
    }

  private:
    BufferedSink& out_;
    DiscardedCounts discarded_;
};

// Writes the data section while the input is parsed again.
class DataToSink {
  public:
    explicit DataToSink(DataSectionWriter& data) : data_(data) {}
    std::size_t Reserve(std::uint8_t*&, std::uint8_t*&) { return 0; }
    void Commit(std::size_t) {}
    void Long(std::uint64_t literals, std::uint64_t repeats) { data_.Segment(literals, repeats); }

  private:
    DataSectionWriter& data_;
};

void WriteReparsed(ByteSource& in, const EncodePlan& plan, BufferedSink& out,
                   PassProgress& progress) {
    out.Put(plan.totals.zeroCount);
    progress.StartPass(3);
    CountsToSink<true> lengths(out);
    ParseSegments(in, lengths, progress);
    out.Put(0);
    progress.StartPass(4);
    CountsToSink<false> repeats(out);
    ParseSegments(in, repeats, progress);
    progress.StartPass(5);
    DataSectionWriter data(in, out);
    DataToSink segments(data);
    ParseSegments(in, segments, progress);
    data.Finish();
}

}  // namespace

RleMeasurement EncodeStream(ByteSource& in, ByteSink* out,
                            const std::function<void(std::uint64_t)>& onMeasured,
                            const RleProgress& progress, ScratchSpace* scratch) {
    const std::uint64_t size = in.Size();
    // Measuring is the first half of the reported progress when the stream is written too.
    PassProgress measureProgress(progress, size, out ? 2 : 1);
    EncodePlan plan(size);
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
