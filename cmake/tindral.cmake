# Shared helpers for the cores and the product: warnings, sanitizers, and the conventions that every core
# follows (sources under src/, tests under tests/, benchmarks under bench/, fuzz targets under fuzz/).

set(TINDRAL_WARNINGS -Wall -Wextra -Wpedantic)
if(TINDRAL_WERROR)
  list(APPEND TINDRAL_WARNINGS -Werror)
endif()

if(TINDRAL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined -fno-sanitize-recover=all)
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

# tindral_target_defaults(<target>): warnings and include root for one of our own targets.
function(tindral_target_defaults target)
  target_compile_options(${target} PRIVATE ${TINDRAL_WARNINGS})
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
  target_link_libraries(${core}-bench PRIVATE ${core} ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  tindral_target_defaults(${core}-bench)
  set_property(GLOBAL APPEND PROPERTY TINDRAL_BENCH_TARGETS ${core}-bench)
endfunction()

# tindral_core_fuzz(<core> DEPS ...): in the fuzz build, fuzz/fuzz_<name>.cpp becomes the libFuzzer binary
# fuzz_<name>; fuzz/fuzz_<name>.options, when present, is copied beside it (libFuzzer flags, one a line,
# that scripts/fuzz-run passes to that target, such as its -max_len); fuzz/seeds*.cpp together with the shared
# seeds program (cores/base/fuzz) become <core>-fuzz-seeds, which writes every target's seed corpus into
# <dir>/<target>/ when run as `<core>-fuzz-seeds <dir>`.
set(TINDRAL_FUZZ_SUPPORT_DIR ${CMAKE_CURRENT_LIST_DIR}/../cores/base/fuzz)
function(tindral_core_fuzz core)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  if(NOT TINDRAL_FUZZ)
    return()
  endif()
  file(GLOB targets CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_*.cpp)
  foreach(src ${targets})
    get_filename_component(name ${src} NAME_WE)
    add_executable(${name} ${src})
    target_link_libraries(${name} PRIVATE ${core} ${ARG_DEPS})
    target_include_directories(${name} PRIVATE ${TINDRAL_FUZZ_SUPPORT_DIR})
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    tindral_target_defaults(${name})
  endforeach()
  file(GLOB options CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_*.options)
  foreach(file ${options})
    get_filename_component(name ${file} NAME)
    configure_file(${file} ${CMAKE_CURRENT_BINARY_DIR}/${name} COPYONLY)
  endforeach()
  file(GLOB seeds CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/seeds*.cpp)
  if(seeds)
    add_executable(${core}-fuzz-seeds ${seeds} ${TINDRAL_FUZZ_SUPPORT_DIR}/seeds_main.cpp)
    target_include_directories(${core}-fuzz-seeds PRIVATE ${TINDRAL_FUZZ_SUPPORT_DIR})
    target_link_libraries(${core}-fuzz-seeds PRIVATE ${core} ${ARG_DEPS})
    tindral_target_defaults(${core}-fuzz-seeds)
  endif()
endfunction()
