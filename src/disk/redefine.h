#pragma once
// Database redefinition (F4 of the disk menu): the blinds file zaluzie.dat
// is written anew, chain after chain in the orders' record-number order,
// with the links and the orders' ZALUZIA fields renumbered; records no order
// reaches are dropped.
//
// The new blinds file (zaluzie.$$$) and a copy of the orders table with the
// new ZALUZIA values (name.$$1) are written aside and then put in place
// together (disk/file_swap.h), so that a kill, a full disk or a power cut
// leaves both files as they were before or both as they are after.

void RedefineDatabase();
