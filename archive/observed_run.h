#pragma once

// How the writer and the reader end: every failure below them is shown once through the observer,
// between OnBegin and OnEnd, and the caller learns only whether the work succeeded.

#include <exception>
#include <new>
#include <string>

#include "archive/archive.h"
#include "base/error.h"

namespace quob {

// verb names the work in the messages for failures that carry no text of ours ("сохранить").
template <typename Work>
bool RunObserved(ArchiveObserver& observer, const std::string& verb, const std::string& archivePath,
                 Work&& work) {
    observer.OnBegin();
    bool done = false;
    try {
        work();
        done = true;
    } catch (const Error& failure) {
        observer.ShowError(failure.description());
    } catch (const std::bad_alloc&) {
        observer.ShowError("Недостаточно памяти, чтобы " + verb + " архив «" + archivePath + "».");
    } catch (const std::exception& failure) {
        observer.ShowError("Не удалось " + verb + " архив «" + archivePath +
                           "»: " + failure.what());
    }
    observer.OnEnd();
    return done;
}

}  // namespace quob
