# The table fuzzer, for a clang build:
#   CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DLAMELIO_FUZZ=ON
#   ninja -C build-fuzz table_fuzz && build-fuzz/tests/table_fuzz -max_total_time=60
option(LAMELIO_FUZZ "Build the libFuzzer targets (clang)" OFF)
if(LAMELIO_FUZZ AND CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  target_compile_options(lamelio PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  add_executable(table_fuzz ${CMAKE_CURRENT_LIST_DIR}/table_fuzz.cpp)
  target_compile_options(table_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(table_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(table_fuzz PRIVATE lamelio)
endif()
