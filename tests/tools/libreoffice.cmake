# The orders table read and written by LibreOffice Calc (skipped without it).
add_test(NAME tools.libreoffice
         COMMAND /usr/bin/python3 ${CMAKE_CURRENT_LIST_DIR}/libreoffice_test.py ${PROJECT_SOURCE_DIR}
                 $<TARGET_FILE_DIR:lamelio-check>)
set_tests_properties(tools.libreoffice PROPERTIES TIMEOUT 600 SKIP_RETURN_CODE 77)
