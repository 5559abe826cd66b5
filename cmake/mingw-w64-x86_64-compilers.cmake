# The compilers and search roots of Debian's mingw-w64 for 64-bit Windows
# (g++-mingw-w64-x86-64-posix), shared by the project's cross build and the Qt it builds against.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUOB_MINGW_TRIPLET x86_64-w64-mingw32)
# The posix thread model: std::thread and std::mutex need it with GCC 12.
set(CMAKE_C_COMPILER ${QUOB_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUOB_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${QUOB_MINGW_TRIPLET}-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/${QUOB_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
