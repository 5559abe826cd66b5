/*
 * Builds the line that reports a failure, choosing the form by whether the exception is an Error
 * and whether that Error carries a path.
 */
#include "cli/error_line.h"

#include "messages/error_texts.h"
#include "platform/shown_text.h"

namespace quob::cli {

std::string ErrorLine(const Error& failure) {
    const std::string& path = failure.facts().path;
    if (path.empty()) {
        return "quob: " + ShownText(DescribeError(failure));
    }
    return "quob: " + ShownText(path) + ": " +
           ShownText(DescribeError(failure, PathMention::kNamedBefore));
}

std::string FailureLine(const std::exception& failure) {
    // The pointer form of dynamic_cast gives nullptr for other exception types instead of
    // throwing, so they fall through to the general text.
    if (const auto* error = dynamic_cast<const Error*>(&failure)) {
        return ErrorLine(*error);
    }
    return "quob: " + ShownText(DescribeFailure(failure));
}

}  // namespace quob::cli
