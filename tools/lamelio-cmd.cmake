# The command interpreter the program starts for its file work; it lives
# beside the program, where the program looks for it. The interpreter is a
# library with a one-line main (lamelio-cmd-main.cpp). Its archive commands
# use libzip, which takes longer to load than most commands take to run:
# lamelio-cmd is built without them and hands them to lamelio-cmd-zip beside
# it, which has them.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
find_package(Threads REQUIRED)

add_library(lamelio-interpreter STATIC ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp)
target_include_directories(lamelio-interpreter PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_compile_definitions(lamelio-interpreter PRIVATE LAMELIO_CMD_ARCHIVES_APART)
target_link_libraries(lamelio-interpreter PUBLIC lamelio)

# Deflate on every core, for pkzip.
add_library(lamelio-deflate STATIC ${CMAKE_CURRENT_LIST_DIR}/parallel_deflate.cpp)
target_include_directories(lamelio-deflate PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lamelio-deflate PUBLIC PkgConfig::ZLIB Threads::Threads)

set(LAMELIO_INTERPRETER_ZIP_SOURCES ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp
                                    ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-archive.cpp)
add_library(lamelio-interpreter-zip STATIC ${LAMELIO_INTERPRETER_ZIP_SOURCES})
target_include_directories(lamelio-interpreter-zip PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(lamelio-interpreter-zip PUBLIC lamelio PkgConfig::LIBZIP lamelio-deflate)

add_executable(lamelio-cmd ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-main.cpp)
target_link_libraries(lamelio-cmd PRIVATE lamelio-interpreter)
add_executable(lamelio-cmd-zip ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-main.cpp)
target_link_libraries(lamelio-cmd-zip PRIVATE lamelio-interpreter-zip)
add_dependencies(lamelio-cmd lamelio-cmd-zip)
install(TARGETS lamelio-cmd lamelio-cmd-zip)
# The program starts the interpreter for every del, copy and rename: linked
# with its C++ runtime inside and without the libraries it does not call, it
# starts in about half the time. (The sanitizers need the shared runtime.)
if(NOT LAMELIO_SANITIZE)
  target_link_options(lamelio-cmd PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
endif()

# The interpreter with its archive commands and the fuzzer's coverage, for
# the fuzz targets only.
if(LAMELIO_FUZZ)
  add_library(lamelio-interpreter-fuzz STATIC ${LAMELIO_INTERPRETER_ZIP_SOURCES})
  target_include_directories(lamelio-interpreter-fuzz PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_compile_options(lamelio-interpreter-fuzz PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  target_link_libraries(lamelio-interpreter-fuzz PUBLIC lamelio-fuzz PkgConfig::LIBZIP lamelio-deflate)
endif()
