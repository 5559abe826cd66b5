// A file read in place: views show the file's own bytes wherever they start and end, the codec's
// streams over them are those over memory, and a file cut short or too small is read by copies.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <vector>

#include "base/error.h"
#include "base/error_numbers.h"
#include "codec/rle_stream.h"
#include "platform/fd_io.h"
#include "platform/mapped_file.h"
#include "tests/support/file_contents.h"
#include "tests/support/memory_bytes.h"
#include "tests/support/temp_folder.h"

namespace quob::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
constexpr std::size_t kMiB = std::size_t{1} << 20;

Bytes Numbered(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 7 ^ i >> 11);
    }
    return bytes;
}

class OpenFile {
  public:
    OpenFile(const std::string& path, const Bytes& bytes) : path_(path) {
        WriteBytes(path, bytes);
        fd_ = UniqueFd(::open(path.c_str(), O_RDONLY));
    }
    int Fd() const { return fd_.Get(); }
    const std::string& Path() const { return path_; }

  private:
    std::string path_;
    UniqueFd fd_;
};

TEST(MappedInput, ViewsShowTheFileBytesWhereverTheyStartAndEnd) {
    TempFolder dir;
    const Bytes bytes = Numbered(5 * kMiB + 123);
    const OpenFile file(dir / "input", bytes);
    // A range that starts inside the file (standard input read from its offset) as well.
    for (const std::uint64_t base : {std::uint64_t{0}, std::uint64_t{kMiB + 4097}}) {
        MappedFileSource source(file.Fd(), base, bytes.size() - base, file.Path(), true);
        const std::uint64_t size = source.Size();
        struct Case {
            std::uint64_t offset;
            std::size_t n;
        };
        for (const Case& c : {Case{0, 1}, Case{1, 4096}, Case{2 * kMiB - 3, 10},
                              Case{3 * kMiB + 5, static_cast<std::size_t>(size - 3 * kMiB - 5)},
                              Case{size - 1, 1}, Case{0, static_cast<std::size_t>(size)}}) {
            const auto view = source.View(c.offset, c.n);
            ASSERT_NE(view, nullptr) << base << " " << c.offset;
            ASSERT_EQ(view->Size(), c.n);
            EXPECT_TRUE(std::equal(view->Data(), view->Data() + c.n,
                                   bytes.begin() + static_cast<std::ptrdiff_t>(base + c.offset)))
                << base << " " << c.offset << " " << c.n;
        }
        // A slice is a plain file range, which a file sink copies inside the kernel.
        const auto slice = source.Slice(10, 100);
        EXPECT_NE(dynamic_cast<FileRangeSource*>(slice.get()), nullptr);
    }
}

TEST(MappedInput, StreamsOverMappedFilesAreThoseOverMemory) {
    std::mt19937 random(3);
    Bytes input;
    while (input.size() < 20 * kMiB) {
        if (random() % 2 == 0) {
            input.insert(input.end(), 1 + random() % 3000, static_cast<std::uint8_t>(random()));
        } else {
            for (std::size_t n = 1 + random() % 5000; n > 0; --n) {
                input.push_back(static_cast<std::uint8_t>(random() % 3));
            }
        }
    }
    VectorSink fromMemory;
    MemorySource memory(input.data(), input.size());
    RleEncode(memory, fromMemory);

    TempFolder dir;
    const OpenFile plain(dir / "plain", input);
    MappedFileSource mappedPlain(plain.Fd(), 0, input.size(), plain.Path(), true);
    VectorSink encoded;
    RleEncode(mappedPlain, encoded);
    ASSERT_EQ(encoded.bytes, fromMemory.bytes);

    const OpenFile stream(dir / "stream", encoded.bytes);
    MappedFileSource mappedStream(stream.Fd(), 0, encoded.bytes.size(), stream.Path(), true);
    VectorSink decoded;
    RleDecode(mappedStream, decoded);
    EXPECT_EQ(decoded.bytes, input);
}

TEST(MappedInput, FilesCutShortOrSmallAreReadByCopies) {
    TempFolder dir;
    const Bytes bytes = Numbered(3 * kMiB);
    const OpenFile file(dir / "input", bytes);
    MappedFileSource source(file.Fd(), 0, bytes.size(), file.Path(), true);
    ASSERT_NE(source.View(2 * kMiB, 4096), nullptr);
    ASSERT_EQ(::truncate(file.Path().c_str(), kMiB), 0);
    // Mapped pages past the end would end the process: a copy says what happened instead.
    EXPECT_EQ(source.View(2 * kMiB, 4096), nullptr);
    Bytes into(4096);
    try {
        source.ReadAt(2 * kMiB, into.data(), into.size());
        ADD_FAILURE() << "a read past the cut end succeeded";
    } catch (const Error& error) {
        EXPECT_EQ(error.number(), kErrorFileShrank);
    }

    // Where views are not known to pay (a file this small never gains), none is given.
    MappedFileSource small(file.Fd(), 0, kMiB, file.Path());
    EXPECT_EQ(small.View(0, 4096), nullptr);
    EXPECT_EQ(small.ReadAt(0, into.data(), into.size()), into.size());
}

}  // namespace
}  // namespace quob::test
