# The command-line fuzzer of the interpreter, for a clang build (LAMELIO_FUZZ,
# see tests/table/table_fuzz.cmake):
#   ninja -C build-fuzz cmd_fuzz && build-fuzz/tests/cmd_fuzz -close_fd_mask=3 -max_total_time=60
if(LAMELIO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  add_executable(cmd_fuzz ${CMAKE_CURRENT_LIST_DIR}/cmd_fuzz.cpp ${PROJECT_SOURCE_DIR}/tools/lamelio-cmd.cpp)
  target_compile_definitions(cmd_fuzz PRIVATE LAMELIO_CMD_NO_MAIN)
  target_compile_options(cmd_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(cmd_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(cmd_fuzz PRIVATE lamelio)
endif()
