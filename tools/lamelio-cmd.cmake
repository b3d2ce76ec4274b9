# The command interpreter the program starts for its file work; it lives
# beside the program, where the program looks for it. Its archive commands
# use libzip.
find_package(PkgConfig REQUIRED)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_executable(lamelio-cmd ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd-archive.cpp)
target_link_libraries(lamelio-cmd PRIVATE lamelio PkgConfig::LIBZIP)
