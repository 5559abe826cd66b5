// Inputs at the edges of what the stream can describe: the one-byte zero count, and count
// sections too large for the encoder to keep in memory.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>

#include "codec/block_io.h"
#include "codec/count_section.h"
#include "codec/rle.h"
#include "codec/rle_stream.h"
#include "tests/codec/rle_model.h"
#include "tests/support/memory_bytes.h"

namespace quob {
namespace {

using test::VectorSink;

// `segments` times: 254 literal bytes without runs, then a run of three, so every literal
// length is exactly 255 (entry FF 00).
ByteBuffer SegmentsOfLength255(int segments) {
    ByteBuffer input;
    for (int s = 0; s < segments; ++s) {
        for (int k = 0; k < 254; ++k) {
            input.push_back(static_cast<std::uint8_t>(k % 2 == 0 ? 0x61 : 0x62));
        }
        input.insert(input.end(), {0x63, 0x63, 0x63});
    }
    input.push_back(0x64);
    return input;
}

TEST(RleZeroCount, AtTheLimitTheStreamIsThePlainOne) {
    const ByteBuffer input = SegmentsOfLength255(255);
    ByteBuffer stream = input;
    bool hasRuns = false;
    RleEncode(stream, hasRuns);
    ASSERT_EQ(stream[0], 0xFF);
    for (int s = 0; s < 255; ++s) {
        EXPECT_EQ(stream[1 + 2 * s], 0xFF);
        EXPECT_EQ(stream[2 + 2 * s], 0x00);
    }
    EXPECT_EQ(stream[1 + 2 * 255], 0x00) << "terminator";
    EXPECT_EQ(stream.size(), input.size() + 2 + 255 * 2 + 255 - 255 * 2);
    EXPECT_EQ(test::ModelDecode(stream), input);
}

TEST(RleZeroCount, BeyondTheLimitSegmentsShiftAndStillDecode) {
    const ByteBuffer input = SegmentsOfLength255(300);
    ByteBuffer stream = input;
    bool hasRuns = false;
    RleEncode(stream, hasRuns);
    EXPECT_TRUE(hasRuns);
    EXPECT_EQ(stream[0], 0xFF);
    // Segment 256 (index 255) takes one more literal: 255 + 1 = FF 01, then 254 + 1 literals
    // again for the next one, which is no multiple of 255 either.
    EXPECT_EQ(stream[1 + 2 * 255], 0xFF);
    EXPECT_EQ(stream[2 + 2 * 255], 0x01);
    EXPECT_EQ(test::ModelDecode(stream), input) << "a reader of the format must get the input";
    RleDecode(stream);
    EXPECT_EQ(stream, input);
}

// "AAAB" repeated: one short segment per four bytes, so sections 1 and 2 are half the input.
// Their counts take two values, which the encoder keeps packed in a fraction of the room.
ByteBuffer AaabRepeated(std::size_t size) {
    ByteBuffer input;
    input.reserve(size);
    while (input.size() < size) {
        input.insert(input.end(), {0x41, 0x41, 0x41, 0x42});
    }
    return input;
}

// The same with a stretch of 20 literals and a run of 21 every 1024 segments, so that the counts
// vary too widely to pack: at these sizes (above 48 MiB) the sections are more than the encoder
// keeps in memory.
ByteBuffer ShortSegments(std::size_t size) {
    ByteBuffer input;
    input.reserve(size + 64);
    for (std::size_t unit = 0; input.size() < size; ++unit) {
        if (unit % 1024 == 1023) {
            for (std::uint8_t k = 0; k < 20; ++k) {
                input.push_back(static_cast<std::uint8_t>(0x61 + k));
            }
            input.insert(input.end(), 21, 0x41);
            input.push_back(0x42);
        } else {
            input.insert(input.end(), {0x41, 0x41, 0x41, 0x42});
        }
    }
    return input;
}

void ExpectStreamedLikeTheModel(const ByteBuffer& input, ScratchSpace* scratch) {
    bool modelRuns = false;
    const ByteBuffer expected = test::ModelEncode(input, modelRuns);

    MemorySource source(input.data(), input.size());
    VectorSink sink;
    std::uint64_t lastProgress = 0;
    bool monotonic = true;
    const RleMeasurement measured = RleEncode(
        source, sink,
        [&](std::uint64_t done) {
            monotonic = monotonic && done >= lastProgress && done <= input.size();
            lastProgress = done;
        },
        scratch);
    EXPECT_TRUE(sink.bytes == expected);
    EXPECT_EQ(measured.encodedSize, expected.size());
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(lastProgress, input.size());

    MemorySource stream(sink.bytes.data(), sink.bytes.size());
    EXPECT_EQ(RleCheckStream(stream), input.size());
    VectorSink decoded;
    EXPECT_EQ(RleDecode(stream, decoded), input.size());
    EXPECT_TRUE(decoded.bytes == input);
}

// The buffer form, whose output takes bytes at positions.
void ExpectBufferEncodedLikeTheModel(const ByteBuffer& input) {
    bool modelRuns = false;
    const ByteBuffer expected = test::ModelEncode(input, modelRuns);
    ByteBuffer buffer = input;
    bool hasRuns = false;
    RleEncode(buffer, hasRuns);
    EXPECT_TRUE(buffer == expected);
    EXPECT_EQ(hasRuns, modelRuns);
}

class NoScratchSpace final : public ScratchSpace {
  public:
    std::unique_ptr<ScratchFile> Create() override { return nullptr; }
};

// Scratch files in memory; fails every write once `capacity` bytes have been stored in all.
class MemoryScratchSpace final : public ScratchSpace {
  public:
    explicit MemoryScratchSpace(std::size_t capacity = SIZE_MAX) : left_(capacity) {}

    std::unique_ptr<ScratchFile> Create() override { return std::make_unique<File>(left_); }

  private:
    class File final : public ScratchFile {
      public:
        explicit File(std::size_t& left) : left_(left) {}
        void Append(const std::uint8_t* data, std::size_t n) override {
            if (n > left_) {
                throw std::runtime_error("scratch space full");
            }
            left_ -= n;
            bytes_.insert(bytes_.end(), data, data + n);
        }
        void ReadExact(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
            ASSERT_LE(offset + n, bytes_.size());
            std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), n, dst);
        }

      private:
        std::size_t& left_;
        ByteBuffer bytes_;
    };

    std::size_t left_;
};

TEST(RleLargeCounts, CountSectionsBeyondTheKeptSizeGiveTheSameStream) {
    MemoryScratchSpace scratch;
    ExpectStreamedLikeTheModel(ShortSegments(std::size_t{56} << 20), &scratch);
    // Packed, these stay in memory: no scratch space is needed.
    NoScratchSpace none;
    ExpectStreamedLikeTheModel(AaabRepeated(std::size_t{56} << 20), &none);
}

// A section keeps its blocks as they are, or packed, in memory or in a scratch file, and gives
// back the same bytes in every form: appended in odd amounts, in blocks of counts that are all
// equal, take 2, 4, 8, 16 or 17 values (packed in 0 to 4 planes, or kept as they are) or are any
// byte, packing turned on and the section spilled part way.
TEST(RleCountSection, EveryFormGivesBackTheBytesAppended) {
    constexpr std::size_t kBlock = 4096;
    ByteBuffer counts;
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (const unsigned spread : {1u, 2u, 4u, 8u, 16u, 17u, 256u, 2u, 1u}) {
        for (std::size_t i = 0; i < 3 * kBlock + 77; ++i) {
            // No byte FF, so that each byte is a whole count for the reader.
            counts.push_back(
                static_cast<std::uint8_t>(spread == 256 ? next() % 255 : 7 + next() % spread));
        }
    }
    const std::size_t third = counts.size() / 3;
    struct Case {
        const char* label;
        std::size_t packFrom;  // SIZE_MAX: never
        std::size_t spillFrom;
    };
    for (const Case& c :
         {Case{"kept as they are", SIZE_MAX, SIZE_MAX}, Case{"packed from the start", 0, SIZE_MAX},
          Case{"packed part way", third, SIZE_MAX}, Case{"spilled as they are", SIZE_MAX, third},
          Case{"packed, then spilled", third, 2 * third},
          Case{"spilled, then packed", 2 * third, third}}) {
        MemoryScratchSpace scratch;
        rle_detail::CountSection section(kBlock);
        for (std::size_t at = 0; at < counts.size();) {
            if (at >= c.packFrom) {
                section.Pack();
            }
            if (at >= c.spillFrom) {
                ASSERT_TRUE(section.Spill(&scratch)) << c.label;
            }
            const std::size_t n = std::min<std::size_t>(1 + next() % 999, counts.size() - at);
            std::copy_n(counts.begin() + static_cast<std::ptrdiff_t>(at), n, section.Room(n));
            section.Commit(n);
            at += n;
        }
        ASSERT_TRUE(section.Finish()) << c.label;
        EXPECT_EQ(section.Size(), counts.size()) << c.label;

        VectorSink sink;
        {
            rle_detail::BufferedSink out(sink, 1000);
            section.WriteTo(out);
            out.Flush();
        }
        EXPECT_TRUE(sink.bytes == counts) << c.label;
        rle_detail::CountSection::Reader reader(section);
        std::size_t same = 0;
        while (same < counts.size() && reader.Next() == counts[same]) {
            ++same;
        }
        EXPECT_EQ(same, counts.size()) << c.label;
    }
}

// Counts of two values take an eighth of their size once packed (the last block, which is still
// being filled, as it is).
TEST(RleCountSection, PackedCountsOfTwoValuesTakeAFraction) {
    rle_detail::CountSection section(std::size_t{64} << 10);
    for (int k = 0; k < 256; ++k) {
        std::uint8_t* room = section.Room(4096);
        for (int i = 0; i < 4096; ++i) {
            room[i] = static_cast<std::uint8_t>(1 + (i * 7 + k) % 3 / 2);
        }
        section.Commit(4096);
    }
    const std::uint64_t before = section.Held();
    section.Pack();
    EXPECT_LT(section.Held(), before / 4);
}

// The large count sections go to scratch files; these cases take that away.
TEST(RleLargeCountsWithoutScratch, NoScratchSpaceGivesTheSameStream) {
    NoScratchSpace none;
    ExpectStreamedLikeTheModel(ShortSegments(std::size_t{56} << 20), &none);
    ExpectStreamedLikeTheModel(ShortSegments(std::size_t{56} << 20), nullptr);
}

TEST(RleLargeCountsWithoutScratch, ScratchFilledUpHalfwayGivesTheSameStream) {
    // The first spill (the 24 MiB kept in memory) fits; later writes fail as on a full disk.
    MemoryScratchSpace scratch(std::size_t{32} << 20);
    ExpectStreamedLikeTheModel(ShortSegments(std::size_t{80} << 20), &scratch);
}

// An output that takes bytes at positions (here the buffer form's) gets the large count sections
// written in place, with no scratch space at all.
TEST(RleLargeCounts, AnOutputTakingBytesInPlaceGetsTheSameStream) {
    ExpectBufferEncodedLikeTheModel(ShortSegments(std::size_t{56} << 20));
}

// A source without views (a file) has the blocks of its count sections that repeat one byte
// kept from the locating pass instead of read twice: decoding and checking through it must give
// the input back, with blocks kept and read between each other, and fail as the same stream in
// memory does when it is cut short.
TEST(RleLargeCounts, StreamsReadWithoutViewsDecodeAsInMemory) {
    struct Case {
        const char* label;
        ByteBuffer input;
        std::size_t cut;  // bytes taken off the stream's end
    };
    for (const Case& c : {Case{"AAAB, kept", AaabRepeated(std::size_t{6} << 20), 0},
                          Case{"AAAB, cut short", AaabRepeated(std::size_t{6} << 20), 1000},
                          Case{"counts that vary", ShortSegments(std::size_t{6} << 20), 0}}) {
        MemorySource input(c.input.data(), c.input.size());
        VectorSink encoded;
        RleEncode(input, encoded);
        ByteBuffer stream = encoded.bytes;
        stream.resize(stream.size() - c.cut);

        MemorySource inPlace(stream.data(), stream.size());
        test::TrickleSource withoutViews(stream, std::size_t{1} << 20);
        VectorSink expected;
        VectorSink decoded;
        if (c.cut == 0) {
            EXPECT_EQ(RleDecode(withoutViews, decoded), c.input.size()) << c.label;
            EXPECT_TRUE(decoded.bytes == c.input) << c.label;
            EXPECT_EQ(RleCheckStream(withoutViews), c.input.size()) << c.label;
        } else {
            EXPECT_THROW(RleDecode(inPlace, expected), RleStreamError) << c.label;
            EXPECT_THROW(RleDecode(withoutViews, decoded), RleStreamError) << c.label;
            EXPECT_THROW(RleCheckStream(withoutViews), RleStreamError) << c.label;
        }
    }
}

// Few segments, far apart: the data section is copied by the counts, long literal stretches handed
// to the output whole, short ones read; a run at the very end and one at the start included.
TEST(RleLargeCounts, FewSegmentsFarApartGiveTheSameStream) {
    ByteBuffer input(std::size_t{6} << 20);
    std::uint64_t state = 88172645463325252ull;
    for (std::uint8_t& byte : input) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<std::uint8_t>(state);
    }
    for (const std::size_t at : {std::size_t{0}, std::size_t{5000}, std::size_t{9000},
                                 std::size_t{200} << 10, std::size_t{3} << 20, input.size() - 7}) {
        std::fill_n(input.begin() + static_cast<std::ptrdiff_t>(at), 7, std::uint8_t{0x5A});
    }
    ExpectStreamedLikeTheModel(input, nullptr);
    ExpectBufferEncodedLikeTheModel(input);
}

// Serves `first` until a pass starts again from offset 0, then `second`: a file that another
// program rewrites while the encoder reads it more than once.
class ChangingSource final : public ByteSource {
  public:
    ChangingSource(const ByteBuffer& first, const ByteBuffer& second)
        : first_(first.data(), first.size()), second_(second.data(), second.size()) {}
    std::uint64_t Size() const override { return first_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        if (offset == 0 && read_) {
            changed_ = true;
        }
        read_ = true;
        return (changed_ ? second_ : first_).ReadAt(offset, dst, n);
    }

  private:
    MemorySource first_;
    MemorySource second_;
    bool read_ = false;
    bool changed_ = false;
};

// A sink that takes bytes at positions, as a regular file does.
class AheadSink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
        appended_ = bytes.size();
    }
    bool WritesAhead() override { return true; }
    void WriteAhead(std::uint64_t distance, const std::uint8_t* data, std::size_t n) override {
        const auto at = static_cast<std::size_t>(appended_ + distance);
        bytes.resize(std::max(bytes.size(), at + n));
        std::copy_n(data, n, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    void AppendWrittenAhead(std::uint64_t n) override { appended_ += n; }

    ByteBuffer bytes;

  private:
    std::uint64_t appended_ = 0;
};

// Every pass after the measuring one (the data pass, the count passes read again, the sections
// written in place) must refuse an input whose segments are no longer the ones it measured:
// those sections were sized and placed by the measurement, and would no longer describe each
// other.
TEST(RleLargeCounts, AnInputThatChangesBetweenPassesIsRefused) {
    struct Case {
        const char* label;
        std::size_t size;
        bool ahead;
        bool scratch;
    };
    for (const Case& c : {Case{"counts kept in memory", std::size_t{1} << 20, false, false},
                          Case{"counts spilled", std::size_t{56} << 20, false, true},
                          Case{"counts read again", std::size_t{56} << 20, false, false},
                          Case{"written in place", std::size_t{56} << 20, true, false}}) {
        const ByteBuffer first = ShortSegments(c.size);
        ByteBuffer second(first.size());
        for (std::size_t i = 0; i < second.size(); ++i) {
            second[i] = static_cast<std::uint8_t>(i);
        }
        ChangingSource source(first, second);
        MemoryScratchSpace scratch;
        VectorSink plain;
        AheadSink ahead;
        ByteSink& sink = c.ahead ? static_cast<ByteSink&>(ahead) : static_cast<ByteSink&>(plain);
        EXPECT_THROW(RleEncode(source, sink, {}, c.scratch ? &scratch : nullptr),
                     RleInputChangedError)
            << c.label;
    }
}

TEST(RleLargeCounts, EmptyInputsEncodeAndDecodeToNothing) {
    MemorySource empty(nullptr, 0);
    VectorSink sink;
    EXPECT_EQ(RleEncode(empty, sink).encodedSize, 0u);
    EXPECT_EQ(RleDecode(empty, sink), 0u);
    EXPECT_EQ(RleCheckStream(empty), 0u);
    EXPECT_TRUE(sink.bytes.empty());
}

}  // namespace
}  // namespace quob
