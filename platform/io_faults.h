#pragma once

// The file layer's fault seam. Every write, rename, fsync, kernel copy and unnamed-file creation
// of the layer asks InjectedFault first; a test arms a countdown so that the nth such call fails
// with a chosen errno, and runs an operation once for every n to see that each failure leaves the
// old state intact. Nothing in the program arms it; unarmed, a check is one relaxed atomic load.

namespace quob {

enum class FaultyCall {
    Write,          // write(2), also the writes of a copy's read/write fallback
    Rename,         // rename(2) and renameat2(2)
    Fsync,          // fsync(2) of a file or folder, syncfs(2)
    KernelCopy,     // copy_file_range(2)
    UnnamedCreate,  // open(2) with O_TMPFILE
    Link,           // linkat(2)
};

// From now, the nth call (1-based) of kind call fails with errorNumber instead of running; with
// everyLater also every call after it. Replaces an earlier arming of the same kind.
void ArmFault(FaultyCall call, int nth, int errorNumber, bool everyLater = false) noexcept;

// Disarms every kind.
void DisarmFaults() noexcept;

// True once an armed fault has fired since it was armed.
bool FaultFired(FaultyCall call) noexcept;

// For the layer: 0 to go on with the call, else the errno it must fail with.
int InjectedFault(FaultyCall call) noexcept;

}  // namespace quob
