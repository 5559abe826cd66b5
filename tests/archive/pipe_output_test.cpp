// Output into a pipe. Where the system maps huge pages, a pipe takes the output's pages by
// reference instead of a copy: what it holds must stay as handed over while the writer fills
// fresh room behind it, and a failed hand-over must fail the write.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <iostream>
#include <random>
#include <string_view>
#include <thread>
#include <vector>

#include "base/error.h"
#include "codec/rle_stream.h"
#include "platform/fd_io.h"
#include "platform/io_faults.h"
#include "platform/pipe_pages.h"
#include "tests/support/file_contents.h"
#include "tests/support/memory_bytes.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Long literal stretches (which a writer may pass on past its buffer), runs and short segments,
// so that every part of a buffer's output differs from the one before.
Bytes MixedInput(std::size_t size) {
    std::mt19937 random(7);
    Bytes bytes;
    bytes.reserve(size + (256 << 10));
    while (bytes.size() < size) {
        switch (random() % 3) {
            case 0:
                for (std::size_t n = random() % (200 << 10); n > 0; --n) {
                    bytes.push_back(static_cast<std::uint8_t>(random()));
                }
                break;
            case 1:
                bytes.insert(bytes.end(), 1 + random() % 600, static_cast<std::uint8_t>(random()));
                break;
            default:
                for (std::size_t n = random() % 50000; n > 0; --n) {
                    bytes.insert(bytes.end(), {'A', 'A', 'A', static_cast<std::uint8_t>(n)});
                }
        }
    }
    bytes.resize(size);
    return bytes;
}

// Reads a pipe to its end on a thread of its own, slowly, so that the pipe stays full of what
// was handed over while the writer goes on.
class SlowReader {
  public:
    explicit SlowReader(int fd)
        : thread_([this, fd] {
              std::uint8_t block[64 << 10];
              for (ssize_t got; (got = ::read(fd, block, sizeof block)) > 0;) {
                  bytes_.insert(bytes_.end(), block, block + got);
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    const Bytes& Finish() {
        thread_.join();
        return bytes_;
    }

  private:
    Bytes bytes_;
    std::thread thread_;
};

// A pipe as wide as the tool makes its standard output's.
class Pipe {
  public:
    Pipe() {
        EXPECT_EQ(::pipe(ends_), 0);
        WidenPipe(ends_[1]);
        if (PipePages::For(ends_[1]) == nullptr) {
            std::cout << "[   NOTE   ] no huge pages for a pipe here: the copying writes are "
                         "what this tests\n";
        }
    }
    ~Pipe() {
        CloseWriteEnd();
        ::close(ends_[0]);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int ReadEnd() const { return ends_[0]; }
    int WriteEnd() const { return ends_[1]; }
    void CloseWriteEnd() {
        if (ends_[1] >= 0) {
            ::close(ends_[1]);
            ends_[1] = -1;
        }
    }

  private:
    int ends_[2] = {-1, -1};
};

TEST(PipeOutput, TheReaderGetsEveryByteInOrderWhileTheWriterFillsItsRoomAgain) {
    const Bytes input = MixedInput(std::size_t{12} << 20);
    VectorSink encoded;
    MemorySource plain(input.data(), input.size());
    RleEncode(plain, encoded);
    for (const bool decode : {false, true}) {
        SCOPED_TRACE(decode ? "decode" : "encode");
        const Bytes& in = decode ? encoded.bytes : input;
        const Bytes& expected = decode ? input : encoded.bytes;
        Pipe pipe;
        SlowReader reader(pipe.ReadEnd());
        {
            MemorySource source(in.data(), in.size());
            FdSink sink(pipe.WriteEnd(), "pipe");
            if (decode) {
                RleDecode(source, sink);
            } else {
                RleEncode(source, sink);
            }
            sink.Flush();
        }
        pipe.CloseWriteEnd();
        const Bytes& got = reader.Finish();
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected);
    }
}

// A sparse input read from a file: the encoder passes its long literal stretches to the kernel's
// copy into the pipe, between the pages it hands over.
TEST(PipeOutput, StretchesCopiedByTheKernelKeepTheirPlaceAmongTheHandedOverPages) {
    std::mt19937 random(11);
    Bytes input;
    while (input.size() < (std::size_t{12} << 20)) {
        for (std::size_t n = 100000 + random() % 200000; n > 0; --n) {
            input.push_back(static_cast<std::uint8_t>(random()));
        }
        input.insert(input.end(), 300 + random() % 300, static_cast<std::uint8_t>(random()));
    }
    VectorSink expected;
    MemorySource plain(input.data(), input.size());
    RleEncode(plain, expected);

    TempFolder scratch;
    WriteFile(scratch / "in",
              std::string_view(reinterpret_cast<const char*>(input.data()), input.size()));
    const UniqueFd file = OpenForReading(scratch / "in");
    Pipe pipe;
    SlowReader reader(pipe.ReadEnd());
    {
        FileRangeSource source(file.Get(), 0, input.size(), "in");
        FdSink sink(pipe.WriteEnd(), "pipe");
        RleEncode(source, sink);
        sink.Flush();
    }
    pipe.CloseWriteEnd();
    const Bytes& got = reader.Finish();
    ASSERT_EQ(got.size(), expected.bytes.size());
    EXPECT_TRUE(got == expected.bytes);
}

TEST(PipeOutput, AFailedHandOverFailsTheWrite) {
    const Bytes input = MixedInput(std::size_t{8} << 20);
    Pipe pipe;
    SlowReader reader(pipe.ReadEnd());
    ArmFault(FaultyCall::Write, 3, ENOSPC);
    {
        MemorySource source(input.data(), input.size());
        FdSink sink(pipe.WriteEnd(), "pipe");
        EXPECT_THROW(RleEncode(source, sink), Error);
    }
    EXPECT_TRUE(FaultFired(FaultyCall::Write));
    DisarmFaults();
    pipe.CloseWriteEnd();
    reader.Finish();
}

}  // namespace
}  // namespace quob::test
