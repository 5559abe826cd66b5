# Cross-builds the project for 64-bit Windows with Debian's mingw-w64 (g++-mingw-w64-x86-64-posix).
# The programs link libstdc++, libgcc and winpthread statically, so quob.exe needs no DLL beside
# it; the tests run under wine.
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-x86_64-compilers.cmake)

# GCC 12 takes some std::string concatenations at -O3 for overlapping copies (its bug 105329);
# the Linux build keeps the warning.
set(CMAKE_CXX_FLAGS_INIT "-Wno-restrict")

# -static takes winpthread from its archive as well.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs and gtest_discover_tests run through wine (tools/wine_run.sh passes Qt's
# variables on), in a wine prefix of the build tree's own (made on first use, a few seconds),
# without wine's debug chatter and without the offers to download Mono and Gecko. Debian puts
# wine64 out of PATH.
find_program(QUOB_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(QUOB_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR
        ${CMAKE_COMMAND} -E env WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix WINEDEBUG=-all
        WINEDLLOVERRIDES=mscoree,mshtml= ${CMAKE_CURRENT_LIST_DIR}/../tools/wine_run.sh
        ${QUOB_WINE})
endif()

# The Qt for Windows that tools/windows_qt.sh builds, when it is there; the host's Qt tools
# (moc, rcc, uic) serve it, being of the same version.
if(NOT DEFINED QUOB_WINDOWS_QT_PREFIX)
    execute_process(COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/../tools/windows_qt.sh --prefix
                    OUTPUT_VARIABLE QUOB_WINDOWS_QT_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE
                    ERROR_QUIET)
    set(QUOB_WINDOWS_QT_PREFIX "${QUOB_WINDOWS_QT_PREFIX}" CACHE PATH
        "Qt built for Windows (tools/windows_qt.sh); empty: none, the window is not built")
endif()
if(QUOB_WINDOWS_QT_PREFIX)
    list(APPEND CMAKE_FIND_ROOT_PATH ${QUOB_WINDOWS_QT_PREFIX})
    set(QT_HOST_PATH /usr)
    file(GLOB QT_HOST_PATH_CMAKE_DIR LIST_DIRECTORIES true /usr/lib/*-linux-gnu*/cmake)
    list(GET QT_HOST_PATH_CMAKE_DIR 0 QT_HOST_PATH_CMAKE_DIR)
endif()
