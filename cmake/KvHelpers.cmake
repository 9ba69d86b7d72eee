# kv_library(<name> [DEPS <targets...>] [PRIVATE_DEPS <targets...>])
# One static library per folder: every .cpp below the calling folder is a source, so adding a
# file needs no edit here. A folder without sources yet becomes an interface library.
# DEPS are the libraries the library's headers include (its users get them too); PRIVATE_DEPS
# those only its sources include.
# The only include folder is the source root: sources name every header with its folder
# ("kit/db/DbDatabase.h"; scripts/fix-includes.py), so that the libraries a file uses show in the
# file, and scripts/check-library-deps.py checks that each library links the libraries whose
# headers it includes.
function(kv_library name)
  cmake_parse_arguments(KV "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${KV_DEPS} PRIVATE ${KV_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${KV_DEPS} ${KV_PRIVATE_DEPS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KV_LIBRARIES ${name})
endfunction()

# kv_write_library_graph(<file>)
# Writes, for every library made by kv_library, a line "<name> <folder from the source root>
# <libraries it links> <libraries its users get>" (tab-separated, lists ';'-separated) for
# scripts/check-library-deps.py; called once all libraries are defined.
function(kv_write_library_graph file)
  get_property(libraries GLOBAL PROPERTY KV_LIBRARIES)
  set(text "")
  foreach(library ${libraries})
    get_target_property(kind ${library} TYPE)
    get_target_property(public ${library} INTERFACE_LINK_LIBRARIES)
    if(NOT public)
      set(public "")
    endif()
    if(kind STREQUAL "INTERFACE_LIBRARY")
      set(links "${public}")
    else()
      get_target_property(links ${library} LINK_LIBRARIES)
      if(NOT links)
        set(links "")
      endif()
    endif()
    get_target_property(folder ${library} SOURCE_DIR)
    file(RELATIVE_PATH folder ${CMAKE_SOURCE_DIR} ${folder})
    string(APPEND text "${library}\t${folder}\t${links}\t${public}\n")
  endforeach()
  file(WRITE ${file}.tmp "${text}")
  file(COPY_FILE ${file}.tmp ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.tmp)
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
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
  target_compile_definitions(${name} PRIVATE
    KV_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    KV_SAMPLES_DIR="${KV_SAMPLES_DIR}"
    KV_PROGRAM="$<TARGET_FILE:kv2025>"
    KV_BINARY_DIR="${CMAKE_BINARY_DIR}")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT 600)
endfunction()
