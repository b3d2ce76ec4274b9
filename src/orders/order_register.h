#pragma once
// The order register: the firm's orders one at a time in their form, paged
// in the record order, edited field by field, appended with F4, and given
// their blinds. Every order is written back when the user leaves it.

// Runs the register (F2 of the main menu) until Esc.
void OrderRegister();
