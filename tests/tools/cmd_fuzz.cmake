# The interpreter's command-line fuzzer (LAMELIO_FUZZ, see the top-level CMakeLists.txt):
#   ninja -C build-fuzz cmd_fuzz && build-fuzz/tests/cmd_fuzz -close_fd_mask=2 -max_total_time=60
# (-close_fd_mask=2 keeps the interpreter's messages off the fuzzer's output.)
if(LAMELIO_FUZZ)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(CMD_FUZZ_LIBZIP REQUIRED IMPORTED_TARGET libzip)
  add_executable(cmd_fuzz ${CMAKE_CURRENT_LIST_DIR}/cmd_fuzz.cpp ${PROJECT_SOURCE_DIR}/tools/lamelio-cmd.cpp
                          ${PROJECT_SOURCE_DIR}/tools/lamelio-cmd-archive.cpp)
  target_compile_definitions(cmd_fuzz PRIVATE LAMELIO_CMD_NO_MAIN)
  target_compile_options(cmd_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(cmd_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(cmd_fuzz PRIVATE lamelio-fuzz PkgConfig::CMD_FUZZ_LIBZIP)
endif()
