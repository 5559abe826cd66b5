#pragma once

// One of the encoder's two count sections (literal lengths or repeat counts): appended to in input
// order while the input is measured, then written out and read back from its start.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "codec/block_io.h"

namespace quob::rle_detail {

class CountSection {
  public:
    CountSection();
    ~CountSection();
    CountSection(const CountSection&) = delete;
    CountSection& operator=(const CountSection&) = delete;

    // Appends the chunked count c. Once spilled, a failed write to the scratch file is not
    // reported here: the section stops storing and Finish() returns false.
    void Append(std::uint64_t c) {
        if (c < 255 && bytes_.size() < flushAt_) {
            bytes_.push_back(static_cast<std::uint8_t>(c));
            return;
        }
        AppendSlow(c);
    }

    // Bytes appended so far.
    std::uint64_t Size() const { return spilled_ + bytes_.size(); }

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

    // Reads the section's counts back in order, from the start. A spilled section must have been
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

        // Next() n times into counts[0, n). Counts below 255 are one byte each, the common case
        // where counts are many; the loop keeps its position in locals, since the stores into
        // counts could otherwise alias the reader's members.
        void Take(std::uint64_t* counts, std::size_t n) {
            std::size_t k = 0;
            while (k < n) {
                if (index_ == length_) {
                    Refill();
                }
                const std::uint8_t* const data = data_;
                const std::size_t length = length_;
                std::size_t index = index_;
                while (k < n && index < length && data[index] != 0xFF) {
                    counts[k++] = data[index++];
                }
                index_ = index;
                if (k < n && index < length) {
                    counts[k++] = Next();
                }
            }
        }

      private:
        void Refill();

        const CountSection& section_;
        std::unique_ptr<std::uint8_t[]> buffer_;
        const std::uint8_t* data_;
        std::size_t length_;
        std::size_t index_ = 0;
        std::uint64_t fileOffset_ = 0;
    };

  private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    void AppendSlow(std::uint64_t c);
    bool WriteOut();

    std::vector<std::uint8_t> bytes_;
    std::size_t flushAt_;  // buffered bytes that go to the file, when there is one
    std::unique_ptr<ScratchFile> file_;
    std::uint64_t spilled_ = 0;
    bool writeFailed_ = false;
};

}  // namespace quob::rle_detail
