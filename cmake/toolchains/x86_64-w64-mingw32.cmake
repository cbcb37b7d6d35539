# 64-bit Windows: one calling convention, no export decoration.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TREL_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/MingwCommon.cmake)
