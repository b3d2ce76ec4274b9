# The archive fuzzer (LAMELIO_FUZZ, see the top-level CMakeLists.txt): the
# interpreter's archive commands on arbitrary bytes as the archive
# (cmd_fuzz varies the command lines on a sound archive).
#   ninja -C build-fuzz archive_fuzz &&
#   build-fuzz/tests/archive_fuzz -max_total_time=60 -close_fd_mask=2 tests/tools/archive_corpus
if(LAMELIO_FUZZ)
  add_executable(archive_fuzz ${CMAKE_CURRENT_LIST_DIR}/archive_fuzz.cpp)
  target_compile_options(archive_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(archive_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(archive_fuzz PRIVATE lamelio-interpreter-fuzz)
endif()
