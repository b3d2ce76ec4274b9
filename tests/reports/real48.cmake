# Free Pascal's own conversion of its 6-byte real (Real48), an independent
# reader of the reals in the blind and FAX files the tests write and read.
find_program(LAMELIO_FPC fpc REQUIRED)
set(LAMELIO_REAL48_DECODER ${CMAKE_CURRENT_BINARY_DIR}/real48/real48_decode)
add_custom_command(OUTPUT ${LAMELIO_REAL48_DECODER}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/real48
  COMMAND ${LAMELIO_FPC} -v0 -l- -FU${CMAKE_CURRENT_BINARY_DIR}/real48 -o${LAMELIO_REAL48_DECODER}
          ${CMAKE_CURRENT_LIST_DIR}/real48_decode.pas
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/real48_decode.pas
  VERBATIM)
add_custom_target(real48_decode DEPENDS ${LAMELIO_REAL48_DECODER})
add_dependencies(lamelio_tests real48_decode)
target_compile_definitions(lamelio_tests PRIVATE LAMELIO_REAL48_DECODER="${LAMELIO_REAL48_DECODER}")
