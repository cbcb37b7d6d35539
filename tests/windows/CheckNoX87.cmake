# Checks that the 32-bit core computes with SSE2: no x87 arithmetic instruction in its code
# (x87 loads and stores remain, since 32-bit functions return doubles on the x87 stack; they
# do not round), and SSE2 double arithmetic present, so that the check has seen the code.
#   -DOBJDUMP -DFILE=<library or object> -DDUMP=<scratch file>
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${FILE} OUTPUT_FILE ${DUMP}
                RESULT_VARIABLE rc ERROR_VARIABLE error)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -d ${FILE} failed: ${error}")
endif()
# AT&T mnemonics: fadd, faddl, faddp, fiaddl, ..., fsqrt and the transcendental ones.
set(x87_arithmetic
    "f(i?(add|sub|subr|mul|div|divr)[slt]?|(add|sub|subr|mul|div|divr)p|sqrt|prem1?|scale|rndint|patan|ptan|sin|cos|sincos|yl2x|yl2xp1|2xm1)")
file(STRINGS ${DUMP} x87 REGEX "^ +[0-9a-f]+:\t${x87_arithmetic}( |$)")
file(STRINGS ${DUMP} sse2 REGEX "^ +[0-9a-f]+:\t(add|sub|mul|div|sqrt)sd ")
list(LENGTH x87 x87_count)
list(LENGTH sse2 sse2_count)
message(STATUS "${FILE}: ${sse2_count} SSE2 double instructions, ${x87_count} x87 arithmetic")
if(sse2_count EQUAL 0)
  message(FATAL_ERROR "no SSE2 double arithmetic found in ${FILE}: nothing was checked")
endif()
if(x87_count GREATER 0)
  string(REPLACE ";" "\n" x87 "${x87}")
  message(FATAL_ERROR "x87 arithmetic in ${FILE} (is -mfpmath=sse in effect?):\n${x87}")
endif()
