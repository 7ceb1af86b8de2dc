# The manual page reads cleanly in mandoc's and man's formatters alike and
# names the version being built.
#   cmake -DPAGE=<man/zel.1> -DVERSION=<project version> -P man_page_test.cmake
cmake_minimum_required(VERSION 3.25)

# run(<command>...): runs it with man's pager out of the way; fails the test
# when it ends badly or says anything on standard error.
function(run)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LC_ALL=C.UTF-8 MANPAGER=cat PAGER=cat MANWIDTH=80 ${ARGN}
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0 OR NOT err STREQUAL "")
    string(JOIN " " command ${ARGN})
    message(FATAL_ERROR "${command} ended with ${status}:\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

# mandoc's lint prints every fault it finds, down to matters of style.
run(mandoc -Tlint ${PAGE})
if(NOT out STREQUAL "")
  message(FATAL_ERROR "mandoc -Tlint finds fault with ${PAGE}:\n${out}")
endif()

# man as users run it, with groff's warnings on, and groff with all of them.
run(man --warnings -l ${PAGE})
run(groff -man -Tutf8 -ww -z ${PAGE})

# The title line: ZEL 1, a date, "zel <version>".
file(STRINGS ${PAGE} title REGEX "^\\.TH ")
if(NOT title MATCHES "^\\.TH ZEL 1 [0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] \"zel ([^\"]*)\" ")
  message(FATAL_ERROR "${PAGE} has no title line with a date and the version: ${title}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
  message(FATAL_ERROR "${PAGE} is for zel ${CMAKE_MATCH_1}, the build for ${VERSION}")
endif()
