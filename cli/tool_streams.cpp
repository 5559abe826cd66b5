/*
 * Opens the input and output of a codec command, so that input can be read more than once and a
 * file is replaced only by a whole one. Input that is not a regular file goes through Spool first;
 * output goes through an FdSink to standard output, a stream or a temporary file. Callers write to
 * Sink() and then call Commit().
 */
#include "cli/tool_streams.h"

#include <cerrno>
#include <vector>

#include "platform/errno_error.h"
#include "platform/files.h"
#include "platform/published_file.h"

namespace quob::cli {
namespace {

constexpr std::size_t kSpoolBlock = std::size_t{1} << 20;

// Copies a stream that cannot be re-read (a pipe, a terminal) into an unlinked temporary file.
UniqueFd Spool(int from, const std::string& fromName, std::uint64_t& size) {
    UniqueFd spool = CreateAnonymousFile();
    FdSink sink(spool.Get(), fromName);
    std::vector<std::uint8_t> block(kSpoolBlock);
    for (;;) {
        const std::size_t got = ReadSome(from, block.data(), block.size(), fromName);
        if (got == 0) {
            break;
        }
        sink.Write(block.data(), got);
    }
    // Whatever the sink still holds has to reach the file before it is read back through the
    // descriptor.
    sink.Flush();
    size = sink.BytesWritten();
    return spool;
}

}  // namespace

ReReadableInput::ReReadableInput(const std::string& path) {
    const bool standardInput = path == "-";
    const std::string name = standardInput ? kStandardInputName : path;
    int fd = StandardInputFd();
    if (!standardInput) {
        owned_ = OpenForReading(path);
        fd = owned_.Get();
    }
    const OpenFileFacts facts = FactsOf(fd, name);
    if (facts.isFolder) {
        ThrowErrno(EISDIR, name);
    }
    if (facts.isRegular) {
        // Standard input may already be partly read: at position 300 of 1000 bytes, 700 remain. A
        // position past the end gives an empty input instead of a wrapped size.
        const std::uint64_t base = standardInput ? facts.position : 0;
        const std::uint64_t size = facts.size;
        source_ = std::make_unique<MappedFileSource>(fd, base, size > base ? size - base : 0, name);
        return;
    }
    std::uint64_t size = 0;
    // Spool reads fd to its end before the assignment replaces the descriptor that owned_ held.
    owned_ = Spool(fd, name, size);
    source_ = std::make_unique<MappedFileSource>(owned_.Get(), 0, size, name);
}

bool IsStreamOutput(const std::string& path) {
    return path == "-" || StatusOf(path, true).kind == PathKind::kOther;
}

AtomicOutput::AtomicOutput(const std::string& path) : path_(path) {
    if (path == "-") {
        sink_ = std::make_unique<FdSink>(StandardOutputFd(), kStandardOutputName);
        return;
    }
    PublishRules rules;
    rules.notDone = kReasonFileNotWritten;
    // A rename would put a file in place of the FIFO or device (as root, of /dev/null). The path
    // is followed under the same rule for links as a file output.
    const std::string followed = WriteTarget(path, rules);
    if (IsStreamOutput(followed)) {
        stream_ = OpenStreamForWriting(followed);
        sink_ = std::make_unique<FdSink>(stream_.Get(), path);
        return;
    }
    temporary_ = std::make_unique<PendingFile>(path, rules);
    sink_ = std::make_unique<FdSink>(temporary_->Fd(), path);
    sink_->StartWritebackAsWritten();
}

// The flush comes before Publish, so that the file is put in place with all its bytes. Standard
// output has neither stream_ nor temporary_ and is only flushed.
void AtomicOutput::Commit() {
    sink_->Flush();
    if (stream_.Get() >= 0) {
        stream_.Close(path_);
    }
    if (!temporary_) {
        return;
    }
    temporary_->Publish();
}

}  // namespace quob::cli
