// In-place compression of single files: results, what the file holds afterwards, and that a
// failure leaves the file and its folder as they were.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "codec/rle.h"
#include "platform/error.h"
#include "tests/codec/rle_test_support.h"

namespace quob {
namespace {

namespace fs = std::filesystem;
using test::Hex;

// Gives each test a fresh folder and a path inside it. No file exists at that path until Write
// makes one, which the missing-file test counts on.
class RleFileTest : public testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "quob-codec-test-XXXXXX").string();
        // mkdtemp replaces the six X in the string's own buffer, so pattern names the real folder
        // only after this call.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        path_ = (folder_ / "member.bin").string();
    }
    void TearDown() override { fs::remove_all(folder_); }

    void Write(const ByteBuffer& bytes) {
        std::ofstream out(path_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
    }
    ByteBuffer Read() const {
        // A missing file reads as empty here too; ExpectOnlyTheFile tells the two apart.
        std::ifstream in(path_, std::ios::binary);
        return ByteBuffer(std::istreambuf_iterator<char>(in), {});
    }
    // The folder holds the one file and nothing left over from a rewrite.
    void ExpectOnlyTheFile() const {
        int entries = 0;
        // Dot files are listed as well, so a hidden temporary would be caught.
        for (const auto& entry : fs::directory_iterator(folder_)) {
            EXPECT_EQ(entry.path().filename(), "member.bin");
            ++entries;
        }
        EXPECT_EQ(entries, 1);
    }

    fs::path folder_;
    std::string path_;
};

struct FileCase {
    const char* input;
    const char* stream;
    // Also what RleCompressFile must return: false here means a rewrite that found no runs, not a
    // failure.
    bool hasRuns;
};

// The file is rewritten even when the stream is longer than the input: 58 alone becomes the three
// bytes 00 00 58.
TEST_F(RleFileTest, CompressRewritesWithTheStreamAndDecompressRestores) {
    const FileCase cases[] = {
        {"58", "00 00 58", false},
        {"41 42 41 42", "00 00 41 42 41 42", false},
        {"41 41 41 41 41 42 43 44", "00 01 00 04 41 42 43 44", true},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.input);
        Write(Hex(c.input));
        EXPECT_EQ(RleCompressFile(path_), c.hasRuns);
        EXPECT_EQ(Read(), Hex(c.stream));
        EXPECT_TRUE(RleDecompressFile(path_));
        EXPECT_EQ(Read(), Hex(c.input));
        ExpectOnlyTheFile();
    }
}

TEST_F(RleFileTest, KeepsTheFileMode) {
    Write(Hex("41 41 41 41"));
    // 0640 differs from the 0600 that mkstemp gives, so a rewrite through such a file must carry
    // the mode over.
    ASSERT_EQ(::chmod(path_.c_str(), 0640), 0);
    ASSERT_TRUE(RleCompressFile(path_));
    EXPECT_EQ(fs::status(path_).permissions(), static_cast<fs::perms>(0640));
}

TEST_F(RleFileTest, EmptyFileStaysEmptyAndBothReportFalse) {
    Write({});
    EXPECT_FALSE(RleCompressFile(path_));
    EXPECT_FALSE(RleDecompressFile(path_));
    EXPECT_TRUE(Read().empty());
    ExpectOnlyTheFile();
}

TEST_F(RleFileTest, DecompressOfNoStreamFailsAndLeavesTheFile) {
    // No byte here is 00, so the literal lengths have no terminator.
    Write(Hex("41 42 43"));
    EXPECT_FALSE(RleDecompressFile(path_));
    EXPECT_EQ(Read(), Hex("41 42 43"));
    ExpectOnlyTheFile();

    // Bytes that happen to form a stream are decoded all the same.
    Write(Hex("00 00 41 42"));
    EXPECT_TRUE(RleDecompressFile(path_));
    EXPECT_EQ(Read(), Hex("41 42"));
}

TEST_F(RleFileTest, ReadOnlyFileIsLeftAlone) {
    // Four equal bytes hold a run, so a compression that went ahead would return true; false can
    // only mean it was refused.
    Write(Hex("41 41 41 41"));
    // Root is not skipped here, although it can open a 0444 file for writing: the refusal has to
    // follow from the mode itself.
    ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    EXPECT_FALSE(RleCompressFile(path_));
    EXPECT_FALSE(RleDecompressFile(path_));
    EXPECT_EQ(Read(), Hex("41 41 41 41"));
    ExpectOnlyTheFile();
}

TEST_F(RleFileTest, MissingFileOrSymbolicLinkFails) {
    EXPECT_FALSE(RleCompressFile(path_));
    EXPECT_FALSE(RleDecompressFile(path_));

    const std::string target = (folder_ / ".target").string();
    std::ofstream(target) << "AAAA";
    fs::create_symlink(target, path_);
    EXPECT_FALSE(RleCompressFile(path_));
    // Renaming a new file onto the path would have replaced the link.
    EXPECT_TRUE(fs::is_symlink(path_));
}

TEST_F(RleFileTest, UnwritableFolderFailsWithoutChange) {
    if (::geteuid() == 0) {
        GTEST_SKIP() << "root may write any folder";
    }
    Write(Hex("41 41 41 41"));
    fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
    EXPECT_FALSE(RleCompressFile(path_));
    // TearDown cannot delete the file without write permission on the folder. The check above is
    // an EXPECT, so its failure still reaches this line.
    fs::permissions(folder_, fs::perms::owner_all);
    EXPECT_EQ(Read(), Hex("41 41 41 41"));
    ExpectOnlyTheFile();
}

TEST_F(RleFileTest, LoadFileReadsAllAndRefusesEmptyOrMissing) {
    Write(Hex("01 02 03"));
    EXPECT_EQ(LoadFile(path_), Hex("01 02 03"));
    // The in-place calls return false for an empty or missing file, while LoadFile throws for
    // both.
    Write({});
    EXPECT_THROW(LoadFile(path_), Error);
    fs::remove(path_);
    EXPECT_THROW(LoadFile(path_), Error);
}

}  // namespace
}  // namespace quob
