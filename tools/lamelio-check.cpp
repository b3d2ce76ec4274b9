// lamelio-check DIR [--repair]: checks the installation in DIR without
// changing it, one line per finding and a summary; exit code 0 when all is
// sound, 1 with findings, 2 when something could not be read. With
// --repair it first packs what it may change into a zip archive beside DIR,
// then mends the findings it can and checks again; not while the program
// works in DIR (exit code 2).
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "command_line.h"
#include "files/folder_lock.h"
#include "lamelio-check-installation.h"

namespace fs = std::filesystem;

namespace {

constexpr int kSound = 0, kFindings = 1, kUnreadable = 2;

constexpr ProgramUsage kProgram = {
    "lamelio-check", "DIR [--repair]",
    "Checks the Lamelio installation in DIR without changing it: one line per finding, then a summary.\n"
    "  --repair       first packs what it may change into DIR-zaloha-YYYYMMDD-HHMMSS.zip beside DIR,\n"
    "                 then mends what it can and checks again\n"
    "  -h, --help     show this help and end\n"
    "  -V, --version  show the version and end\n"
    "Exit code: 0 all sound, 1 findings, 2 DIR or a file could not be read, a mistake on the\n"
    "command line, or the report could not be written.\n"};

// Prints the findings and the summary; the exit code they give.
int Report(const CheckResult& check) {
  for (const Finding& f : check.findings) std::printf("%s\n", FindingLine(f).c_str());
  for (const std::string& u : check.unreadable) std::printf("Nedá sa čítať: %s\n", u.c_str());
  std::printf(
      "Skontrolovaných súborov: %d, nálezov: %zu%s\n", check.filesChecked, check.findings.size(),
      check.unreadable.empty() ? "" : (", nečitateľných súborov: " + std::to_string(check.unreadable.size())).c_str());
  if (!check.unreadable.empty()) return kUnreadable;
  if (!check.findings.empty()) return kFindings;
  std::printf("Inštalácia je v poriadku.\n");
  return kSound;
}

int Check(int argc, char** argv) {
  std::string dir;
  bool repair = false;
  for (int i = 1; i < argc; ++i) {
    std::string argument = argv[i];
    // Its 1 is kept for findings: an answer that could not be written is 2.
    if (std::optional<int> answered = AnswerStandardOption(kProgram, argument))
      return *answered == exit_code::kDone ? *answered : kUnreadable;
    if (argument == "--repair") repair = true;
    else if (argument.starts_with('-')) return UsageError(kProgram, "unknown option " + argument);
    else if (dir.empty()) dir = argument;
    else return UsageError(kProgram, "one folder only");
  }
  if (dir.empty()) return UsageError(kProgram, "no folder given");
  std::error_code ec;
  const fs::path folder = fs::canonical(dir, ec);
  if (ec || !fs::is_directory(folder, ec) || chdir(folder.c_str()) != 0) {
    std::printf("%s: priečinok sa nedá otvoriť\n", dir.c_str());
    return kUnreadable;
  }
  // The program holds this lock while it runs; while the check holds it the
  // program does not start.
  const bool alone = LockWorkingFolder();
  if (!alone) std::printf("Pozor: v priečinku práve pracuje Lamelio, súbory môžu byť rozpísané.\n");
  CheckResult check = CheckInstallation();
  int code = Report(check);
  if (!repair || code == kSound) return code;
  if (code == kUnreadable) {
    std::printf("Oprava sa nekonala: niektoré súbory sa nedajú čítať.\n");
    return code;
  }
  if (!alone) {
    std::printf("Oprava sa nekonala: najprv ukončite Lamelio v tomto priečinku.\n");
    return kUnreadable;
  }
  std::vector<std::string> done;
  bool repaired = RepairInstallation(check, folder.parent_path(), done);
  for (const std::string& line : done) std::printf("%s\n", line.c_str());
  std::printf(repaired ? "Kontrola po oprave:\n" : "Oprava sa nepodarila celá. Kontrola po nej:\n");
  return Report(CheckInstallation());
}

}  // namespace

// A report that did not reach its reader is no verdict.
int main(int argc, char** argv) {
  const int code = Check(argc, argv);
  return StandardOutputWritten(kProgram.name) ? code : kUnreadable;
}
