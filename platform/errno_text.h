#pragma once

// Russian descriptions of failed file operations, for messages shown to the user.

#include <string>

namespace quob {

// A sentence describing errno value `errorNumber` for `path`, e.g.
// "Нет доступа к файлу «/home/a/x.quob».". Values without a text of their own get a general
// sentence that still names the path and the number.
std::string DescribeErrno(int errorNumber, const std::string& path);

// Throws quob::Error with number errorNumber and DescribeErrno's text.
[[noreturn]] void ThrowErrno(int errorNumber, const std::string& path);

}  // namespace quob
