# qor_library(<name> <dependencies...>): a static library of every source in the current folder
# (an interface library while the folder has no source yet).
function(qor_library name)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(_sources)
    add_library(${name} STATIC ${_sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
endfunction()

# qor_gtest_shards(<target> <name> <labels> <filter> <shards>): registers a GoogleTest program with
# CTest as <shards> processes that split its tests (GoogleTest's own sharding). A process per test
# would spend most of the run starting sanitized programs; a few shards keep the cores busy.
function(qor_gtest_shards target name labels filter shards)
  math(EXPR _last "${shards} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${name}.${_i} COMMAND ${target} --gtest_filter=${filter} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${_i} PROPERTIES
      LABELS "${labels}"
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${_i}"
      TIMEOUT 600)
  endforeach()
endfunction()

# qor_test(<name> <label> <libraries...>): one GoogleTest executable of every test source in the
# current folder, registered with CTest under the given label.
function(qor_test name label)
  file(GLOB _sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT _sources)
    return()
  endif()
  add_executable(${name} ${_sources})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock)
  qor_gtest_shards(${name} ${label} "${label}" "*" 4)
endfunction()
