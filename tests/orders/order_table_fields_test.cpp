// The fields without which a table is no orders table.
#include "orders/order_table_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/table_fixture.h"
#include "text/cp852.h"

namespace {

const std::vector<FieldSpec> kOrderFields = {{"POR_CIS", 'N', 5}, {"ZMAZ", 'C', 1}, {"S", 'C', 1},   {"SYMC", 'C', 5},
                                             {"MENO", 'C', 30},  {"ZALUZIA", 'N', 6}, {"FAX", 'N', 5}};

// What UnfitOrderFields says of a table of these fields, as "NAME:found" (found "-" for none).
std::vector<std::string> Unfit(const std::vector<FieldSpec>& fields, const std::vector<ShortString>& form = {}) {
  std::string file = MakeDbf(fields, {});
  std::vector<std::uint8_t> bytes(file.begin(), file.end());
  dbf::Header header;
  EXPECT_FALSE(dbf::DecodeHeader(bytes, bytes.size(), header).has_value());
  std::vector<std::string> texts;
  for (const UnfitOrderField& f : UnfitOrderFields(header, form))
    texts.push_back(std::string(f.wanted.name) + ":" + (f.foundType ? std::string(1, char(f.foundType)) : "-"));
  return texts;
}

std::vector<FieldSpec> Without(const char* name) {
  std::vector<FieldSpec> fields;
  for (const FieldSpec& f : kOrderFields)
    if (f.name != name) fields.push_back(f);
  return fields;
}

std::vector<FieldSpec> Retyped(const char* name, char type) {
  std::vector<FieldSpec> fields = kOrderFields;
  for (FieldSpec& f : fields)
    if (f.name == name) f.type = type;
  return fields;
}

TEST(OrderTableFields, NamesEveryFieldMissingOrOfAnotherType) {
  EXPECT_EQ(Unfit(kOrderFields), std::vector<std::string>{});
  EXPECT_EQ(Unfit(Without("SYMC")), std::vector<std::string>{"SYMC:-"});
  EXPECT_EQ(Unfit(Without("POR_CIS")), std::vector<std::string>{"POR_CIS:-"});
  EXPECT_EQ(Unfit(Retyped("ZALUZIA", 'C')), std::vector<std::string>{"ZALUZIA:C"});
  EXPECT_EQ(Unfit(Retyped("ZMAZ", 'N')), std::vector<std::string>{"ZMAZ:N"});
  // A name that only begins like a required one is not it.
  EXPECT_EQ(Unfit({{"SYMCX", 'C', 5}, {"FAXY", 'N', 5}, {"POR_CIS", 'N', 5}, {"ZALUZIA", 'N', 6}, {"ZMAZ", 'C', 1},
                   {"S", 'C', 1}}),
            (std::vector<std::string>{"FAX:-", "SYMC:-"}));
  EXPECT_EQ(Unfit({{"A", 'C', 5}}),
            (std::vector<std::string>{"POR_CIS:-", "ZALUZIA:-", "FAX:-", "ZMAZ:-", "S:-", "SYMC:-"}));
}

// A form's placeholder stands on the first field whose name begins with it.
TEST(OrderTableFields, NamesTheFormsFieldsNoFieldBeginsWith) {
  const std::vector<ShortString> form = {"MENO"_cp, "MEN"_cp, "MENOX"_cp, "ZLAVA"_cp, "FAX"_cp};
  EXPECT_EQ(Unfit(kOrderFields, form), (std::vector<std::string>{"MENOX:-", "ZLAVA:-"}));
  EXPECT_EQ(Unfit(Without("FAX"), form), (std::vector<std::string>{"FAX:-", "MENOX:-", "ZLAVA:-", "FAX:-"}));
}

}  // namespace
