# The installation check, a program of its own beside the program; its
# repair packs a backup with libzip and runs the redefinition, which uses
# the command interpreter beside it.
find_package(PkgConfig REQUIRED)
pkg_check_modules(CHECK_LIBZIP REQUIRED IMPORTED_TARGET libzip)
add_executable(lamelio-check ${CMAKE_CURRENT_LIST_DIR}/lamelio-check.cpp
               ${CMAKE_CURRENT_LIST_DIR}/lamelio-check-installation.cpp ${CMAKE_CURRENT_LIST_DIR}/lamelio-check-repair.cpp)
target_link_libraries(lamelio-check PRIVATE lamelio lamelio-command-line PkgConfig::CHECK_LIBZIP)
add_dependencies(lamelio-check lamelio-cmd)
install(TARGETS lamelio-check)
