#pragma once

// How the tool reports a failure: "quob: FILE: text" on one line, as GNU tools do.

#include <exception>
#include <string>

#include "base/error.h"

namespace quob::cli {

// "quob: FILE: text" with FILE the path the failure is about and text its description without
// the path (messages/error_texts.h), or "quob: text" for a failure about no file. Control
// characters are escaped (ShownText).
std::string ErrorLine(const Error& failure);

// The same for any exception that reaches the tool's edge.
std::string FailureLine(const std::exception& failure);

}  // namespace quob::cli
