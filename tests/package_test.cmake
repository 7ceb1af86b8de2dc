# What `cmake --install` and the Debian package put where: zel in bin/ and
# its manual page in share/man/man1/, the page readable by man without warnings;
# the ssh publishing example under the package's documentation.
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> -P package_test.cmake
cmake_minimum_required(VERSION 3.25)

# check(<if() condition, as a string> <message>...): fails the test unless it holds.
function(check condition)
  cmake_language(EVAL CODE "if(NOT (${condition}))\n set(failed TRUE)\nendif()")
  if(failed)
    message(FATAL_ERROR ${ARGN})
  endif()
endfunction()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${ARGN} failed (${status}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

set(work ${BUILD_DIR}/package-test)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# The manual page as man reads it: groff finds no fault in it.
run(groff -man -Tutf8 -ww -z ${SOURCE_DIR}/man/zel.1)
check("err STREQUAL \"\"" "groff warns about man/zel.1:\n${err}")

# cmake --install into a prefix of our own.
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix)
check("EXISTS ${work}/prefix/bin/zel" "cmake --install put no bin/zel")
check("EXISTS ${work}/prefix/share/man/man1/zel.1" "cmake --install put no share/man/man1/zel.1")
file(GLOB installed RELATIVE ${work}/prefix LIST_DIRECTORIES false ${work}/prefix/*/* ${work}/prefix/*/*/*/*)
check("installed STREQUAL \"bin/zel;share/man/man1/zel.1\"" "cmake --install put other files too: ${installed}")

# The Debian package.
run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${work}/deb)
file(GLOB packages ${work}/deb/*.deb)
list(LENGTH packages count)
check("count EQUAL 1" "cpack made ${count} packages: ${packages}")
run(dpkg-deb --contents ${packages})
set(listing "${out}")
check("listing MATCHES \"-rwxr-xr-x [^\n]* ./usr/bin/zel\n\""
      "the package has no executable /usr/bin/zel:\n${listing}")
check("listing MATCHES \"-rw-r--r-- [^\n]* ./usr/share/man/man1/zel.1\n\""
      "the package has no /usr/share/man/man1/zel.1:\n${listing}")
# The ssh publishing example and its page, as documentation: nothing goes
# to /etc, so installing the package changes no sshd and no account.
foreach(example sshd-zel.conf publishing.md)
  check("listing MATCHES \"-rw-r--r-- [^\n]* ./usr/share/doc/zel/examples/${example}\n\""
        "the package has no /usr/share/doc/zel/examples/${example}:\n${listing}")
endforeach()
check("NOT listing MATCHES \" ./etc/\"" "the package installs into /etc:\n${listing}")
run(dpkg-deb --field ${packages} Package)
check("out STREQUAL \"zel\n\"" "the package is called ${out}")

# What it unpacks to: the manual page as written, and a zel that refuses
# to run without a terminal, as the built one does.
run(dpkg-deb --extract ${packages} ${work}/root)
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${SOURCE_DIR}/man/zel.1 ${work}/root/usr/share/man/man1/zel.1
                RESULT_VARIABLE differs)
check("differs EQUAL 0" "the packaged manual page differs from man/zel.1")
execute_process(COMMAND ${work}/root/usr/bin/zel INPUT_FILE /dev/null RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
check("status EQUAL 1" "the packaged zel, given no terminal, ended with ${status} (${err})")
file(REMOVE_RECURSE ${work})
