# The ways this tree is built, chosen by option; CMakePresets.json names the usual combinations.

option(QUOB_WERROR "Treat compiler warnings as errors (the dev preset and CI)" OFF)
option(QUOB_BUILD_BENCH "Build the hand-run benchmarks in bench/" OFF)
set(QUOB_SANITIZERS "" CACHE STRING
    "Sanitizers for every target, as -fsanitize takes them (e.g. address,undefined)")
option(QUOB_FUZZ "Also build the libFuzzer harnesses (clang); instruments every target" OFF)
option(QUOB_PLAIN_LOOPS
       "Build the codec's plain loops only, as for CPUs other than x86-64 (to test them here)" OFF)

if(QUOB_FUZZ)
    include(CheckCXXSourceCompiles)
    set(CMAKE_REQUIRED_FLAGS -fsanitize=fuzzer)
    set(CMAKE_REQUIRED_LINK_OPTIONS -fsanitize=fuzzer)
    check_cxx_source_compiles(
        "extern \"C\" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }"
        QUOB_HAVE_LIBFUZZER)
    unset(CMAKE_REQUIRED_FLAGS)
    unset(CMAKE_REQUIRED_LINK_OPTIONS)
    if(NOT QUOB_HAVE_LIBFUZZER)
        message(FATAL_ERROR "QUOB_FUZZ needs a compiler with -fsanitize=fuzzer (clang and its "
                            "runtime, Debian: clang libclang-rt-14-dev)")
    endif()
    if(QUOB_SANITIZERS STREQUAL "")
        set(QUOB_SANITIZERS address,undefined)
    endif()
    # Coverage for the fuzzer in every library; only the harnesses link libFuzzer's main.
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# Every object and every link alike, so no program mixes instrumented and plain code.
if(NOT QUOB_SANITIZERS STREQUAL "")
    add_compile_options(-fsanitize=${QUOB_SANITIZERS} -fno-omit-frame-pointer)
    add_link_options(-fsanitize=${QUOB_SANITIZERS})
    if(QUOB_SANITIZERS MATCHES "undefined")
        # A finding fails the test that made it instead of scrolling past.
        add_compile_options(-fno-sanitize-recover=undefined)
    endif()
endif()
