# The installation check's fuzzer (LAMELIO_FUZZ, see the top-level
# CMakeLists.txt): arbitrary bytes as the files of an installation.
#   tools/fuzz.sh check_fuzz 60
if(LAMELIO_FUZZ)
  add_executable(check_fuzz ${CMAKE_CURRENT_LIST_DIR}/check_fuzz.cpp
                 ${PROJECT_SOURCE_DIR}/tools/lamelio-check-installation.cpp)
  target_include_directories(check_fuzz PRIVATE ${PROJECT_SOURCE_DIR}/tools)
  target_compile_options(check_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(check_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(check_fuzz PRIVATE lamelio-fuzz)
endif()
