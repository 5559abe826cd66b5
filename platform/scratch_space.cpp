/*
 * Backs scratch space with anonymous files. Create makes and wraps one, Append writes to it and
 * counts the bytes in size_, and ReadExact reads back within that count.
 */
#include "platform/scratch_space.h"

#include <stdexcept>

#include "base/error.h"
#include "platform/fd_io.h"
#include "platform/temp_base.h"

namespace quob {

namespace {

class AnonymousScratchFile final : public ScratchFile {
  public:
    explicit AnonymousScratchFile(UniqueFd fd) : fd_(std::move(fd)), folder_(TempFolderBase()) {}

    void Append(const std::uint8_t* data, std::size_t n) override {
        WriteAll(fd_.Get(), data, n, folder_);
        // Counted only once WriteAll has returned; if it throws, size_ stays as it was.
        size_ += n;
    }

    void ReadExact(std::uint64_t offset, std::uint8_t* dst, std::size_t n) override {
        FileRangeSource appended(fd_.Get(), 0, size_, folder_);
        // ReadAt may give fewer bytes than asked: if 4 of 10 arrive, the next round asks for 6 at
        // offset + 4.
        for (std::size_t done = 0; done < n;) {
            const std::size_t got = appended.ReadAt(offset + done, dst + done, n - done);
            if (got == 0) {
                throw std::logic_error("scratch file read past its end");
            }
            done += got;
        }
    }

  private:
    UniqueFd fd_;
    std::string folder_;  // named in messages: the file itself has no name
    std::uint64_t size_ = 0;
};

}  // namespace

std::unique_ptr<ScratchFile> TemporaryScratchSpace::Create() {
    try {
        return std::make_unique<AnonymousScratchFile>(CreateAnonymousFile());
    } catch (const Error&) {
        return nullptr;
    }
}

}  // namespace quob
