#pragma once

// Which vector forms of the codec's hot loops this build has. x86-64 with GCC or Clang builds the
// SSE2 loops and the AVX2 and AVX-512 paths beside them; elsewhere, or with QUOB_PLAIN_LOOPS
// defined (so that the plain loops other CPUs run can be built and tested on x86-64 too), only
// the plain loops.

#if !defined(QUOB_PLAIN_LOOPS) && defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QUOB_X86_PATHS 1
#endif

#if !defined(QUOB_PLAIN_LOOPS) && defined(__SSE2__)
#define QUOB_SSE2_LOOPS 1
#endif
