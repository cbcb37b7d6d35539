# One getUAC case: seeds the prefix's registry with wine's reg, then requires that getUAC, called
# through the DLL, returns EXPECTED.
#   -DWINE -DDLL_TESTS -DDLL -DKEY -DEXPECTED
#   -DSEED=set -DTYPE=<registry type> -DDATA=<data>   EnableLUA stored with that type and data
#   -DSEED=delete-value                               the key without EnableLUA
#   -DSEED=delete-key                                 no key at all
cmake_minimum_required(VERSION 3.25)
function(reg expected_rc)
  execute_process(COMMAND ${WINE} reg ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out
                  ERROR_VARIABLE out)
  if(NOT rc EQUAL expected_rc)
    message(FATAL_ERROR "wine reg ${ARGN}: exit code ${rc}, expected ${expected_rc}\n${out}")
  endif()
endfunction()

if(SEED STREQUAL "set")
  reg(0 add ${KEY} /v EnableLUA /t ${TYPE} /d ${DATA} /f)
elseif(SEED STREQUAL "delete-value")
  reg(0 add ${KEY} /f)
  execute_process(COMMAND ${WINE} reg delete ${KEY} /v EnableLUA /f OUTPUT_QUIET ERROR_QUIET)
  reg(0 query ${KEY})  # the seed is right: key there...
  reg(1 query ${KEY} /v EnableLUA)  # ...value gone
elseif(SEED STREQUAL "delete-key")
  execute_process(COMMAND ${WINE} reg delete ${KEY} /f OUTPUT_QUIET ERROR_QUIET)
  reg(1 query ${KEY})
else()
  message(FATAL_ERROR "unknown SEED '${SEED}'")
endif()

execute_process(COMMAND ${WINE} ${DLL_TESTS} uac ${DLL} ${EXPECTED} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "getUAC case failed (exit code ${rc})")
endif()
