# The installation check's tests run the program from the tools folder.
add_dependencies(lamelio_tests lamelio-check)
