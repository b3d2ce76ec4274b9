#pragma once
// The command interpreter as a library (lamelio-cmd.cpp and its archive
// commands): the program lamelio-cmd is its small main, and the fuzz targets
// link it as it is.

#include <string_view>

// Carries out one command line; the result is the command's exit code.
int RunCommandLine(std::string_view line);

// The program's work: lamelio-cmd /C "COMMAND LINE" (a usage line and exit
// code 2 otherwise). A copy killed by SIGTERM, SIGHUP or SIGINT removes its
// temporary first.
int RunInterpreter(int argc, char** argv);
