#pragma once

// How the writer and the reader end for callers that want a result and an observer: every
// failure below them reaches observer.ShowError once, as a quob::Error, between OnBegin and
// OnEnd, and the caller learns only whether the work succeeded.

#include <exception>
#include <new>
#include <string>

#include "archive/archive.h"
#include "base/error.h"
#include "base/error_numbers.h"

namespace quob {

// failureNumber names the work for failures that are no quob::Error (kErrorSaveFailed).
template <typename Work>
bool RunObserved(ArchiveObserver& observer, int failureNumber, const std::string& archivePath,
                 Work&& work) {
    observer.OnBegin();
    bool done = false;
    try {
        work();
        done = true;
    } catch (const Error& failure) {
        observer.ShowError(failure);
    } catch (const std::bad_alloc&) {
        observer.ShowError(
            Error(failureNumber, {.path = archivePath, .reason = kReasonOutOfMemory}));
    } catch (const std::exception& failure) {
        observer.ShowError(Error(failureNumber, {.path = archivePath, .detail = failure.what()}));
    }
    observer.OnEnd();
    return done;
}

}  // namespace quob
