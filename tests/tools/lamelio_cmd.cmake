# The interpreter's tests run the program from the tools folder.
add_dependencies(lamelio_tests lamelio-cmd)
# pkzip's deflate is tested on its own as well.
target_link_libraries(lamelio_tests PRIVATE lamelio-deflate)
