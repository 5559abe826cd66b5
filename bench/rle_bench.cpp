// Throughput of the streaming run-length codec between a file and /dev/null, for tuning.
// Run by hand: rle_bench FILE [RUNS]. Encodes FILE to FILE.rle once, then times encoding FILE
// and decoding FILE.rle to /dev/null, and prints the best of RUNS (default 3) for each.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "codec/rle_stream.h"

namespace {

// Reads by offset and never moves a file position, so one object can be encoded or decoded many
// times without rewinding. The size is taken once, at opening.
class FileSource final : public quob::ByteSource {
  public:
    explicit FileSource(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY)) {
        struct stat status {};
        if (fd_ < 0 || ::fstat(fd_, &status) != 0) {
            throw std::runtime_error("cannot open " + path);
        }
        size_ = static_cast<std::uint64_t>(status.st_size);
    }
    ~FileSource() override { ::close(fd_); }
    std::uint64_t Size() const override { return size_; }
    // May return fewer bytes than asked for, and 0 at the end of the file; only a failed read
    // throws.
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        const ssize_t got = ::pread(fd_, dst, n, static_cast<off_t>(offset));
        if (got < 0) {
            throw std::runtime_error("read error");
        }
        return static_cast<std::size_t>(got);
    }

  private:
    int fd_;
    std::uint64_t size_ = 0;
};

// Creates the file or empties an existing one, and holds no buffer of its own: each Write goes
// straight to the descriptor.
class FileSink final : public quob::ByteSink {
  public:
    explicit FileSink(const std::string& path)
        : fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644)) {
        if (fd_ < 0) {
            throw std::runtime_error("cannot create " + path);
        }
    }
    ~FileSink() override { ::close(fd_); }
    void Write(const std::uint8_t* data, std::size_t n) override {
        // The system may accept only part of the data, so the rest is offered again until all is
        // taken. A result of 0 counts as an error too, otherwise the loop could go on without
        // progress.
        while (n > 0) {
            const ssize_t done = ::write(fd_, data, n);
            if (done <= 0) {
                throw std::runtime_error("write error");
            }
            data += done;
            n -= static_cast<std::size_t>(done);
        }
    }

  private:
    int fd_;
};

// Takes the shortest run, because other load on the machine can only lengthen a run. With runs at
// 0 or below the step is not called and 1e30 is returned.
template <class Step>
double BestSeconds(int runs, Step&& step) {
    double best = 1e30;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
    }
    return best;
}

// Both rates use the same time and a megabyte of 1000000 bytes: 50000000 bytes in 0.5 s print as
// 100.0 MB/s.
void Report(const char* what, double seconds, std::uint64_t inBytes, std::uint64_t outBytes) {
    std::printf("%-7s %8.3f s  in %7.1f MB/s  out %7.1f MB/s\n", what, seconds,
                static_cast<double>(inBytes) / seconds / 1e6,
                static_cast<double>(outBytes) / seconds / 1e6);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s FILE [RUNS]\n", argv[0]);
        return 2;
    }
    const std::string path = argv[1];
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;
    const std::string encodedPath = path + ".rle";
    try {
        FileSource input(path);
        {
            // The inner block closes the encoded file before it is opened for reading; FileSource
            // fixes the size at opening, so the stream must be complete by then.
            FileSink encoded(encodedPath);
            quob::RleEncode(input, encoded);
        }
        FileSource encoded(encodedPath);
        std::printf("input %llu bytes, stream %llu bytes\n",
                    static_cast<unsigned long long>(input.Size()),
                    static_cast<unsigned long long>(encoded.Size()));

        const double encodeSeconds = BestSeconds(runs, [&] {
            // Each run opens a new sink, so the time includes opening and closing /dev/null as
            // well as the coding.
            FileSink null("/dev/null");
            quob::RleEncode(input, null);
        });
        Report("encode", encodeSeconds, input.Size(), encoded.Size());

        // Set by the decoding runs and used again for the check below, so decoding has to come
        // first.
        std::uint64_t decodedSize = 0;
        const double decodeSeconds = BestSeconds(runs, [&] {
            FileSink null("/dev/null");
            decodedSize = quob::RleDecode(encoded, null);
        });
        Report("decode", decodeSeconds, encoded.Size(), decodedSize);

        // The check writes nothing; its "out" rate is the decoded size the stream stands for,
        // which makes it comparable with the decode line.
        const double checkSeconds = BestSeconds(runs, [&] { quob::RleCheckStream(encoded); });
        Report("check", checkSeconds, encoded.Size(), decodedSize);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "rle_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
