#pragma once
// The order register: the firm's orders one at a time in their form, paged
// in the record order, edited field by field, appended with F4, and given
// their blinds. Every order is written back when the user leaves it.

// Runs the register (F2 of the main menu) until Esc.
void OrderRegister();

// Paints the current order: every item's value, then the summary of its
// blinds (the chain its ZALUZIA field names), whose total area and count
// come back in totalArea and blindCount.
void PaintOrderValues(double& totalArea, double& blindCount);
