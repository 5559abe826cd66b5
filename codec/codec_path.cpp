/*
 * Picks the instruction set for the codec's hot loops and keeps that choice for the life of the
 * process. The first ActiveCodecPath() call reads the environment variable, follows it only when
 * it is a known name that this CPU can run, and otherwise tries the paths from the widest down.
 * UnavailableForcedCodecPath() makes the same two tests on a fresh read of the variable.
 */
#include "codec/codec_path.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "codec/vector_isa.h"

namespace quob {

namespace {

constexpr CodecPath kAllPaths[] = {CodecPath::kSse2, CodecPath::kAvx2, CodecPath::kAvx512};

std::optional<CodecPath> PathNamed(const char* name) {
    for (const CodecPath path : kAllPaths) {
        // The match is exact, case included: "AVX2" names no path.
        if (std::strcmp(name, CodecPathName(path)) == 0) {
            return path;
        }
    }
    return std::nullopt;
}

CodecPath ChoosePath() {
    if (const char* forced = std::getenv(kCodecPathVariable)) {
        if (const auto path = PathNamed(forced); path && CodecPathAvailable(*path)) {
            return *path;
        }
    }
    for (const CodecPath path : {CodecPath::kAvx512, CodecPath::kAvx2}) {
        if (CodecPathAvailable(path)) {
            return path;
        }
    }
    // SSE2 needs no test, as CodecPathAvailable() holds for it in either build.
    return CodecPath::kSse2;
}

}  // namespace

const char* CodecPathName(CodecPath path) {
    switch (path) {
        case CodecPath::kAvx2:
            return "avx2";
        case CodecPath::kAvx512:
            return "avx512";
        case CodecPath::kSse2:
            break;
    }
    return "sse2";
}

bool CodecPathAvailable(CodecPath path) {
#if defined(QUOB_X86_PATHS)
    // The checks include the system's support for the wider registers.
    switch (path) {
        case CodecPath::kAvx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi2") &&
                   __builtin_cpu_supports("popcnt");
        case CodecPath::kAvx512:
            // This path also requires what the AVX2 path does, so its code may rely on BMI2 and
            // POPCNT.
            return CodecPathAvailable(CodecPath::kAvx2) && __builtin_cpu_supports("avx512f") &&
                   __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi") &&
                   __builtin_cpu_supports("avx512vbmi2") && __builtin_cpu_supports("avx512bitalg");
        case CodecPath::kSse2:
            break;
    }
    return true;
#else
    return path == CodecPath::kSse2;
#endif
}

CodecPath ActiveCodecPath() {
    // Initialised once even when threads race here; later changes to the environment do not alter
    // it.
    static const CodecPath path = ChoosePath();
    return path;
}

const char* UnavailableForcedCodecPath() {
    const char* forced = std::getenv(kCodecPathVariable);
    if (forced == nullptr) {
        return nullptr;
    }
    const auto path = PathNamed(forced);
    return path && CodecPathAvailable(*path) ? nullptr : forced;
}

}  // namespace quob
