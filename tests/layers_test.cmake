# cmake -DSOURCE_DIR=<src> -P layers_test.cmake
cmake_minimum_required(VERSION 3.25)
#
# Calls go downward: every "..." #include of a file under src/ names a header
# as "folder/name.hpp", the header exists, and the including file's folder may
# use that folder. Fails with the file and line of each include that breaks
# a rule.

# What each folder may include besides its own headers. The files of src/
# itself (main.cpp, and web_main.cpp for the web edition) stand at the top
# as folder "main". content is data written in the console's types
# (the screen's width, cells), so it may include the console. The terminals
# stand beside the layers above the console: they implement its Terminal,
# and only main picks one; the reader, the export and the content draw on
# whatever terminal the console is given.
set(layers main export reader content terminal console)
set(allowed_main     console terminal content reader export)
set(allowed_export   console content reader)
set(allowed_reader   console content)
set(allowed_content  console)
set(allowed_terminal console)
set(allowed_console)
# Headers for their own folder alone, whoever else may use that folder.
set(private_headers console/console_internal.hpp content/articles.hpp)

cmake_path(ABSOLUTE_PATH SOURCE_DIR NORMALIZE)
file(GLOB_RECURSE files RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp)
set(faults "")
foreach(file IN LISTS files)
  if(NOT file MATCHES "/")
    set(folder main)
  else()
    cmake_path(GET file PARENT_PATH folder)
  endif()
  if(NOT folder IN_LIST layers)
    string(APPEND faults "src/${file}: in a folder that is no layer (${folder})\n")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\"")
      continue()
    endif()
    set(header ${CMAKE_MATCH_1})
    set(where "src/${file}:${number}")
    if(NOT header MATCHES "^([a-z_]+)/[a-z0-9_]+\\.hpp$")
      string(APPEND faults "${where}: \"${header}\" is not spelled \"folder/name.hpp\"\n")
      continue()
    endif()
    set(used ${CMAKE_MATCH_1})
    if(NOT EXISTS ${SOURCE_DIR}/${header})
      string(APPEND faults "${where}: \"${header}\" is no header of src/\n")
    elseif(NOT used STREQUAL folder AND NOT used IN_LIST allowed_${folder})
      string(APPEND faults "${where}: ${folder} may not include ${header}: ${used} is not below ${folder}\n")
    elseif(NOT used STREQUAL folder AND header IN_LIST private_headers)
      string(APPEND faults "${where}: ${header} is for ${used}/ alone\n")
    endif()
  endforeach()
endforeach()

list(LENGTH files count)
if(faults)
  message(FATAL_ERROR "includes against the layers (allowed: main over export over reader over content over console, and main over terminal over console):\n${faults}")
endif()
message(STATUS "${count} files of src/: every include within the layers")
