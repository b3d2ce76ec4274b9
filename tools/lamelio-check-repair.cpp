// The repair of lamelio-check: the backup archive, then the program's own
// ways of mending: an order file built as the table's opening builds it,
// the blinds as the database redefinition writes them, the FAX counter as a
// new FAX replaces it.
#include <unistd.h>
#include <zip.h>

#include <ctime>
#include <set>

#include "config/settings_record.h"
#include "disk/redefine.h"
#include "files/dos_path.h"
#include "files/file_changes.h"
#include "lamelio-check-installation.h"
#include "lamelio-check-redefinition.h"
#include "reports/fax_orders.h"
#include "table/record_access.h"
#include "table/table.h"
#include "text/cp852.h"

namespace fs = std::filesystem;

namespace {

// The name on disk, found without regard to letter case; empty for a name
// that stands for nothing in the folder.
std::string DiskName(const std::string& dosName) {
  auto path = ResolveDosName(dosName);
  return path ? path->string() : std::string();
}

// The archive's name: the folder's, the date and the time; a name already
// taken gets a number.
fs::path BackupName(const fs::path& backupFolder) {
  std::time_t now = std::time(nullptr);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", std::localtime(&now));
  const std::string base = fs::current_path().filename().string() + "-zaloha-" + stamp;
  fs::path name = backupFolder / (base + ".zip");
  std::error_code ec;
  for (int n = 2; fs::exists(name, ec); ++n) name = backupFolder / (base + "-" + std::to_string(n) + ".zip");
  return name;
}

// Packs the files (names on disk, in the working folder) into a new archive;
// false when it could not be written whole.
bool PackBackup(const fs::path& archive, const std::set<std::string>& files, std::string& error) {
  int code = 0;
  zip_t* zip = zip_open(archive.c_str(), ZIP_CREATE | ZIP_EXCL, &code);
  if (!zip) {
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    error = zip_error_strerror(&e);
    zip_error_fini(&e);
    return false;
  }
  for (const std::string& file : files) {
    zip_source_t* source = zip_source_file(zip, file.c_str(), 0, -1);
    if (!source || zip_file_add(zip, file.c_str(), source, ZIP_FL_ENC_GUESS) < 0) {
      if (source) zip_source_free(source);
      error = zip_strerror(zip);
      zip_discard(zip);
      return false;
    }
  }
  if (zip_close(zip) != 0) {
    error = zip_strerror(zip);
    zip_discard(zip);
    return false;
  }
  return true;
}

bool Any(const CheckResult& check, Finding::Kind kind) {
  for (const Finding& f : check.findings)
    if (f.kind == kind) return true;
  return false;
}

}  // namespace

bool RepairInstallation(const CheckResult& check, const fs::path& backupFolder, std::vector<std::string>& lines) {
  // The check has applied the settings record as the program's start does.
  const std::string orders(Settings.ZALU_FOR.view());
  std::set<std::string> orderFiles;  // order files to build anew, by their names on disk
  std::set<std::string> tableEnds;   // tables whose end the first write puts right
  for (const Finding& f : check.findings) {
    if (f.kind == Finding::Kind::kOrderFile) orderFiles.insert(f.file);
    if (f.kind == Finding::Kind::kTableEnd) tableEnds.insert(f.file);
  }
  const bool blinds = Any(check, Finding::Kind::kBlinds), fax = Any(check, Finding::Kind::kFaxCounter);
  if (orderFiles.empty() && tableEnds.empty() && !blinds && !fax) {
    lines.push_back("Nič sa neopravilo: tieto nálezy treba opraviť ručne.");
    return true;
  }

  std::set<std::string> changed = orderFiles;
  for (const std::string& file : tableEnds) changed.insert(DiskName(file));
  if (blinds)
    for (const std::string& name : {orders + ".dbf", orders + ".ind", std::string("zaluzie.dat")})
      changed.insert(DiskName(name));
  if (fax) changed.insert(DiskName("fax.dat"));
  std::erase_if(changed, [](const std::string& file) {
    std::error_code ec;
    return file.empty() || !fs::exists(file, ec);
  });
  if (changed.empty()) {
    lines.push_back("Záloha nie je potrebná: oprava len vytvorí chýbajúce súbory.");
  } else {
    const fs::path archive = BackupName(backupFolder);
    std::string error;
    if (!PackBackup(archive, changed, error)) {
      lines.push_back("Záloha " + archive.string() + " sa nedá vytvoriť (" + error + "), nič sa nezmenilo.");
      return false;
    }
    lines.push_back("Záloha pred opravou: " + archive.string());
  }

  bool ok = true;
  for (const std::string& file : tableEnds) {
    const ShortString table = ShortString::FromBytes(fs::path(file).stem().string());
    OpenTable(table);
    if (SettleTableEnd(table)) {
      lines.push_back("Tabuľka " + file + ": koniec súboru opravený, hlavička uvádza " +
                      std::to_string(CurrentTable.LastRecordNumber) + " viet.");
    } else {
      lines.push_back("Tabuľka " + file + " sa nedá zapísať.");
      ok = false;
    }
    NoteFilesMayHaveChanged();
  }
  for (const std::string& file : orderFiles) {
    const std::string table = fs::path(file).stem().string();
    if (unlink(file.c_str()) != 0) {
      lines.push_back("Indexový súbor " + file + " sa nedá zmazať.");
      ok = false;
      continue;
    }
    NoteFilesMayHaveChanged();
    OpenTable(ShortString::FromBytes(table));  // builds it in record order
    lines.push_back("Indexový súbor " + file + " vytvorený znova.");
  }
  if (blinds) {
    const RedefinitionOutcome outcome = RedefineBlinds(Settings.ZALU_FOR);
    NoteFilesMayHaveChanged();
    lines.push_back("Redefinícia žalúzií: " + RedefinitionReport(outcome, ok));
  }
  if (fax) {
    const auto number = static_cast<std::int16_t>(std::min(check.highestFaxNumber, kHighestFaxNumber));
    if (WriteCounterFile("fax.dat"_cp, number)) {
      lines.push_back("fax.dat: posledné číslo FAXu nastavené na " + std::to_string(number) + ".");
    } else {
      lines.push_back("fax.dat sa nedá zapísať.");
      ok = false;
    }
  }
  return ok;
}
