# The table fuzzer (LAMELIO_FUZZ, see the top-level CMakeLists.txt):
#   ninja -C build-fuzz table_fuzz && build-fuzz/tests/table_fuzz -max_total_time=60
if(LAMELIO_FUZZ)
  add_executable(table_fuzz ${CMAKE_CURRENT_LIST_DIR}/table_fuzz.cpp)
  target_compile_options(table_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(table_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(table_fuzz PRIVATE lamelio-fuzz)
endif()
