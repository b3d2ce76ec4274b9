# lamelio_version(OUT SOURCE_DIR FALLBACK): the version the programs report.
# From a git checkout the last tag vX.Y (or FALLBACK, the project's version)
# with the commits since and the commit, as "4.1+123.gabc1234"; without git
# FALLBACK alone. Also makes CMake configure again after each commit, so
# that the version follows it.
function(lamelio_version out source_dir fallback)
  set(version ${fallback})
  find_package(Git QUIET)
  set(failed TRUE)
  if(GIT_FOUND)
    # Only the source's own checkout counts, not one it was unpacked in.
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --show-toplevel WORKING_DIRECTORY ${source_dir}
                    OUTPUT_VARIABLE top OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    file(REAL_PATH "${source_dir}" source_real)
    if(top)
      file(REAL_PATH "${top}" top)
    endif()
    if(top STREQUAL source_real)
      execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --match "v[0-9]*" --long --always
                      WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE described
                      OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    endif()
  endif()
  if(NOT failed)
    if(described MATCHES "^v([0-9][^-]*)-([0-9]+)-g([0-9a-f]+)$")
      set(version "${CMAKE_MATCH_1}+${CMAKE_MATCH_2}.g${CMAKE_MATCH_3}")
    else()
      execute_process(COMMAND ${GIT_EXECUTABLE} rev-list --count HEAD WORKING_DIRECTORY ${source_dir}
                      OUTPUT_VARIABLE commits OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
      set(version "${fallback}+${commits}.g${described}")
    endif()
    execute_process(COMMAND ${GIT_EXECUTABLE} rev-parse --path-format=absolute --git-path logs/HEAD
                    WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE reflog
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(reflog AND EXISTS "${reflog}" AND CMAKE_PROJECT_NAME)
      set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${reflog}")
    endif()
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()
