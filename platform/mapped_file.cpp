#include "platform/mapped_file.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/process_mappings.h"

namespace quob {

namespace {

// The choice is made on huge pages spread evenly over the file: the first MiBs of a file read
// ahead into the cache are in small pages even where the rest is in huge ones, so no one
// stretch tells.
constexpr std::uint64_t kSamples = 16;
// Smaller inputs are read with pread: there is little to gain.
constexpr std::uint64_t kSmallestMapped = kSamples * kHugePage;
// How often the views are checked to be still entered in huge pages: every 64 views (512 MiB of
// the codec's 8 MiB windows).
constexpr std::uint64_t kViewsPerCheck = 64;

std::uint64_t RoundUp(std::uint64_t value, std::uint64_t step) {
    return (value + step - 1) / step * step;
}

// A read-only mapping of the file from `first` (a huge page's boundary in the file) at an address
// at the same place in a huge page, so that pages the cache holds in huge pages can be entered
// whole; nullptr where the system gives none.
std::uint8_t* MapFromHugeBoundary(int fd, std::uint64_t first, std::size_t size) {
    std::uint8_t* const place = ReserveHugeAligned(size);
    if (place == nullptr) {
        return nullptr;
    }
    if (::mmap(place, size, PROT_READ, MAP_SHARED | MAP_FIXED, fd, static_cast<off_t>(first)) ==
        MAP_FAILED) {
        ::munmap(place, size);
        return nullptr;
    }
    return place;
}

// Touches `samples` of the first `pages` huge pages of a mapping made by MapFromHugeBoundary,
// spread evenly, and returns how many of them the system entered whole. The caller makes sure the
// file holds every byte touched.
std::uint64_t HugePagesEntered(const std::uint8_t* mapping, std::uint64_t pages,
                               std::uint64_t samples) {
    for (std::uint64_t k = 0; k < samples; ++k) {
        const std::uint64_t page = k * pages / samples;
        static_cast<void>(*static_cast<const volatile std::uint8_t*>(mapping + page * kHugePage));
    }
    return MappedBytesOf(mapping, "FilePmdMapped") / kHugePage;
}

class MappedView final : public SourceView {
  public:
    MappedView(std::uint8_t* mapping, std::size_t mappedSize, std::size_t lead, std::size_t n)
        : SourceView(mapping + lead, n), mapping_(mapping), mappedSize_(mappedSize) {}
    ~MappedView() override { ::munmap(mapping_, mappedSize_); }
    MappedView(const MappedView&) = delete;
    MappedView& operator=(const MappedView&) = delete;

    std::uint64_t EnteredHugePages() const {
        const std::uint64_t pages = mappedSize_ / kHugePage;
        return HugePagesEntered(mapping_, pages, pages);
    }

  private:
    std::uint8_t* mapping_;
    std::size_t mappedSize_;
};

}  // namespace

// Mapping small pages costs more in faults than pread's copy of them; huge pages (the cache holds
// a file read ahead in them on many systems) cost next to nothing.
bool MappedFileSource::CacheHoldsHugePages(std::uint64_t fileSize) const {
    const std::uint64_t first = file_.Offset() - file_.Offset() % kHugePage;
    const std::uint64_t end = std::min(fileSize, file_.Offset() + file_.Size());
    if (end < first + kSmallestMapped) {
        return false;
    }
    const std::uint64_t spread = (end - first) / kHugePage;  // whole huge pages
    std::uint8_t* const whole =
        MapFromHugeBoundary(file_.Fd(), first, static_cast<std::size_t>(spread * kHugePage));
    if (whole == nullptr) {
        return false;
    }
    const std::uint64_t entered = HugePagesEntered(whole, spread, kSamples);
    ::munmap(whole, static_cast<std::size_t>(spread * kHugePage));
    return 2 * entered >= kSamples;
}

std::unique_ptr<SourceView> MappedFileSource::View(std::uint64_t offset, std::size_t n) {
    const std::uint64_t at = file_.Offset() + offset;
    // A file already cut short is read with ReadAt, which says so; touching mapped pages past
    // its end would end the process.
    struct stat info {};
    if (mapping_ == Mapping::kNo || n == 0 || ::fstat(file_.Fd(), &info) != 0 ||
        !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) < at + n) {
        return nullptr;
    }
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    if (mapping_ == Mapping::kUnknown) {
        mapping_ = anyPages_ || CacheHoldsHugePages(fileSize) ? Mapping::kYes : Mapping::kNo;
        if (mapping_ == Mapping::kNo) {
            return nullptr;
        }
    }
    static const std::uint64_t pageSize = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
    const std::uint64_t first = at - at % kHugePage;
    const std::uint64_t last = std::min(RoundUp(at + n, kHugePage), RoundUp(fileSize, pageSize));
    const auto mappedSize = static_cast<std::size_t>(last - first);
    std::uint8_t* const mapping = MapFromHugeBoundary(file_.Fd(), first, mappedSize);
    if (mapping == nullptr) {
        return nullptr;
    }
    auto view =
        std::make_unique<MappedView>(mapping, mappedSize, static_cast<std::size_t>(at - first), n);
    // A view with no huge page entered ends the views: the rest of the file is likely the same.
    if (!anyPages_ && ++views_ % kViewsPerCheck == 0 && mappedSize >= kHugePage &&
        view->EnteredHugePages() == 0) {
        mapping_ = Mapping::kNo;
        return nullptr;
    }
    return view;
}

}  // namespace quob
