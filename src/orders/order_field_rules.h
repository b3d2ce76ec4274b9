#pragma once
// The order fields whose names mean something to the register: fields the
// cursor passes over because the system fills them, fields that open a code
// list or the place picker, values recomputed when another one changes, and
// the order's costs. Every rule finds its fields on the current form; a rule
// whose fields the form lacks does nothing, and nothing is ever written to a
// field that is not there.

#include <cstdint>

#include "text/cp852.h"
#include "text/short_string.h"

// The deletion mark, the one rule every room follows: an order is marked
// for deletion when the value of its field ZMAZ begins with "A". F8 in the
// register sets and takes off the mark (the record stays), paging passes
// marked orders, and a FAX neither numbers nor sends them; the filter, the
// wages, the reports and the redefinition treat them like any other order.
inline constexpr ShortString kDeletionMarkField = "ZMAZ"_cp;
inline constexpr ShortString kDeletionMark = "A"_cp;
bool MarkedForDeletion(const ShortString& markValue);

// Fields that the system fills: the cursor passes over them.
bool IsSkippedOrderField(const ShortString& name);

enum class FieldCodeListResult { None, PlacePicked, PersonPicked };

// After an edit of (or Enter on) the field: the place picker for STVRT, the
// code lists of dealers, measurers and installers for DEALER, MERAC and
// M1..M3. typedCode is the number typed (0 after a plain Enter, which always
// opens the list). The screen is left covered for the caller to rebuild.
FieldCodeListResult RunFieldCodeList(const ShortString& name, std::int32_t typedCode);

// After an edit of the field: the balance from the price and the deposit,
// the price from the deposit and the balance, the deadline from the order date.
void UpdateDependentFields(const ShortString& name);

// The order's costs from the people set on it and its blinds (totalArea in
// square centimetres, blindCount pieces).
void ComputeOrderCosts(double totalArea, double blindCount);
