#include <gtest/gtest.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "tests/support/cli_runner.h"
#include "tests/support/file_contents.h"
#include "tests/support/process.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

namespace fs = std::filesystem;

std::string MixedStream() {
    std::string bytes;
    std::uint32_t state = 7;
    for (int block = 0; block < 200; ++block) {
        bytes += std::string(static_cast<std::size_t>(block * 37 % 1000), static_cast<char>(block));
        for (int i = 0; i < 700; ++i) {
            state = state * 1664525u + 1013904223u;
            bytes += static_cast<char>(state >> 24);
        }
    }
    return bytes;
}

TEST(CliRle, EncodesTheKnownStreamToStandardOutput) {
    TempFolder scratch;
    WriteFile(scratch / "in", "AAAAABCD");
    const RunResult result = RunQuob({"rle", "encode", scratch / "in", "-"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, std::string("\x00\x01\x00\x04"
                                      "ABCD",
                                      8));
}

TEST(CliRle, StandardStreamsAndFilesGiveTheSameBytesBothWays) {
    TempFolder scratch;
    const std::string original = MixedStream();
    WriteFile(scratch / "in", original);

    const RunResult fromPipe = RunQuob({"rle", "encode", "-", scratch / "enc"}, original);
    ASSERT_EQ(fromPipe.exitCode, 0) << fromPipe.err;
    const RunResult toStdout = RunQuob({"rle", "encode", scratch / "in", "-"});
    ASSERT_EQ(toStdout.exitCode, 0) << toStdout.err;
    const std::string encoded = ReadFile(scratch / "enc");
    EXPECT_EQ(toStdout.out, encoded);
    EXPECT_LT(encoded.size(), original.size());

    const RunResult pipeToStdout = RunQuob({"rle", "decode", "-", "-"}, encoded);
    ASSERT_EQ(pipeToStdout.exitCode, 0) << pipeToStdout.err;
    EXPECT_TRUE(pipeToStdout.out == original);
    ASSERT_EQ(RunQuob({"rle", "decode", scratch / "enc", scratch / "dec"}).exitCode, 0);
    EXPECT_TRUE(ReadFile(scratch / "dec") == original);
}

TEST(CliRle, EmptyInputGivesEmptyOutput) {
    for (const char* direction : {"encode", "decode"}) {
        const RunResult result = RunQuob({"rle", direction, "-", "-"}, "");
        EXPECT_EQ(result.exitCode, 0) << direction << ": " << result.err;
        EXPECT_EQ(result.out, "") << direction;
    }
}

// A first segment that decodes to 16 MiB before the second one runs off the end of the data.
std::string LateFailingStream() {
    return std::string("\x00\x01\x05\x00", 4) + std::string(66000, '\xFF') +
           "\x01\x02"
           "AB";
}

TEST(CliRle, FailedDecodeWritesNoOutput) {
    TempFolder scratch;
    const std::vector<std::pair<const char*, std::string>> badStreams = {
        {"no terminator", "ABC"},
        {"late failure", LateFailingStream()},
    };
    for (const auto& [label, stream] : badStreams) {
        WriteFile(scratch / "bad", stream);

        const RunResult toNewFile = RunQuob({"rle", "decode", scratch / "bad", scratch / "out"});
        EXPECT_EQ(toNewFile.exitCode, 1) << label;
        EXPECT_FALSE(toNewFile.err.empty()) << label;
        EXPECT_FALSE(fs::exists(scratch / "out")) << label;

        WriteFile(scratch / "previous", "previous");
        const RunResult overFile =
            RunQuob({"rle", "decode", scratch / "bad", scratch / "previous"});
        EXPECT_EQ(overFile.exitCode, 1) << label;
        EXPECT_EQ(ReadFile(scratch / "previous"), "previous") << label;

        // A stream output is not held back for a whole-stream check: what a late fault ends may
        // have been started, but the fault is still told and the exit status says so.
        const RunResult toStdout = RunQuob({"rle", "decode", "-", "-"}, stream);
        EXPECT_EQ(toStdout.exitCode, 1) << label;
        EXPECT_FALSE(toStdout.err.empty()) << label;
        EXPECT_LT(toStdout.out.size(), 66000u * 255 + 2) << label;
        if (std::string(label) == "no terminator") {
            EXPECT_EQ(toStdout.out.size(), 0u);
        }

        // No temporary left beside the output either.
        EXPECT_EQ(EntryNames(scratch.Path()), (std::set<std::string>{"bad", "previous"})) << label;
    }
}

// An output path that names a FIFO or a device (/dev/null) is written into, never replaced.
TEST(CliRle, WritesIntoAFifoAndLeavesItInPlace) {
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs do not exist on Windows";
#else
    TempFolder scratch;
    const std::string fifo = scratch / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(::symlink("fifo", (scratch / "link").c_str()), 0);
    WriteFile(scratch / "in", "AAAAABCD");
    WriteFile(scratch / "bad", "ABC");
    // Held open for reading, so the tool's open does not wait; the small output fits the pipe.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto drain = [reader] {
        std::string bytes;
        char block[256];
        for (ssize_t got; (got = ::read(reader, block, sizeof block)) > 0;) {
            bytes.append(block, static_cast<std::size_t>(got));
        }
        return bytes;
    };
    for (const std::string& output : {fifo, (scratch / "link").string()}) {
        SCOPED_TRACE(output);
        const RunResult encoded = RunQuob({"rle", "encode", scratch / "in", output});
        EXPECT_EQ(encoded.exitCode, 0) << encoded.err;
        EXPECT_EQ(drain(), std::string("\x00\x01\x00\x04"
                                       "ABCD",
                                       8));
        const RunResult failed = RunQuob({"rle", "decode", scratch / "bad", output});
        EXPECT_EQ(failed.exitCode, 1);
        EXPECT_EQ(drain(), "");
    }
    ::close(reader);
    struct stat info {};
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    ASSERT_EQ(::lstat((scratch / "link").c_str(), &info), 0);
    EXPECT_TRUE(S_ISLNK(info.st_mode));
    EXPECT_EQ(EntryNames(scratch.Path()), (std::set<std::string>{"bad", "fifo", "in", "link"}));
#endif
}

// Output into a pipe whose reader goes away: with SIGPIPE ignored (a shell's trap, nohup) the
// write fails, and the tool must say so and fail, whether the reader took nothing or some.
TEST(CliRle, AReaderThatGoesAwayIsAFailedWrite) {
#ifdef _WIN32
    GTEST_SKIP() << "SIGPIPE does not exist on Windows";
#else
    TempFolder scratch;
    // 48 MiB of output from a small stream (segments of one literal and 254 repeats): far more
    // than a pipe holds.
    const std::size_t segments = (std::size_t{48} << 20) / 255;
    const std::string stream = std::string(1, '\0') + std::string(segments, '\x01') +
                               std::string(1, '\0') + std::string(segments, '\xFE') +
                               std::string(segments, 'A');
    WriteFile(scratch / "s", stream);
    for (const std::size_t taken : {std::size_t{0}, std::size_t{3} << 20}) {
        SCOPED_TRACE(taken);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        ProcessLaunch launch;
        launch.program = "/bin/sh";
        launch.args = {"-c", "trap '' PIPE; exec \"$0\" rle decode \"$1\" -", QuobBinary(),
                       scratch / "s"};
        launch.stdoutFd = ends[1];
        launch.parentFd = ends[0];
        launch.stderrPath = scratch / "err";
        const pid_t pid = StartProcess(launch);
        ::close(ends[1]);
        std::string block(64 << 10, '\0');
        for (std::size_t got = 0; got < taken;) {
            const ssize_t n = ::read(ends[0], block.data(), block.size());
            ASSERT_GT(n, 0);
            got += static_cast<std::size_t>(n);
        }
        ::close(ends[0]);
        EXPECT_EQ(WaitProcess(pid), 1);
        EXPECT_NE(ReadFile(scratch / "err").find("стандартный вывод"), std::string::npos)
            << ReadFile(scratch / "err");
    }
#endif
}

}  // namespace
}  // namespace quob::test
