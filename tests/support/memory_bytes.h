#pragma once

// Byte sources and sinks held in memory, for feeding and catching streams without files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

#include "base/byte_stream.h"

namespace quob::test {

// Keeps every byte written to it, in order.
class VectorSink final : public ByteSink {
  public:
    void Write(const std::uint8_t* data, std::size_t n) override {
        bytes.insert(bytes.end(), data, data + n);
    }
    std::vector<std::uint8_t> bytes;
};

// Lends rooms of its own, as a pipe's pages are lent, a new one for each loan until `loans` have
// been made. A room's bytes are taken only at the end, so that anything the writer puts into a
// room after returning it shows in the output.
class LendingSink final : public ByteSink {
  public:
    LendingSink(std::size_t roomSize, int loans) : roomSize_(roomSize), loansLeft_(loans) {}

    void Write(const std::uint8_t* data, std::size_t n) override {
        pieces_.push_back({std::vector<std::uint8_t>(data, data + n), nullptr, 0});
    }
    std::uint8_t* LendRoom(std::size_t, std::size_t& n) override {
        n = 0;
        if (lent_) {
            ADD_FAILURE() << "a second loan while one is out";
            return nullptr;
        }
        if (loansLeft_ == 0) {
            return nullptr;
        }
        --loansLeft_;
        rooms_.emplace_back(roomSize_, std::uint8_t{0xCD});
        lent_ = true;
        n = roomSize_;
        return rooms_.back().data();
    }
    void ReturnRoom(std::size_t used) override {
        if (!lent_) {
            EXPECT_EQ(used, 0u) << "bytes returned without a loan";
            return;
        }
        EXPECT_LE(used, roomSize_);
        lent_ = false;
        pieces_.push_back({{}, &rooms_.back(), used});
    }

    bool Lent() const { return lent_; }
    std::vector<std::uint8_t> Bytes() const {
        std::vector<std::uint8_t> all;
        for (const Piece& piece : pieces_) {
            if (piece.room != nullptr) {
                all.insert(all.end(), piece.room->begin(),
                           piece.room->begin() + static_cast<std::ptrdiff_t>(piece.used));
            } else {
                all.insert(all.end(), piece.copied.begin(), piece.copied.end());
            }
        }
        return all;
    }

  private:
    struct Piece {
        std::vector<std::uint8_t> copied;
        const std::vector<std::uint8_t>* room;
        std::size_t used;
    };
    std::size_t roomSize_;
    int loansLeft_;
    bool lent_ = false;
    std::deque<std::vector<std::uint8_t>> rooms_;
    std::vector<Piece> pieces_;
};

// Hands out at most maxRead bytes per read, to exercise every refill path of a reader.
class TrickleSource final : public ByteSource {
  public:
    TrickleSource(const std::uint8_t* data, std::size_t size, std::size_t maxRead)
        : memory_(data, size), maxRead_(maxRead) {}
    TrickleSource(const std::vector<std::uint8_t>& bytes, std::size_t maxRead)
        : TrickleSource(bytes.data(), bytes.size(), maxRead) {}

    std::uint64_t Size() const override { return memory_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        return memory_.ReadAt(offset, dst, std::min(n, maxRead_));
    }

  private:
    MemorySource memory_;
    std::size_t maxRead_;
};

}  // namespace quob::test
