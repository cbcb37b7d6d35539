# trel_shared_module(TARGET): a MODULE library of ours that the tool opens while it runs
# (platform/SharedModule.h), so that the libraries it needs load only in the runs that use them.
# It is put beside the tool, where the tool looks for it first, and installed there;
# only its entry is exported, so that no symbol of the libraries built into it meets the
# program's own.
function(trel_shared_module target)
  set_target_properties(${target} PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/tool
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  target_link_options(${target} PRIVATE -Wl,--exclude-libs,ALL)
  # A symbol it lacks fails its link, not its first run. (clang's sanitizer runtime is linked
  # into the program alone, so its builds leave those symbols to the program.)
  if(NOT TREL_BUILD_FUZZ)
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION bin)
endfunction()
