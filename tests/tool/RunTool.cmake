# Runs a command line as a user would and checks what it leaves: cmake -P RunTool.cmake with
#   COMMAND        the program and its arguments, separated by "|"
#   STATUS         the exit status expected
#   STDOUT_REGEX   a regular expression the standard output must match ("^$" for nothing)
#   STDERR         the standard error expected, exactly
string(REPLACE "|" ";" command "${COMMAND}")
execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
set(report "status ${status}\n-- stdout:\n${out}-- stderr:\n${err}")
if(NOT status STREQUAL STATUS)
  message(FATAL_ERROR "expected status ${STATUS}, got ${report}")
endif()
if(NOT out MATCHES "${STDOUT_REGEX}")
  message(FATAL_ERROR "stdout does not match ${STDOUT_REGEX}: ${report}")
endif()
if(NOT err STREQUAL STDERR)
  message(FATAL_ERROR "expected stderr [${STDERR}], got ${report}")
endif()
