// lamelio-check on copies of the demo installation, each damaged in one
// way: the line that names the damage and the exit code; the check changes
// no file; --repair leaves an installation the check passes, and its backup
// archive (read back with unzip) holds the files as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "formats/little_endian.h"
#include "support/firm_day.h"
#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

struct Outcome {
  // Stays -1 when the command could not be started or was ended by a signal, so neither can pass
  // for an exit code the tests expect.
  int exitCode = -1;
  std::string output;
};

// Makes one shell word of a path with blanks or other special characters; s itself must hold no
// single quote.
std::string Quoted(const std::string& s) { return "'" + s + "'"; }

// Runs a shell command to its end. Standard error is merged into the output, so a failed
// expectation can print whatever the command said. The pipe is read to its end before pclose, so a
// long output cannot block the command.
Outcome Program(const std::string& command) {
  Outcome run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) run.output.append(buffer, n);
  int status = pclose(pipe);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

// Runs the built tool as a process of its own, the way a user would, so the tests see its printed
// lines and exit code and nothing of its insides.
Outcome Check(const fs::path& dir, bool repair = false) {
  return Program(Quoted(std::string(LAMELIO_TOOLS_DIR) + "/lamelio-check") + " " + Quoted(dir.string()) +
                 (repair ? " --repair" : ""));
}

// A file that cannot be opened reads as empty.
std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, or creates it when it is not there.
void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

using FileMap = std::map<std::string, std::pair<std::string, fs::file_time_type>>;

// Every file under dir with its bytes and time.
FileMap Files(const fs::path& dir) {
  // The keys are paths relative to dir, so two snapshots of one folder compare name by name. The
  // time stands beside the bytes so that a file rewritten with the same content still counts as
  // changed.
  FileMap files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), dir).string()] = {Bytes(entry.path()), fs::last_write_time(entry.path())};
  return files;
}

// The names of the files added, removed or changed between the two.
std::vector<std::string> Changed(const FileMap& before, const FileMap& after) {
  std::vector<std::string> names;
  // Files removed or changed: the pair of bytes and time must be equal as a whole.
  for (const auto& [name, file] : before)
    if (!after.count(name) || after.at(name) != file) names.push_back(name);
  // Files added; with the loop above, no name can be listed twice.
  for (const auto& [name, file] : after)
    if (!before.count(name)) names.push_back(name);
  return names;
}

// Record i (from 0) of a file of fixed records, changed by the function.
void EditRecord(const fs::path& path, std::size_t size, std::size_t i, const std::function<void(std::uint8_t*)>& edit) {
  // The file is read, edited in memory and written back at the same length. Record i must lie
  // wholly inside the file, as the edit gets a bare pointer.
  std::string bytes = Bytes(path);
  edit(reinterpret_cast<std::uint8_t*>(bytes.data()) + size * i);
  Put(path, bytes);
}

// Points a blinds record at another one. Records here are 27 bytes long and counted from 0, and
// the link is a 32-bit number at byte 4 of the record: for record 6 it is written at 27 * 6 + 4 =
// 166.
void SetLink(const fs::path& dir, std::size_t record, std::int32_t next) {
  EditRecord(dir / "zaluzie.dat", 27, record, [&](std::uint8_t* b) { EncodeInt32(next, b + 4); });
}

// Where a field of the orders table stands in record r (from 1): its file
// offset and width, read off the header by hand; width 0 when there is none.
struct FieldPlace {
  std::size_t at = 0, width = 0;
};
FieldPlace OrderFieldPlace(const std::string& bytes, std::size_t r, const std::string& field) {
  const auto* b = reinterpret_cast<const std::uint8_t*>(bytes.data());
  // Two little-endian numbers of the table's header: the header's own length, where record 1
  // starts, and the length of one record.
  const std::size_t header = DecodeUint16(b + 8), length = DecodeUint16(b + 10);
  // A record's first byte is its deletion mark, so the first field starts at 1.
  std::size_t offset = 1;
  // The field descriptors are 32 bytes each, start at byte 32 and end with a 0x0D byte. The width
  // of a field is at byte 16 of its descriptor, and adding up the widths passed gives the place of
  // the next field in the record.
  for (std::size_t d = 32; b[d] != 0x0D; d += 32) {
    // The name fills 11 bytes padded with NULs, so the comparison stops at the end of the name and
    // a longer name with the same beginning does not match.
    if (std::strncmp(bytes.data() + d, field.c_str(), 11) == 0) return {header + length * (r - 1) + offset, b[d + 16]};
    offset += b[d + 16];
  }
  return {};
}

// The value of a field of the orders table in record r (from 1), right-aligned.
void SetOrderField(const fs::path& dir, std::size_t r, const std::string& field, const std::string& value) {
  std::string bytes = Bytes(dir / "zakazky.dbf");
  const FieldPlace place = OrderFieldPlace(bytes, r, field);
  // A misspelt field name must fail the test here, not leave the table undamaged without a word.
  if (place.width == 0) {
    ADD_FAILURE() << "no field " << field;
    return;
  }
  // Blanks on the left fill the field, so the file keeps its length: in a field 6 wide, "5000" is
  // written with two blanks before it. The value must not be longer than the field.
  bytes.replace(place.at, place.width, std::string(place.width - value.size(), ' ') + value);
  Put(dir / "zakazky.dbf", bytes);
}

std::string OrderField(const fs::path& dir, std::size_t r, const std::string& field) {
  const std::string bytes = Bytes(dir / "zakazky.dbf");
  const FieldPlace place = OrderFieldPlace(bytes, r, field);
  if (place.width == 0) return "";
  const std::string value = bytes.substr(place.at, place.width);
  // Drops the blanks that right-align the number, so it compares with plain text such as "0".
  return value.substr(value.find_first_not_of(' '));
}

// One way to damage the demo and what the check must say of it. The test makes a fresh copy for
// every entry, so entries do not affect each other and each can count on the demo's own numbers.
struct Damage {
  const char* name;
  std::function<void(const fs::path& dir)> make;
  const char* line;  // the finding's line, exactly
  // What the check without --repair returns: 1 for a finding, 2 when the installation could not be
  // read.
  int exitCode;
  // False means that --repair must fail and leave every file alone.
  bool repairable;  // --repair mends it
};

// The demo's first order has its blinds in records 1 to 4 (3 blinds and the
// entry line), the fifth order FAX 2, the highest.
const std::vector<Damage>& Damages() {
  static const std::vector<Damage> damages = {
      {"a header claiming one record more",
       [](const fs::path& d) {
         // Byte 4 is the lowest byte of the header's record count. The demo has 40 orders, so
         // adding 1 gives 41 without a carry into the next byte.
         std::string t = Bytes(d / "zakazky.dbf");
         t[4] = static_cast<char>(t[4] + 1);
         Put(d / "zakazky.dbf", t);
       },
       "zakazky.dbf: hlavička uvádza 41 viet, súbor má len 40 celých viet (program hlavičku opraví)", 1, true},
      {"a header counting two records fewer",
       [](const fs::path& d) {
         // 40 - 2 = 38: the file itself stays whole, so two complete records stand behind the ones
         // the header counts.
         std::string t = Bytes(d / "zakazky.dbf");
         t[4] = static_cast<char>(t[4] - 2);
         Put(d / "zakazky.dbf", t);
       },
       "zakazky.dbf: hlavička uvádza 38 viet, za nimi sú ďalšie 2 celé vety (program ich prijme)", 1, true},
      {"bytes after the last record and its end-of-file byte",
       [](const fs::path& d) { Put(d / "zakazky.dbf", Bytes(d / "zakazky.dbf") + "12345"); },
       "zakazky.dbf: za vetou 40 je 6 bajtov neúplnej vety (program ich odreže)", 1, true},
      {"a header longer than the file",
       [](const fs::path& d) {
         // Byte 9 is the high byte of the header length. With 0x7F there the length becomes 127 *
         // 256 + 33 = 32545, far beyond the 1152 bytes of the file.
         std::string t = Bytes(d / "option.dbf");
         t[9] = '\x7f';
         Put(d / "option.dbf", t);
       },
       "option.dbf: tabuľka sa nedá otvoriť: ma dlzku hlavicky 32545 za koncom suboru (1152 bajtov)", 1, false},
      {"an order file naming a record the table lacks",
       [](const fs::path& d) { Put(d / "zakazky.ind", std::string("\0\0\x01\0\x63\0", 6)); },
       "zakazky.ind, pozícia 2: ukazuje na vetu 99, tabuľka má 40 viet", 1, true},
      {"an order file of odd length", [](const fs::path& d) { Put(d / "option.ind", std::string("\0\0\x01", 3)); },
       "option.ind: indexový súbor má nepárnu dĺžku 3", 1, true},
      {"an order file without positions", [](const fs::path& d) { Put(d / "option.ind", ""); },
       "option.ind: indexový súbor nemá žiadnu pozíciu, tabuľka má 1 viet", 1, true},
      {"a chain that runs in a circle", [](const fs::path& d) { SetLink(d, 2, 1); },
       "zaluzie.dat, záznam 2: reťazec zákazky vo vete 1 ukazuje na záznam 1, ktorý už prešiel (slučka)", 1, true},
      {"a link out of the file", [](const fs::path& d) { SetLink(d, 3, 9999); },
       "zaluzie.dat, záznam 3: reťazec zákazky vo vete 1 ukazuje na záznam 9999 mimo súboru", 1, true},
      {"a chain that runs into another order's", [](const fs::path& d) { SetLink(d, 6, 2); },
       "zaluzie.dat, záznam 6: reťazec zákazky vo vete 2 ukazuje na záznam 2, ktorý patrí zákazke vo vete 1", 1, true},
      {"two orders starting on one chain", [](const fs::path& d) { SetOrderField(d, 2, "ZALUZIA", "1"); },
       "zakazky.dbf, veta 2: žalúzie začínajú v zázname 1 zákazky vo vete 1", 1, true},
      {"a chain start out of the file", [](const fs::path& d) { SetOrderField(d, 3, "ZALUZIA", "5000"); },
       "zakazky.dbf, veta 3: začiatok žalúzií 5000 leží mimo súboru zaluzie.dat", 1, true},
      {"a record no order reaches",
       [](const fs::path& d) { Put(d / "zaluzie.dat", Bytes(d / "zaluzie.dat") + std::string(27, '\0')); },
       "zaluzie.dat, záznam 164: záznam nepatrí žiadnej zákazke", 1, true},
      {"a blinds file cut inside a record",
       [](const fs::path& d) { Put(d / "zaluzie.dat", Bytes(d / "zaluzie.dat") + std::string(5, '\0')); },
       "zaluzie.dat: dĺžka 4433 nie je násobkom 27 bajtov (neúplný posledný záznam)", 1, true},
      {"fax.dat behind the orders", [](const fs::path& d) { Put(d / "fax.dat", "1\r\n"); },
       "fax.dat: posledné číslo FAXu je 1, zákazka vo vete 5 má FAX 2", 1, true},
      {"fax.dat missing", [](const fs::path& d) { fs::remove(d / "fax.dat"); },
       "fax.dat: súbor chýba, zákazka vo vete 5 má FAX 2", 1, true},
      {"two dealers with one code",
       [](const fs::path& d) { EditRecord(d / "dealer", 36, 1, [](std::uint8_t* b) { EncodeInt16(1, b); }); },
       "dealer, záznam 2: kód 1 má aj záznam 1", 1, false},
      {"a name longer than its room",
       [](const fs::path& d) { EditRecord(d / "merac", 36, 0, [](std::uint8_t* b) { b[2] = 40; }); },
       "merac, záznam 1: text má dĺžku 40, miesta je na 32", 1, false},
      {"a place file cut inside a record",
       [](const fs::path& d) { fs::resize_file(d / "mesto", fs::file_size(d / "mesto") - 1); },
       "mesto: dĺžka 1004 nie je násobkom 67 bajtov (neúplný posledný záznam)", 1, false},
      {"a code list missing", [](const fs::path& d) { fs::remove(d / "montaz"); }, "montaz: súbor chýba", 1, false},
      {"the plan's template missing", [](const fs::path& d) { fs::remove(d / "zostava.frm"); },
       "option.dbf, veta 1: nastavenie ZOST_FOR menuje súbor zostava.frm, ktorý chýba", 1, false},
      {"a template named outside the folder",
       [](const fs::path& d) {
         // The template is put where the changed setting will point, so the finding has to come
         // from the path leaving the folder and not from a missing file.
         Put(d.parent_path() / "kumul.frm", Bytes(d / "kumul.frm"));
         std::string t = Bytes(d / "option.dbf");
         std::size_t at = t.find("kumul   ");  // KUMU_FOR, 8 characters
         ASSERT_NE(at, std::string::npos);
         // Both texts are 8 characters long, so no later byte of the table moves.
         t.replace(at, 8, "../kumul");  // there is a kumul.frm there
         Put(d / "option.dbf", t);
       },
       "option.dbf, veta 1: nastavenie KUMU_FOR menuje súbor ../kumul.frm mimo priečinka", 1, false},
      {"a foreign table under the orders' name (made by python3-dbf)",
       [](const fs::path& d) {
         // The new table takes the place of the orders; it is a well-formed one, but with other
         // fields, so opening it succeeds and the missing order field is what gets reported.
         Outcome made = Program(
             "/usr/bin/python3 -c \"import dbf, sys; t = dbf.Table(sys.argv[1], 'KOD N(5,0); NAZOV C(30); CENA N(10,2)',"
             " codepage='cp852'); t.open(dbf.READ_WRITE); t.append((1, 'Kosice', 12.5)); t.close()\" " +
             Quoted((d / "zakazky.dbf").string()));
         // An ASSERT inside a lambda leaves just the lambda: the test itself goes on, already
         // marked as failed.
         ASSERT_EQ(made.exitCode, 0) << made.output;
       },
       "zakazky.dbf: chýba pole zákaziek POR_CIS (typ N)", 1, false},
      {"an order field of another type",
       [](const fs::path& d) {
         std::string t = Bytes(d / "zakazky.dbf");
         // The search covers the full 11 bytes of the name with its NUL padding, so the type
         // letter is the byte right after the match.
         std::size_t at = t.find(std::string("ZALUZIA\0\0\0\0", 11));
         ASSERT_NE(at, std::string::npos);
         t[at + 11] = 'C';
         Put(d / "zakazky.dbf", t);
       },
       "zakazky.dbf: pole ZALUZIA má typ C, program potrebuje N", 1, false},
      {"the order form showing fields the table lacks",
       [](const fs::path& d) { Put(d / "zakazky.frm", Bytes(d / "zakazky.frm") + " Zlava $(:ZLAVA) $(:MENOX)\r\n"); },
       "zakazky.dbf: formulár zakazky.frm ukazuje polia, ktoré tabuľka nemá: ZLAVA, MENOX", 1, false},
      {"an output folder missing", [](const fs::path& d) { fs::remove(d / "faxy"); }, "faxy: výstupný priečinok chýba",
       1, false},
      {"the blinds file a folder",
       [](const fs::path& d) {
         // A folder under the file's name still exists as a path but cannot be read as a file,
         // which ends the check with 2 instead of giving a finding.
         fs::remove(d / "zaluzie.dat");
         fs::create_directory(d / "zaluzie.dat");
       },
       "Nedá sa čítať: zaluzie.dat: nie je súbor", 2, false},
  };
  return damages;
}

// Splits at newlines; a last line without one counts too, as its end is clamped to the text's
// size. "a\nb" gives "a" from 0 to 1 and "b" from 2 to 3, then at is 4 and the loop ends.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = std::min(text.find('\n', at), text.size());
    lines.push_back(text.substr(at, end - at));
  }
  return lines;
}

// Compares whole lines, so a message with anything before or after the expected text does not
// count.
bool Has(const std::string& output, const std::string& line) {
  for (const std::string& l : Lines(output))
    if (l == line) return true;
  return false;
}

TEST(LamelioCheck, TheDemoAndItsDosCopyAreSound) {
  for (bool dos : {false, true}) {
    ScratchFolder scratch;
    firm_day::CopyDemo(scratch.work());
    // The second round runs the same check on the folder in its DOS form, where the order file's
    // name is in capitals.
    if (dos) firm_day::MakeDosFolder(scratch.work());
    fs::remove(scratch.work() / (dos ? "ZAKAZKY.IND" : "zakazky.ind"));  // no finding: the program builds it
    Outcome run = Check(scratch.work());
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(Has(run.output, "Inštalácia je v poriadku.")) << run.output;
  }
}

TEST(LamelioCheck, EachDamageHasItsLineAndTheRepairMendsWhatItCan) {
  for (const Damage& damage : Damages()) {
    SCOPED_TRACE(damage.name);
    ScratchFolder scratch;
    const fs::path dir = scratch.work();
    firm_day::CopyDemo(dir);
    damage.make(dir);
    // Taken after the damage, so what differs later is the tool's work alone.
    const auto before = Files(dir);

    Outcome run = Check(dir);
    EXPECT_EQ(run.exitCode, damage.exitCode) << run.output;
    EXPECT_TRUE(Has(run.output, damage.line)) << run.output;
    // Times are part of the snapshot, so even a rewrite with equal bytes would show up here.
    EXPECT_EQ(Changed(before, Files(dir)), std::vector<std::string>{}) << "the check changed them";

    Outcome repair = Check(dir, true);
    if (!damage.repairable) {
      // The exit code may be 1 or 2 here; what matters is that the repair reports no success and
      // that nothing was written halfway.
      EXPECT_NE(repair.exitCode, 0) << repair.output;
      EXPECT_EQ(Changed(before, Files(dir)), std::vector<std::string>{}) << repair.output;
      continue;
    }
    EXPECT_EQ(repair.exitCode, 0) << repair.output;
    // The repair's own exit code is not enough: a fresh run reads the files again, and
    // firm_day::Consistency then judges them apart from the tool.
    Outcome again = Check(dir);
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_EQ(firm_day::Consistency(dir), "");
    // The backup beside the folder holds every file the repair changed, as it was.
    std::vector<std::string> changed;
    // Files the repair created have no earlier state, so they are not looked for in the backup.
    for (const std::string& name : Changed(before, Files(dir)))
      if (before.count(name)) changed.push_back(name);
    std::vector<fs::path> zips;
    for (const auto& entry : fs::directory_iterator(scratch.outside()))
      if (entry.path().extension() == ".zip") zips.push_back(entry.path());
    // With no existing file changed there must be no archive at all.
    if (changed.empty()) {  // only new files made (fax.dat)
      EXPECT_EQ(zips.size(), 0u) << repair.output;
      continue;
    }
    // An ASSERT, because zips[0] is used from here on.
    ASSERT_EQ(zips.size(), 1u) << repair.output;
    // rfind with position 0 can match only at the start, so this tests the beginning of the name.
    EXPECT_EQ(zips[0].filename().string().rfind("work-zaloha-", 0), 0u) << zips[0];
    EXPECT_TRUE(Has(repair.output, "Záloha pred opravou: " + zips[0].string())) << repair.output;
    for (const std::string& name : changed) {
      // unzip -p writes the bare content of the entry to standard output, which is how Program can
      // return the file's bytes for the comparison below.
      Outcome unzipped = Program("unzip -p " + Quoted(zips[0].string()) + " " + Quoted(name));
      EXPECT_EQ(unzipped.exitCode, 0) << name << " changed, not in the backup";
      // Compares the bytes with the damaged state from before the repair; the time is left out.
      EXPECT_EQ(unzipped.output, before.at(name).first) << name;
    }
  }
}

TEST(LamelioCheck, TheRepairEndsChainsAsTheRedefinitionDoes) {
  ScratchFolder scratch;
  const fs::path dir = scratch.work();
  firm_day::CopyDemo(dir);
  // Two orders are damaged in different ways, a circle and a start out of the file, and the repair
  // counts both: hence the 2 in the expected line.
  SetLink(dir, 2, 1);  // the first order's blinds: 1, 2, then back to 1
  SetOrderField(dir, 3, "ZALUZIA", "5000");
  Outcome repair = Check(dir, true);
  EXPECT_EQ(repair.exitCode, 0) << repair.output;
  EXPECT_TRUE(Has(repair.output, "Redefinícia žalúzií: Poskodene retazce zaluzii: 2, skratene pri redefinicii."))
      << repair.output;
  std::string fault;
  auto blinds = firm_day::BlindsOfOrders(dir, fault);
  EXPECT_EQ(fault, "");
  EXPECT_EQ(blinds["1"].size(), 1u);  // record 1 a blind, record 2 the chain's end now
  // The start at 5000 led to no record, so the order is left without blinds.
  EXPECT_EQ(OrderField(dir, 3, "ZALUZIA"), "0");
}

// Without the command interpreter beside it the redefinition cannot drop
// the orders' record order: the repair says so and the findings stay.
TEST(LamelioCheck, ARepairThatCannotRunTheRedefinitionIsNoSuccess) {
  ScratchFolder scratch;
  const fs::path dir = scratch.work(), alone = scratch.outside() / "alone";
  firm_day::CopyDemo(dir);
  SetLink(dir, 2, 1);
  std::string order(2, '\0');  // the record order a run of the program leaves
  // One 16-bit number for each of the 40 orders, low byte first, after a leading zero: 2 + 40 * 2
  // = 82 bytes. It is a sound order file, so the circle in the chain remains the damage under
  // test.
  for (char r = 1; r <= 40; ++r) order += {r, '\0'};
  Put(dir / "zakazky.ind", order);
  fs::create_directory(alone);
  // Copied into an empty folder, the tool finds none of the programs that normally stand next to
  // it.
  fs::copy_file(std::string(LAMELIO_TOOLS_DIR) + "/lamelio-check", alone / "lamelio-check");
  Outcome repair = Program(Quoted((alone / "lamelio-check").string()) + " " + Quoted(dir.string()) + " --repair");
  // 1 and not 2: the check after the failed repair could still read the installation and found the
  // circle again.
  EXPECT_EQ(repair.exitCode, 1) << repair.output;
  EXPECT_TRUE(Has(repair.output, "Redefinícia žalúzií: Subor zakazky.ind sa neda zmazat, redefinicia sa nekonala."))
      << repair.output;
  EXPECT_TRUE(Has(repair.output, "Oprava sa nepodarila celá. Kontrola po nej:")) << repair.output;
}

// While the program works in the folder (it holds the folder's lock) the
// repair changes nothing.
TEST(LamelioCheck, NoRepairWhileTheProgramWorksInTheFolder) {
  ScratchFolder scratch;
  const fs::path dir = scratch.work();
  firm_day::CopyDemo(dir);
  // A damage the repair could mend, so that it has a reason to write and the lock is what stops
  // it.
  Put(dir / "fax.dat", "1\r\n");
  const FileMap before = Files(dir);
  // The lock is taken on the folder itself, through this descriptor. O_CLOEXEC keeps the
  // descriptor out of the tool started below, which therefore meets the lock as a stranger.
  int folder = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // LOCK_NB makes a lock held elsewhere fail the test at once instead of hanging it.
  ASSERT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0);
  Outcome repair = Check(dir, true);
  // Closing gives the lock up, so it must come after the repair has run.
  close(folder);
  // 2 says that the repair was not done at all, unlike the 1 of a repair that left findings.
  EXPECT_EQ(repair.exitCode, 2) << repair.output;
  EXPECT_TRUE(Has(repair.output, "Oprava sa nekonala: najprv ukončite Lamelio v tomto priečinku.")) << repair.output;
  EXPECT_EQ(Changed(before, Files(dir)), std::vector<std::string>{});
}

TEST(LamelioCheck, AFolderThatIsNotThereCannotBeRead) {
  ScratchFolder scratch;
  // The empty string stands for a call with no folder argument; both calls must end with 2, the
  // code for what cannot be read.
  for (const std::string& dir : {(scratch.work() / "missing").string(), std::string()}) {
    Outcome run = dir.empty() ? Program(Quoted(std::string(LAMELIO_TOOLS_DIR) + "/lamelio-check")) : Check(dir);
    EXPECT_EQ(run.exitCode, 2) << run.output;
  }
}

}  // namespace
