# Shared compile settings and test registration for every target of the project.

set(TARRAGON_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations -Werror)

# The engine also rejects silent narrowing: a double quietly turned into a float or an int
# is the classic source of zipper noise and wrong indexes in DSP code.
set(TARRAGON_ENGINE_WARNINGS -Wconversion -Wsign-conversion -Wdouble-promotion)

function(tarragon_warnings target)
  target_compile_options(${target} PRIVATE ${TARRAGON_WARNINGS})
endfunction()

function(tarragon_engine_warnings target)
  target_compile_options(${target} PRIVATE ${TARRAGON_WARNINGS} ${TARRAGON_ENGINE_WARNINGS})
endfunction()

# unit-tests builds every GoogleTest executable (the sanitizer build in CI builds only these).
if(NOT TARGET unit-tests)
  add_custom_target(unit-tests)
endif()

# tarragon_add_unit_test(<name> SOURCES <files...> LIBS <targets...>)
function(tarragon_add_unit_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tarragon_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
  add_dependencies(unit-tests ${name})
endfunction()

# tarragon_add_integration_test(<name> COMMAND <cmd...> [TIMEOUT s])
# For tests that need a real peer: a VST3 host, a JACK server, an X server.
function(tarragon_add_integration_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "COMMAND" ${ARGN})
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  add_test(NAME ${name} COMMAND ${ARG_COMMAND})
  set_tests_properties(${name} PROPERTIES LABELS integration TIMEOUT ${ARG_TIMEOUT})
endfunction()

# Adds every subfolder of the current folder that has a CMakeLists.txt, in name order, so a new layer or
# test folder joins the build by existing.
function(tarragon_add_subfolders)
  file(GLOB children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT children)
  foreach(child IN LISTS children)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()
