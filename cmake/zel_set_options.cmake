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
# Every native build but Debug and the sanitizers' (whose runtimes stand
# in for the fortified functions) carries the hardening Debian builds its
# packages with (dpkg-buildflags, hardening=+all): _FORTIFY_SOURCE, the
# stack protector and stack clash protection, control-flow protection,
# format warnings as errors where they are a hole, position-independent
# code and a position-independent program (set in CMakeLists.txt), and full
# RELRO with BIND_NOW. zel is the login shell of a public account.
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
  if(NOT ZEL_SANITIZE AND NOT EMSCRIPTEN)
    set(hardened "$<NOT:$<CONFIG:Debug>>")
    target_compile_options(${target} PRIVATE
      "$<${hardened}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2;-fstack-protector-strong;-fstack-clash-protection>"
      "$<${hardened}:-fcf-protection;-Wformat;-Werror=format-security>")
    target_link_options(${target} PRIVATE "$<${hardened}:LINKER:-z,relro,-z,now>")
  endif()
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
