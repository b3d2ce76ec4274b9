# Real-terminal tests: the programs under tmux, keys sent, the pane read back.
add_executable(lamelio-terminal-probe ${CMAKE_CURRENT_LIST_DIR}/terminal_probe.cpp)
target_link_libraries(lamelio-terminal-probe PRIVATE lamelio)

foreach(scenario main-screen small-terminal small-terminal-ctrl-c suspend-resume suspend-keeps-shell-lines vt100 esc-then-a refuse-dumb refuse-unknown refuse-latin2 c-locale terminate hangup-in-register terminate-in-settings terminate-while-typing-in-settings register-shift-keys register-filter register-accented template-report)
  add_test(NAME terminal.${scenario}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tmux_test.sh $<TARGET_FILE:lamelio-app> ${scenario})
  set_tests_properties(terminal.${scenario} PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()

foreach(scenario probe-stderr probe-kitty probe-modify-other-keys probe-crash probe-fatal probe-throw)
  add_test(NAME terminal.${scenario}
           COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/tmux_test.sh $<TARGET_FILE:lamelio-terminal-probe> ${scenario})
  set_tests_properties(terminal.${scenario} PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77)
endforeach()

# The palette test runs the probe on a pty of its own.
target_compile_definitions(lamelio_tests PRIVATE LAMELIO_TERMINAL_PROBE="$<TARGET_FILE:lamelio-terminal-probe>")
add_dependencies(lamelio_tests lamelio-terminal-probe)

# The program in a real xterm under Xvfb, its screen read back as a picture.
add_test(NAME terminal.xterm-palette
         COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/xterm_palette_test.sh $<TARGET_FILE:lamelio-app>)
set_tests_properties(terminal.xterm-palette PROPERTIES TIMEOUT 90 SKIP_RETURN_CODE 77)
