#pragma once

// Between the descriptors' shared code (fd_sink.cpp) and each system's side of them.

#include <cstdint>
#include <string>

#include "platform/fd_io.h"

namespace quob {

// How many bytes a copy moves between two progress reports.
constexpr std::uint64_t kCopyProgressStep = 8u << 20;

// Closes fd; 0 when done, -1 with errno set when the close reports a failure.
int CloseDescriptor(int fd);

// Throws quob::Error saying that the file at path came out shorter than it was.
[[noreturn]] void ThrowShorterThanExpected(const std::string& path);

// Appends up to length bytes of inFd from inOffset to outFd with the system's own copy, the way
// `way` says, reporting the bytes done; returns how many it copied (0: the caller reads and
// writes them). Between files that is a clone of a whole file into an empty one, where the file
// system shares blocks; into a pipe or a device, the pages moved. Where that way is found not to
// work (before anything is copied), moves `way` on to the next, down to kNone, where the caller
// reads and writes instead; the next call for the same output starts from there.
std::uint64_t KernelCopy(int inFd, std::uint64_t inOffset, int outFd, std::uint64_t length,
                         const std::string& inPath, const std::string& outPath,
                         const CopyProgress& progress, KernelCopyWay& way);

// The position at which fd, a regular file written at its position (not appending), stands;
// -1 for anything else, where writes at positions are not used.
std::int64_t PositionForWritesAhead(int fd);

// Writes all n bytes at offset, leaving the descriptor's position alone; throws like WriteAll.
void WriteAllAt(int fd, std::uint64_t offset, const std::uint8_t* data, std::size_t n,
                const std::string& pathForMessages);

// Asks the system to start writing fd's changed pages to the disk without waiting for them. Only
// a hint: a failure shows in the flush that follows.
void StartWriteback(int fd);

// Sets the descriptor's position; throws quob::Error naming the path.
void MoveWritePosition(int fd, std::uint64_t position, const std::string& pathForMessages);

}  // namespace quob
