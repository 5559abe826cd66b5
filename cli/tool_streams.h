#pragma once

// The tool's inputs and outputs for the codec commands: a re-readable input (a file, or standard
// input), and an output that appears only when complete (a file, or standard output).

#include <memory>
#include <string>

#include "codec/rle_stream.h"
#include "platform/fd_io.h"
#include "platform/mapped_file.h"
#include "platform/published_file.h"

namespace quob::cli {

// What messages call "-" as an input and as an output.
inline constexpr const char* kStandardInputName = "стандартный ввод";
inline constexpr const char* kStandardOutputName = "стандартный вывод";

// An input the codec may read more than once: in place where the system maps its cached pages in
// huge pages, else with pread into the codec's own reused buffers (a file cut short while read in
// place ends the tool with SIGBUS, which the tool reports). "-" is standard input: read as it is
// when it is a regular file (from its current offset), otherwise copied to an unlinked temporary
// file first; a named pipe or device is copied the same way. Throws quob::Error when the input
// cannot be opened or read.
class ReReadableInput {
  public:
    explicit ReReadableInput(const std::string& path);
    ByteSource& Source() { return *source_; }

  private:
    UniqueFd owned_;
    std::unique_ptr<MappedFileSource> source_;
};

// True for an output written as the bytes come, which cannot take back what it received:
// "-" (standard output), or a path that names (through symbolic links) a FIFO, device or socket.
bool IsStreamOutput(const std::string& path);

// An output that appears under its path only when Commit() succeeds: the bytes go to a temporary
// file beside it (PendingFile), put in place of the file at the path at the end (a symbolic link
// there is followed as for an archive). Without a Commit() the temporary is removed and whatever
// was at the path stays as it was. A stream output (IsStreamOutput) is opened and written as the
// bytes come, never replaced; Commit() then only flushes.
class AtomicOutput {
  public:
    explicit AtomicOutput(const std::string& path);
    ByteSink& Sink() { return *sink_; }
    void Commit();

  private:
    std::string path_;
    UniqueFd stream_;                         // a FIFO or device named by the path
    std::unique_ptr<PendingFile> temporary_;  // none for a stream output
    std::unique_ptr<FdSink> sink_;
};

}  // namespace quob::cli
