# The man pages through groff with every warning on, for its default
# device and for a UTF-8 terminal; the desktop entry's launcher with
# stand-in terminals, and with a real xterm under Xvfb; the Debian package
# built, checked and installed into a scratch root.
file(GLOB LAMELIO_MAN_PAGES ${PROJECT_SOURCE_DIR}/packaging/man/*.[1-9])
foreach(page ${LAMELIO_MAN_PAGES})
  get_filename_component(name ${page} NAME)
  add_test(NAME packaging.man.${name}
           COMMAND sh -c "out=$(groff -ww -z -man \"$1\" 2>&1; groff -ww -z -Tutf8 -man \"$1\" 2>&1) && [ -z \"$out\" ] || { echo \"$out\"; exit 1; }"
                   sh ${page})
endforeach()

add_test(NAME packaging.launcher
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/launcher_test.sh ${PROJECT_SOURCE_DIR}/packaging/lamelio-launcher
                 ${PROJECT_SOURCE_DIR}/tools/make-demo.sh)
add_test(NAME packaging.launcher-xterm
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/launcher_xterm_test.sh
                 ${PROJECT_SOURCE_DIR}/packaging/lamelio-launcher ${PROJECT_SOURCE_DIR}/tools/make-demo.sh)
set_tests_properties(packaging.launcher-xterm PROPERTIES TIMEOUT 180 SKIP_RETURN_CODE 77)

# Not in the sanitizer build: its programs need the sanitizers' runtime, and
# a package of them is not what the firm installs.
if(NOT LAMELIO_SANITIZE)
  add_test(NAME packaging.package COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/package_test.sh ${PROJECT_BINARY_DIR}
                                          ${LAMELIO_VERSION})
  set_tests_properties(packaging.package PROPERTIES TIMEOUT 300)
endif()

add_test(NAME packaging.version COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/version_test.sh ${PROJECT_SOURCE_DIR})
