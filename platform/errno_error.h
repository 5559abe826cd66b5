#pragma once

// Failed system calls as quob::Error: the errno value as the number, the path as the fact.

#include <string>

namespace quob {

[[noreturn]] void ThrowErrno(int errorNumber, const std::string& path);

}  // namespace quob
