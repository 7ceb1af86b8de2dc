# How every test is registered: through zel_test, each under a label, a
# GoogleTest program's cases each a test of its own, with the same
# properties everywhere. The labels:
#
#   unit     the console and the reader on the virtual terminal: no process, no terminal
#   layers   every #include of src/ goes down the layers (a CMake script, no compiler)
#   e2e      the built zel in a pseudo-terminal or in terminal emulators; run alone
#   vt       the Linux console under qemu (with e2e)
#   ssh      zel served by a real sshd
#   bench    each benchmark once, briefly
#   fuzz     a short run of each fuzzer (the fuzzing build, preset fuzz)
#   web      the web edition built with emscripten, in headless chromium (with bench: its benchmark once)
#   package  the manual page, the install rules, the Debian package, the presets
#   format   every C++ file as clang-format would write it
#
# The first two are the fast ones, seconds in all: preset unit builds and
# runs just those.
include(GoogleTest)

# The programs of the tests labelled unit: what preset unit builds.
add_custom_target(zel_unit_tests)

# zel_test(<program> SOURCES <file>... [LINKS <target>...] LABELS <label>
#          [RUNS_ZEL] [SERIAL] [TIMEOUT <seconds>] [PROPERTIES <property> <value>...])
#   A GoogleTest program (with gtest's main) built from the sources; each of
#   its cases is a test of its own, found once the program is built. One
#   label: gtest_discover_tests splits a list of them into properties.
#
# zel_test(<name> COMMAND <command> [<argument>...] LABELS <label>...
#          [SERIAL] [TIMEOUT <seconds>] [WORKING_DIRECTORY <dir>] [PROPERTIES <property> <value>...])
#   One command as one test (lists in the command are expanded).
#
# PROPERTIES: more test properties, each value one word or string (a list
# would come apart on its way through).
# RUNS_ZEL: the program starts the built zel (zel_target_runs_zel).
# SERIAL: the test runs alone, as one does that times a terminal, starts the
# reader many times over or holds a display.
function(zel_test name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "RUNS_ZEL;SERIAL" "TIMEOUT;WORKING_DIRECTORY"
                        "SOURCES;LINKS;COMMAND;LABELS;PROPERTIES")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_LABELS OR (arg_SOURCES AND arg_COMMAND) OR NOT (arg_SOURCES OR arg_COMMAND)
     OR (arg_COMMAND AND arg_RUNS_ZEL))
    message(FATAL_ERROR "zel_test(${name}): wants SOURCES or COMMAND, and LABELS; RUNS_ZEL goes with SOURCES "
                        "(left over: ${arg_UNPARSED_ARGUMENTS})")
  endif()
  set(properties ${arg_PROPERTIES})
  if(arg_SERIAL)
    list(APPEND properties RUN_SERIAL TRUE)
  endif()
  if(arg_TIMEOUT)
    list(APPEND properties TIMEOUT ${arg_TIMEOUT})
  endif()

  if(arg_COMMAND)
    if(arg_WORKING_DIRECTORY)
      set(directory WORKING_DIRECTORY ${arg_WORKING_DIRECTORY})
    endif()
    add_test(NAME ${name} COMMAND ${arg_COMMAND} ${directory} COMMAND_EXPAND_LISTS)
    set_tests_properties(${name} PROPERTIES LABELS "${arg_LABELS}" ${properties})
    return()
  endif()

  list(LENGTH arg_LABELS labels)
  if(NOT labels EQUAL 1 OR arg_WORKING_DIRECTORY)
    message(FATAL_ERROR "zel_test(${name}): a GoogleTest program takes one label and no WORKING_DIRECTORY")
  endif()
  add_executable(${name} ${arg_SOURCES})
  zel_set_options(${name})
  target_link_libraries(${name} PRIVATE ${arg_LINKS} GTest::gtest_main)
  if(arg_RUNS_ZEL)
    zel_target_runs_zel(${name})
  endif()
  if(arg_LABELS STREQUAL "unit")
    add_dependencies(zel_unit_tests ${name})
  endif()
  # Listing the cases runs the program, which is slow under the sanitizers.
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 30 PROPERTIES LABELS ${arg_LABELS} ${properties})
endfunction()

# zel_test_skipped(<name> LABELS <label>... BECAUSE <reason>): the test that
# a missing package keeps from being built here, registered all the same, so
# that ctest lists it as skipped; the configure run prints the reason.
function(zel_test_skipped name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "BECAUSE" "LABELS")
  if(arg_UNPARSED_ARGUMENTS OR NOT arg_LABELS OR NOT arg_BECAUSE)
    message(FATAL_ERROR "zel_test_skipped(${name}): wants LABELS and BECAUSE")
  endif()
  message(STATUS "Skipping ${name}: ${arg_BECAUSE}")
  zel_test(${name} COMMAND ${CMAKE_COMMAND} -E false LABELS ${arg_LABELS} PROPERTIES SKIP_RETURN_CODE 1)
endfunction()

# zel_target_runs_zel(<target>): the program starts the built zel, whose
# path it gets as ZEL_BUILT_BINARY; zel is built before it.
function(zel_target_runs_zel target)
  target_compile_definitions(${target} PRIVATE ZEL_BUILT_BINARY="$<TARGET_FILE:zel>")
  add_dependencies(${target} zel)
endfunction()
