#pragma once

// The byte interfaces every room shares: where bytes come from, where they go, and scratch space
// for what is too large to keep in memory. Nothing here knows about files.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace quob {

// Called now and then with the number of bytes done so far; coarse (every few MiB).
using ByteProgress = std::function<void(std::uint64_t bytesDone)>;

// Bytes of a source readable in place (a mapping of a file, or memory the source already holds).
// Whatever holds them is released with the view.
class SourceView {
  public:
    SourceView(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    virtual ~SourceView() = default;
    SourceView(const SourceView&) = delete;
    SourceView& operator=(const SourceView&) = delete;
    const std::uint8_t* Data() const { return data_; }
    std::size_t Size() const { return size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Random-access input that may be read more than once.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual std::uint64_t Size() const = 0;
    // Reads up to n bytes at offset into dst and returns how many were read; 0 only at the end.
    // Throws on an I/O error.
    virtual std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;
    // Bytes [offset, offset + size) of this source, which must outlive the slice; the range must
    // lie within Size(). Sources override it to keep what makes them fast (a file, memory).
    virtual std::unique_ptr<ByteSource> Slice(std::uint64_t offset, std::uint64_t size);
    // Bytes [offset, offset + n) in place, which must lie within Size(), or nullptr when this
    // source cannot give them without a copy; readers then use ReadAt. Sources that can (a mapped
    // file, memory) override it, so that a reader walks the bytes instead of copying them.
    virtual std::unique_ptr<SourceView> View(std::uint64_t offset, std::size_t n);
};

// Sequential output. Throws on an I/O error.
class ByteSink {
  public:
    virtual ~ByteSink() = default;
    virtual void Write(const std::uint8_t* data, std::size_t n) = 0;
    // Appends every byte of `in` and returns how many there were. Sinks that have a faster way
    // (a copy between two files inside the kernel) override it.
    virtual std::uint64_t WriteFrom(ByteSource& in, const ByteProgress& progress);

    // Sinks that can take bytes at positions (a regular file, memory) say so here, so that a
    // writer that knows the layout of what it appends can write its parts in any order:
    // WriteAhead puts n bytes `distance` bytes past the end of what was appended so far, and
    // AppendWrittenAhead(n) then appends the first n bytes past that end, every one of which must
    // have been written ahead. Nothing may be appended in between. The defaults refuse.
    virtual bool WritesAhead() { return false; }
    virtual void WriteAhead(std::uint64_t distance, const std::uint8_t* data, std::size_t n);
    virtual void AppendWrittenAhead(std::uint64_t n);

    // Sinks that can pass on memory of their own without copying it (pages given to a pipe) lend
    // it to a writer that would fill a buffer of at least `wanted` bytes: LendRoom sets n to the
    // bytes lent and returns them, or nullptr. One loan at a time; ReturnRoom(used) appends the
    // first `used` bytes of the loan and ends it, after which the writer must not touch the
    // memory again. ReturnRoom(0) only ends the loan and never throws. The defaults lend nothing.
    virtual std::uint8_t* LendRoom(std::size_t wanted, std::size_t& n);
    virtual void ReturnRoom(std::size_t used);
};

// An input held in memory by the caller; it must outlive the source.
class MemorySource final : public ByteSource {
  public:
    MemorySource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint64_t Size() const override { return size_; }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override;
    std::unique_ptr<ByteSource> Slice(std::uint64_t offset, std::uint64_t size) override;
    std::unique_ptr<SourceView> View(std::uint64_t offset, std::size_t n) override;
    const std::uint8_t* Data() const { return data_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
};

// Bytes written once, in order, and read back afterwards: kept outside memory (the file layer
// gives anonymous temporary files). Both calls throw on an I/O error.
class ScratchFile {
  public:
    virtual ~ScratchFile() = default;
    virtual void Append(const std::uint8_t* data, std::size_t n) = 0;
    // Fills dst[0, n) from offset, which must lie within what was appended.
    virtual void ReadExact(std::uint64_t offset, std::uint8_t* dst, std::size_t n) = 0;
};

class ScratchSpace {
  public:
    virtual ~ScratchSpace() = default;
    // A new, empty scratch file; nullptr when none can be made.
    virtual std::unique_ptr<ScratchFile> Create() = 0;
};

}  // namespace quob
