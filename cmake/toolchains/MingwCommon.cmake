# What the two mingw-w64 toolchain files share: Debian's cross compilers for TREL_MINGW_TRIPLET
# and wine to run what they build. Included by i686-w64-mingw32.cmake and x86_64-w64-mingw32.cmake.
set(CMAKE_SYSTEM_NAME Windows)

# The posix thread model, so that std::mutex and std::thread exist; its winpthread runtime is
# linked statically like the rest of the runtime (cmake/WindowsDll.cmake).
set(CMAKE_C_COMPILER ${TREL_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TREL_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${TREL_MINGW_TRIPLET}-windres)

# Libraries and headers from the target's sysroot only; programs (javac, wine) from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${TREL_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Debian's /usr/bin/wine starts 32- and 64-bit programs alike. Left unset when wine is missing:
# tests/windows then refuses to configure its tests rather than pretend they ran.
find_program(TREL_WINE_PROGRAM wine)
if(TREL_WINE_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TREL_WINE_PROGRAM})
endif()
