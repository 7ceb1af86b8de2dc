# What `cmake --install` and the Debian package put where, and a package
# that lintian passes without an error or a warning. The ssh publishing
# example is documentation only: nothing goes to /etc, so installing the
# package changes no sshd and no account.
# In a hardened build, lintian has no hardening tag either, and
# hardening-check passes on the program as installed.
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> [-DHARDENED=ON] -P package_test.cmake
cmake_minimum_required(VERSION 3.25)

# What `cmake --install` puts in; the package has these under /usr but the
# uninstaller and its list, and the files that only a Debian package has
# besides.
set(packaged_files
    bin/zel
    share/doc/zel/copyright
    share/doc/zel/examples/sshd-zel-idle.conf
    share/doc/zel/examples/sshd-zel-server.conf
    share/doc/zel/examples/sshd-zel.conf
    share/doc/zel/examples/sshd-zel.service
    share/doc/zel/publishing-performance.md
    share/doc/zel/publishing.md
    share/man/man1/zel.1.gz)
set(uninstaller_files share/zel/installed.txt share/zel/uninstall.cmake)
set(installed_files ${packaged_files} ${uninstaller_files})
list(SORT installed_files)
set(package_only_files share/doc/zel/changelog.Debian.gz share/lintian/overrides/zel)

include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

# Every relative link of every Markdown page under `root` leads to a file
# or folder there: a page reads as well installed as in docs/.
function(check_links root)
  file(GLOB_RECURSE pages ${root}/*.md)
  check("NOT pages STREQUAL \"\"" "no pages under ${root}")
  foreach(page IN LISTS pages)
    file(READ ${page} text)
    cmake_path(GET page PARENT_PATH folder)
    string(REGEX MATCHALL "\\]\\([^)]+\\)" links "${text}")
    foreach(link IN LISTS links)
      string(REGEX REPLACE "^\\]\\(([^)#]*).*$" "\\1" target "${link}")
      if(target STREQUAL "" OR target MATCHES "^[a-z]+:")
        continue()
      endif()
      check("EXISTS \"${folder}/${target}\"" "${page} links to ${target}, which is not installed beside it")
    endforeach()
  endforeach()
endfunction()

set(work ${BUILD_DIR}/package-test)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})

# cmake --install into a prefix of our own.
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${work}/prefix)
file(GLOB_RECURSE installed RELATIVE ${work}/prefix ${work}/prefix/*)
list(SORT installed)
check("installed STREQUAL installed_files"
      "cmake --install put in ${installed}, not ${installed_files}")
check_links(${work}/prefix)
# The installed drop-in names the installed program, as publishing.md's
# steps copy it: here under the prefix, in the package /usr/bin/zel.
function(check_force_command dropin program)
  file(STRINGS ${dropin} lines REGEX "ForceCommand ")
  check("lines MATCHES \"^ +ForceCommand ${program}$\""
        "${dropin} has \"${lines}\", not the installed program's ForceCommand ${program}")
endfunction()
check_force_command(${work}/prefix/share/doc/zel/examples/sshd-zel.conf ${work}/prefix/bin/zel)

# A second prefix, for the uninstall: zel's files, and beside them a program
# and a folder that were there before.
set(own ${work}/own-prefix)
file(MAKE_DIRECTORY ${own}/bin ${own}/share/man)
file(WRITE ${own}/bin/other "not zel's")
run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${own})

# The Debian package: those files and no others, each with its mode.
run(cpack -G DEB --config ${BUILD_DIR}/CPackConfig.cmake -B ${work}/deb)
file(GLOB packages ${work}/deb/*.deb)
list(LENGTH packages count)
check("count EQUAL 1" "cpack made ${count} packages: ${packages}")
set(deb ${packages})
run(dpkg-deb --contents ${deb})
string(REGEX MATCHALL "[^\n]+" entries "${out}")
set(packaged)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^([-d])([-rwx]+) root/root +[0-9]+ [-0-9]+ [0-9:]+ \\./usr/(.*)$")
    message(FATAL_ERROR "the package holds a file not owned by root or not under /usr: ${entry}")
  endif()
  set(type ${CMAKE_MATCH_1})
  set(mode ${CMAKE_MATCH_2})
  set(path ${CMAKE_MATCH_3})
  if(type STREQUAL "d")
    check("mode STREQUAL \"rwxr-xr-x\"" "a folder in the package has mode ${mode}: ${entry}")
  elseif(path MATCHES "^bin/")
    check("mode STREQUAL \"rwxr-xr-x\"" "a program in the package has mode ${mode}: ${entry}")
    list(APPEND packaged ${path})
  else()
    check("mode STREQUAL \"rw-r--r--\"" "a file in the package has mode ${mode}: ${entry}")
    list(APPEND packaged ${path})
  endif()
endforeach()
list(SORT packaged)
set(expected ${packaged_files} ${package_only_files})
list(SORT expected)
check("packaged STREQUAL expected" "the package holds ${packaged}, not ${expected}")

run(dpkg-deb --field ${deb} Package Version Maintainer)
if(NOT out MATCHES "^Package: zel\nVersion: ([^\n]+)\nMaintainer: [^\n<]+ <[^@> ]+@[^> ]+>\n$")
  message(FATAL_ERROR "the package's name, version or maintainer's address is missing:\n${out}")
endif()
set(version ${CMAKE_MATCH_1})

# lintian finds no error and no warning. (It also reads the manual page
# with man, and checks the binary is stripped and the copyright file's form.)
execute_process(COMMAND lintian -I --fail-on error,warning ${deb}
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
check("status EQUAL 0 AND NOT out MATCHES \"(^|\n)[EW]: \""
      "lintian finds fault with the package (${status}):\n${out}${err}")
if(HARDENED)
  check("NOT out MATCHES \"hardening-\"" "lintian finds the package's program not hardened:\n${out}")
endif()

# What it unpacks to: the manual page and the changelog as written, the
# licence in the copyright file, and a zel that refuses to run without a
# terminal, as the built one does.
run(dpkg-deb --extract ${deb} ${work}/root)
set(doc ${work}/root/usr/share/doc/zel)
run(gzip -dc ${work}/root/usr/share/man/man1/zel.1.gz)
file(READ ${SOURCE_DIR}/man/zel.1 page)
check("out STREQUAL page" "the packaged manual page differs from man/zel.1")
run(gzip -dc ${doc}/changelog.Debian.gz)
file(READ ${SOURCE_DIR}/packaging/changelog.Debian changelog)
check("out STREQUAL changelog" "the packaged changelog differs from packaging/changelog.Debian")
check("changelog MATCHES \"^zel \\\\(${version}\\\\) \""
      "packaging/changelog.Debian does not begin with the package's version, ${version}")
string(REGEX REPLACE "-[^-]*$" "" upstream_version "${version}")
check("page MATCHES \"^\\\\.TH ZEL 1 [^ ]+ \\\"zel ${upstream_version}\\\"\""
      "man/zel.1 is not for version ${upstream_version}")

# The copyright file, its indentation taken off, holds LICENSE's terms.
file(READ ${doc}/copyright copyright)
string(REGEX REPLACE "\n \\.?" "\n" copyright "${copyright}")
file(READ ${SOURCE_DIR}/LICENSE licence)
string(REGEX REPLACE "^.*Copyright[^\n]*\n\n" "" terms "${licence}")
string(FIND "${copyright}" "${terms}" at)
check("copyright MATCHES \"^Format: \" AND NOT at EQUAL -1"
      "the copyright file is not in Debian's format or lacks LICENSE's terms:\n${copyright}")

execute_process(COMMAND ${work}/root/usr/bin/zel INPUT_FILE /dev/null RESULT_VARIABLE status
                OUTPUT_VARIABLE out ERROR_VARIABLE err)
check("status EQUAL 1" "the packaged zel, given no terminal, ended with ${status} (${err})")
if(HARDENED)
  run(${CMAKE_COMMAND} -DZEL=${work}/root/usr/bin/zel -P ${CMAKE_CURRENT_LIST_DIR}/hardening_test.cmake)
endif()
check_links(${work}/root/usr/share/doc/zel)
check_force_command(${doc}/examples/sshd-zel.conf /usr/bin/zel)

# The uninstall, after cpack has run in the build tree: it removes every
# file of zel's under its prefix and the folders that install made, and
# nothing else there; the same files under the other prefix stay.
run(${CMAKE_COMMAND} -P ${own}/share/zel/uninstall.cmake)
file(GLOB_RECURSE left LIST_DIRECTORIES true RELATIVE ${own} ${own}/*)
list(SORT left)
check("left STREQUAL \"bin;bin/other;share;share/man\""
      "after the uninstall the prefix holds ${left}, not only what was there before")
file(READ ${own}/bin/other other)
check("other STREQUAL \"not zel's\"" "the uninstall changed a file that was not zel's")
file(GLOB_RECURSE still RELATIVE ${work}/prefix ${work}/prefix/*)
list(SORT still)
check("still STREQUAL installed_files" "uninstalling one prefix left ${still} in the other")
file(REMOVE_RECURSE ${work})
