#pragma once
// One seam for tests that end the program where a kill would hurt most: the
// table engine and the disk work call FaultPoint there, each place with its
// own name. The program installs no handler, and then nothing happens.

using FaultHandler = void (*)(const char* where);

void InstallFaultHandler(FaultHandler handler);  // nullptr: none
void FaultPoint(const char* where);
