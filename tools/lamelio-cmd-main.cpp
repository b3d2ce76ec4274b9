// lamelio-cmd: the command interpreter that Lamelio hands its file work to,
//
//   lamelio-cmd /C "COMMAND LINE"
//
// The work is in the interpreter library (lamelio-cmd.h), which the fuzz
// targets link too.

#include "lamelio-cmd.h"

int main(int argc, char** argv) { return RunInterpreter(argc, argv); }
