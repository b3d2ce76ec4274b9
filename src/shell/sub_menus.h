#pragma once
// The second-level menus of the main menu: code lists (F3), wage statements
// (F4), reports (F5) and disk operations (F7). Each draws its frame inside the
// main frame, runs a function key's action and redraws, until Esc.

void CodeListMenu();
void WagesMenu();
void ReportsMenu();
void DiskMenu();
