#pragma once
// The check of a whole installation, run in its working folder: the tables
// and their order files, the blinds chains of the orders, the code lists and
// places, the FAX counter, the settings and the templates they name, and the
// output folders. The check reads and never writes; the repair changes only
// what a finding names, after a backup of everything it may change.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

// One thing found wrong: the file (as it is named on disk), the record or
// position when there is one, and what is wrong, in Slovak.
struct Finding {
  // kTableEnd: where the table's records end, which the program's first
  // write puts right (and --repair with it).
  enum class Kind { kTable, kTableEnd, kOrderFile, kBlinds, kMissingFile, kList, kFaxCounter, kSettings, kFolder };
  Kind kind;
  std::string file;
  std::string record;  // "veta 12", "záznam 7", empty for the whole file
  std::string text;
};

struct CheckResult {
  std::vector<Finding> findings;
  std::vector<std::string> unreadable;  // files that could not be read, with why
  int filesChecked = 0;
  std::int32_t highestFaxNumber = 0;  // of the orders
};

// Checks the installation in the current working directory.
CheckResult CheckInstallation();

// One line of a finding: "FILE, RECORD: TEXT".
std::string FindingLine(const Finding& finding);

// Mends what the findings name: order files built anew, damaged or shared
// blinds chains ended and records no order reaches dropped (the database
// redefinition of the disk menu), fax.dat set to the highest FAX number of
// the orders. First every file it may change is packed into a zip archive
// in backupFolder, named after the folder with the date and time. The lines
// say what was done; false when the backup could not be made (nothing was
// changed then) or a step failed.
bool RepairInstallation(const CheckResult& check, const std::filesystem::path& backupFolder,
                        std::vector<std::string>& lines);
