# How trel_compare is built for Windows, included by jni/CMakeLists.txt: trel_compare.dll, the
# name System.loadLibrary("trel_compare") looks for; the two exports under their plain names;
# the C++ runtime linked in, so that the DLL needs nothing but Windows' own DLLs.

# jni.h comes from the (Linux) JDK that cmake/Jdk.cmake found, its machine-dependent jni_md.h
# from us: ours must be found first, and the JDK's include/linux never.
add_library(trel_windows_jni INTERFACE)
target_include_directories(trel_windows_jni INTERFACE
  ${PROJECT_SOURCE_DIR}/platform/win32-jni ${TREL_JAVA_HOME}/include)

target_link_libraries(trel_compare PRIVATE trel_windows_jni)
target_sources(trel_compare PRIVATE ${PROJECT_SOURCE_DIR}/platform/DllEntryWin32.cpp)
set_target_properties(trel_compare PROPERTIES
  PREFIX ""
  # Beside the test program, as a JVM's java.library.path would hold it.
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
target_link_options(trel_compare PRIVATE
  # mingw exports a __stdcall function as Name@88; the 32-bit JVM looks up _Name@88 and then
  # Name, so only the plain name is found.
  -Wl,--kill-at
  # Otherwise the DLL needs libgcc_s, libstdc++ and (posix threads) libwinpthread beside it.
  -static-libgcc -static-libstdc++ -static)
