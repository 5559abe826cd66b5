# Cross-builds the core and the command-line tool for 64-bit Windows with Debian's mingw-w64
# (g++-mingw-w64-x86-64-posix). The programs link libstdc++, libgcc and winpthread statically, so
# quob.exe needs no DLL beside it; the tests run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUOB_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex need it with GCC 12.
set(CMAKE_C_COMPILER ${QUOB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUOB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUOB_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUOB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# GCC 12 takes some std::string concatenations at -O3 for overlapping copies (its bug 105329);
# the Linux build keeps the warning.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# -static takes winpthread from its archive as well.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and gtest_discover_tests run through wine, in a wine prefix of the build tree's
# own (made on first use, a few seconds), without wine's debug chatter and without the offers to
# download Mono and Gecko. Debian puts wine64 out of PATH.
find_program(QUOB_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUOB_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= ${QUOB_WINE})
endif()
