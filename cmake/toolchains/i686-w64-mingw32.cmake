# 32-bit Windows, the library's home platform: the JVM calls its exports with __stdcall.
# cmake/BuildOptions.cmake switches arithmetic to SSE2 for this processor.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(TREL_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
