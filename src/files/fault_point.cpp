/*
 * Passes each named point to the installed handler, and does nothing without one.
 */
#include "files/fault_point.h"

namespace {

FaultHandler installedHandler = nullptr;

}  // namespace

void InstallFaultHandler(FaultHandler handler) { installedHandler = handler; }

void FaultPoint(const char* where) {
  if (installedHandler != nullptr) installedHandler(where);
}
