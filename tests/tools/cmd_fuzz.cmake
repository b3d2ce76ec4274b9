# The interpreter's command-line fuzzer (LAMELIO_FUZZ, see the top-level CMakeLists.txt):
#   ninja -C build-fuzz cmd_fuzz && build-fuzz/tests/cmd_fuzz -close_fd_mask=2 -max_total_time=60
# (-close_fd_mask=2 keeps the interpreter's messages off the fuzzer's output.)
if(LAMELIO_FUZZ)
  add_executable(cmd_fuzz ${CMAKE_CURRENT_LIST_DIR}/cmd_fuzz.cpp)
  target_compile_options(cmd_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(cmd_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(cmd_fuzz PRIVATE lamelio-interpreter-fuzz)
endif()
