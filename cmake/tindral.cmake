# Shared helpers for the cores and the product: warnings, sanitizers, and the conventions that every core
# follows (sources under src/, tests under tests/, benchmarks under bench/, fuzz targets under fuzz/).

set(TINDRAL_WARNINGS -Wall -Wextra -Wpedantic)
if(TINDRAL_WERROR)
  list(APPEND TINDRAL_WARNINGS -Werror)
endif()

if(TINDRAL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # g++ 12 reports moves of std::variant values as "maybe uninitialized" under -O1 with the sanitizers, more
  # so when a unity batch inlines more of them (a known false positive of its variant inlining). The other
  # warnings stay errors, and AddressSanitizer checks the reads themselves at run time.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    list(APPEND TINDRAL_WARNINGS -Wno-maybe-uninitialized)
  endif()
endif()
if(TINDRAL_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
  # libFuzzer's customary switch: the few places that size a buffer differently for fuzzing test for it.
  add_compile_definitions(FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION)
  # Inside templates clang 14 takes the constant-evaluation branch of `if consteval` at run time too, so
  # libstdc++'s string copies and appends ran as instrumented byte loops, most of some targets' time.
  # Without the feature macro libstdc++ asks __builtin_is_constant_evaluated, which clang 14 answers right.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 15)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-U__cpp_if_consteval>)
  endif()
endif()

# Every build batches each target's sources into unity files of TINDRAL_UNITY_BATCH sources (CMake's unity
# build): most of a file's compile time goes to the headers it includes and to the inline code they bring,
# which a batch compiles once for all of its files. The code compiles both ways: names that files keep to
# themselves (anonymous namespaces) are distinct within a target. scripts/fuzz builds without batches.
option(TINDRAL_UNITY "Compile each target's sources in batches (unity build)" ON)
set(TINDRAL_UNITY_BATCH 4 CACHE STRING "Sources per unity batch")

# The linker: mold where it is installed (scripts/setup installs it), several times faster than the default
# on the large test binaries; the system's default linker otherwise.
find_program(TINDRAL_MOLD mold)
if(TINDRAL_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# tindral_target_defaults(<target>): warnings and the unity batches for one of our own targets.
function(tindral_target_defaults target)
  target_compile_options(${target} PRIVATE ${TINDRAL_WARNINGS})
  if(TINDRAL_UNITY)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${TINDRAL_UNITY_BATCH})
  endif()
endfunction()

# tindral_unity_alone(<target> <header>): the target's sources that include <header> (as written in their
# #include line) are compiled one by one instead of in unity batches, so that a change of that header
# recompiles only them and not every batch they would share with files that never include it. Read when CMake
# configures; a file that starts or stops including the header is sorted again at the next configure.
function(tindral_unity_alone target header)
  if(NOT TINDRAL_UNITY)
    return()
  endif()
  get_target_property(sources ${target} SOURCES)
  get_target_property(dir ${target} SOURCE_DIR)
  foreach(src ${sources})
    if(NOT IS_ABSOLUTE ${src})
      set(src ${dir}/${src})
    endif()
    if(src MATCHES "\\.cpp$" AND EXISTS ${src})
      file(STRINGS ${src} hits REGEX "^#include \"${header}\"")
      if(hits)
        set_source_files_properties(${src} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endif()
  endforeach()
endfunction()

# tindral_core(<name> DEPS <targets...>): a static library of every .cpp/.S under src/, headers beside them.
function(tindral_core name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/*.S)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  tindral_target_defaults(${name})
endfunction()

# tindral_core_tests(<core> [SUPPORT <lib>]): one test binary per core from tests/*.cpp (not tests/support/),
# each test case registered with CTest so that ctest -j runs them in parallel.
function(tindral_core_tests core)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TINDRAL_TESTS)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${core}-tests ${sources})
  target_link_libraries(${core}-tests PRIVATE ${core} ${ARG_DEPS} GTest::gtest GTest::gtest_main)
  tindral_target_defaults(${core}-tests)
  gtest_discover_tests(${core}-tests DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 300)
endfunction()

# tindral_core_bench(<core> DEPS ...): one benchmark binary per core from bench/*.cpp.
function(tindral_core_bench core)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TINDRAL_BENCH)
    return()
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${core}-bench ${sources})
  target_link_libraries(${core}-bench PRIVATE ${core} ${ARG_DEPS} tindral-test-support benchmark::benchmark
                        benchmark::benchmark_main)
  tindral_target_defaults(${core}-bench)
  set_property(GLOBAL APPEND PROPERTY TINDRAL_BENCH_TARGETS ${core}-bench)
endfunction()

# tindral_core_fuzz(<core> DEPS ...): fuzz/fuzz_<name>.cpp becomes the executable fuzz_<name>, and fuzz/seeds*.cpp
# together with the shared seeds program (cores/base/fuzz) become <core>-fuzz-seeds, which writes every target's
# seed corpus into <dir>/<target>/ when run as `<core>-fuzz-seeds <dir>`.
# - In the fuzz build (clang) each target is a libFuzzer binary; fuzz/fuzz_<name>.options, when present, is
#   copied beside it (libFuzzer flags, one a line, that scripts/fuzz-run passes to that target, such as its
#   -max_len).
# - In the test build each target links our own seed driver (cores/base/fuzz/seed_driver.cpp) instead, which
#   runs it once over every file it is given, under the test build's sanitizers: scripts/fuzz-seeds feeds it
#   its seeds, so CI checks every target without compiling the code a second time.
set(TINDRAL_FUZZ_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../cores/base/fuzz)
function(tindral_core_fuzz core)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TINDRAL_FUZZ AND NOT TINDRAL_TESTS)
    return()
  endif()
  if(NOT TINDRAL_FUZZ AND NOT TARGET tindral-fuzz-seed-driver)
    add_library(tindral-fuzz-seed-driver STATIC ${TINDRAL_FUZZ_SUPPORT_DIR}/seed_driver.cpp)
    tindral_target_defaults(tindral-fuzz-seed-driver)
  endif()
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
  foreach(src ${targets})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${core} ${ARG_DEPS})
    target_include_directories(${name} PRIVATE ${TINDRAL_FUZZ_SUPPORT_DIR})
    if(TINDRAL_FUZZ)
      target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    else()
      target_link_libraries(${name} PRIVATE tindral-fuzz-seed-driver)
    endif()
    tindral_target_defaults(${name})
  endforeach()
  if(TINDRAL_FUZZ)
    file(GLOB options CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_*.options)
    foreach(file ${options})
      get_filename_component(name ${file} NAME)
      configure_file(${file} ${CMAKE_CURRENT_BINARY_DIR}/${name} COPYONLY)
    endforeach()
  endif()
  file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds*.cpp)
  if(seeds)
    add_executable(${core}-fuzz-seeds ${seeds} ${TINDRAL_FUZZ_SUPPORT_DIR}/seeds_main.cpp)
    target_include_directories(${core}-fuzz-seeds PRIVATE ${TINDRAL_FUZZ_SUPPORT_DIR})
    target_link_libraries(${core}-fuzz-seeds PRIVATE ${core} ${ARG_DEPS})
    tindral_target_defaults(${core}-fuzz-seeds)
  endif()
endfunction()
