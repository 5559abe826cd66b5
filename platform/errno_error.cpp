/*
 * Throws the number and path as facts, wording no message here.
 */
#include "platform/errno_error.h"

#include "base/error.h"

namespace quob {

void ThrowErrno(int errorNumber, const std::string& path) {
    throw Error(errorNumber, {.path = path});
}

}  // namespace quob
