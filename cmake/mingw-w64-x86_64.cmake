# SPDX-License-Identifier: MIT
# Cross-builds for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX-threads variant, for
# std::thread and std::mutex); programs built here run under wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(_tabulink_mingw x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${_tabulink_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${_tabulink_mingw}-g++-posix)
set(CMAKE_RC_COMPILER ${_tabulink_mingw}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${_tabulink_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without the MinGW runtime DLLs beside it the program would not start (exit 53, no message), so
# everything is linked in. Without the link time in its header, the same sources give the same
# program.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")
# A release is stripped as it is linked (strip afterwards would write a new time into the header).
set(CMAKE_EXE_LINKER_FLAGS_RELEASE_INIT "-s")

find_program(_tabulink_wine NAMES wine64 wine)
if(_tabulink_wine)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${_tabulink_wine})
endif()
