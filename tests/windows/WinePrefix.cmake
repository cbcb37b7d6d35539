# Readies the private wine prefix for the tests that follow (it is made on first use): starts
# its wine server, and through wineboot the system processes, with standard streams on
# /dev/null. Started from a test with captured output instead, they would keep the capturing
# pipe open until they exit, and every wine call would wait that long.
#   -DWINE -DWINESERVER; WINEPREFIX and WINEARCH from the environment
#   -DSTOP=ON: stops the server instead, at the end of the tests
cmake_minimum_required(VERSION 3.25)
if(STOP)
  # Exit code 1 when no server runs any more: nothing to stop then.
  execute_process(COMMAND ${WINESERVER} -k OUTPUT_QUIET ERROR_QUIET)
  return()
endif()
# The server runs in the prefix's folder; wineboot fills it on first use.
file(MAKE_DIRECTORY $ENV{WINEPREFIX})
# Should the tests be cut short, the server leaves by itself a minute after its last client.
execute_process(COMMAND ${WINESERVER} -p 60 INPUT_FILE /dev/null OUTPUT_FILE /dev/null
                ERROR_FILE /dev/null RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${WINESERVER} -p 60: exit code ${rc}")
endif()
execute_process(COMMAND ${WINE} wineboot --init INPUT_FILE /dev/null OUTPUT_FILE /dev/null
                ERROR_FILE /dev/null RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineboot --init in $ENV{WINEPREFIX}: exit code ${rc}")
endif()
