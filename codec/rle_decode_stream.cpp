// Decoder. Three read positions move through the stream independently: the literal lengths
// from index 1, the repeat counts from just after the terminator, the literal bytes from the
// start of the data section. Each may run on into the following sections of an odd stream;
// only reading past the end of the input is an error.

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "codec/block_io.h"
#include "codec/rle_engine.h"
#include "codec/rle_stream.h"
#include "codec/run_scan.h"
#include "codec/short_passes.h"
#include "codec/vector_isa.h"

#if defined(QUOB_SSE2_LOOPS)
#include <emmintrin.h>
#endif

namespace quob {

namespace rle_detail {

namespace {

constexpr std::size_t kScanBlock = std::size_t{256} << 10;
constexpr std::size_t kCountCursorBlock = std::size_t{64} << 10;
constexpr std::size_t kDataCursorBlock = std::size_t{128} << 10;
constexpr std::uint64_t kDecodeProgressStep = std::uint64_t{4} << 20;

[[noreturn]] void ThrowNoStream(const char* what) {
    throw RleStreamError(what);
}

struct SectionLayout {
    std::uint64_t terminator = 0;
    std::uint64_t dataStart = 0;
};

// The locating pass reads blocks of this size.
std::size_t LocateBlockSize(std::uint64_t streamSize) {
    return static_cast<std::size_t>(std::min<std::uint64_t>(kScanBlock, streamSize));
}

// Blocks of the count sections, as the locating pass read them, that repeat one byte (the counts
// of inputs as regular as "AAAB"): the decoder then takes them from here instead of reading them
// from the source again. Block i holds stream bytes [1 + i * blockSize, 1 + (i + 1) * blockSize).
// Other blocks are read again: a copy of them would cost as much.
class KeptCountBlocks {
  public:
    explicit KeptCountBlocks(std::size_t blockSize) : blockSize_(blockSize) {}

    std::size_t BlockSize() const { return blockSize_; }
    // The stream bytes the blocks offered cover, from index 1.
    std::uint64_t Covered() const { return std::uint64_t{bytes_.size()} * blockSize_; }

    // Offers the next block. Past a million blocks (256 GiB of counts) the rest are not taken,
    // so that memory stays bounded.
    void Offer(const std::uint8_t* block) {
        if (bytes_.size() < kMostBlocks) {
            const bool repeated = std::memcmp(block, block + 1, blockSize_ - 1) == 0;
            bytes_.push_back(repeated ? block[0] : kNotKept);
            kept_ += repeated ? 1 : 0;
        }
    }

    // Whether the kept blocks hold at least half of `bytes` count bytes.
    bool HoldHalfOf(std::uint64_t bytes) const { return 2 * kept_ * blockSize_ >= bytes; }

    // Writes n bytes of block `index` (n up to the block's end) to dst and returns true; false
    // when the block was not kept.
    bool Read(std::size_t index, std::uint8_t* dst, std::size_t n) const {
        if (bytes_[index] == kNotKept) {
            return false;
        }
        std::memset(dst, bytes_[index], n);
        return true;
    }

  private:
    static constexpr std::int16_t kNotKept = -1;
    static constexpr std::size_t kMostBlocks = std::size_t{1} << 20;

    std::size_t blockSize_;
    std::vector<std::int16_t> bytes_;
    std::uint64_t kept_ = 0;
};

// The terminator is the (Z + 1)-th byte 00 after byte 0; every byte before it that is not FF
// ends one length entry, and section 2 ends after as many bytes that are not FF. Both sections
// are read in one sweep of blocks from index 1; every block that holds only count bytes is
// offered to `kept`.
SectionLayout LocateSections(ByteSource& in, KeptCountBlocks& kept) {
    const std::uint64_t size = in.Size();
    const std::size_t blockSize = LocateBlockSize(size);
    const AlignedBuffer block = AllocateBuffer(blockSize);
    std::uint8_t zeroCount = 0;
    ReadExact(in, 0, &zeroCount, 1);

    SectionLayout layout;
    std::uint64_t zerosSeen = 0;
    std::uint64_t entries = 0;
    bool found = false;
    for (std::uint64_t offset = 1;; offset += blockSize) {
        if (offset >= size) {
            ThrowNoStream(found ? "run-length stream with too few repeat counts"
                                : "run-length stream without a terminator");
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(blockSize, size - offset));
        ReadExact(in, offset, block.get(), n);
        const std::uint8_t* p = block.get();
        const std::uint8_t* const end = p + n;
        while (!found) {
            const auto* zero = static_cast<const std::uint8_t*>(
                std::memchr(p, 0, static_cast<std::size_t>(end - p)));
            if (zero == nullptr) {
                entries += CountCountEnds(p, static_cast<std::size_t>(end - p));
                p = end;
                break;
            }
            entries += CountCountEnds(p, static_cast<std::size_t>(zero - p));
            p = zero + 1;
            if (zerosSeen == zeroCount) {
                layout.terminator = offset + static_cast<std::uint64_t>(zero - block.get());
                layout.dataStart = layout.terminator + 1;
                found = true;
                break;
            }
            ++zerosSeen;
            ++entries;
        }
        if (found) {
            // Section 2 so far: the entries left to end are those of section 1 not yet seen.
            if (entries == 0) {
                return layout;
            }
            const std::size_t ends = CountCountEnds(p, static_cast<std::size_t>(end - p));
            if (ends >= entries) {
                for (;; ++p) {
                    if (*p != 0xFF && --entries == 0) {
                        layout.dataStart = offset + static_cast<std::uint64_t>(p - block.get()) + 1;
                        return layout;
                    }
                }
            }
            entries -= ends;
        }
        if (n == blockSize) {
            kept.Offer(block.get());
        }
    }
}

// The stream's source with the kept blocks of the count sections served from memory.
class KeptCountsSource final : public ByteSource {
  public:
    KeptCountsSource(ByteSource& in, const KeptCountBlocks& kept) : in_(in), kept_(kept) {}

    std::uint64_t Size() const override { return in_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        if (offset < 1 || offset - 1 >= kept_.Covered()) {
            return in_.ReadAt(offset, dst, n);
        }
        const std::uint64_t at = offset - 1;
        const auto index = static_cast<std::size_t>(at / kept_.BlockSize());
        const auto within = static_cast<std::size_t>(at % kept_.BlockSize());
        const std::size_t take = std::min(n, kept_.BlockSize() - within);
        if (kept_.Read(index, dst, take)) {
            return take;
        }
        return in_.ReadAt(offset, dst, take);
    }

  private:
    ByteSource& in_;
    const KeptCountBlocks& kept_;
};

// Output goes out 1 MiB at a time, what a widened pipe takes in one write. The output of a small
// stream is small too, though it may be up to 255 times as long.
std::size_t SinkCapacity(std::uint64_t inputSize) {
    constexpr std::uint64_t kLargestWrite = std::uint64_t{1} << 20;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(kLargestWrite, std::max<std::uint64_t>(4096, inputSize * 8)));
}

// Output of a real decode: literal bytes and repeats go to a buffered sink.
class DecodeOutput {
  public:
    static constexpr bool kCopies = true;
    // The fast passes take literal lengths of 1 to 16 and repeat counts below 16, each moved as
    // one 16-byte store: one pass uses at most 16 data bytes and 32 output bytes.
    static constexpr unsigned kFastLiterals = 16;
    static constexpr unsigned kFastRepeats = 16;

    DecodeOutput(ByteSource& in, std::uint64_t dataStart, ByteSink& out)
        : data_(in, dataStart, kDataCursorBlock), sink_(out, SinkCapacity(in.Size())) {}
    std::uint64_t DataPosition() const { return data_.Position(); }
    void CopyLiterals(std::uint64_t n) { last_ = data_.CopyTo(sink_, n, last_); }
    void RepeatLast(std::uint64_t n) { sink_.Fill(last_, n); }
    std::uint64_t Finish() {
        sink_.Flush();
        return sink_.Written();
    }

    // Runs fast passes while pass() accepts its counts, at most `limit` of them; pass(limit,
    // read, write, readEnd, writeEnd) moves read and write on through the buffered data and the
    // output room, and must leave the byte at readEnd unread, so that the next pass runs. Returns
    // how many ran.
    template <class Pass>
    std::size_t FastPasses(std::size_t limit, Pass&& pass) {
        std::size_t available = 0;
        const std::uint8_t* const data = data_.Buffered(available);
        std::size_t room = 0;
        std::uint8_t* const first = sink_.Room(room);
        if (available == 0) {
            return 0;
        }
        const std::uint8_t* read = data;
        std::uint8_t* write = first;
        const std::size_t done = pass(limit, read, write, data + available - 1, first + room);
        if (done > 0) {
            last_ = read[-1];
        }
        data_.Advance(static_cast<std::size_t>(read - data));
        sink_.Commit(static_cast<std::size_t>(write - first));
        return done;
    }

  private:
    SourceCursor data_;
    BufferedSink sink_;
    std::uint8_t last_ = 0;
};

// Output of a check: only positions and lengths, no byte is read from the data section.
class CheckOutput {
  public:
    static constexpr bool kCopies = false;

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

    // pass(limit, left, literals, repeats) adds up the counts of up to `limit` passes whose
    // literals leave data unread (fewer than `left` in all).
    template <class Pass>
    std::size_t FastPasses(std::size_t limit, Pass&& pass) {
        std::uint64_t literals = 0;
        std::uint64_t repeats = 0;
        const std::size_t done = pass(limit, size_ - position_, literals, repeats);
        position_ += literals;
        decoded_ += literals + repeats;
        return done;
    }

  private:
    std::uint64_t size_;
    std::uint64_t position_;
    std::uint64_t decoded_ = 0;
};

// One pass in full, for any counts: the literal length in hand is c, the repeat count r; both are
// replaced by the next entry's first bytes.
template <class Output>
void SlowPass(SourceCursor& lengths, SourceCursor& repeats, Output& output, std::uint8_t& c,
              std::uint8_t& r) {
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
}

#if defined(QUOB_SSE2_LOOPS)
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to),
                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
}
inline void Fill16(std::uint8_t* to, std::uint8_t value) {
    // A multiply spreads the byte over eight lanes in one step.
    const auto eight = static_cast<long long>(value * 0x0101010101010101ull);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi64x(eight));
}
#else
inline void Copy16(std::uint8_t* to, const std::uint8_t* from) {
    std::memcpy(to, from, 16);
}
inline void Fill16(std::uint8_t* to, std::uint8_t value) {
    std::memset(to, value, 16);
}
#endif

// The check's form of the fast passes: adds up the counts of passes whose literal length is 1 to
// 254, while their literals stay below `left`; repeat counts of any length (chains of FF) are
// taken too. c and r are in hand; lp[0, nl) and rp[0, nr) are the buffered bytes after them.
// Returns the passes run and sets usedRepeats to the repeat bytes they read. Between single
// passes, 16 at a time are tested and summed as vectors where all their counts are one byte.
inline std::size_t SumPasses(const std::uint8_t* lp, std::size_t nl, const std::uint8_t* rp,
                             std::size_t nr, std::uint64_t left, std::uint8_t& c, std::uint8_t& r,
                             std::uint64_t& literals, std::uint64_t& repeated,
                             std::size_t& usedRepeats) {
    unsigned cl = c;
    unsigned rl = r;
    std::uint64_t sumC = 0;
    std::uint64_t sumR = 0;
    std::size_t k = 0;
    std::size_t kr = 0;
    while (k < nl && cl - 1 < 254 && sumC + cl < left) {
        // The pass's repeat count, and the read of the next one, must be buffered.
        std::uint64_t passRepeats = rl;
        unsigned chained = rl;
        std::size_t j = kr;
        while (chained == 0xFF && j < nr) {
            chained = rp[j++];
            passRepeats += chained;
        }
        if (j >= nr || chained == 0xFF) {
            break;  // c and r stay as they were, for the full pass
        }
        sumC += cl;
        sumR += passRepeats;
        cl = lp[k++];
        rl = rp[j];
        kr = j + 1;
#if defined(QUOB_SSE2_LOOPS)
        const __m128i zero = _mm_setzero_si128();
        const __m128i ff = _mm_set1_epi8(static_cast<char>(0xFF));
        while (k + 16 <= nl && kr + 16 <= nr) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lp + k - 1));
            const __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rp + kr - 1));
            const __m128i bad =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, zero), _mm_cmpeq_epi8(v, ff)),
                             _mm_cmpeq_epi8(w, ff));
            if (_mm_movemask_epi8(bad) != 0) {
                break;
            }
            const __m128i sv = _mm_sad_epu8(v, zero);
            const __m128i sw = _mm_sad_epu8(w, zero);
            const std::uint64_t blockC = static_cast<std::uint64_t>(_mm_cvtsi128_si32(sv)) +
                                         static_cast<std::uint64_t>(_mm_extract_epi16(sv, 4));
            if (sumC + blockC >= left) {
                break;
            }
            sumC += blockC;
            sumR += static_cast<std::uint64_t>(_mm_cvtsi128_si32(sw)) +
                    static_cast<std::uint64_t>(_mm_extract_epi16(sw, 4));
            k += 16;
            kr += 16;
            cl = lp[k - 1];
            rl = rp[kr - 1];
        }
#endif
    }
    c = static_cast<std::uint8_t>(cl);
    r = static_cast<std::uint8_t>(rl);
    literals = sumC;
    repeated = sumR;
    usedRepeats = kr;
    return k;
}

// The decoder's one loop. Each pass holds one literal length c and one repeat count r. Where
// both are short and every byte the pass touches is already buffered, whole batches of passes
// run on plain pointers (the common case for inputs of many short segments); everything else
// (chains of FF, the terminator, buffer edges) takes the full pass above.
template <class Output>
void RunPasses(ByteSource& counts, const SectionLayout& layout, Output& output,
               const RleProgress& progress) {
    const std::uint64_t size = counts.Size();
    SourceCursor lengths(counts, 1, kCountCursorBlock);
    SourceCursor repeats(counts, layout.terminator + 1, kCountCursorBlock);
    std::uint8_t c = lengths.Next();
    std::uint8_t r = repeats.Next();
    std::uint64_t nextProgress = kDecodeProgressStep;
    static const ShortPassesFunction shortPasses = ChosenShortPasses();
    for (;;) {
        std::size_t lengthsBuffered = 0;
        std::size_t repeatsBuffered = 0;
        const std::uint8_t* const lp = lengths.Buffered(lengthsBuffered);
        const std::uint8_t* const rp = repeats.Buffered(repeatsBuffered);
        // Pass k ends by reading lp[k] and rp[k] as the next c and r (in the check, where repeat
        // counts may be longer, rp[usedRepeats - 1]).
        const std::size_t limit = std::min(lengthsBuffered, repeatsBuffered);
        std::size_t done = 0;
        std::size_t usedRepeats = 0;
        if constexpr (Output::kCopies) {
            done = output.FastPasses(limit, [&](std::size_t n, const std::uint8_t*& read,
                                                std::uint8_t*& write, const std::uint8_t* readEnd,
                                                std::uint8_t* writeEnd) {
                const std::uint8_t* from = read;
                std::uint8_t* to = write;
                unsigned cl = c;
                unsigned rl = r;
                std::size_t k = 0;
                // cl - 1 wraps for cl = 0 (the terminator), so one test keeps it out too; both
                // limits are the same power of two, so one comparison tests both counts.
                static_assert(Output::kFastLiterals == Output::kFastRepeats);
                const auto pass = [&](unsigned literalCount, unsigned repeatCount) {
                    Copy16(to, from);
                    to += literalCount;
                    from += literalCount;
                    Fill16(to, from[-1]);
                    to += repeatCount;
                };
                if (shortPasses != nullptr) {
                    ShortPasses state{from, readEnd, to, writeEnd, cl, rl};
                    k = shortPasses(lp, rp, n, state);
                    from = state.from;
                    to = state.to;
                    cl = state.c;
                    rl = state.r;
                }
                // The passes below take up to kFastLiterals data bytes and twice as many
                // output bytes each.
                n = std::min({n,
                              k + static_cast<std::size_t>(readEnd - from) / Output::kFastLiterals,
                              k + static_cast<std::size_t>(writeEnd - to) /
                                      (Output::kFastLiterals + Output::kFastRepeats)});
                // Two passes per test while both are short.
                for (; k + 1 < n; k += 2) {
                    const unsigned c1 = lp[k];
                    const unsigned r1 = rp[k];
                    if ((((cl - 1) | rl) | ((c1 - 1) | r1)) >= Output::kFastLiterals) {
                        break;
                    }
                    pass(cl, rl);
                    pass(c1, r1);
                    cl = lp[k + 1];
                    rl = rp[k + 1];
                }
                for (; k < n && ((cl - 1) | rl) < Output::kFastLiterals; ++k) {
                    pass(cl, rl);
                    cl = lp[k];
                    rl = rp[k];
                }
                c = static_cast<std::uint8_t>(cl);
                r = static_cast<std::uint8_t>(rl);
                read = from;
                write = to;
                return k;
            });
        } else {
            done = output.FastPasses(lengthsBuffered,
                                     [&](std::size_t n, std::uint64_t left, std::uint64_t& literals,
                                         std::uint64_t& repeated) {
                                         return SumPasses(lp, n, rp, repeatsBuffered, left, c, r,
                                                          literals, repeated, usedRepeats);
                                     });
        }
        lengths.Advance(done);
        repeats.Advance(Output::kCopies ? done : usedRepeats);
        if (done == 0) {
            if (c == 0) {
                output.CopyLiterals(size - output.DataPosition());
                break;
            }
            SlowPass(lengths, repeats, output, c, r);
            if (output.DataPosition() >= size) {
                break;
            }
        }
        if (progress && output.DataPosition() >= nextProgress) {
            progress(output.DataPosition());
            nextProgress = output.DataPosition() + kDecodeProgressStep;
        }
    }
}

}  // namespace

std::uint64_t DecodeStream(ByteSource& in, ByteSink* out, const RleProgress& progress) {
    if (in.Size() == 0) {
        return 0;
    }
    const bool inPlace = in.View(0, 1) != nullptr;
    std::optional<KeptCountBlocks> kept(std::in_place, LocateBlockSize(in.Size()));
    const SectionLayout layout = LocateSections(in, *kept);
    // A source that shows its bytes in place (memory, a mapped file) gains from the kept blocks
    // only where they are most of the counts: they spare reading those again from memory, but
    // every other block is then copied rather than shown.
    if (inPlace && !kept->HoldHalfOf(layout.dataStart - 1)) {
        kept.reset();
    }
    std::optional<KeptCountsSource> keptSource;
    if (kept) {
        keptSource.emplace(in, *kept);
    }
    ByteSource& counts = keptSource ? static_cast<ByteSource&>(*keptSource) : in;
    if (out == nullptr) {
        CheckOutput check(in, layout.dataStart);
        RunPasses(counts, layout, check, progress);
        return check.Finish();
    }
    DecodeOutput output(in, layout.dataStart, *out);
    RunPasses(counts, layout, output, progress);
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
