# tarragon_place_prompt_runner(<target>): a copy of the runner (the target tarragon-prompt) beside
# <target>'s file (the program, the module in its bundle, a test program), where the prompts of the code
# linked into it look for it. The copy is a file of its own, made by a rule that depends on the runner's
# file, so every build of <target> refreshes it, also one after a change to the runner alone, when
# <target> does not relink (a step after <target>'s link would not run). Targets whose files share a
# folder share its copy. Call it once <target>'s output folder is set.
function(tarragon_place_prompt_runner target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    get_target_property(folder ${target} RUNTIME_OUTPUT_DIRECTORY)
  else()
    get_target_property(folder ${target} LIBRARY_OUTPUT_DIRECTORY)
  endif()
  if(NOT folder)
    get_target_property(folder ${target} BINARY_DIR)
  endif()
  string(MAKE_C_IDENTIFIER "${folder}" key)
  get_property(copy GLOBAL PROPERTY tarragon_prompt_runner_copy_${key})
  if(NOT copy)
    get_property(count GLOBAL PROPERTY tarragon_prompt_runner_copies)
    if(NOT count)
      set(count 0)
    endif()
    math(EXPR count "${count} + 1")
    set_property(GLOBAL PROPERTY tarragon_prompt_runner_copies ${count})
    set(copy tarragon_prompt_runner_copy_${count})
    add_custom_command(OUTPUT ${folder}/tarragon-prompt
      COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}
      COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:tarragon-prompt> ${folder}/tarragon-prompt
      DEPENDS tarragon-prompt
      COMMENT "Placing the prompt runner in ${folder}"
      VERBATIM)
    add_custom_target(${copy} DEPENDS ${folder}/tarragon-prompt)
    set_property(GLOBAL PROPERTY tarragon_prompt_runner_copy_${key} ${copy})
  endif()
  add_dependencies(${target} ${copy})
endfunction()
