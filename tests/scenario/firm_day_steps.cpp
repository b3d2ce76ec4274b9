/*
 * Plays a firm's working day as a list of key sequences, each with a check of the files it leaves,
 * many of the expected values worked out anew from the order table. The order of the list counts,
 * since each step works on the files of the one before. The state before a step is kept as a
 * folder, made by running the earlier steps once, and a test spoils only its own copy of it. Test
 * processes share these folders, so they are built under a file lock and thrown away when their
 * stamp no longer matches.
 */
#include "scenario/firm_day_steps.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>

#include "support/scenario.h"

namespace firm_day {

namespace {

// Pads on the left to the width and never cuts: 700 at width 11 gives five blanks and "700.00",
// and a longer number pushes the rest of its line to the right.
std::string Amount(double value, int width) {
  char text[64];
  std::snprintf(text, sizeof text, "%*.2f", width, value);
  return text;
}

}  // namespace

// Test names may hold only letters, digits and underscores, so "archive to drive A:" becomes
// "archive_to_drive_A_". Two steps must therefore differ in more than their punctuation.
std::string StepTestName(std::size_t step) {
  std::string name = TheDay()[step].name;
  for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Adds up each person's wages from the orders and returns one line for each person with an order,
// in the order of the code list, then the total line. The result is never empty, which WageSection
// relies on. With onlyDealer 0 all orders count.
std::vector<std::string> ExpectedWageLines(const fs::path& dir, const std::string& role, int onlyDealer) {
  std::vector<std::pair<std::string, std::string>> pairs;
  if (role == "dealer") pairs = {{"DEALER", "NAKL_D"}};
  if (role == "merac") pairs = {{"MERAC", "NAKL_M"}};
  // One order can pay three fitters. It counts once for each code it names, so the order total of
  // this role can exceed the number of orders.
  if (role == "montaz") pairs = {{"M1", "NAKL_M1"}, {"M2", "NAKL_M2"}, {"M3", "NAKL_M3"}};
  std::map<int, double> amount;
  std::map<int, int> orders;
  for (auto& [number, order] : Orders(dir))
    for (auto& [code, cost] : pairs) {
      if (onlyDealer != 0 && std::atoi(order["DEALER"].c_str()) != onlyDealer) continue;
      int k = std::atoi(order[code].c_str());
      // An empty or zero code names nobody, so its cost goes to no one.
      if (k <= 0) continue;
      amount[k] += std::atof(order[cost].c_str());
      ++orders[k];
    }
  // The code list: 36-byte records of a 16-bit code, a name of a length
  // byte and 32 bytes, and the deletion mark.
  const std::string list = Bytes(In(dir, role));
  std::vector<std::string> lines;
  double total = 0;
  int totalOrders = 0;
  // A rest shorter than a whole record at the end of the list is ignored.
  for (std::size_t at = 0; at + 36 <= list.size(); at += 36) {
    const auto* b = reinterpret_cast<const unsigned char*>(list.data() + at);
    // The low byte comes first. The cast brings back the sign, so a stored FF FF is -1 and is
    // skipped below, not taken for 65535.
    int code = static_cast<std::int16_t>(b[0] | b[1] << 8);
    // The name starts after the two code bytes and the length byte. Its length is held to 32 so
    // that a wrong length byte cannot pull in the next record.
    std::string name = FromCp852(list.substr(at + 3, std::min<std::size_t>(b[2], 32)));
    // People without an order get no line. The deletion mark is not looked at, so a deleted person
    // who still has orders is listed and counted.
    if (code <= 0 || amount.count(code) == 0) continue;
    // The padding goes by letters, not bytes: UTF-8 continuation bytes are left out, so "Novák"
    // counts 5, not 6, and gets 28 blanks to fill 33 columns.
    std::size_t letters = 0;
    for (unsigned char c : name) letters += (c & 0xC0) != 0x80;
    lines.push_back(" " + name + std::string(33 - std::min<std::size_t>(letters, 33), ' ') + " " +
                    Amount(amount[code], 11) + "     " + Amount(orders[code], 6) + " objednávok");
    // The totals grow only here, so a code that the orders use but the list lacks is missing from
    // the total line too.
    total += amount[code];
    totalOrders += orders[code];
  }
  // " Celkom " and 27 blanks make 35 columns, the same as the blank, the 33 of the name and the
  // blank of a person's line, so the sums stand under each other.
  lines.push_back(" Celkom " + std::string(27, ' ') + Amount(total, 11) + "     " + Amount(totalOrders, 6) +
                  " objednávok");
  return lines;
}

namespace {

// Looks for the title from at onwards and leaves at just past the section's total line, so calls
// in a row also prove the order of the sections. A failed ASSERT leaves only this helper; the
// caller's check goes on.
void WageSection(const std::vector<std::string>& lines, std::size_t& at, const std::string& title,
                 const std::vector<std::string>& expected) {
  while (at < lines.size() && lines[at].find(title) == std::string::npos) ++at;
  ASSERT_LT(at, lines.size()) << title;
  at += 2;  // the header and its empty line
  // The last expected line is the total, which stands below the rule and is compared after the
  // loop.
  for (std::size_t i = 0; i + 1 < expected.size(); ++i, ++at) {
    ASSERT_LT(at, lines.size());
    EXPECT_EQ(lines[at], expected[i]) << title;
  }
  ASSERT_LT(at + 1, lines.size());
  // The rule is as wide as a person's line: 1 + 33 + 1 + 11 + 5 + 6 columns and the 11 of "
  // objednávok" make 68.
  EXPECT_EQ(lines[at], std::string(68, '-'));
  EXPECT_EQ(lines[at + 1], expected.back()) << title;
  at += 2;
}

// Returns the bytes of one entry through a pipe, without writing a file into the folder under
// test. The pipe is read to its end before it is closed, since unzip would otherwise be stopped
// while writing and end with an error.
std::string Unzipped(const fs::path& archive, const std::string& entry) {
  std::string out;
  std::string command = "unzip -C -p '" + archive.string() + "' '" + entry + "'";  // names in any case
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << command;
  }
  return out;
}

std::string RightTrimmed(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// Turns "20261201" into "01.12.2026". The text must have its eight characters; one shorter than
// six makes substr throw.
std::string DisplayDate(const std::string& yyyymmdd) {
  return yyyymmdd.substr(6, 2) + "." + yyyymmdd.substr(4, 2) + "." + yyyymmdd.substr(0, 4);
}

// The cumulation block that name.kum gives over the orders of one dealer
// (all of them marked or not, as the record order of a filter on DEALER
// holds them): each placeholder blanked and its total, or the range of a
// date field, put one column right of its "$"; lines without blanks at
// their ends.
std::vector<std::string> ExpectedCumulation(const fs::path& dir, const std::string& name, int dealer) {
  std::vector<Record> orders;
  for (auto& [number, order] : Orders(dir))
    if (std::atoi(order["DEALER"].c_str()) == dealer) orders.push_back(order);
  std::vector<std::string> block;
  // Lines beginning with "@" are dropped only at the head of the file. The first other line, even
  // an empty one, starts the body, and from there a line with "@" is kept.
  bool body = false;
  for (std::string line : TextLines(In(dir, name + ".kum"))) {
    if (!body && !line.empty() && line[0] == '@') continue;
    body = true;
    std::size_t at = line.find("$(:");
    if (at != std::string::npos) {
      std::size_t end = line.find(')', at);
      // For "$(:CENA)" at column 10 the bracket closes at 17, and 17 - 10 - 3 leaves the 4 letters
      // of the name. Only the first placeholder of a line is filled in.
      const std::string field = line.substr(at + 3, end - at - 3);
      std::string value;
      if (field == "NAKUP" || field == "LEHOTA") {
        // Dates written year first compare as text, so these two bounds give way to the first real
        // date. Orders with a blank date are passed over; if none has a date the range reads
        // "99.99.9999 - 00.00.0000".
        std::string first = "99999999", last = "00000000";
        for (Record& r : orders)
          if (r[field].size() == 8 && r[field][6] != ' ')
            first = std::min(first, r[field]), last = std::max(last, r[field]);
        value = DisplayDate(first) + " - " + DisplayDate(last);
      } else {
        double sum = 0;
        for (Record& r : orders) sum += std::atof(r[field].c_str());
        value = Amount(sum, 9);
      }
      line = line.substr(0, at) + " " + value + line.substr(end + 1);
    }
    block.push_back(RightTrimmed(line));
  }
  return block;
}

// The sheet of FAX 3 holds the day's two new orders, their equal blinds joined.
void CheckFaxSheet(const fs::path& dir) {
  std::vector<std::string> sheet = TextLines(In(dir, "faxy/f261224.txt"));
  ASSERT_FALSE(sheet.empty());
  EXPECT_NE(sheet[0].find("FAXový výstup č.3 objednávky žalúzií."), std::string::npos) << sheet[0];
  // The sheet is joined into one text so that a failed search prints all of it.
  std::string all;
  for (const std::string& line : sheet) all += line + "\n";
  // Order 41 has two equal blinds of 120 x 150, type 1, which must come out as one row with the
  // count 2.
  EXPECT_NE(all.find("│K95041│120.00│150.00│  2│    1│"), std::string::npos) << all;
  // Three of order 42's four blinds are alike. The fourth differs only in its type, 102, and so
  // must not raise this count to 4.
  EXPECT_NE(all.find("│B95042│ 60.00│150.00│  3│  101│"), std::string::npos) << all;
}

// " KEY snap" n times.
std::string PagedWithSnaps(const char* key, int n) {
  // The text begins with a blank and ends without one, so it can be put straight after another
  // key.
  std::string keys;
  for (int i = 0; i < n; ++i) keys += std::string(" ") + key + " snap";
  return keys;
}

// Later checks rest on these values: the blinds appear on the FAX sheet, and the price 2500 of the
// second order is what the restore must bring back.
const char* const kNewOrders =
    "F2 F4 \"K\" \"95041\" \"Novak Jan\" Enter \"Hlavna 1\" Enter \"Trnava\" Enter \"0905111222\" Enter \"3\" Enter "
    "\"3\" Enter \"2\" Enter \"1\" Enter \"2\" Enter C-k \"Balkon\" Enter \"01122026\" \"1000\" Enter \"300\" Enter "
    "\"120\" Enter \"150\" Enter \"1\" Enter \"120\" Enter \"150\" Enter \"1\" Enter \"80\" Enter \"100\" Enter "
    "\"2\" Enter Esc "
    "F4 \"B\" \"95042\" \"Kralova Eva\" Enter \"Dlha 7\" Enter \"Bratislava\" Enter \"0911222333\" Enter \"5\" Enter "
    "\"1\" Enter \"1\" Enter \"3\" Enter C-k \"Kuchyna\" Enter \"15122026\" \"2500\" Enter \"500\" Enter "
    "\"60\" Enter \"150\" Enter \"101\" Enter \"60\" Enter \"150\" Enter \"101\" Enter "
    "\"60\" Enter \"150\" Enter \"101\" Enter \"60\" Enter \"150\" Enter \"102\" Enter Esc "
    "Esc Esc \"a\"";

}  // namespace

// Tests look steps up by name as well as by position, so a renamed step must be renamed there too.
// A step marked repeatable must give the same result when its keys are played again on its own
// outcome or on a half-done one; each check compares with the files from before the first try.
std::vector<Step> TheDay() {
  std::vector<Step> day;
  // Not repeatable: playing the keys again would add two more orders.
  day.push_back({"two new orders", kNewOrders, false, [](const fs::path& dir, const Snapshot& before) {
                   auto orders = Orders(dir);
                   ASSERT_EQ(orders.size(), before.orders.size() + 2);
                   Record a = orders["41"], b = orders["42"];
                   EXPECT_EQ(Trim(a["MENO"]), "Novak Jan");
                   EXPECT_EQ(a["S"] + a["SYMC"], "K95041");
                   EXPECT_EQ(Trim(a["OBEC"]), "Trnava");
                   EXPECT_EQ(Trim(a["TELEFON"]), "0905111222");
                   EXPECT_EQ(Trim(a["STVRT"]), "3");
                   EXPECT_EQ(Trim(a["SSTVRT"]), "Hlavná");
                   EXPECT_EQ(Trim(a["MDEALER"]), "Horváth");
                   EXPECT_EQ(Trim(a["MM2"]), "Molnár");
                   EXPECT_EQ(a["NAKUP"], "20261201");
                   // Amounts are compared as stored, so the ten-column width and the leading
                   // blanks are checked too.
                   EXPECT_EQ(a["CENA"], "   1000.00");
                   // What is left to pay is the price less the deposit: 1000 - 300 here, and 2500
                   // - 500 for the second order.
                   EXPECT_EQ(a["DOPLATKY"], "    700.00");
                   EXPECT_EQ(Trim(a["NAKLADY"]), "126.00");
                   EXPECT_EQ(Trim(b["MENO"]), "Kralova Eva");
                   EXPECT_EQ(Trim(b["DEALER"]), "1");
                   EXPECT_EQ(b["NAKUP"], "20261215");
                   EXPECT_EQ(b["DOPLATKY"], "   2000.00");
                   std::string fault;
                   auto blinds = BlindsOfOrders(dir, fault);
                   EXPECT_EQ(fault, "");
                   // Equal blinds stay separate entries in the order they were typed; only the FAX
                   // sheet joins them.
                   EXPECT_EQ(blinds["41"],
                             (std::vector<std::string>{"120.00 x 150.00 1", "120.00 x 150.00 1", "80.00 x 100.00 2"}));
                   EXPECT_EQ(blinds["42"], (std::vector<std::string>{"60.00 x 150.00 101", "60.00 x 150.00 101",
                                                                     "60.00 x 150.00 101", "60.00 x 150.00 102"}));
                   OthersUnchanged(dir, before, {"41", "42"});
                 }});
  // The order screen opens on the last order, 42, so two PgUp lead to 40. The price is typed as a
  // fixed value, which makes the step repeatable.
  day.push_back({"an older order corrected", "F2 PgUp PgUp C-c \"1800\" Enter Esc Esc \"a\"", true,
                 [](const fs::path& dir, const Snapshot& before) {
                   Record order = Orders(dir)["40"];
                   EXPECT_EQ(order["CENA"], "   1800.00");
                   EXPECT_EQ(std::atof(order["DOPLATKY"].c_str()), 1800 - std::atof(order["ZALOHA"].c_str()));
                   OthersUnchanged(dir, before, {"40"});
                 }});
  day.push_back({"the orders of dealer 1 filtered, paged through and their dealer's wages, the filter cancelled",
                 "F2 F7 C-d \"1\" Enter Enter F7 snap" + PagedWithSnaps("PgUp", 15) + PagedWithSnaps("PgDn", 15) +
                     " Esc F4 F2 \"n\" idle Esc Esc F2 S-F7 Esc Esc \"a\"",
                 true,
                 [](const fs::path& dir, const Snapshot& before) {
                   // The statement is made while the filter is on, so only dealer 1's orders may
                   // be in it.
                   std::vector<std::string> statement = TextLines(In(dir, "mzdy/m261224.txt"));
                   std::size_t at = 0;
                   WageSection(statement, at, "Dealerské mzdy RIDO", ExpectedWageLines(dir, "dealer", 1));
                   EXPECT_FALSE(fs::exists(In(dir, "filter.ind")));
                   OthersUnchanged(dir, before, {});
                 },
                 [](const std::vector<ScreenText>& snaps) {
                   // Dealer 1's orders from the last to the first and back again, the
                   // same ones both ways (a key past either end stays on the order).
                   ASSERT_EQ(snaps.size(), 31u);
                   // Snap 0 is the screen before any paging, 1 to 15 follow the PgUp keys and 16
                   // to 30 the PgDn keys.
                   std::vector<std::string> up, down;
                   for (std::size_t i = 0; i < snaps.size(); ++i) {
                     const ScreenText& screen = snaps[i];
                     EXPECT_NE(screen[7].find("Dealer........   1        Novák"), std::string::npos) << screen[7];
                     EXPECT_NE(screen[24].find("Filter zapnuty"), std::string::npos) << screen[24];
                     std::vector<std::string>& path = i <= 15 ? up : down;
                     std::string order = screen[1].substr(0, 30);
                     // A key past either end shows the same order again; such repeats are folded
                     // into one entry.
                     if (path.empty() || path.back() != order) path.push_back(order);
                   }
                   // The first snap on the way down already shows the next order, so the turning
                   // point is put back. With c, b, a on the way up and b, c on the way down, this
                   // gives a, b, c, which reversed equals the way up.
                   down.insert(down.begin(), up.back());
                   std::reverse(down.begin(), down.end());
                   EXPECT_EQ(down, up);
                   // Without a minimum, a filter that held a single order would pass the
                   // comparison as well.
                   EXPECT_GE(up.size(), 10u);
                 }});
  day.push_back({"the installation plan of dealer 1's orders",
                 "F2 F7 C-d \"1\" Enter Enter F7 Esc F5 F3 idle Esc Esc F2 S-F7 Esc Esc \"a\"", true,
                 [](const fs::path& dir, const Snapshot& before) {
                   std::vector<std::string> report = TextLines(In(dir, "zostavy/z261224.txt"));
                   ASSERT_FALSE(report.empty());
                   EXPECT_EQ(report[0].rfind("Plán montáží.", 0), 0u) << report[0];
                   // Each line gets its newline so that the image below can be tied to the start
                   // of a line.
                   std::string all;
                   for (const std::string& line : report) all += line + "\n";
                   for (auto& [number, order] : Orders(dir)) {
                     const bool dealers = std::atoi(order["DEALER"].c_str()) == 1;
                     // Each record image begins "Zákazka" and the order number at its width.
                     const std::string image = "\nZákazka " + order["POR_CIS"] + " ";
                     // Checked both ways: dealer 1's orders must be in the plan and all others
                     // must be missing from it.
                     EXPECT_EQ(all.find(image) != std::string::npos, dealers) << "order " << number;
                   }
                   OthersUnchanged(dir, before, {});
                 }});
  day.push_back({"the financial report of dealer 1's orders",
                 "F2 F7 C-d \"1\" Enter Enter F7 Esc F5 F2 \"A\" idle Esc Esc F2 S-F7 Esc Esc \"a\"", true,
                 [](const fs::path& dir, const Snapshot& before) {
                   // The same file name as the installation plan, which this step replaces; the
                   // title in the first line tells the two apart.
                   std::vector<std::string> report = TextLines(In(dir, "zostavy/z261224.txt"));
                   ASSERT_FALSE(report.empty());
                   EXPECT_EQ(report[0].rfind("Finančné zostavy.", 0), 0u) << report[0];
                   const std::vector<std::string> block = ExpectedCumulation(dir, "kumul", 1);
                   ASSERT_FALSE(block.empty());
                   // The block is found by its first line, and as many lines as it should have are
                   // then compared. Both sides are trimmed, since blanks at the line ends carry no
                   // meaning here.
                   auto at = std::find_if(report.begin(), report.end(),
                                          [&](const std::string& line) { return RightTrimmed(line) == block[0]; });
                   ASSERT_NE(at, report.end()) << "no cumulation block";
                   std::vector<std::string> got;
                   // A report that ends too early gives a shorter list and so a failed comparison,
                   // not a read past its end.
                   for (std::size_t i = 0; i < block.size() && at + static_cast<long>(i) != report.end(); ++i)
                     got.push_back(RightTrimmed(*(at + static_cast<long>(i))));
                   EXPECT_EQ(got, block);
                   OthersUnchanged(dir, before, {});
                 }});
  day.push_back({"the three wage statements and the combined one",
                 "F4 F2 \"A\" idle Esc F3 \"A\" idle Esc F4 \"A\" idle Esc F8 \"A\" idle \"A\" idle \"A\" idle Esc "
                 "Esc Esc \"a\"",
                 true, [](const fs::path& dir, const Snapshot& before) {
                   std::vector<std::string> combined = TextLines(In(dir, "mzdy/mzdy.txt"));
                   std::size_t at = 0;
                   WageSection(combined, at, "Dealerské mzdy RIDO", ExpectedWageLines(dir, "dealer"));
                   WageSection(combined, at, "Meračské mzdy RIDO", ExpectedWageLines(dir, "merac"));
                   WageSection(combined, at, "Montážnické mzdy RIDO", ExpectedWageLines(dir, "montaz"));
                   // The three statements share one file of the day, each replacing the one
                   // before, so the fitters' statement, made last, is the one left.
                   std::vector<std::string> last = TextLines(In(dir, "mzdy/m261224.txt"));
                   at = 0;
                   WageSection(last, at, "Montážnické mzdy RIDO", ExpectedWageLines(dir, "montaz"));
                   OthersUnchanged(dir, before, {});
                 }});
  // Repeatable after a cut-off run: fax.dat grows last of all, and until it
  // has grown the same keys make the same FAX again. An order marked for
  // deletion is not numbered.
  day.push_back(
      {"a new FAX", "F5 F4 Enter idle Esc Esc Esc \"a\"", true, [](const fs::path& dir, const Snapshot& before) {
         EXPECT_EQ(std::atoi(Bytes(In(dir, "fax.dat")).c_str()), 3);
         auto orders = Orders(dir);
         for (auto& [number, order] : before.orders) {
           // An order that already had a FAX number keeps it; one with 0 that is not marked for
           // deletion gets 3.
           int was = std::atoi(order.at("FAX").c_str()), now = std::atoi(orders[number]["FAX"].c_str());
           const bool marked = order.at("ZMAZ").starts_with("A");
           EXPECT_EQ(now, was == 0 && !marked ? 3 : was) << "order " << number;
         }
         CheckFaxSheet(dir);
       }});
  day.push_back({"the FAX reprinted", "F5 F4 \"3\" Enter idle Esc Esc Esc \"a\"", true,
                 [](const fs::path& dir, const Snapshot& before) {
                   // Printing an old FAX again must neither move the counter on nor number any
                   // order.
                   EXPECT_EQ(std::atoi(Bytes(In(dir, "fax.dat")).c_str()), 3);
                   CheckFaxSheet(dir);
                   OthersUnchanged(dir, before, {});
                 }});
  day.push_back({"archive to drive A:", "F7 F2 \"a\" \"a\" idle Esc Esc \"a\"", true,
                 [](const fs::path& dir, const Snapshot& before) {
                   fs::path archive = In(dir, "disketa/archiv/archiv.exe");
                   ASSERT_TRUE(fs::exists(archive));
                   // No step has touched the two tables since they were packed, so the archive
                   // must match them byte for byte.
                   EXPECT_EQ(Unzipped(archive, "zakazky.dbf"), Bytes(In(dir, "zakazky.dbf")));
                   EXPECT_EQ(Unzipped(archive, "zaluzie.dat"), Bytes(In(dir, "zaluzie.dat")));
                   OthersUnchanged(dir, before, {});
                 }});
  // Gives the restore something to undo: the archive holds 2500 for this order, the table now 999.
  day.push_back({"an order changed after the archive", "F2 C-c \"999\" Enter Esc Esc \"a\"", true,
                 [](const fs::path& dir, const Snapshot& before) {
                   EXPECT_EQ(Orders(dir)["42"]["CENA"], "    999.00");
                   OthersUnchanged(dir, before, {"42"});
                 }});
  day.push_back(
      {"restore from drive A:", "F7 F3 \"a\" \"a\" idle Esc Esc \"a\"", true, [](const fs::path& dir, const Snapshot&) {
         fs::path archive = In(dir, "disketa/archiv/archiv.exe");
         EXPECT_EQ(Bytes(In(dir, "zakazky.dbf")), Unzipped(archive, "zakazky.dbf"));
         EXPECT_EQ(Bytes(In(dir, "zaluzie.dat")), Unzipped(archive, "zaluzie.dat"));
         // The change made after the archive is gone again, which shows that the restore really
         // replaced the table.
         EXPECT_EQ(Orders(dir)["42"]["CENA"], "   2500.00");
       }});
  day.push_back(
      {"the blinds file redefined", "F7 F4 idle Esc Esc \"a\"", true, [](const fs::path& dir, const Snapshot& before) {
         Snapshot now = Take(dir);
         EXPECT_EQ(now.blinds, before.blinds);
         // The file must hold exactly one record of 27 bytes at its start and, for each order with
         // blinds, one record more than it has blinds. Orders 41 and 42 with 3 and 4 blinds take 4
         // + 5 records. Any unused record left behind makes the file too long.
         std::size_t records = 1;
         for (auto& [number, order] : now.orders)
           if (std::atoi(order["ZALUZIA"].c_str()) != 0) records += now.blinds[number].size() + 1;
         EXPECT_EQ(fs::file_size(In(dir, "zaluzie.dat")), 27 * records);
       }});
  return day;
}

namespace {

// Holds the lock of the snapshot folders while it lives; one process builds
// a step's folder while the others wait for it.
class FolderLock {
 public:
  // Waits until no other process holds the lock. The descriptor is closed on exec, since a program
  // started meanwhile would otherwise share the lock and could keep it. A second lock taken in the
  // same process while the first lives would wait for ever, so their scopes must not nest.
  explicit FolderLock(const fs::path& folder)
      : fd_(open((folder / ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) flock(fd_, LOCK_EX);
  }
  ~FolderLock() {
    if (fd_ >= 0) close(fd_);  // gives the lock back
  }
  // A copy would close the descriptor twice and give the lock back too early.
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_;
};

// What the snapshots were made with: the programs (by size and time) and
// the demo (by its contents).
std::string SnapshotStamp(const fs::path& demo) {
  std::string stamp;
  // The test program itself is among them because the keys of the day are compiled into it: a
  // changed step makes a new stamp.
  for (const fs::path& program :
       {fs::path("/proc/self/exe"), fs::path(LAMELIO_HEADLESS), fs::path(LAMELIO_TOOLS_DIR) / "lamelio-cmd"}) {
    // With an error code a program that cannot be found does not throw; it only gives a different
    // stamp.
    std::error_code ec;
    const fs::path real = fs::canonical(program, ec);
    stamp += real.string() + " " + std::to_string(fs::file_size(real, ec)) + " " +
             std::to_string(fs::last_write_time(real, ec).time_since_epoch().count()) + "\n";
  }
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(demo))
    if (entry.is_regular_file()) files.push_back(entry.path());
  // A folder is listed in no fixed order, and the digest depends on the order of the files.
  std::sort(files.begin(), files.end());
  std::size_t digest = 0;
  for (const fs::path& file : files)
    digest = digest * 31 + std::hash<std::string>{}(fs::relative(file, demo).string() + "\n" + Bytes(file));
  return stamp + "demo " + std::to_string(digest) + "\n";
}

// The old folder goes first, as the copy would throw on a file that is already there and leftovers
// would mix with the new files.
void ReplaceFolder(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::remove_all(to, ec);
  fs::copy(from, to, fs::copy_options::recursive);
}

}  // namespace

// Returns the shared folder with the files as they are before the given step, building those still
// missing on the way. The number of steps itself is allowed and gives the state after the last
// one. Callers must only read from the folder, since later tests start from it.
fs::path FilesBeforeStep(std::size_t step) {
  const fs::path root = fs::canonical("/proc/self/exe").parent_path() / "firm-day-steps";
  fs::create_directories(root);
  auto folder = [&](std::size_t i) { return root / ("step-" + std::to_string(i)); };
  const std::vector<Step> day = TheDay();
  {
    // This block ends before the loop, so its lock is given back before the loop takes its own.
    Scenario fresh;
    CopyDemo(fresh.dir());
    const std::string stamp = SnapshotStamp(fresh.dir());
    FolderLock lock(root);
    if (!fs::exists(root / "stamp") || Bytes(root / "stamp") != stamp) {
      // The folders are made in rising order without gaps, so the first missing number ends the
      // clearing.
      for (std::size_t i = 0; fs::exists(folder(i)); ++i) fs::remove_all(folder(i));
      std::ofstream(root / "stamp", std::ios::binary | std::ios::trunc) << stamp;
    }
    if (!fs::exists(folder(0))) {
      // Copied under another name and then renamed, so a folder with a step's name is complete. A
      // copy cut off half-way leaves only "new", which the next one replaces.
      ReplaceFolder(fresh.dir(), root / "new");
      fs::rename(root / "new", folder(0));
    }
  }
  // The lock is taken anew for each step, so a process that waited finds the folder another has
  // built and goes on to the next.
  for (std::size_t i = 1; i <= step && i <= day.size(); ++i) {
    FolderLock lock(root);
    if (fs::exists(folder(i))) continue;
    Scenario scenario;
    ReplaceFolder(folder(i - 1), scenario.dir());
    // Folder i is folder i - 1 after the keys of step i - 1, played in a scratch copy.
    ScenarioRun run = scenario.Run(day[i - 1].keys, {"--date", kDate});
    // Nothing is stored for a step that failed, so the next call tries it again. The failure is
    // recorded, and the caller gets the last good folder.
    if (run.exitCode != 0) {
      ADD_FAILURE() << day[i - 1].name << ": exit code " << run.exitCode << "\n" << run.output;
      return folder(i - 1);
    }
    ReplaceFolder(scenario.dir(), root / "new");
    fs::rename(root / "new", folder(i));
  }
  return folder(step);
}

// Copies into dir without removing it first, so dir may be a mounted disk. Files of the same name
// are overwritten; others already in dir stay.
void CopyFilesBeforeStep(std::size_t step, const fs::path& dir) {
  fs::copy(FilesBeforeStep(step), dir, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

}  // namespace firm_day
