/*
 * Runs the headless driver as a separate process on a temporary folder and turns the files it
 * leaves into a ScenarioRun. A Scenario makes the folder with the settings table in it; a test may
 * add files, then call Run one or more times on the same working directory. Run passes the key
 * script and the output paths as arguments, and ParseScreenFile cuts the screen file into headed
 * screens. Setup failures are reported as gtest failures instead of exceptions.
 */
#include "scenario.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "process/process.h"
#include "text/cp852.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A line end at the very end adds no empty line, while empty lines between others are kept:
// "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace

ScreenFile ParseScreenFile(std::string_view text) {
  ScreenFile file;
  std::vector<std::string> lines = Lines(text);
  for (std::size_t i = 0; i < lines.size();) {
    // A heading must have all its rows after it. With 25 rows, a heading at index 0 needs at least
    // 26 lines; with 25 lines, 0 + 25 >= 25 ends the parsing, and the screens read so far are
    // returned.
    if (lines[i].rfind("--- ", 0) != 0 || i + Screen::kRows >= lines.size()) {
      ADD_FAILURE() << "screen file: unexpected line " << i + 1 << ": " << lines[i];
      break;
    }
    file.headings.push_back(lines[i].substr(4));
    ScreenText screen;
    for (std::size_t r = 0; r < screen.size(); ++r) screen[r] = lines[i + 1 + r];
    file.screens.push_back(screen);
    i += 1 + Screen::kRows;
  }
  return file;
}

Scenario::Scenario() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lamelio-scenario-XXXXXX").string();
  if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a temporary folder";
  root_ = pattern;
  work_ = root_ / "work";
  // The driver's own files stand beside the working directory, so they do not show up among the
  // program's files.
  out_ = root_ / "out";
  std::filesystem::create_directories(work_);
  std::filesystem::create_directories(out_);
  InstallSettingsTable(work_);
}

void InstallSettingsTable(const std::filesystem::path& dir, bool exitQuestion) {
  std::string source = LAMELIO_SOURCE_DIR;
  std::string command = "/usr/bin/python3 '" + source + "/tools/demo/option.py' '" + source + "/data' '" +
                        dir.string() + "'";
  if (!exitQuestion)
    command += " && cd '" + dir.string() +
               "' && /usr/bin/python3 -c \"import dbf; t = dbf.Table('option.dbf'); t.open(dbf.READ_WRITE); "
               "r = t[0]; dbf.write(r, koniec='n'); t.close()\"";
  if (std::system(command.c_str()) != 0) ADD_FAILURE() << "cannot install the settings table";
}

Scenario::~Scenario() {
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

void Scenario::WriteFile(const std::string& name, std::string_view bytes) const {
  std::ofstream out(work_ / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

ScenarioRun Scenario::Run(std::optional<std::string_view> keys, const std::vector<std::string>& options) const {
  std::filesystem::path keysFile = out_ / "keys", screen = out_ / "screen", log = out_ / "log",
                        output = out_ / "output";
  // Files of an earlier Run would otherwise be read as this one's results if the driver did not
  // get as far as writing its own.
  for (const auto& p : {keysFile, screen, log, output}) std::filesystem::remove(p);
  std::vector<std::string> argv = {LAMELIO_HEADLESS, "--dir", work_.string(), "--screen", screen.string(),
                                    "--log", log.string()};
  if (keys) {
    std::ofstream k(keysFile, std::ios::binary | std::ios::trunc);
    k << *keys;
    argv.insert(argv.end(), {"--keys-file", keysFile.string()});
  }
  argv.insert(argv.end(), options.begin(), options.end());

  ScenarioRun run;
  ProcessResult result = RunProcess(argv, {}, output);
  // A driver that could not be started shows as the negated start error, apart from the exit codes
  // of a driver that ran.
  run.exitCode = result.startError ? -result.startError : result.exitCode;
  run.output = ReadFile(output);
  run.log = Lines(ReadFile(log));
  run.screenFile = ReadFile(screen);
  ScreenFile file = ParseScreenFile(run.screenFile);
  for (std::size_t i = 0; i < file.screens.size(); ++i) {
    // The screen headed "end" goes to run.end; if there is none, end stays empty, which tells a
    // test that no last screen was written.
    if (file.headings[i] == "end") run.end = file.screens[i];
    else run.snaps.push_back(file.screens[i]);
  }
  return run;
}

bool MakeDemo(const std::filesystem::path& folder) {
  std::string build = std::string("'") + LAMELIO_SOURCE_DIR + "/tools/make-demo.sh' '" + folder.string() + "' >/dev/null";
  return std::system(build.c_str()) == 0;
}

void AppendToThePlanForm(const std::filesystem::path& folder, const std::string& line) {
  // Binary mode keeps the CR LF as given, and the whole line is converted to code page 852 before
  // it is appended.
  std::ofstream(folder / "zostava.frm", std::ios::binary | std::ios::app) << cp852::FromUtf8(line + "\r\n");
}
