# TREL_SANITIZE builds every target with AddressSanitizer and UndefinedBehaviorSanitizer: an
# access outside a buffer, a use after free or undefined behaviour stops the process at once,
# with the source line. TREL_BUILD_FUZZ adds libFuzzer's coverage instrumentation (clang only).
# TREL_JAVA_TEST_ENVIRONMENT is what a stock JVM needs to load the instrumented library.
if(NOT TREL_SANITIZE AND NOT TREL_BUILD_FUZZ)
  return()
endif()

# float-cast-overflow is not part of GCC's "undefined": a double out of range converted to an
# integer is undefined too. Division of doubles by zero is IEEE arithmetic the scoring relies on.
set(trel_sanitizer_flags
  -fsanitize=address,undefined,float-cast-overflow
  -fno-sanitize-recover=all
  -fno-omit-frame-pointer)
if(TREL_BUILD_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "TREL_BUILD_FUZZ needs clang (libFuzzer): use the fuzz preset")
  endif()
  # Coverage feedback in every library; only the fuzz targets link libFuzzer's main.
  list(APPEND trel_sanitizer_flags -fsanitize=fuzzer-no-link)
endif()
add_compile_options(${trel_sanitizer_flags})
add_link_options(${trel_sanitizer_flags})

# The JVM is not instrumented, so the ASan runtime has to come first in its library list. Its
# leak check misreads the garbage-collected heap, and the JVM uses SIGSEGV itself.
set(TREL_JAVA_TEST_ENVIRONMENT "")
if(TREL_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=libasan.so
                  OUTPUT_VARIABLE trel_asan_runtime OUTPUT_STRIP_TRAILING_WHITESPACE)
  set(TREL_JAVA_TEST_ENVIRONMENT
      "LD_PRELOAD=${trel_asan_runtime}"
      "ASAN_OPTIONS=detect_leaks=0:handle_segv=0"
      "UBSAN_OPTIONS=print_stacktrace=1")
elseif(TREL_SANITIZE AND TREL_BUILD_JNI)
  message(FATAL_ERROR "TREL_SANITIZE with the JNI library needs GCC, whose ASan runtime a JVM "
                      "can preload")
endif()
