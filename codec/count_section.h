#pragma once

// One of the encoder's two count sections (literal lengths or repeat counts): appended to in input
// order while the input is measured, then written out and, for a sparse input, read back. It is
// kept in memory blocks, or in a scratch file once spilled. Once asked to, it keeps each full
// block in the packed form of count_packing.h where that is smaller: the counts of dense inputs
// then take an eighth of their size or less, in memory and on the disk alike.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "codec/block_io.h"
#include "codec/count_packing.h"

namespace quob::rle_detail {

class CountSection {
  public:
    static constexpr std::size_t kLargestBlock = std::size_t{256} << 10;

    // blockSize: the size of its memory blocks, at most kLargestBlock; small inputs get small
    // ones, since an archive may hold many small members.
    explicit CountSection(std::size_t blockSize);
    ~CountSection();
    CountSection(const CountSection&) = delete;
    CountSection& operator=(const CountSection&) = delete;

    // Room for n bytes (at most the block size) at the end of the section; Commit(k), k <= n, then
    // appends the first k of them. Once spilled, a failed write to the scratch file is not reported
    // here: the section stops storing and Finish() returns false.
    std::uint8_t* Room(std::size_t n) {
        if (n > block_ - tailUsed_) {
            NextBlock();
        }
        return tail_.get() + tailUsed_;
    }
    void Commit(std::size_t k) { tailUsed_ += k; }

    // Bytes appended so far.
    std::uint64_t Size() const { return stored_ + tailUsed_; }
    // Bytes of memory its counts take (the scratch file's not included).
    std::uint64_t Held() const { return held_ + tailUsed_; }

    // From now on every full block, those held already included, is kept packed where that is
    // smaller.
    void Pack();

    // Moves the content to a new file of `scratch` and keeps later counts there, so memory holds
    // only a write buffer. Returns false when there is no scratch space or the file cannot be
    // made or written; the section is then as it was, in memory.
    bool Spill(ScratchSpace* scratch);

    // Writes what is still buffered to the scratch file, if any. Returns false when a write
    // failed at any point since Spill(); the section's content is then incomplete.
    bool Finish();

    // Empties the section and gives back its memory and scratch file.
    void Clear();

    // Writes the whole section to out. Throws when the scratch file cannot be read.
    void WriteTo(BufferedSink& out) const;

  private:
    struct Block {
        CountPacking packing;
        std::size_t count;
        AlignedBuffer bytes;  // packing.Size(count) of them; none for a block of equal counts
    };
    // Precedes each block in the scratch file.
    struct FileHeader {
        std::uint32_t count;
        std::uint8_t base;
        std::uint8_t bits;
        std::uint8_t unused[2];
    };

  public:
    // The full blocks in order, each in the form it is kept in.
    class BlockWalk {
      public:
        explicit BlockWalk(const CountSection& section);

        struct View {
            CountPacking packing;
            std::size_t count;
            const std::uint8_t* bytes;
        };
        // The next full block; false after the last. Throws when the scratch file cannot be read.
        bool Next(View& view);

      private:
        const CountSection& section_;
        AlignedBuffer buffer_;  // for a spilled section
        std::size_t nextBlock_ = 0;
        std::uint64_t fileOffset_ = 0;
    };

    // Reads the section back in order, from the start. A spilled section must have been
    // finished, and the section must stay unchanged while a reader is in use.
    class Reader {
      public:
        explicit Reader(const CountSection& section);

        // The next count; throws when the scratch file cannot be read.
        std::uint64_t Next() {
            std::uint64_t c = 0;
            for (;;) {
                if (index_ == length_) {
                    Refill();
                }
                const std::uint8_t b = data_[index_++];
                if (b != 0xFF) {
                    return c + b;
                }
                c += 255;
            }
        }

      private:
        void Refill();

        const CountSection& section_;
        BlockWalk blocks_;
        bool tailRead_ = false;
        AlignedBuffer unpacked_;
        const std::uint8_t* data_ = nullptr;
        std::size_t length_ = 0;
        std::size_t index_ = 0;
    };

  private:
    void NextBlock();
    Block Keep(std::uint8_t* counts, std::size_t n, AlignedBuffer& whole);
    std::uint64_t HeldBy(const Block& block) const;
    void Append(ScratchFile& file, CountPacking packing, std::size_t count,
                const std::uint8_t* bytes);
    bool WriteOut(std::uint8_t* counts, std::size_t n);

    std::size_t block_;
    bool packing_ = false;
    std::deque<Block> full_;  // in memory only
    AlignedBuffer tail_;
    std::size_t tailUsed_ = 0;
    std::uint64_t stored_ = 0;  // counts in full blocks, in memory or in the file
    std::uint64_t held_ = 0;    // memory the full blocks take
    std::unique_ptr<ScratchFile> file_;
    std::uint64_t fileBytes_ = 0;
    AlignedBuffer packBuffer_;  // a block's packed form, for the file
    bool writeFailed_ = false;
};

}  // namespace quob::rle_detail
