#include "cli/rle_commands.h"

#include "base/error.h"
#include "base/error_numbers.h"
#include "cli/terminal_names.h"
#include "cli/tool_streams.h"
#include "codec/rle_stream.h"
#include "platform/scratch_space.h"

namespace quob::cli {
namespace {

[[noreturn]] void ThrowNotAStream(const std::string& input) {
    throw Error(kErrorNotAStream, {.path = input == "-" ? kStandardInputName : input});
}

}  // namespace

void RunRleEncode(const std::string& input, const std::string& output) {
    if (output == "-" && IsTerminal(stdout)) {
        throw Error(kErrorStreamToTerminal, {.path = kStandardOutputName});
    }
    ReReadableInput in(input);
    AtomicOutput out(output);
    TemporaryScratchSpace scratch;
    try {
        RleEncode(in.Source(), out.Sink(), {}, &scratch);
    } catch (const RleInputChangedError&) {
        throw Error(kErrorFileChangedWhileRead,
                    {.path = input == "-" ? kStandardInputName : input});
    }
    out.Commit();
}

void RunRleDecode(const std::string& input, const std::string& output) {
    ReReadableInput in(input);
    try {
        // A stream is checked as it is decoded: a pipe or device may have received the start of
        // the output when a fault half way ends the command, with its message and exit status; a
        // file output is published only when complete.
        AtomicOutput out(output);
        RleDecode(in.Source(), out.Sink());
        out.Commit();
    } catch (const RleStreamError&) {
        ThrowNotAStream(input);
    }
}

}  // namespace quob::cli
