# Removes what `cmake --install` put under this prefix, and nothing else:
# the files that installed.txt beside this script lists (paths relative to
# the prefix, two folders up from here), this script among them, then the
# folders that install made, each once it is empty. It does not read the
# build tree, whose install_manifest.txt the last install or cpack run
# rewrote (cpack's names the package's /usr paths).
#   sudo cmake -P <prefix>/share/zel/uninstall.cmake
cmake_minimum_required(VERSION 3.25)

cmake_path(GET CMAKE_CURRENT_LIST_DIR PARENT_PATH share)
cmake_path(GET share PARENT_PATH prefix)
set(list "${CMAKE_CURRENT_LIST_DIR}/installed.txt")
if(NOT EXISTS "${list}")
  message(FATAL_ERROR "${list} is missing: nothing of zel's to remove under ${prefix}")
endif()

file(STRINGS "${list}" entries)
set(file_paths)
set(folder_paths)
foreach(entry IN LISTS entries)
  if(NOT entry MATCHES "^(file|folder) (.+)$")
    message(FATAL_ERROR "${list}: not an entry: ${entry}")
  endif()
  set(kind ${CMAKE_MATCH_1})
  set(path "${CMAKE_MATCH_2}")
  if(IS_ABSOLUTE "${path}" OR path MATCHES "(^|/)\\.\\.(/|$)")
    message(FATAL_ERROR "${list}: not a path inside ${prefix}: ${path}")
  endif()
  list(APPEND ${kind}_paths "${path}")
endforeach()

foreach(path IN LISTS file_paths)
  if(EXISTS "${prefix}/${path}" OR IS_SYMLINK "${prefix}/${path}")
    file(REMOVE "${prefix}/${path}")
    message(STATUS "Removed ${prefix}/${path}")
  endif()
endforeach()
file(REMOVE "${list}")

# Deepest first, so a folder's own folders go before it; one that holds
# anything else stays.
list(SORT folder_paths ORDER DESCENDING)
foreach(path IN LISTS folder_paths)
  set(folder "${prefix}/${path}")
  if(IS_DIRECTORY "${folder}" AND NOT IS_SYMLINK "${folder}")
    file(GLOB left LIST_DIRECTORIES true "${folder}/*" "${folder}/.*")
    if(left STREQUAL "")
      file(REMOVE_RECURSE "${folder}")
      message(STATUS "Removed ${folder}/")
    endif()
  endif()
endforeach()
