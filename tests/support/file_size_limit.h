#pragma once

// Caps the size of files this process may write, while it lives: writes then fail part-way, as
// on a full disk.

#ifdef _WIN32

#include <gtest/gtest.h>

namespace quob::test {

// Windows has no limit on the size of a process's files: a test that needs one skips there.
class FileSizeLimit {
  public:
    explicit FileSizeLimit(unsigned long long) {
        ADD_FAILURE() << "no limit on file sizes on Windows: the test must skip there";
    }
};

}  // namespace quob::test

#else

#include <signal.h>
#include <sys/resource.h>

namespace quob::test {

class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : oldHandler_(::signal(SIGXFSZ, SIG_IGN)) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        ::signal(SIGXFSZ, oldHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    struct rlimit saved_ {};
    sighandler_t oldHandler_;
};

}  // namespace quob::test

#endif
