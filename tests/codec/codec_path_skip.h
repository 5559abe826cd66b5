#pragma once

// Each instruction-set path of the codec is tested by running the codec's tests with
// QUOB_CODEC_PATH set; on a CPU without that path the run says so in one line and ends, which
// ctest reports as skipped.

#include <cstdio>
#include <cstdlib>

#include "codec/codec_path.h"

namespace quob::test {

inline void EndWhenForcedCodecPathIsMissing() {
    if (const char* missing = UnavailableForcedCodecPath()) {
        std::printf("codec path %s: not on this CPU, skipped\n", missing);
        std::fflush(stdout);
        std::exit(0);
    }
}

}  // namespace quob::test
