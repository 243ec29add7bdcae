# Shared compile settings and test registration for every target of the project.

set(TARRAGON_WARNINGS
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-align
    -Wnull-dereference -Wformat=2 -Wimplicit-fallthrough -Wmissing-declarations)

if(TARRAGON_WARNINGS_AS_ERRORS)
  list(APPEND TARRAGON_WARNINGS -Werror)
endif()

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
add_custom_target(unit-tests)

# thread-tests builds the tests whose code runs on more than one thread; their tests carry the label
# "threads" too, which the ThreadSanitizer tests in CI run.
add_custom_target(thread-tests)

# tarragon_add_unit_test(<name> [THREADS] SOURCES <files...> LIBS <targets...>)
# THREADS: the tests cross threads (audio and UI, host and plug-in, a helper thread).
function(tarragon_add_unit_test name)
  cmake_parse_arguments(ARG "THREADS" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tarragon_warnings(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
  add_dependencies(unit-tests ${name})
  # Code under test may show prompts, which look for their runner beside the program.
  tarragon_place_prompt_runner(${name})
  if(ARG_THREADS)
    # gtest_discover_tests cannot pass a list of labels through; the discovered names are labelled by a
    # file ctest reads after the discovery's own.
    set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_thread_labels.cmake)
    file(WRITE ${labels_file}
         "if(${name}_TESTS)\n  set_tests_properties(\${${name}_TESTS} PROPERTIES LABELS \"unit;threads\")\nendif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
    add_dependencies(thread-tests ${name})
  endif()
endfunction()

# tarragon_label_thread_unit_tests(<name> <regex>): of the GoogleTest executable <name> (added by
# tarragon_add_unit_test), labels "threads" too the tests whose names match <regex>, so that the
# ThreadSanitizer build runs them without running the whole executable.
function(tarragon_label_thread_unit_tests name regex)
  set(labels_file ${CMAKE_CURRENT_BINARY_DIR}/${name}_thread_labels.cmake)
  file(WRITE ${labels_file}
       "foreach(test IN LISTS ${name}_TESTS)\n"
       "  if(test MATCHES \"${regex}\")\n"
       "    set_tests_properties(\${test} PROPERTIES LABELS \"unit;threads\")\n"
       "  endif()\n"
       "endforeach()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${labels_file})
  add_dependencies(thread-tests ${name})
endfunction()

# tarragon_label_thread_test(<test> <targets it runs...>): an integration test that crosses threads.
function(tarragon_label_thread_test test)
  get_test_property(${test} LABELS labels)
  set_tests_properties(${test} PROPERTIES LABELS "${labels};threads")
  add_dependencies(thread-tests ${ARGN})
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
