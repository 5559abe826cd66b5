#pragma once

namespace quob::cli {

// From here on SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGBUS (an input read in place cut short by
// another program) remove every file the tool has in progress
// (see ListInProgressFile) and end the process with exit status 128 + the signal's number.
// A file already published is left alone; so is whatever stands at the target's name.
void RemoveTemporariesOnTermination();

}  // namespace quob::cli
