# QOR_FAST_BUILD: a clean build compiles the units of each target in unity batches (one compiler run
# reads the common headers once for a batch) over a precompiled header of what nearly every unit
# includes. With it OFF every unit compiles on its own, as each must: the check that a unit
# includes what it uses, and the form a developer may prefer for edits of one file.
# Units of a batch share one translation unit: two helpers of one name in anonymous namespaces
# of two units are a redefinition, an error; helpers of one name with different parameters would
# be overloads instead, and the call of one unit could choose the other's, silently. That leaves
# the other unused: -Wunused-function is an error here, so the build fails loudly instead.
if(QOR_FAST_BUILD)
  set(CMAKE_UNITY_BUILD ON)
  # Measured on core/ in the sanitizer build (CPU against unit by unit): batches of 4 take 64%, of 8
  # 47%, all 13 in one 41%; a larger batch saves little more and makes an edit of one unit dearer.
  set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
  add_compile_options(-Werror=unused-function)
  # GCC takes a unit included into a batch for a header, and warns of a class of it that holds a
  # type of the unit's anonymous namespace, as it would of a header's class; in a unit it is right.
  add_compile_options(-Wno-subobject-linkage)
  # ccache caches units over a precompiled header only when it sees the header through
  # -fpch-preprocess (and with the sloppiness scripts/test.sh sets).
  add_compile_options(-fpch-preprocess)
endif()

# The standard headers nearly every unit includes.
set(QOR_PCH_STD <algorithm> <cstdint> <functional> <map> <memory> <string> <string_view> <utility> <vector>)

# qor_precompile(<target> [<headers>...]): the standard headers and the given ones (what nearly
# every unit of the target includes; stable headers only, as an edit of one rebuilds the target)
# precompiled once for the target's units.
function(qor_precompile target)
  if(QOR_FAST_BUILD AND TARGET ${target})
    get_target_property(_type ${target} TYPE)
    if(NOT _type STREQUAL "INTERFACE_LIBRARY")
      target_precompile_headers(${target} PRIVATE ${QOR_PCH_STD} ${ARGN})
    endif()
  endif()
endfunction()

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

# The tests' time limits scale with the machine: QOR_TIME_FACTOR (a whole number in the
# environment when the build is configured; 1 when unset) multiplies every CTest limit, and the
# tests get the same factor for their own watchdog and waits (tests/testing/timefactor.h).
set(QOR_TIME_FACTOR "$ENV{QOR_TIME_FACTOR}")
if(NOT QOR_TIME_FACTOR MATCHES "^[1-9][0-9]*$")
  set(QOR_TIME_FACTOR 1)
endif()

# qor_test_limits(<test> <seconds> [<environment>...]): the test's time limit, scaled by the
# factor, and the factor in its environment beside what else it needs there.
function(qor_test_limits test seconds)
  math(EXPR _limit "${seconds} * ${QOR_TIME_FACTOR}")
  set(_env "QOR_TIME_FACTOR=${QOR_TIME_FACTOR}" ${ARGN})
  set_tests_properties(${test} PROPERTIES TIMEOUT ${_limit} ENVIRONMENT "${_env}")
endfunction()

# qor_gtest_shards(<target> <name> <labels> <filter> <shards>): registers a GoogleTest program with
# CTest as <shards> processes that split its tests (GoogleTest's own sharding). A process per test
# would spend most of the run starting sanitized programs; a few shards keep the cores busy.
function(qor_gtest_shards target name labels filter shards)
  math(EXPR _last "${shards} - 1")
  foreach(_i RANGE ${_last})
    add_test(NAME ${name}.${_i} COMMAND ${target} --gtest_filter=${filter} --gtest_brief=1
             WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    set_tests_properties(${name}.${_i} PROPERTIES LABELS "${labels}")
    qor_test_limits(${name}.${_i} 600 "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${_i}")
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
  qor_precompile(${name} <gtest/gtest.h>)
  qor_gtest_shards(${name} ${label} "${label}" "*" 4)
endfunction()

# qor_form_texts(<target> <namespace> [<folder>]): every *.dfm form text beside the sources (or in
# the given folder of them) becomes a generated source holding it as qor::<namespace>::<file name>,
# declared in "<folder>/formtexts.h" (generated too), so the program reads no form text from disk.
function(qor_form_texts target ns)
  set(_dir ${CMAKE_CURRENT_SOURCE_DIR})
  if(ARGC GREATER 2)
    set(_dir ${CMAKE_CURRENT_SOURCE_DIR}/${ARGV2})
  endif()
  file(GLOB _texts CONFIGURE_DEPENDS ${_dir}/*.dfm)
  file(RELATIVE_PATH _folder ${PROJECT_SOURCE_DIR} ${_dir})
  set(_gen ${PROJECT_BINARY_DIR}/gen)
  set(_decls "")
  foreach(_text ${_texts})
    get_filename_component(_name ${_text} NAME_WE)
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/formtexts/${_name}.cpp)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -DIN=${_text} -DOUT=${_out} -DNS=${ns} -DNAME=${_name}
              -P ${PROJECT_SOURCE_DIR}/cmake/embedtext.cmake
      DEPENDS ${_text} ${PROJECT_SOURCE_DIR}/cmake/embedtext.cmake VERBATIM)
    target_sources(${target} PRIVATE ${_out})
    string(APPEND _decls "extern const char ${_name}[];\n")
  endforeach()
  file(CONFIGURE OUTPUT ${_gen}/${_folder}/formtexts.h
       CONTENT "#pragma once\n// Generated from the form texts of ${_folder}/.\nnamespace qor::${ns} {\n${_decls}}\n" @ONLY)
  target_include_directories(${target} PUBLIC ${_gen})
endfunction()
