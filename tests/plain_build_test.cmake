# The build a README reader runs: a plain configure and build, no options,
# makes zel and nothing of the tests (ZEL_TESTS is off unless asked for, so
# neither GoogleTest nor libvterm is looked for; nor is the scripted
# terminal compiled, only the Linux one), and that zel runs: given no
# terminal, it refuses with status 1.
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> -P plain_build_test.cmake
cmake_minimum_required(VERSION 3.25)

set(work ${BUILD_DIR}/plain-build-test)
file(REMOVE_RECURSE ${work})

include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

# As the README has it, but for the jobs, one a processor: cmake -S . -B build && cmake --build build
cmake_host_system_information(RESULT processors QUERY NUMBER_OF_LOGICAL_CORES)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work})
run(${CMAKE_COMMAND} --build ${work} --parallel ${processors})

check_terminals(${work} charset_probe linux_terminal)  # the probe is a file of the Linux terminal
if(NOT EXISTS ${work}/zel)
  message(FATAL_ERROR "a plain build made no ${work}/zel")
endif()
if(EXISTS ${work}/tests OR EXISTS ${work}/bench OR EXISTS ${work}/tools)
  message(FATAL_ERROR "a plain build configured the tests, the benchmarks or the tools")
endif()
file(STRINGS ${work}/CMakeCache.txt looked_for REGEX "^(GTest_DIR|GTEST_[A-Z_]*|PKG_CONFIG_EXECUTABLE|VTERM_[A-Z_]*):")
if(looked_for)
  message(FATAL_ERROR "a plain build looked for what only the tests need: ${looked_for}")
endif()
execute_process(COMMAND ${work}/zel INPUT_FILE /dev/null RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
if(NOT status EQUAL 1 OR NOT err MATCHES "must be a terminal")
  message(FATAL_ERROR "the plainly built zel, given no terminal, ended with ${status}: ${err}")
endif()
file(REMOVE_RECURSE ${work})
