#pragma once

// Memory whose pages go into a pipe without a copy. A pipe takes such pages by reference, so the
// writer must never touch them again: the room lent next lies after them in the same huge page,
// and once the page is used up the mapping drops it and takes a fresh one on its next touch. That
// costs a page fault per page, which only huge pages make cheaper than the copy it saves, so the
// memory is used only where the system maps it in huge pages.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace quob {

class PipePages {
  public:
    virtual ~PipePages() = default;

    // Pages for the pipe fd, or nullptr where fd is no pipe, the system cannot hand pages to one
    // or does not map them in huge pages: writes then copy as usual.
    static std::unique_ptr<PipePages> For(int fd);

    // The room to fill (n bytes, part of a huge page), or nullptr once the pages can no longer be
    // handed over.
    virtual std::uint8_t* Room(std::size_t& n) = 0;
    // Hands the first n bytes of the room to the pipe (or writes them, where the pipe refuses
    // them at the first try); throws quob::Error naming pathForMessages. The next room starts
    // after them, or on fresh pages.
    virtual void HandOver(std::size_t n, const std::string& pathForMessages) = 0;
};

}  // namespace quob
