// The order register in process, where a test needs a terminal of its own
// (keys typed ahead) or a file that start-up would remove (the filter marker).
#include "orders/order_register.h"

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "config/settings_record.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "lists/blind_items.h"
#include "settings/settings_table.h"
#include "support/open_fields.h"
#include "support/orders_fixture.h"
#include "support/reset_state.h"
#include "support/scenario.h"
#include "support/scratch_folder.h"
#include "table/table.h"
#include "terminal/console.h"
#include "terminal/key_codes.h"
#include "text/cp852.h"
#include "ui/window.h"

namespace {

// A keyboard on which the keys of one burst are typed at once: the first is
// read, the rest wait while the program works, and discarding drops them.
class TypeAheadTerminal final : public Terminal {
 public:
  explicit TypeAheadTerminal(std::deque<std::vector<Key>> bursts) : bursts_(std::move(bursts)) {}

  void present(const Screen&) override {}
  Key waitKey(const Screen& screen) override {
    awaitKey(screen);
    if (waiting_.empty()) return Key{kKeyEsc, 0, false};
    Key key = waiting_.front();
    waiting_.pop_front();
    return key;
  }
  void awaitKey(const Screen&) override {
    if (waiting_.empty() && !bursts_.empty()) {
      waiting_.assign(bursts_.front().begin(), bursts_.front().end());
      bursts_.pop_front();
    }
  }
  bool keyWaiting() override { return !waiting_.empty(); }
  void discardKeys() override {
    dropped_ += waiting_.size();
    waiting_.clear();
  }
  void delay(int) override {}
  void tone(int, int) override {}
  SystemDate today() override { return {}; }
  void restore() override {}

  std::size_t dropped() const { return dropped_; }

 private:
  std::deque<std::vector<Key>> bursts_;
  std::deque<Key> waiting_;
  std::size_t dropped_ = 0;
};

class OrderRegisterTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    InstallSettingsTable(folder.work());
    std::vector<std::string> records;
    for (int n = 1; n <= 5; ++n) records.push_back("{'por_cis': " + std::to_string(n) + "}");
    orders_test::MakeTable(folder.work(), "zakazky", orders_test::kTableFields, records);
    WriteFile(folder.work() / "zakazky.frm", orders_test::kForm);
    LoadSettings();
  }

  ScratchFolder folder;
};

TEST_F(OrderRegisterTest, KeysTypedAheadDuringAPassAreDropped) {
  const Key pgUp{0, kScanPgUp, false};
  TypeAheadTerminal keyboard({{pgUp, pgUp, pgUp}, {Key{kKeyEsc, 0, false}}});
  InstallTerminal(&keyboard);
  OrderRegister();
  InstallTerminal(&terminal());
  EXPECT_EQ(CurrentTable.CurrentPosition, 4) << "one PgUp from the last order";
  EXPECT_EQ(keyboard.dropped(), 2u);
}

// While a filter is in force the register says so, with the number of
// orders in the filter, and F4 makes no new order.
TEST_F(OrderRegisterTest, AFilterInForceIsShownAndKeepsF4Off) {
  WriteFile(folder.work() / "filter.ind", std::string("\0\0\1\0", 4));
  WriteFile(folder.work() / "zakazky.ind", std::string("\0\0\2\0\4\0", 6));
  PushKeys("snap F4 Esc");
  OrderRegister();
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0][24].substr(0, 30), " Filter zapnuty !!!  Pocet=  2");
  EXPECT_EQ(CurrentTable.LastRecordNumber, 5);
  EXPECT_EQ(CurrentTable.RecordCount, 2);
  EXPECT_EQ(orders_test::ReadTable(folder.work(), "zakazky").size(), 5u);
}

// PgUp over marked orders with a record cache of a few records, in the
// table's own order and in one that does not follow the record numbers.
TEST_F(OrderRegisterTest, PagingBackOverMarkedOrdersWithASmallCache) {
  std::filesystem::remove(folder.work() / "zakazky.dbf");
  std::vector<std::string> records;
  for (int n = 1; n <= 30; ++n)
    records.push_back("{'por_cis': " + std::to_string(n) + (n >= 3 && n <= 29 ? ", 'zmaz': 'A'" : "") + "}");
  orders_test::MakeTable(folder.work(), "zakazky", orders_test::kTableFields, records);
  std::string shuffled(2, '\0');
  for (int r :
       {2, 1, 5, 4, 3, 8, 7, 6, 11, 10, 9, 14, 13, 12, 17, 16, 15, 20, 19, 18, 23, 22, 21, 26, 25, 24, 29, 28, 27, 30})
    shuffled += std::string{static_cast<char>(r), '\0'};
  for (const std::string& order : {std::string(), shuffled}) {
    if (order.empty()) std::filesystem::remove(folder.work() / "zakazky.ind");
    else WriteFile(folder.work() / "zakazky.ind", order);
    SetRecordCacheBudget(1400);  // room for three records
    PushKeys("PgUp Esc");
    OrderRegister();
    const char* which = order.empty() ? "in record order" : "shuffled";
    EXPECT_EQ(CurrentTable.CurrentPosition, 2) << which;
    EXPECT_EQ(FieldValueOf(FieldNumberByName("POR_CIS"_cp)).str(), order.empty() ? "     2" : "     1") << which;
    EXPECT_EQ(CurrentTable.Cache.CacheSize / CurrentTable.RecordLength, 3u);
  }
}

// A record order longer than the table: F4 puts the new order after its
// last position instead of over the order shown at the new number.
TEST_F(OrderRegisterTest, ANewOrderNeverReplacesAShownOne) {
  WriteFile(folder.work() / "zakazky.ind", std::string("\0\0\1\0\2\0\3\0\4\0\5\0\1\0", 14));
  PushKeys("F4 Esc");
  OrderRegister();
  EXPECT_EQ(CurrentTable.CurrentPosition, 7);
  std::vector<orders_test::Record> saved = orders_test::ReadTable(folder.work(), "zakazky");
  ASSERT_EQ(saved.size(), 6u);
  for (int n = 0; n < 6; ++n) EXPECT_EQ(saved[static_cast<std::size_t>(n)]["POR_CIS"], "     " + std::to_string(n + 1));
}

TEST_F(OrderRegisterTest, AMissingFormLeavesAtOnce) {
  std::filesystem::remove(folder.work() / "zakazky.frm");
  PushKeys("snap Enter");
  OrderRegister();
  ASSERT_EQ(terminal().snapshots().size(), 1u);
  EXPECT_EQ(terminal().snapshots()[0][24].rfind("  Neexistuje subor s formularom zakazky.frm ", 0), 0u);
  EXPECT_EQ(terminal().keysLeft(), 1u) << "the message waits for a key without taking it";
}

// An order is painted with the summary of its blinds; painting starts no chain.
class OrderValuesTest : public ScreenTest {
 protected:
  ScratchFolder folder;
};

TEST_F(OrderValuesTest, PaintsTheItemsAndTheBlindSummary) {
  Settings.POC_FZAL = 3;
  SetActiveWindow(1, 1, 80, 25);
  UseFields({{"MENO", 'C', 6, 0}, {"ZALUZIA", 'C', 6, 0}});
  // One blind in a chain starting at record 1, then its entry line.
  BlindItem blind, entry;
  blind.Next = 2;
  blind.Width = 120;
  blind.Height = 150;
  blind.Colour = "B1"_cp;
  entry.Prev = 1;
  std::string bytes(kBlindItemSize, '\0');
  for (const BlindItem& item : {blind, entry}) {
    BlindItemBytes b = EncodeBlindItem(item);
    bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  WriteFile("zaluzie.dat", bytes);
  WriteFile("p.frm", "Meno $(:MENO)\n");
  ASSERT_TRUE(LoadFormTemplate("p"_cp));
  FieldValues[1] = "Novak "_cp;
  FieldValues[2] = "     1"_cp;

  double area = 0, count = 0;
  PaintOrderValues(area, count);
  EXPECT_EQ(Row(1).substr(0, 15), "Meno Novak     ");
  EXPECT_EQ(area, 18000);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(ReadFile("zaluzie.dat"), bytes);

  FieldValues[2] = "      "_cp;
  PaintOrderValues(area, count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(ReadFile("zaluzie.dat"), bytes);  // no chain is started by painting
}

}  // namespace
