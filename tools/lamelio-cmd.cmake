# The command interpreter the program starts for its file work; it lives
# beside the program, where the program looks for it.
add_executable(lamelio-cmd ${CMAKE_CURRENT_LIST_DIR}/lamelio-cmd.cpp)
target_link_libraries(lamelio-cmd PRIVATE lamelio)
