#pragma once
// The console the program sees: the screen it draws into, the keyboard as
// PC key codes (0 then the scan code for extended keys), delays, the
// speaker and the system date, all through the installed terminal backend.

#include <cstdint>

#include "terminal/screen.h"
#include "terminal/terminal.h"

// The screen the program draws into; the terminal shows it.
Screen& ConsoleScreen();

void InstallTerminal(Terminal* terminal);  // nullptr: none (a quiet default)
Terminal& ActiveTerminal();

std::uint8_t ReadKeyCode();  // waits; an extended key gives 0, then its scan code
bool KeyWaiting();
// The signal that asked the program to end (the terminal closed, a polite
// kill), 0 when none: every key read is Esc from then on.
int EndRequested();
void WaitUntilKeyWaiting();  // without taking the key
void DiscardWaitingKeys();
bool CtrlHeldForLastKey();   // the last key read carried Ctrl
// Keys taken so far (read or discarded): tells whether the user has answered since.
std::uint64_t KeysTaken();

void DelayMs(int milliseconds);
void SoundTone(int hertz, int milliseconds);
SystemDate SystemToday();

void PresentScreen();           // now
void PresentScreenThrottled();  // at most about 30 times a second
// Whether what is drawn now reaches the eye before it is drawn over: the
// throttled present is due, or the terminal shows the screen at the next look.
bool ScreenShownSoon();

void ResetConsoleState();
