// Linked into a second build of the tool for the kill tests: the file layer behaves as on a file
// system without unnamed files, so every file goes through a temporary name, which is what a
// kill can leave behind.
#include <cerrno>

#include "platform/io_faults.h"

namespace {

[[maybe_unused]] const bool armed = [] {
    quob::ArmFault(quob::FaultyCall::UnnamedCreate, 1, EOPNOTSUPP, true);
    return true;
}();

}  // namespace
