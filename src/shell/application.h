#pragma once
// The program: start-up, the main menu and the end.

// Runs the program on the installed terminal; does not return.
[[noreturn]] void RunLamelio();

// Draws the main screen: frame, legend, credit and backdrop.
void DrawMainScreen();

// Runs the main loop until Esc (answered with "A" when the exit question is asked).
void MainMenu();
