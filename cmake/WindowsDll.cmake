# How trel_compare is built for Windows, included by jni/CMakeLists.txt: trel_compare.dll, the
# name System.loadLibrary("trel_compare") looks for; the two exports under their plain names;
# the C++ runtime linked in, so that the DLL needs nothing but Windows' own DLLs.

# jni.h comes from the (Linux) JDK, its machine-dependent jni_md.h from us: ours must be found
# first, and the JDK's include/linux never.
find_path(TREL_JDK_INCLUDE_DIR jni.h
  HINTS $ENV{JAVA_HOME}/include
  PATHS /usr/lib/jvm/java-17-openjdk-amd64/include
  NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT TREL_JDK_INCLUDE_DIR)
  message(FATAL_ERROR "jni.h not found: set JAVA_HOME to a JDK (the presets use JDK 17)")
endif()
add_library(trel_windows_jni INTERFACE)
target_include_directories(trel_windows_jni INTERFACE
  ${PROJECT_SOURCE_DIR}/platform/win32-jni ${TREL_JDK_INCLUDE_DIR})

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

# The headers javac -h writes from the Java declarations, so that a signature that drifts from
# Java fails to compile here too. javac runs on the build machine, whatever the target.
find_package(Java 17 COMPONENTS Development)
if(Java_FOUND)
  include(UseJava)
  set(CMAKE_JAVA_COMPILE_FLAGS --release 17 -encoding UTF-8)
  add_jar(trel_java_declarations
    SOURCES ${PROJECT_SOURCE_DIR}/java/FingerPrint.java ${PROJECT_SOURCE_DIR}/java/Updates.java
    GENERATE_NATIVE_HEADERS trel_windows_jni_headers)
  target_link_libraries(trel_compare PRIVATE trel_windows_jni_headers)
  target_compile_definitions(trel_compare PRIVATE TREL_GENERATED_JNI_HEADERS)
else()
  message(WARNING "javac not found: trel_compare.dll is built without the headers generated "
                  "from the Java declarations, so signature drift is not caught in this build")
endif()
