#include "orders/order_field_rules.h"

#include <algorithm>
#include <array>

#include "config/settings_record.h"
#include "formats/convert.h"
#include "forms/form_template.h"
#include "forms/table_fields.h"
#include "lists/code_list_picker.h"
#include "lists/place_picker.h"
#include "text/cp852.h"

namespace {

bool StartsWith(const ShortString& text, const ShortString& prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

// The value of the form's field of that name; empty when the form lacks it.
ShortString ValueOf(const ShortString& name) {
  int field = FieldNumberOnForm(name);
  return field == 0 ? ShortString() : FieldValueOf(field);
}

double AmountOf(const ShortString& name) { return TextToReal(ValueOf(name)); }

// Stores the text in the form's field of that name, exactly as long as the
// field; a field the form lacks gets nothing.
void Store(const ShortString& name, const ShortString& text) {
  int field = FieldNumberOnForm(name);
  if (field == 0) return;
  auto length = static_cast<std::size_t>(TableFieldLength(field));
  FieldValueOf(field) = (text + ShortString::Repeat(length, ' ')).substr(0, length);
}

int LengthOf(const ShortString& name) {
  int field = FieldNumberOnForm(name);
  return field == 0 ? 0 : TableFieldLength(field);
}

// An amount right-aligned with two decimals in the length of the field it
// goes to, so that it reads back as the same number.
void StoreAmount(const ShortString& name, double value) { Store(name, RealToText(value, LengthOf(name), 2)); }

void StoreCode(const ShortString& name, std::int32_t code) { Store(name, LongToText(code, LengthOf(name))); }

std::int16_t ToCode(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp<std::int32_t>(value, INT16_MIN, INT16_MAX));
}

// A date of blanks and zeros is no date at all.
bool IsNoDate(const ShortString& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ' && text[i] != '0') return false;
  return true;
}

struct PersonList {
  ShortString field, title, list;
};

const std::array<PersonList, 5>& PersonLists() {
  static const std::array<PersonList, 5> lists = {{
      {"DEALER"_cp, "Dealeri   "_cp, "DEALER"_cp},
      {"MERAC"_cp, "Meraci    "_cp, "MERAC"_cp},
      {"M1"_cp, "Montážnici"_cp, "montaz"_cp},
      {"M2"_cp, "Montážnici"_cp, "montaz"_cp},
      {"M3"_cp, "Montážnici"_cp, "montaz"_cp},
  }};
  return lists;
}

FieldCodeListResult PickPlace(std::int32_t typedCode) {
  ShortString place = ValueOf("SSTVRT"_cp), area = ValueOf("SMESTO"_cp);
  std::int16_t code = PlacePicker("miesto"_cp, place, area, true, ToCode(typedCode));
  StoreCode("STVRT"_cp, code);
  Store("SSTVRT"_cp, place);
  Store("SMESTO"_cp, area);
  return FieldCodeListResult::PlacePicked;
}

FieldCodeListResult PickPerson(const PersonList& person, std::int32_t typedCode) {
  ShortString secondText, nameText;
  std::int16_t startLine = ToCode(TextToLong(ValueOf(person.field)));
  std::int16_t code =
      CodeListPicker(person.title, person.list, secondText, nameText, false, ToCode(typedCode), startLine);
  StoreCode(person.field, code);
  Store("M"_cp + person.field, nameText);
  return FieldCodeListResult::PersonPicked;
}

}  // namespace

bool MarkedForDeletion(const ShortString& markValue) {
  return !markValue.empty() && markValue[0] == kDeletionMark[0];
}

bool IsSkippedOrderField(const ShortString& name) {
  static const std::array<ShortString, 11> kSkipped = {"POR_CIS"_cp, "LEHOTA"_cp,  "FAX"_cp,   "DOPLATKY"_cp,
                                                       "NAKLADY"_cp, "SSTVRT"_cp,  "MESTO"_cp, "SMESTO"_cp,
                                                       kDeletionMarkField, "MDEALER"_cp, "MMERAC"_cp};
  if (std::find(kSkipped.begin(), kSkipped.end(), name) != kSkipped.end()) return true;
  return StartsWith(name, "MM"_cp) || StartsWith(name, "NAKL"_cp);
}

FieldCodeListResult RunFieldCodeList(const ShortString& name, std::int32_t typedCode) {
  if (name == "STVRT"_cp) return PickPlace(typedCode);
  for (const PersonList& person : PersonLists())
    if (name == person.field) return PickPerson(person, typedCode);
  return FieldCodeListResult::None;
}

void UpdateDependentFields(const ShortString& name) {
  if (name == "ZALOHA"_cp || name == "CENA"_cp) {
    StoreAmount("DOPLATKY"_cp, AmountOf("CENA"_cp) - AmountOf("ZALOHA"_cp));
  } else if (name == "DOPLATKY"_cp) {
    StoreAmount("CENA"_cp, AmountOf("ZALOHA"_cp) + AmountOf("DOPLATKY"_cp));
  } else if (StartsWith(name, "NAKUP"_cp)) {
    // Without an order date there is no deadline either.
    ShortString ordered = ValueOf(name);
    if (IsNoDate(ordered)) Store("LEHOTA"_cp, ShortString());
    else Store("LEHOTA"_cp, DayNumberToDate(DateToDayNumber(ordered) + Settings.DOBA_DOD));
  }
}

void ComputeOrderCosts(double totalArea, double blindCount) {
  StoreAmount("NAKL_D"_cp, AmountOf("DEALER"_cp) != 0 ? Settings.CEN_DEA : 0.0);
  StoreAmount("NAKL_M"_cp, AmountOf("MERAC"_cp) != 0 ? Settings.CEN_MER * totalArea / 10000 : 0.0);
  // The installers share the fee of each blind; M2 and M3 count only when
  // the installers before them are set.
  std::array<double, 3> installers{};
  double fee = Settings.CEN_MON * blindCount;
  if (AmountOf("M1"_cp) != 0) {
    if (AmountOf("M2"_cp) == 0) installers = {fee, 0, 0};
    else if (AmountOf("M3"_cp) == 0) installers = {fee / 2, fee / 2, 0};
    else installers = {fee / 3, fee / 3, fee / 3};
  }
  StoreAmount("NAKL_M1"_cp, installers[0]);
  StoreAmount("NAKL_M2"_cp, installers[1]);
  StoreAmount("NAKL_M3"_cp, installers[2]);
  double total = 0;
  for (const ShortString& cost : {"NAKL_D"_cp, "NAKL_M"_cp, "NAKL_M1"_cp, "NAKL_M2"_cp, "NAKL_M3"_cp})
    total += AmountOf(cost);
  StoreAmount("NAKLADY"_cp, total);
}
