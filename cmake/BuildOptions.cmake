# trel_options: what every target needs for bit-identical floating point on every platform.
# trel_warnings: the warning set of the library and tools; trel_test_warnings: the same without
# the conversion warnings, which index arithmetic in tables of test cases would drown in.
# Both turn warnings into errors when TREL_WERROR is on (CI).
add_library(trel_options INTERFACE)
# No contraction into fused multiply-adds: a*x + b*y + c must round as written everywhere.
target_compile_options(trel_options INTERFACE -ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86|i[3-6]86)$")
  # The x87 unit rounds to the host process's precision; SSE2 rounds every double as Linux does.
  target_compile_options(trel_options INTERFACE -msse2 -mfpmath=sse)
endif()

add_library(trel_test_warnings INTERFACE)
target_compile_options(trel_test_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(TREL_WERROR)
  target_compile_options(trel_test_warnings INTERFACE -Werror)
endif()

add_library(trel_warnings INTERFACE)
target_link_libraries(trel_warnings INTERFACE trel_test_warnings)
target_compile_options(trel_warnings INTERFACE
  -Wconversion -Wsign-conversion -Wold-style-cast)
