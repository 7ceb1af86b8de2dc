# The web edition's tree compiled the browser terminal and no other.
#   cmake -DBUILD_DIR=<the web build tree> -P terminals_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/../script_steps.cmake)
check_terminals(${BUILD_DIR} browser_terminal)
