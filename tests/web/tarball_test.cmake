# cmake -DWEB_DIR=<emscripten build tree> -P tarball_test.cmake
cmake_minimum_required(VERSION 3.25)
#
# The tarball (target zel_web_tarball) holds the whole site, the licence of
# each part shipped, and nothing else.
execute_process(COMMAND ${CMAKE_COMMAND} --build ${WEB_DIR} --target zel_web_tarball RESULT_VARIABLE failed
                OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(failed)
  message(FATAL_ERROR "zel_web_tarball failed:\n${output}")
endif()
file(GLOB tarball ${WEB_DIR}/zel-web-*.tar.gz)
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tzf ${tarball} OUTPUT_VARIABLE listing)
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" listing "${listing}")
list(FILTER listing EXCLUDE REGEX "/$")

file(GLOB site RELATIVE ${WEB_DIR}/site ${WEB_DIR}/site/*)
set(want)
foreach(file ${site})
  list(APPEND want site/${file})
endforeach()
foreach(licence zel xterm xterm-addon-webgl emscripten musl)
  list(APPEND want licences/${licence}.txt)
endforeach()
cmake_path(GET tarball FILENAME top)
string(REGEX REPLACE "\\.tar\\.gz$" "" top ${top})  # zel-web-<version>
list(TRANSFORM want PREPEND ${top}/)
list(SORT want)
list(SORT listing)
if(NOT listing STREQUAL want)
  message(FATAL_ERROR "the tarball holds\n  ${listing}\nnot\n  ${want}")
endif()
list(LENGTH listing count)
message(STATUS "${tarball}: the site and its licences, ${count} files")
