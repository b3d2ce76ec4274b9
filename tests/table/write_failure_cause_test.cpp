// A write of the table engine that the disk refuses names its cause on the
// message line and leaves one line in the program's log: the file, what
// was being done and the system's own text for the error.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "files/storage.h"
#include "files/storage_log.h"
#include "harness/key_script.h"
#include "support/reset_state.h"
#include "support/table_fixture.h"
#include "table/record_access.h"
#include "table/record_order.h"
#include "table/table.h"
#include "text/cp852.h"

namespace {

// One refused write: the errno value to inject and the text the user must see for it. The name
// becomes part of the test's name, so it may hold only letters, digits and underscores and must be
// unique.
struct CauseCase {
  const char* name;
  int error;
  const char* message;
};
// Several errors share one message on purpose; the log line is what still tells them apart.
const CauseCase kCauses[] = {
    {"NoSpace", ENOSPC, "Chyba zápisu na disk. Na disku nie je voľné miesto."},
    {"QuotaUsedUp", EDQUOT, "Chyba zápisu na disk. Na disku nie je voľné miesto."},
    {"ReadOnlyFileSystem", EROFS, "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."},
    {"AccessDenied", EACCES, "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."},
    {"NotPermitted", EPERM, "Chyba zápisu na disk. Pracovný disk chránený proti zápisu."},
    {"InputOutput", EIO, "Chyba zápisu na disk. Chyba disku."},
    {"NoDevice", ENXIO, "Chyba zápisu na disk. Chyba disku."},
};

// TableTest already derives from the gtest base class, so the parameter comes in through the
// interface class alone.
class WriteFailureCause : public TableTest, public ::testing::WithParamInterface<CauseCase> {};

TEST_P(WriteFailureCause, TheMessageNamesTheCauseAndTheLogHasOneLine) {
  const CauseCase& c = GetParam();
  ScriptedTerminal& terminal = InstallFreshTerminal();
  // The error message waits for a key. The x has to be queued before the write, so that the wait
  // finds its answer.
  terminal.addSteps(ParseKeyScript("\"x\"").steps);
  const std::string table = MakeDbf({{"NAME", 'C', 6}}, {"first ", "second"});
  WriteFile("t.dbf", table);
  OpenTable("t"_cp);
  ReadRecordAt("t"_cp, 2);
  FieldValues[1] = "edited"_cp;
  // The fault is armed only after the open, because OpenTable writes an order file when there is
  // none and would use up the first failing write.
  storage::faults::FailNth(storage::faults::Operation::kWrite, 1, c.error);
  EXPECT_FALSE(WriteRecordAt("t"_cp, 2));

  ASSERT_EQ(terminal.messagesAtWaits().size(), 1u);
  EXPECT_NE(terminal.messagesAtWaits()[0].find(c.message), std::string::npos) << terminal.messagesAtWaits()[0];
  std::ifstream in(kProgramLogFile, std::ios::binary);
  const std::string log(std::istreambuf_iterator<char>(in), {});
  // The count covers the whole file, so neither the open nor the read may log anything.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
  EXPECT_NE(log.find(std::string(" write t.dbf: ") + std::strerror(c.error) + "\n"), std::string::npos) << log;
  // The refused write must leave the old record on disk, although the edited value is already in
  // FieldValues.
  std::ifstream again("t.dbf", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(again), {}), table);
  InstallTerminal(nullptr);
}

std::string CauseName(const ::testing::TestParamInfo<CauseCase>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Errors, WriteFailureCause, ::testing::ValuesIn(kCauses), CauseName);

}  // namespace
