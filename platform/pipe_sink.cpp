/*
 * Copies the caller's bytes into a ring of blocks that a second thread writes to the wrapped sink.
 * The counters handed_ and written_ decide which side owns a block, so copying and writing both
 * run outside the mutex. A write's exception is stored and rethrown to the caller by a later Hand
 * or Drain.
 */
#include "platform/pipe_sink.h"

#include <algorithm>
#include <cstring>

namespace quob {

PipeSink::PipeSink(FdSink& out) : out_(out) {
    for (Block& block : blocks_) {
        block.bytes.reset(new std::uint8_t[kBlockSize]);
    }
    // Started last, once each block has its memory.
    writer_ = std::thread([this] { Run(); });
}

PipeSink::~PipeSink() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    writer_.join();
}

void PipeSink::Run() {
    for (;;) {
        Block* block = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || written_ < handed_; });
            // Checked before any waiting block, so stopping does not write out the rest.
            if (stopping_) {
                return;
            }
            block = &blocks_[written_ % kBlocks];
        }
        std::exception_ptr failure;
        try {
            // Unlocked: the caller leaves this block alone until written_ has passed it.
            out_.Write(block->bytes.get(), block->used);
            out_.Flush();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            block->used = 0;
            ++written_;
            if (failure && !failure_) {
                failure_ = failure;
            }
            if (failure_) {
                // Nothing more is written after a failed write; what waits is dropped.
                written_ = handed_;
            }
        }
        changed_.notify_all();
    }
}

void PipeSink::ThrowIfFailed() {
    if (failure_) {
        std::rethrow_exception(failure_);
    }
}

void PipeSink::Hand() {
    std::unique_lock<std::mutex> lock(mutex_);
    ThrowIfFailed();
    ++handed_;
    changed_.notify_all();
    // The next block to fill must not be one the thread still has to write.
    changed_.wait(lock, [this] { return failure_ || handed_ - written_ < kBlocks; });
    ThrowIfFailed();
}

void PipeSink::Drain() {
    // A partly filled block has not been handed over yet.
    if (blocks_[handed_ % kBlocks].used > 0) {
        Hand();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return failure_ || written_ == handed_; });
    ThrowIfFailed();
}

void PipeSink::Write(const std::uint8_t* data, std::size_t n) {
    while (n > 0) {
        // Read without the lock, as only the caller's side changes handed_.
        Block& block = blocks_[handed_ % kBlocks];
        const std::size_t step = std::min(n, kBlockSize - block.used);
        std::memcpy(block.bytes.get() + block.used, data, step);
        block.used += step;
        data += step;
        n -= step;
        if (block.used == kBlockSize) {
            Hand();
        }
    }
}

std::uint64_t PipeSink::WriteFrom(ByteSource& in, const ByteProgress& progress) {
    // Keeps the bytes in order and leaves out_ idle before this thread uses it.
    Drain();
    return out_.WriteFrom(in, progress);
}

void PipeSink::Flush() {
    Drain();
    out_.Flush();
}

}  // namespace quob
