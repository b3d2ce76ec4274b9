#pragma once
// The PC keyboard's key codes, the one table every room uses. A plain key
// gives its code; an extended key gives code 0 and then its scan code (see
// Key in terminal.h and ReadKeyCode in console.h).

#include <cstdint>

// Plain keys: the codes of the keys that have no character of their own.
inline constexpr std::uint8_t kKeyBackspace = 8;
inline constexpr std::uint8_t kKeyTab = 9;
inline constexpr std::uint8_t kKeyEnter = 13;
inline constexpr std::uint8_t kKeyEsc = 27;
inline constexpr std::uint8_t kKeySpace = 32;
// Ctrl+A..Ctrl+Z give the codes 1..26.
constexpr std::uint8_t CtrlLetterCode(char lowerLetter) { return static_cast<std::uint8_t>(lowerLetter - 'a' + 1); }

// Scan codes of the extended keys.
inline constexpr std::uint8_t kScanShiftTab = 15;
inline constexpr std::uint8_t kScanF1 = 59;  // F1..F10: 59..68
inline constexpr std::uint8_t kScanF2 = 60;
inline constexpr std::uint8_t kScanF3 = 61;
inline constexpr std::uint8_t kScanF4 = 62;
inline constexpr std::uint8_t kScanF5 = 63;
inline constexpr std::uint8_t kScanF6 = 64;
inline constexpr std::uint8_t kScanF7 = 65;
inline constexpr std::uint8_t kScanF8 = 66;
inline constexpr std::uint8_t kScanF9 = 67;
inline constexpr std::uint8_t kScanF10 = 68;
inline constexpr std::uint8_t kScanHome = 71;
inline constexpr std::uint8_t kScanUp = 72;
inline constexpr std::uint8_t kScanPgUp = 73;
inline constexpr std::uint8_t kScanLeft = 75;
inline constexpr std::uint8_t kScanRight = 77;
inline constexpr std::uint8_t kScanEnd = 79;
inline constexpr std::uint8_t kScanDown = 80;
inline constexpr std::uint8_t kScanPgDn = 81;
inline constexpr std::uint8_t kScanIns = 82;
inline constexpr std::uint8_t kScanDel = 83;
inline constexpr std::uint8_t kScanShiftF1 = 84;  // Shift+F1..F10: 84..93
inline constexpr std::uint8_t kScanCtrlF1 = 94;   // Ctrl+F1..F10: 94..103
inline constexpr std::uint8_t kScanAltF1 = 104;   // Alt+F1..F10: 104..113
// The cursor and editing keys with Ctrl.
inline constexpr std::uint8_t kScanCtrlLeft = 115;
inline constexpr std::uint8_t kScanCtrlRight = 116;
inline constexpr std::uint8_t kScanCtrlEnd = 117;
inline constexpr std::uint8_t kScanCtrlPgDn = 118;
inline constexpr std::uint8_t kScanCtrlHome = 119;
inline constexpr std::uint8_t kScanCtrlPgUp = 132;
inline constexpr std::uint8_t kScanCtrlUp = 141;
inline constexpr std::uint8_t kScanCtrlDown = 145;
inline constexpr std::uint8_t kScanCtrlIns = 146;
inline constexpr std::uint8_t kScanCtrlDel = 147;

// The scan code of F1..F10 (n = 1..10) plain, with Shift, Ctrl or Alt.
constexpr std::uint8_t ScanF(int n) { return static_cast<std::uint8_t>(kScanF1 - 1 + n); }
constexpr std::uint8_t ScanShiftF(int n) { return static_cast<std::uint8_t>(kScanShiftF1 - 1 + n); }
constexpr std::uint8_t ScanCtrlF(int n) { return static_cast<std::uint8_t>(kScanCtrlF1 - 1 + n); }
constexpr std::uint8_t ScanAltF(int n) { return static_cast<std::uint8_t>(kScanAltF1 - 1 + n); }
static_assert(ScanF(10) == 68 && ScanShiftF(10) == 93 && ScanCtrlF(10) == 103 && ScanAltF(10) == 113);
