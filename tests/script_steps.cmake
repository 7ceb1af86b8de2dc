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

# check_terminals(<build tree> <backend>...): fails the test unless the
# tree's own targets compiled exactly these backends of src/terminal/ (say
# linux_terminal), so that no build carries a terminal it cannot run on.
function(check_terminals tree)
  file(GLOB objects RELATIVE ${tree}/CMakeFiles ${tree}/CMakeFiles/*/src/terminal/*.o)
  list(TRANSFORM objects REPLACE "^.*/([a-z_]+)\\.cpp\\.o$" "\\1")
  list(SORT objects)
  set(expected ${ARGN})
  list(SORT expected)
  check("\"${objects}\" STREQUAL \"${expected}\"" "${tree} compiled the terminals [${objects}], not [${expected}]")
endfunction()
