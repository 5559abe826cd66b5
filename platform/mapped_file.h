#pragma once

// A file read in place: readers that ask for views walk the file's pages instead of copying them.

#include <cstdint>
#include <memory>
#include <string>

#include "base/byte_stream.h"
#include "platform/fd_io.h"

namespace quob {

// Bytes [offset, offset + size) of an open regular file, read as FileRangeSource reads them; View
// maps them where the system can (else nullptr, and readers use ReadAt). A file cut short by
// another program while a view of it is read ends the process with SIGBUS, so this is only for
// inputs whose readers handle that signal.
class MappedFileSource final : public ByteSource {
  public:
    MappedFileSource(int fd, std::uint64_t offset, std::uint64_t size, std::string path)
        : file_(fd, offset, size, std::move(path)) {}
    std::uint64_t Size() const override { return file_.Size(); }
    std::size_t ReadAt(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        return file_.ReadAt(offset, dst, n);
    }
    std::unique_ptr<ByteSource> Slice(std::uint64_t offset, std::uint64_t size) override {
        return std::make_unique<MappedFileSource>(file_.Fd(), file_.Offset() + offset, size,
                                                  file_.Path());
    }
    std::unique_ptr<SourceView> View(std::uint64_t offset, std::size_t n) override;

  private:
    FileRangeSource file_;
};

}  // namespace quob
