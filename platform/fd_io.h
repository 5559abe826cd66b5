#pragma once

// The one file layer's descriptors: POSIX files as byte sources and sinks, the one write-all
// loop, block copies between files, and the temporary files (named beside their target, or
// anonymous under the temporary folder). No Qt here.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/byte_stream.h"

namespace quob {

// Owns one descriptor; closes it (ignoring errors) when destroyed.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int Get() const { return fd_; }
    int Release();
    // Closes now and reports a failed close (a written file may lose data there).
    void Close(const std::string& pathForMessages);

  private:
    int fd_ = -1;
};

// Opens path read-only. With followLinks false a symbolic link at path is an error.
UniqueFd OpenForReading(const std::string& path, bool followLinks = true);

// Opens path read-only when it is a regular file (never waiting, as a FIFO would make an open
// wait); anything else is an error naming it. With followLinks false a symbolic link is an error.
// With size given, sets it to the file's size as the open found it.
UniqueFd OpenRegularFileForReading(const std::string& path, bool followLinks = true,
                                   std::uint64_t* size = nullptr);

std::uint64_t FileSizeOf(int fd, const std::string& pathForMessages);

// The process's standard input and output as descriptors of this layer, carrying bytes as they
// are (no text-mode line ends).
int StandardInputFd();
// Standard output, with a pipe there widened (WidenPipe).
int StandardOutputFd();

// What an open descriptor reads from or writes to.
struct OpenFileFacts {
    bool isFolder = false;
    // A file with a size and a position (not a pipe, terminal or device).
    bool isRegular = false;
    std::uint64_t size = 0;
    // The current offset of a regular file.
    std::uint64_t position = 0;
};
OpenFileFacts FactsOf(int fd, const std::string& pathForMessages);

// Reads up to n bytes at the descriptor's current position; 0 only at the end of the input.
std::size_t ReadSome(int fd, std::uint8_t* dst, std::size_t n, const std::string& pathForMessages);

// A pipe holds 64 KiB by default, so a fast writer waits for its reader every 64 KiB; a larger
// one (up to what the system allows a process) lets both run in longer stretches. Anything but a
// pipe is left as it is, and so is a pipe that cannot grow.
void WidenPipe(int fd);

// Opens path for writing as it stands, for a FIFO, a device or another stream: never created,
// truncated or replaced. A pipe is widened.
UniqueFd OpenStreamForWriting(const std::string& path);

// Writes all n bytes at the descriptor's current position, retrying short writes.
void WriteAll(int fd, const std::uint8_t* data, std::size_t n, const std::string& pathForMessages);

// A file with no name under TempFolderBase(), open for reading and writing: nothing is left
// behind however the process ends.
UniqueFd CreateAnonymousFile();

// Bytes [offset, offset + size) of an open file, read with pread. Reading past the range returns
// 0; a file that turns out shorter than the range throws quob::Error naming the path.
class FileRangeSource final : public ByteSource {
  public:
    FileRangeSource(int fd, std::uint64_t offset, std::uint64_t size, std::string path)
        : fd_(fd), offset_(offset), size_(size), path_(std::move(path)) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;
    std::unique_ptr<ByteSource> Slice(std::uint64_t offset, std::uint64_t size) override;

    int Fd() const { return fd_; }
    std::uint64_t Offset() const { return offset_; }
    const std::string& Path() const { return path_; }

  private:
    int fd_;
    std::uint64_t offset_;
    std::uint64_t size_;
    std::string path_;
};

// Called with the bytes done so far within one copy.
using CopyProgress = ByteProgress;

// How the system copies into one output, as far as it has been found out: by cloning a whole file
// into a new one, by moving pages into a pipe or a device, or not at all.
enum class KernelCopyWay { kBetweenFiles, kIntoStream, kNone };

class PipePages;

// Buffered sequential writer at the descriptor's current position. Flush() must be called before
// the descriptor is closed; the destructor drops unflushed bytes (the file is then abandoned).
class FdSink final : public ByteSink {
  public:
    FdSink(int fd, std::string path);
    // With a buffer no larger than needed for expectedBytes (at most the usual 1 MiB).
    FdSink(int fd, std::string path, std::uint64_t expectedBytes);
    ~FdSink() override;
    FdSink(const FdSink&) = delete;
    FdSink& operator=(const FdSink&) = delete;
    void Write(const std::uint8_t* data, std::size_t n) override;
    // A file range is appended as CopyFrom does it; any other source block by block.
    std::uint64_t WriteFrom(ByteSource& in, const ByteProgress& progress) override;
    void Flush();
    // Appends `length` bytes of inFd from inOffset: a whole file cloned into a new one where the
    // file system shares blocks, pages moved into a pipe or device, else read/write in 1 MiB
    // blocks. Throws quob::Error when the input ends early.
    void CopyFrom(int inFd, std::uint64_t inOffset, std::uint64_t length, const std::string& inPath,
                  const CopyProgress& progress = {});
    std::uint64_t BytesWritten() const { return written_ + used_; }
    // For a file flushed to the disk when complete: its pages start on their way to the disk as
    // they are written, so that the disk works while the rest is written and the flush has little
    // left to wait for.
    void StartWritebackAsWritten() { writebackAsWritten_ = true; }
    // A regular file takes bytes ahead of its end at positions (pwrite).
    bool WritesAhead() override;
    void WriteAhead(std::uint64_t distance, const std::uint8_t* data, std::size_t n) override;
    void AppendWrittenAhead(std::uint64_t n) override;
    // A pipe lends pages that it then takes without a copy, to writers of large buffers, where
    // the system has them (see PipePages).
    std::uint8_t* LendRoom(std::size_t wanted, std::size_t& n) override;
    void ReturnRoom(std::size_t used) override;

  private:
    void WriteOut(const std::uint8_t* data, std::size_t n);
    void Wrote(std::uint64_t n);
    std::uint64_t AheadBase();

    int fd_;
    std::string path_;
    std::size_t capacity_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
    std::uint64_t written_ = 0;
    KernelCopyWay kernelCopy_ = KernelCopyWay::kBetweenFiles;
    int writesAhead_ = -1;         // unknown until asked
    std::int64_t aheadBase_ = -1;  // the file position the bytes written ahead count from
    std::unique_ptr<PipePages> pipePages_;
    bool pipePagesAsked_ = false;
    bool lent_ = false;
    bool writebackAsWritten_ = false;
    std::uint64_t sinceWriteback_ = 0;
};

// 0666 without the bits of the process's umask: the mode a newly created file would get. Read
// once per process; nothing here changes the umask.
unsigned DefaultFileMode();

// The folder part of path ("." when it has none).
std::string ParentFolder(const std::string& path);

}  // namespace quob
