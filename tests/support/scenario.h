#pragma once
// Scenario tests: the real program under the headless driver in a temporary
// working directory, a key script in, the screens, the log and the exit code out.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "harness/scripted_terminal.h"

struct ScenarioRun {
  int exitCode = -1;
  std::vector<ScreenText> snaps;  // one per `snap`, in order
  std::optional<ScreenText> end;  // the last screen
  std::vector<std::string> log;   // the driver's --log lines
  std::string output;             // what the driver wrote to stdout and stderr
  std::string screenFile;         // the --screen file as written
};

// Builds the demo installation into folder with tools/make-demo.sh; false
// when the builder fails.
bool MakeDemo(const std::filesystem::path& folder);
// Appends a line, given in UTF-8, to the installation plan's form of the
// demo in folder: the form paints it on every plan.
void AppendToThePlanForm(const std::filesystem::path& folder, const std::string& line);

class Scenario {
 public:
  Scenario();  // a fresh, empty working directory
  ~Scenario();
  Scenario(const Scenario&) = delete;
  Scenario& operator=(const Scenario&) = delete;

  const std::filesystem::path& dir() const { return work_; }
  void WriteFile(const std::string& name, std::string_view bytes) const;

  // Runs the driver in the working directory with the key script (none:
  // no --keys-file) and further driver options.
  ScenarioRun Run(std::optional<std::string_view> keys, const std::vector<std::string>& options = {}) const;

 private:
  std::filesystem::path root_, work_, out_;
};

// The demo installation's settings table and form in dir; without the exit
// question unless asked for, so that Esc in the main menu ends the program.
// Every scenario's working directory starts with them.
void InstallSettingsTable(const std::filesystem::path& dir, bool exitQuestion = false);

// The 25 rows of every snapshot in a screen file, in order; "--- end" comes last.
struct ScreenFile {
  std::vector<std::string> headings;
  std::vector<ScreenText> screens;
};
ScreenFile ParseScreenFile(std::string_view text);
