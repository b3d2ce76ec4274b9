# The programs' command lines through a pty: --help, --version, FOLDER and the mistakes.
add_test(NAME tools.command_line
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/command_line_test.py $<TARGET_FILE_DIR:lamelio-app>
                 ${PROJECT_SOURCE_DIR} ${LAMELIO_VERSION})
set_tests_properties(tools.command_line PROPERTIES TIMEOUT 300)
