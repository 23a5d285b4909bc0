# Runs huepad-tool with ARGS (a ;-list) and checks its exit code and output:
#   cmake -DTOOL=... -DARGS=... -DEXPECT_RC=... [-DEXPECT_OUT=...] -P run_tool.cmake
# With exit code 0 stdout must equal EXPECT_OUT exactly; otherwise stdout must
# be empty and stderr must hold the command's own message.
list(GET ARGS 0 ARGS_0)
execute_process(COMMAND ${TOOL} ${ARGS} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc STREQUAL EXPECT_RC)
  message(FATAL_ERROR "exit code ${rc}, expected ${EXPECT_RC}\nstdout: ${out}\nstderr: ${err}")
endif()
if(EXPECT_RC EQUAL 0)
  if(NOT out STREQUAL EXPECT_OUT)
    message(FATAL_ERROR "stdout:\n${out}\nexpected:\n${EXPECT_OUT}")
  endif()
else()
  if(NOT out STREQUAL "")
    message(FATAL_ERROR "unexpected stdout: ${out}")
  endif()
  if(NOT err MATCHES "^${ARGS_0}: ")
    message(FATAL_ERROR "stderr does not start with '${ARGS_0}: ': ${err}")
  endif()
endif()
