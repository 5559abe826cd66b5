#pragma once

// Output into a pipe with the writing on a thread of its own. A write into a pipe waits for the
// reader and copies into the pipe's pages; done in turn with the program's own work, the two add
// up. Here the bytes are copied into one of a few blocks and the thread writes full blocks while
// the program goes on, so the program's work and the pipe's copy overlap.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>

#include "base/byte_stream.h"
#include "platform/fd_io.h"

namespace quob {

class PipeSink final : public ByteSink {
  public:
    // Writes to `out`, which must outlive this sink and is used by nobody else until Flush().
    explicit PipeSink(FdSink& out);
    // Stops the thread; bytes not yet flushed are dropped (the output failed anyway).
    ~PipeSink() override;
    PipeSink(const PipeSink&) = delete;
    PipeSink& operator=(const PipeSink&) = delete;

    // Throws the error of an earlier write that failed, as FdSink would have thrown it.
    void Write(const std::uint8_t* data, std::size_t n) override;
    // Waits for the blocks given, then copies from `in` as FdSink does (in the kernel for a file).
    std::uint64_t WriteFrom(ByteSource& in, const ByteProgress& progress) override;
    // Returns when every byte given is written; throws a write's error.
    void Flush();

  private:
    static constexpr int kBlocks = 3;
    static constexpr std::size_t kBlockSize = std::size_t{1} << 20;

    struct Block {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t used = 0;
    };

    void Run();
    // Hands the block being filled to the thread and takes the next free one.
    void Hand();
    // Waits until the thread has written everything handed to it.
    void Drain();
    void ThrowIfFailed();

    FdSink& out_;
    Block blocks_[kBlocks];
    std::mutex mutex_;
    std::condition_variable changed_;
    // Blocks [written_, handed_) (modulo kBlocks) wait for the thread; the block filled is at
    // handed_. Counts only grow.
    std::uint64_t handed_ = 0;
    std::uint64_t written_ = 0;
    bool stopping_ = false;
    std::exception_ptr failure_;
    std::thread writer_;
};

}  // namespace quob
