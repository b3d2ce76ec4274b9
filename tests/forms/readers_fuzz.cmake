# The readers' fuzzer (LAMELIO_FUZZ, see the top-level CMakeLists.txt):
#   ninja -C build-fuzz readers_fuzz && build-fuzz/tests/readers_fuzz -max_total_time=60
if(LAMELIO_FUZZ)
  add_executable(readers_fuzz ${CMAKE_CURRENT_LIST_DIR}/readers_fuzz.cpp)
  target_compile_options(readers_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(readers_fuzz PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_libraries(readers_fuzz PRIVATE lamelio-harness-fuzz)
endif()
