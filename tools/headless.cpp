// The headless driver: the application on the scripted terminal, so that a
// test in any language can drive it with a key script and read the screen.
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>

#include "command_line.h"
#include "harness/key_script.h"
#include "harness/scripted_terminal.h"
#include "files/storage.h"
#include "shell/application.h"
#include "terminal/console.h"
#include "ui/window.h"

namespace {

constexpr ProgramUsage kProgram = {
    "lamelio-headless",
    "[--dir DIR | DIR] [--keys \"SCRIPT\" | --keys-file FILE] [--screen FILE]\n"
    "                        [--date YYYY-MM-DD] [--log FILE] [--power-cut N|end]",
    "Runs Lamelio on a scripted terminal: the keys come from the script, the screen goes to FILE.\n"
    "  --dir DIR, DIR      the working folder (the current one when none is given)\n"
    "  --keys \"SCRIPT\"     the keys, in the key-script language\n"
    "  --keys-file FILE    the keys from a file\n"
    "  --screen FILE       the screen at every snap and at the end\n"
    "  --date YYYY-MM-DD   the system date the program sees\n"
    "  --log FILE          one line per delay, beep and child process\n"
    "  --power-cut N|end   a power cut before the N-th file operation, or after the end\n"
    "  -h, --help          show this help and end\n"
    "  -V, --version       show the version and end\n"
    "Exit code: the program's own; 125 when the keys run out while it waits for a key; 137 at a\n"
    "power cut; 1 when the folder cannot be used; 2 for a mistake on the command line or in the script.\n"};

// A power cut of the test seam ends the program as a kill does.
constexpr int kPowerCutExit = 137;

struct Options {
  std::optional<std::string> dir, keys, keysFile, screen, date, log, powerCut;
};

[[noreturn]] void Fail(const std::string& message) {
  std::cerr << kProgram.name << ": " << message << '\n';
  std::exit(exit_code::kUsage);
}

Options ParseOptions(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string name = argv[i];
    if (std::optional<int> answered = AnswerStandardOption(kProgram, name)) std::exit(*answered);
    if (!name.starts_with('-') && !o.dir) {
      o.dir = name;
      continue;
    }
    std::optional<std::string>* slot = name == "--dir"         ? &o.dir
                                       : name == "--keys"      ? &o.keys
                                       : name == "--keys-file" ? &o.keysFile
                                       : name == "--screen"    ? &o.screen
                                       : name == "--date"      ? &o.date
                                       : name == "--log"       ? &o.log
                                       : name == "--power-cut" ? &o.powerCut
                                                               : nullptr;
    if (!slot) std::exit(UsageError(kProgram, (name.starts_with('-') ? "unknown option " : "one folder only: ") + name));
    if (i + 1 >= argc) Fail(name + " needs a value");
    if (slot->has_value()) Fail(name + " given twice");
    *slot = argv[++i];
  }
  if (o.keys && o.keysFile) Fail("give --keys or --keys-file, not both");
  return o;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail("cannot read the key file " + path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

SystemDate ParseDate(const std::string& text) {
  // Gives -1 when a character is no digit. It does not check the length itself, so it may be
  // called only after the size test below.
  auto digitsAt = [&](std::size_t from, std::size_t count) {
    int value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
      if (text[i] < '0' || text[i] > '9') return -1;
      value = value * 10 + (text[i] - '0');
    }
    return value;
  };
  std::optional<SystemDate> date;
  // The shape is tested before any number is read. For 2024-02-30 the shape and digits pass, and
  // MakeSystemDate has to decide whether such a day exists.
  if (text.size() == 10 && text[4] == '-' && text[7] == '-') {
    int year = digitsAt(0, 4), month = digitsAt(5, 2), day = digitsAt(8, 2);
    if (year >= 0 && month >= 0 && day >= 0) date = MakeSystemDate(year, month, day);
  }
  if (!date) Fail("--date wants a real day as YYYY-MM-DD, not " + text);
  return *date;
}

// An existing file is emptied at once, before the application runs.
void OpenOutput(std::ofstream& out, const std::string& path, const char* what) {
  out.open(path, std::ios::binary | std::ios::trunc);
  if (!out) Fail(std::string("cannot write the ") + what + " file " + path);
}

// Outlive the program's own end, which leaves through std::exit.
ScriptedTerminal terminal;
// Static streams, because the terminal keeps pointers to them. The exit handler is registered in
// main after they are built, so it runs before they are destroyed.
std::ofstream screenFile;
std::ofstream logFile;

// --power-cut N: the power goes before the N-th write, truncation, sync,
// rename or removal of a file (from 1), and the driver ends at once; when
// the program ends first, the number it made goes to stderr. --power-cut
// end: the power goes after the program's own end. Either way every write
// not yet synced is forgotten (files/storage.h).
void ArmPowerCut(const std::string& when) {
  if (when == "end") {
    storage::faults::RecordForPowerCut();
    std::atexit([] { storage::faults::PowerCut(); });
    return;
  }
  char* end = nullptr;
  long n = std::strtol(when.c_str(), &end, 10);
  if (end == when.c_str() || *end != '\0' || n < 1) Fail("--power-cut wants a number from 1 or end, not " + when);
  storage::faults::CutPowerAt(n, [] { _exit(kPowerCutExit); });
  std::atexit([] {
    std::cerr << "lamelio-headless: " << storage::faults::MutatingOperations() << " file operations, no power cut\n";
  });
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  // Every other path is taken relative to the working directory.
  if (options.dir && !EnterFolder(kProgram.name, *options.dir)) return exit_code::kNoFolder;

  std::string script = options.keysFile ? ReadWholeFile(*options.keysFile) : options.keys.value_or("");
  ParsedKeyScript parsed = ParseKeyScript(script);
  if (!parsed.ok()) Fail(parsed.error);
  terminal.addSteps(parsed.steps);

  if (options.date) terminal.setDate(ParseDate(*options.date));
  if (options.screen) {
    OpenOutput(screenFile, *options.screen, "screen");
    terminal.setScreenOutput(&screenFile);
  }
  if (options.log) {
    OpenOutput(logFile, *options.log, "log");
    terminal.setLogOutput(&logFile);
  }
  // An end through std::exit that passed neither the fatal path nor the
  // normal end still leaves its last screen.
  std::atexit([] { terminal.restore(); });

  if (options.powerCut) ArmPowerCut(*options.powerCut);

  InstallTerminal(&terminal);
  ReportThroughTheScreen();
  RunLamelio();
}
