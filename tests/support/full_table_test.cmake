# cmake -DCXX=<compiler> -DSOURCE_DIR=<source> -P full_table_test.cmake
#
# A table of expected values made through EachOf (support/full_table.hpp)
# compiles when it holds a value for each article, and does not when one is
# left out: the compiler names the missing value, rather than a test that
# expects an empty one.
cmake_minimum_required(VERSION 3.25)

set(compile ${CXX} -std=c++20 -fsyntax-only -I${SOURCE_DIR}/src -I${SOURCE_DIR}/tests
            ${SOURCE_DIR}/tests/support/full_table_check.cpp)
execute_process(COMMAND ${compile} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the full table does not compile:\n${out}")
endif()
execute_process(COMMAND ${compile} -DZEL_SHORT_TABLE RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
if(status EQUAL 0)
  message(FATAL_ERROR "a table with an article left out compiled")
endif()
if(NOT out MATCHES "an expected value for each one the content counts")
  message(FATAL_ERROR "a table with an article left out failed, but not for that:\n${out}")
endif()
message(STATUS "a table with an article left out does not compile")
