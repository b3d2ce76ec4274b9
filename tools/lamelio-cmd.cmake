# The command interpreter the program starts for its file work; it lives
# beside the program, where the program looks for it. Its archive commands
# use libzip, which takes longer to load than most commands take to run:
# they are built into lamelio-cmd-zip beside it, which it hands them to.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_executable(lamelio-cmd ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp)
target_compile_definitions(lamelio-cmd PRIVATE LAMELIO_CMD_ARCHIVES_APART)
target_link_libraries(lamelio-cmd PRIVATE lamelio)
add_executable(lamelio-cmd-zip ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-archive.cpp)
target_link_libraries(lamelio-cmd-zip PRIVATE lamelio PkgConfig::LIBZIP)
add_dependencies(lamelio-cmd lamelio-cmd-zip)
# The program starts the interpreter for every del, copy and rename: linked
# with its C++ runtime inside and without the libraries it does not call, it
# starts in about half the time. (The sanitizers need the shared runtime.)
if(NOT LAMELIO_SANITIZE)
  target_link_options(lamelio-cmd PRIVATE -static-libstdc++ -static-libgcc -Wl,--as-needed)
endif()
