# The command interpreter the program starts for its file work; it lives
# beside the program, where the program looks for it. The interpreter is a
# library, lamelio-interpreter, with a one-line main; its archive commands
# use libzip.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
set(LAMELIO_INTERPRETER_SOURCES ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-archive.cpp)
add_library(lamelio-interpreter STATIC ${LAMELIO_INTERPRETER_SOURCES})
target_include_directories(lamelio-interpreter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lamelio-interpreter PUBLIC lamelio PkgConfig::LIBZIP)

add_executable(lamelio-cmd ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-main.cpp)
target_link_libraries(lamelio-cmd PRIVATE lamelio-interpreter)

# The same library with the fuzzer's coverage, for the fuzz targets only.
if(LAMELIO_FUZZ)
  add_library(lamelio-interpreter-fuzz STATIC ${LAMELIO_INTERPRETER_SOURCES})
  target_include_directories(lamelio-interpreter-fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_options(lamelio-interpreter-fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_libraries(lamelio-interpreter-fuzz PUBLIC lamelio-fuzz PkgConfig::LIBZIP)
endif()
