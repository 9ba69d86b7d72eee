# kv_library(<name> [DEPS <targets...>])
# One static library per folder: every .cpp below the calling folder is a source, so adding a
# file needs no edit here. A folder without sources yet becomes an interface library.
function(kv_library name)
  cmake_parse_arguments(KV "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${KV_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${KV_DEPS})
  endif()
endfunction()

# kv_test(<name> SOURCES <files...> [DEPS <targets...>])
# A GoogleTest executable registered with CTest. Tests find the project's fixtures through
# KV_TEST_DATA_DIR, the third-party samples through KV_SAMPLES_DIR and the built program through
# KV_PROGRAM; tests/support/TestEnvironment.h says what a test does when a sample or a tool is
# missing.
function(kv_test name)
  cmake_parse_arguments(KV "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${KV_SOURCES})
  target_link_libraries(${name} PRIVATE ${KV_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(${name} PRIVATE
    KV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    KV_SAMPLES_DIR="${KV_SAMPLES_DIR}"
    KV_PROGRAM="$<TARGET_FILE:kv2025>"
    KV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
