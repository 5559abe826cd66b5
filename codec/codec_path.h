#pragma once

// Which instruction set the codec's hot loops use. The widest one this CPU has is taken, unless
// the environment variable QUOB_CODEC_PATH (sse2, avx2 or avx512) names another one that it has,
// so that every path can be run and compared on one machine.

namespace quob {

enum class CodecPath {
    kSse2,    // any x86-64 CPU, and the plain loops elsewhere
    kAvx2,    // AVX2 with BMI2
    kAvx512,  // AVX-512 BW, DQ, VBMI2 and BITALG
};

inline constexpr const char* kCodecPathVariable = "QUOB_CODEC_PATH";

const char* CodecPathName(CodecPath path);
bool CodecPathAvailable(CodecPath path);

// The path in use, chosen once per process.
CodecPath ActiveCodecPath();

// Of one routine's forms, the one for the path in use.
template <class Form>
Form ForActivePath(Form sse2, Form avx2, Form avx512) {
    switch (ActiveCodecPath()) {
        case CodecPath::kAvx512:
            return avx512;
        case CodecPath::kAvx2:
            return avx2;
        case CodecPath::kSse2:
            break;
    }
    return sse2;
}

// When QUOB_CODEC_PATH names a path this CPU lacks (or no path at all), its value; else nullptr.
// Such a setting is ignored by the codec; tests use this to say that they skip that path.
const char* UnavailableForcedCodecPath();

}  // namespace quob
