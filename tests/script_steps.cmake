# What the test scripts run with cmake -P share: check() and run().

# check(<if() condition, as a string> <message>...): fails the test unless it holds.
function(check condition)
  cmake_language(EVAL CODE "if(NOT (${condition}))\n set(failed TRUE)\nendif()")
  if(failed)
    message(FATAL_ERROR ${ARGN})
  endif()
endfunction()

# run(<command>...): fails the test unless the command ends with status 0; its
# output is left in out and err.
function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command} failed (${status}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
