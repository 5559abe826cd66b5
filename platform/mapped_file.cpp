#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quob {

namespace {

class MappedView final : public SourceView {
  public:
    MappedView(void* mapping, std::size_t mappedSize, std::size_t lead, std::size_t n)
        : SourceView(static_cast<const std::uint8_t*>(mapping) + lead, n),
          mapping_(mapping),
          mappedSize_(mappedSize) {}
    ~MappedView() override { ::munmap(mapping_, mappedSize_); }

  private:
    void* mapping_;
    std::size_t mappedSize_;
};

std::uint64_t PageSize() {
    static const std::uint64_t size = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    return size;
}

}  // namespace

std::unique_ptr<SourceView> MappedFileSource::View(std::uint64_t offset, std::size_t n) {
    const std::uint64_t at = file_.Offset() + offset;
    // A file already cut short is read with ReadAt, which says so; touching mapped pages past
    // its end would end the process.
    struct stat info {};
    if (n == 0 || ::fstat(file_.Fd(), &info) != 0 || !S_ISREG(info.st_mode) ||
        static_cast<std::uint64_t>(info.st_size) < at + n) {
        return nullptr;
    }
    const std::uint64_t aligned = at - at % PageSize();
    const std::size_t lead = static_cast<std::size_t>(at - aligned);
    const std::size_t mappedSize = lead + n;
    // The pages are entered at once: cheaper than one fault per few pages as they are read.
    void* mapping = ::mmap(nullptr, mappedSize, PROT_READ, MAP_PRIVATE, file_.Fd(),
                           static_cast<off_t>(aligned));
    if (mapping == MAP_FAILED) {
        return nullptr;
    }
    ::madvise(mapping, mappedSize, MADV_SEQUENTIAL);
    return std::make_unique<MappedView>(mapping, mappedSize, lead, n);
}

}  // namespace quob
