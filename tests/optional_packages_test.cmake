# The tests' build with nothing but the compiler, make, GoogleTest and
# libvterm to be found (every other program and package hidden from the
# search): it configures, and names each test it skips for want of
# clang-format, Google Benchmark or libpng, which the unit tests do without.
#   cmake -DBUILD_DIR=<build tree> -DSOURCE_DIR=<source tree> -DCXX=<c++> -DMAKE=<make>
#         -DPKG_CONFIG=<pkg-config> -DGTEST_DIR=<GoogleTest's CMake folder> -P optional_packages_test.cmake
cmake_minimum_required(VERSION 3.25)

set(work ${BUILD_DIR}/optional-packages-test)
file(REMOVE_RECURSE ${work})

include(${CMAKE_CURRENT_LIST_DIR}/script_steps.cmake)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${work} -DZEL_TESTS=ON -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF
    -DCMAKE_FIND_USE_SYSTEM_ENVIRONMENT_PATH=OFF -DCMAKE_CXX_COMPILER=${CXX} -DCMAKE_MAKE_PROGRAM=${MAKE}
    -DPKG_CONFIG_EXECUTABLE=${PKG_CONFIG} -DGTest_DIR=${GTEST_DIR})

foreach(skipped "clang_format: no clang-format" "bench_micro_smoke: no Google Benchmark" "zel_export_test: no libpng")
  string(FIND "${out}" "-- Skipping ${skipped}" at)
  check("at GREATER_EQUAL 0" "the configure run did not say \"Skipping ${skipped}\":\n${out}")
endforeach()
file(REMOVE_RECURSE ${work})
