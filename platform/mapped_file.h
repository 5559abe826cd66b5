#pragma once

// A file read in place where that is cheaper than a copy: readers that ask for views walk the
// page cache's own pages instead of copying them out with pread.

#include <cstdint>
#include <memory>
#include <string>

#include "base/byte_stream.h"
#include "platform/fd_io.h"

namespace quob {

// Bytes [offset, offset + size) of an open regular file, read as FileRangeSource reads them. View
// maps them where the system enters the file's cached pages in huge pages (sampled at the first
// view, checked now and then after): there a view costs next to nothing, while entering small
// pages costs more than pread's copy of them, so elsewhere View gives nullptr and readers use
// ReadAt. A file cut short by another program while a view of it is read ends the process with
// SIGBUS, so this is only for inputs whose readers handle that signal.
class MappedFileSource final : public ByteSource {
  public:
    // anyPages: map whatever pages hold the file (for tests on any system).
    MappedFileSource(int fd, std::uint64_t offset, std::uint64_t size, std::string path,
                     bool anyPages = false)
        : file_(fd, offset, size, std::move(path)), anyPages_(anyPages) {}
    std::uint64_t Size() const override { return file_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        return file_.ReadAt(offset, dst, n);
    }
    // A slice is a plain file range: slices are handed to a sink whole, which copies a file's
    // range inside the kernel.
    std::unique_ptr<ByteSource> Slice(std::uint64_t offset, std::uint64_t size) override {
        return file_.Slice(offset, size);
    }
    std::unique_ptr<SourceView> View(std::uint64_t offset, std::size_t n) override;

  private:
    enum class Mapping { kUnknown, kYes, kNo };
    bool CacheHoldsHugePages(std::uint64_t fileSize) const;

    FileRangeSource file_;
    bool anyPages_;
    Mapping mapping_ = Mapping::kUnknown;
    std::uint64_t views_ = 0;
};

}  // namespace quob
