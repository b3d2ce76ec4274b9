#pragma once
// The ways the program ends. Each gives the terminal back first.

#include <string_view>

// An operating-system error with no handling of its own: "Runtime error N"
// on one line, exit code N.
[[noreturn]] void RuntimeError(int dosError);

// Ends with a line of text (may be empty) and the given exit code.
[[noreturn]] void EndWithMessage(std::string_view utf8Line, int exitCode);

// A normal end: the terminal keeps the last screen (the exit banner).
[[noreturn]] void EndProgram(int exitCode);

// The DOS error number for a failed system call's errno.
int DosErrorFromErrno(int err);

// DOS error numbers the run time reports.
namespace dos_error {
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kDiskRead = 100;
inline constexpr int kDiskWrite = 101;
}  // namespace dos_error
