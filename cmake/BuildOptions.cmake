# trel_options: what every target needs for bit-identical floating point on every platform.
# trel_warnings: the one warning set of every target, the tests, benchmarks and fuzz targets
# included; warnings are errors when TREL_WERROR is on (CI).
add_library(trel_options INTERFACE)
# No contraction into fused multiply-adds: a*x + b*y + c must round as written everywhere.
target_compile_options(trel_options INTERFACE -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86)$")
  # The x87 unit rounds to the host process's precision; SSE2 rounds every double as Linux does.
  target_compile_options(trel_options INTERFACE -msse2 -mfpmath=sse)
endif()

add_library(trel_warnings INTERFACE)
target_compile_options(trel_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wold-style-cast)
if(TREL_WERROR)
  target_compile_options(trel_warnings INTERFACE -Werror)
endif()
# GCC 12 at -O3 (the bench preset) reports overlapping copies in std::string's operator+ that
# cannot happen (-Wrestrict, a known false positive of GCC 12); kept for every other compiler.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
   AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(trel_warnings INTERFACE -Wno-restrict)
endif()
