# Runs a command with its output kept in a log file and shown only when it
# fails, so that a good configure or build of the fuzzers says nothing:
#   cmake -DLOG=<file> -P quietly.cmake -- <command> <argument>...
set(command)
set(in_command FALSE)
math(EXPR last "${CMAKE_ARGC} - 1")
foreach(i RANGE ${last})
  if(in_command)
    list(APPEND command "${CMAKE_ARGV${i}}")
  elseif(CMAKE_ARGV${i} STREQUAL "--")
    set(in_command TRUE)
  endif()
endforeach()

execute_process(COMMAND ${command} RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
file(WRITE ${LOG} "${output}")
if(NOT status EQUAL 0)
  message(NOTICE "${output}")  # as it came, unwrapped
  message(FATAL_ERROR "exit status ${status}; the output above is kept in ${LOG}")
endif()
