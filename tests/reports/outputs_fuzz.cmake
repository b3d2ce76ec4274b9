# The outputs' fuzzer (LAMELIO_FUZZ, see the top-level CMakeLists.txt): the
# files the FAX orders, the wages and the order register read.
#   ninja -C build-fuzz outputs_fuzz &&
#   build-fuzz/tests/outputs_fuzz -max_total_time=60 -close_fd_mask=2 tests/reports/outputs_corpus
if(LAMELIO_FUZZ)
  add_executable(outputs_fuzz ${CMAKE_CURRENT_LIST_DIR}/outputs_fuzz.cpp)
  target_compile_options(outputs_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(outputs_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(outputs_fuzz PRIVATE lamelio-harness-fuzz)
endif()
