// Encoder. A first scan measures the stream and keeps sections 1 and 2 while they are small;
// they are written, then the data section: for an input of few segments by copying its literal
// stretches as the counts say (long ones by the output's own copy, in the kernel for a file),
// otherwise by a second scan. Past their memory share the sections are packed (the counts of
// dense inputs take few values, and then an eighth of the room or less). Counts too large even so
// are not kept where the output takes bytes at positions (a regular file, memory): a second scan
// writes all three sections in place, each through a buffer of its own. Elsewhere (a pipe, a
// device) the sections must come in order, and such count sections go to scratch files, packed;
// when no scratch file can be used, they are produced by scanning the input again, once per
// section, so memory stays bounded either way.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

#include "codec/block_io.h"
#include "codec/count_section.h"
#include "codec/rle_engine.h"
#include "codec/rle_stream.h"
#include "codec/segment_scan.h"

namespace quob {

namespace rle_detail {

namespace {

// Counts up to this size stay in memory (a few percent of a large mixed input); beyond it they go
// to scratch files, so memory stays bounded.
constexpr std::uint64_t kInMemorySectionsCap = std::uint64_t{24} << 20;
// Counts are handed to their section this many at a time.
constexpr std::size_t kCountRoom = 4096;
// Inputs with at most one segment per this many bytes have their data section copied by the
// counts; stretches from kHandedOver bytes on go to the output's own copy.
constexpr std::uint64_t kSparseSegments = 4096;
constexpr std::uint64_t kHandedOver = std::uint64_t{64} << 10;
constexpr std::size_t kDataCursorBlock = std::size_t{256} << 10;
constexpr std::uint64_t kProgressStep = std::uint64_t{4} << 20;

enum class CountStore {
    kNone,     // only measured: the sections are scanned again when written
    kMemory,   // kept in memory
    kSpilled,  // kept in scratch files
};

struct EncodePlan {
    // The count sections of an input of `size` bytes take at most about half of it.
    explicit EncodePlan(std::uint64_t size) : lengths(BlockSize(size)), repeats(BlockSize(size)) {}
    static std::size_t BlockSize(std::uint64_t size) {
        return static_cast<std::size_t>(
            std::clamp<std::uint64_t>(size / 2 + 16, kCountRoom, CountSection::kLargestBlock));
    }

    ScanTotals totals;
    std::uint64_t inputSize = 0;
    CountStore store = CountStore::kMemory;
    CountSection lengths;
    CountSection repeats;

    std::uint64_t EncodedSize() const {
        return inputSize == 0 ? 0 : 2 + totals.lengthsSize + totals.repeatsSize + totals.dataSize;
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
    RleProgress Pass(int index) {
        StartPass(index);
        if (!progress_) {
            return {};
        }
        return [this](std::uint64_t done) { progress_((pass_ * size_ + done) / passes_); };
    }

  private:
    const RleProgress& progress_;
    std::uint64_t size_;
    std::uint64_t passes_;
    std::uint64_t pass_ = 0;
};

// A section nobody keeps.
class DiscardedSection final : public SectionTarget {
  public:
    void Drain(SectionCursor& cursor) override {
        cursor.at = room_.get();
        cursor.end = room_.get() + kCountRoom;
    }
    void Finish(SectionCursor&) override {}

  private:
    AlignedBuffer room_ = AllocateBuffer(kCountRoom);
};

// A section written straight to the output.
class SinkSection final : public SectionTarget {
  public:
    explicit SinkSection(BufferedSink& out) : out_(out) {}
    void Drain(SectionCursor& cursor) override {
        Take(cursor);
        std::size_t room = 0;
        std::uint8_t* at = out_.Room(room);
        if (room < kScanRoom) {
            out_.Flush();
            at = out_.Room(room);
        }
        cursor.at = at;
        cursor.end = at + room;
        given_ = at;
    }
    void Finish(SectionCursor& cursor) override { Take(cursor); }

  private:
    void Take(SectionCursor& cursor) {
        if (given_ != nullptr) {
            out_.Commit(static_cast<std::size_t>(cursor.at - given_));
            given_ = nullptr;
        }
    }

    BufferedSink& out_;
    std::uint8_t* given_ = nullptr;
};

// A section written ahead into the output at its place in the stream.
class AheadSection final : public SectionTarget {
  public:
    AheadSection(ByteSink& out, std::uint64_t distance, std::uint64_t size)
        : out_(out),
          distance_(distance),
          capacity_(static_cast<std::size_t>(
              std::clamp<std::uint64_t>(size + kScanRoom, 4 * kScanRoom, kAheadBuffer))),
          buffer_(AllocateBuffer(capacity_)) {}
    void Drain(SectionCursor& cursor) override {
        if (cursor.at == nullptr) {
            cursor.at = buffer_.get();
        } else if (static_cast<std::size_t>(buffer_.get() + capacity_ - cursor.at) < kScanRoom) {
            WriteOut(cursor);
        }
        cursor.end = buffer_.get() + capacity_;
    }
    void Finish(SectionCursor& cursor) override { WriteOut(cursor); }

  private:
    static constexpr std::size_t kAheadBuffer = std::size_t{1} << 20;

    void WriteOut(SectionCursor& cursor) {
        const auto n = static_cast<std::size_t>(cursor.at - buffer_.get());
        if (n > 0) {
            out_.WriteAhead(distance_, buffer_.get(), n);
            distance_ += n;
        }
        cursor.at = buffer_.get();
    }

    ByteSink& out_;
    std::uint64_t distance_;
    std::size_t capacity_;
    AlignedBuffer buffer_;
};

// Keeps the count sections of the plan while they fit in memory or scratch files: spills both
// before they would grow past the memory share, or drops them when they cannot be spilled.
class KeptCounts {
  public:
    KeptCounts(EncodePlan& plan, ScratchSpace* scratch)
        : plan_(plan),
          scratch_(scratch),
          lengths_(*this, plan.lengths),
          repeats_(*this, plan.repeats) {}

    void Attach(ScanOutputs& outputs) {
        outputs.lengths.target = &lengths_;
        outputs.repeats.target = &repeats_;
    }
    void Finish() {
        if (plan_.store == CountStore::kSpilled &&
            !(plan_.lengths.Finish() && plan_.repeats.Finish())) {
            plan_.DropCounts();
        }
    }

  private:
    class Section final : public SectionTarget {
      public:
        Section(KeptCounts& owner, CountSection& section) : owner_(owner), section_(section) {}
        void Drain(SectionCursor& cursor) override {
            Take(cursor);
            owner_.MakeRoom();
            if (owner_.plan_.store == CountStore::kNone) {
                owner_.discarded_.Drain(cursor);
                return;
            }
            given_ = section_.Room(kCountRoom);
            cursor.at = given_;
            cursor.end = given_ + kCountRoom;
        }
        void Finish(SectionCursor& cursor) override { Take(cursor); }

      private:
        void Take(SectionCursor& cursor) {
            if (given_ != nullptr) {
                if (owner_.plan_.store != CountStore::kNone) {
                    section_.Commit(static_cast<std::size_t>(cursor.at - given_));
                }
                given_ = nullptr;
            }
        }

        KeptCounts& owner_;
        CountSection& section_;
        std::uint8_t* given_ = nullptr;
    };

    bool OverMemoryShare() const {
        return plan_.lengths.Held() + plan_.repeats.Held() + 2 * kCountRoom > kInMemorySectionsCap;
    }

    void MakeRoom() {
        if (plan_.store != CountStore::kMemory || !OverMemoryShare()) {
            return;
        }
        // Counts that take few values (those of dense inputs) then take a fraction of the room.
        plan_.lengths.Pack();
        plan_.repeats.Pack();
        if (OverMemoryShare()) {
            if (plan_.lengths.Spill(scratch_) && plan_.repeats.Spill(scratch_)) {
                plan_.store = CountStore::kSpilled;
            } else {
                plan_.DropCounts();
            }
        }
    }

    EncodePlan& plan_;
    ScratchSpace* scratch_;
    Section lengths_;
    Section repeats_;
    DiscardedSection discarded_;
};

// Measures the input; keepCounts: keep the count sections for writing them.
void Measure(ByteSource& in, bool keepCounts, ScratchSpace* scratch, EncodePlan& plan,
             const RleProgress& progress) {
    plan.inputSize = in.Size();
    plan.store = keepCounts ? CountStore::kMemory : CountStore::kNone;
    ScanOutputs outputs;
    KeptCounts counts(plan, scratch);
    if (keepCounts) {
        counts.Attach(outputs);
    }
    plan.totals = ScanSegments(in, outputs, progress);
    counts.Finish();
}

// A pass after the first must find the input's segments again: their sections were sized, and
// are placed, by what the first pass measured. A pass of the literal bytes alone totals only the
// segments and the data size; as many literal bytes as the counts take keeps the stream whole.
void RequireSameSegments(const ScanTotals& measured, const ScanTotals& found,
                         bool literalsOnly = false) {
    const bool countsDiffer = found.zeroCount != measured.zeroCount ||
                              found.lengthsSize != measured.lengthsSize ||
                              found.repeatsSize != measured.repeatsSize;
    if (found.segments != measured.segments || found.dataSize != measured.dataSize ||
        (!literalsOnly && countsDiffer)) {
        throw RleInputChangedError("input changed between the encoder's passes");
    }
}

void WriteData(ByteSource& in, const EncodePlan& plan, BufferedSink& out,
               const RleProgress& progress) {
    SinkSection data(out);
    ScanOutputs outputs;
    outputs.data.target = &data;
    outputs.literalsOnly = plan.totals.zeroCount < 255;
    RequireSameSegments(plan.totals, ScanSegments(in, outputs, progress), outputs.literalsOnly);
}

// The data section of a sparse input, from its kept counts: each literal stretch copied and each
// run skipped, a long stretch handed over to the output whole (a file's bytes then move inside
// the kernel), the rest read in blocks.
void WriteDataFromCounts(ByteSource& in, const EncodePlan& plan, ByteSink& raw, BufferedSink& out,
                         const RleProgress& progress) {
    CountSection::Reader lengths(plan.lengths);
    CountSection::Reader repeats(plan.repeats);
    SourceCursor cursor(in, 0, kDataCursorBlock);
    const auto copy = [&](std::uint64_t n) {
        if (n >= kHandedOver) {
            out.Flush();
            raw.WriteFrom(*in.Slice(cursor.Position(), n), {});
            cursor.Skip(n);
        } else {
            cursor.CopyTo(out, n, 0);
        }
    };
    std::uint64_t nextProgress = kProgressStep;
    for (std::uint64_t left = plan.totals.segments; left > 0; --left) {
        copy(lengths.Next());
        cursor.Skip(repeats.Next());
        if (progress && cursor.Position() >= nextProgress) {
            progress(cursor.Position());
            nextProgress = cursor.Position() + kProgressStep;
        }
    }
    copy(plan.inputSize - cursor.Position());
}

void WriteKept(ByteSource& in, const EncodePlan& plan, ByteSink& raw, BufferedSink& out,
               PassProgress& progress) {
    out.Put(plan.totals.zeroCount);
    plan.lengths.WriteTo(out);
    out.Put(0);
    plan.repeats.WriteTo(out);
    if (plan.store == CountStore::kMemory &&
        plan.totals.segments <= plan.inputSize / kSparseSegments) {
        WriteDataFromCounts(in, plan, raw, out, progress.Pass(1));
    } else {
        WriteData(in, plan, out, progress.Pass(1));
    }
}

void WriteReparsed(ByteSource& in, const EncodePlan& plan, BufferedSink& out,
                   PassProgress& progress) {
    out.Put(plan.totals.zeroCount);
    for (const bool lengths : {true, false}) {
        SinkSection section(out);
        DiscardedSection other;
        ScanOutputs outputs;
        outputs.lengths.target = lengths ? static_cast<SectionTarget*>(&section) : &other;
        outputs.repeats.target = lengths ? static_cast<SectionTarget*>(&other) : &section;
        RequireSameSegments(plan.totals, ScanSegments(in, outputs, progress.Pass(lengths ? 3 : 4)));
        if (lengths) {
            out.Put(0);
        }
    }
    WriteData(in, plan, out, progress.Pass(5));
}

// Writes the whole stream of the measured input into its place ahead in out.
void WriteAhead(ByteSource& in, const EncodePlan& plan, ByteSink& out,
                const RleProgress& progress) {
    const ScanTotals& totals = plan.totals;
    const std::uint8_t zeroCount = totals.zeroCount;
    const std::uint8_t terminator = 0;
    out.WriteAhead(0, &zeroCount, 1);
    out.WriteAhead(1 + totals.lengthsSize, &terminator, 1);
    const std::uint64_t repeatsAt = 2 + totals.lengthsSize;
    AheadSection lengths(out, 1, totals.lengthsSize);
    AheadSection repeats(out, repeatsAt, totals.repeatsSize);
    AheadSection data(out, repeatsAt + totals.repeatsSize, totals.dataSize);
    ScanOutputs outputs;
    outputs.lengths.target = &lengths;
    outputs.repeats.target = &repeats;
    outputs.data.target = &data;
    RequireSameSegments(totals, ScanSegments(in, outputs, progress));
    out.AppendWrittenAhead(plan.EncodedSize());
}

}  // namespace

RleMeasurement EncodeStream(ByteSource& in, ByteSink* out,
                            const std::function<void(std::uint64_t)>& onMeasured,
                            const RleProgress& progress, ScratchSpace* scratch) {
    const std::uint64_t size = in.Size();
    // Measuring is the first half of the reported progress when the stream is written too.
    PassProgress measureProgress(progress, size, out ? 2 : 1);
    EncodePlan plan(size);
    const bool ahead = out != nullptr && size > 0 && out->WritesAhead();
    // Counts too large to keep are not spilled where the output takes them in place.
    Measure(in, out != nullptr, ahead ? nullptr : scratch, plan, measureProgress.Pass(0));
    const RleMeasurement result{plan.EncodedSize(), plan.totals.segments > 0};
    if (out == nullptr || size == 0) {
        return result;
    }
    if (onMeasured) {
        onMeasured(result.encodedSize);
    }
    if (ahead && plan.store == CountStore::kNone) {
        WriteAhead(in, plan, *out, measureProgress.Pass(1));
        if (progress) {
            progress(size);
        }
        return result;
    }
    // The scan asks for room of whole vectors at a time, so the buffer is never tiny.
    BufferedSink sink(
        *out, static_cast<std::size_t>(std::clamp<std::uint64_t>(result.encodedSize, 4 * kScanRoom,
                                                                 BufferedSink::kDefaultCapacity)));
    if (plan.store != CountStore::kNone) {
        PassProgress writeProgress(progress, size, 2);
        WriteKept(in, plan, *out, sink, writeProgress);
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
