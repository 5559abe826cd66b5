/*
 * Turns a command line into one command run and an exit status. main sets up the signal handling
 * before anything else, then parses the arguments into a CliRequest; a UsageError ends the run
 * there with status 2. Run passes the request to the function for its command, and a
 * std::exception from it becomes one line on standard error and status 1. Standard output is
 * flushed last, so a command that succeeded can still end in failure.
 */
#include <cerrno>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "base/error.h"
#include "base/version.h"
#include "cli/archive_commands.h"
#include "cli/command_line.h"
#include "cli/edit_commands.h"
#include "cli/error_line.h"
#include "cli/rle_commands.h"
#include "cli/termination.h"
#include "cli/tool_streams.h"
#include "cli/usage_text.h"
#include "messages/error_texts.h"
#include "platform/console.h"
#include "platform/shown_text.h"

namespace {

using quob::cli::CliRequest;
using quob::cli::Command;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

// The archive commands return their own exit status. The two rle commands return nothing and
// report failure only by throwing, hence the fixed 0 after them; args[0] and args[1] are read
// unchecked, so both operands must be present by then.
int Run(const CliRequest& request) {
    const std::vector<std::string>& args = request.operands;
    switch (request.command) {
        case Command::Help:
            std::fputs(quob::cli::HelpText(request), stdout);
            return 0;
        case Command::Version:
            std::printf("quob (Quorvane Quob) %s\n%s", quob::kVersion, quob::kVersionNotice);
            return 0;
        case Command::Pack:
            return quob::cli::RunPack(request);
        case Command::Unpack:
            return quob::cli::RunUnpack(request);
        case Command::List:
            return quob::cli::RunList(request);
        case Command::Test:
            return quob::cli::RunTest(request);
        case Command::Add:
            return quob::cli::RunAdd(request);
        case Command::Delete:
            return quob::cli::RunDelete(request);
        case Command::Rename:
            return quob::cli::RunRename(request);
        case Command::RleEncode:
            quob::cli::RunRleEncode(args[0], args[1]);
            return 0;
        case Command::RleDecode:
            quob::cli::RunRleDecode(args[0], args[1]);
            return 0;
    }
    // Reached only when command holds a value that no case names.
    return kExitFailure;
}

int Fail(const std::string& line) {
    std::fprintf(stderr, "%s\n", line.c_str());
    return kExitFailure;
}

}  // namespace

int main(int argc, char** argv) {
    quob::cli::RemoveTemporariesOnTermination();
    CliRequest request;
    try {
        request = quob::cli::ParseCommandLine(quob::ToolArguments(argc, argv));
    } catch (const quob::cli::UsageError& e) {
        std::fprintf(stderr, "quob: %s\n%s\n", quob::ShownText(e.what()).c_str(),
                     quob::cli::kHelpHint);
        return kExitUsage;
    }

    int code = kExitFailure;
    try {
        code = Run(request);
    } catch (const std::exception& failure) {
        return Fail(quob::cli::FailureLine(failure));
    }
    // A listing or help that could not be written out is a failure too (a full disk, a closed
    // pipe).
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed || std::ferror(stdout)) {
        // errno tells the reason only when this fflush failed. If just the stream's error flag is
        // set, an earlier write failed and its errno is gone, so EIO is reported.
        const int why = !flushed && errno > 0 ? errno : EIO;
        return Fail(
            quob::cli::ErrorLine(quob::Error(why, {.path = quob::cli::kStandardOutputName})));
    }
    return code;
}
