# zel_set_options(<target> [FUZZER]): every target's options, set here and
# nowhere else: C++20, the warnings, and with ZEL_SANITIZE the sanitizers.
# Whatever links a sanitized library links the sanitizers' runtimes with it.
#
# Warnings are errors where CMAKE_COMPILE_WARNING_AS_ERROR says so: the
# presets of the test and fuzzing builds set it, so none come back; the
# reader built alone does not, so a newer compiler's new warning cannot stop
# a user (and configuring with `cmake --compile-no-warning-as-error` lets one
# through for a while).
#
# In a fuzzing build (ZEL_FUZZ, clang++) every target's code is instrumented
# for libFuzzer's coverage, except a fuzzer's own (FUZZER), which is
# sanitized but not instrumented, so that coverage is the reader's alone,
# and which links libFuzzer and its main().
function(zel_set_options target)
  cmake_parse_arguments(PARSE_ARGV 1 arg "FUZZER" "" "")
  get_target_property(type ${target} TYPE)
  if(type STREQUAL INTERFACE_LIBRARY)  # headers alone: only what they need
    target_compile_features(${target} INTERFACE cxx_std_20)
    return()
  endif()
  target_compile_features(${target} PUBLIC cxx_std_20)
  set_target_properties(${target} PROPERTIES CXX_EXTENSIONS OFF)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
  if(ZEL_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-sanitize-recover=all
                                             -fno-omit-frame-pointer)
    target_link_options(${target} PUBLIC -fsanitize=address,undefined)
  endif()
  if(ZEL_FUZZ AND arg_FUZZER)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
  elseif(ZEL_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link)
  endif()
endfunction()
