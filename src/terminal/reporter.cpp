/*
 * Holds two process-wide callbacks and forwards each report or line to the one installed, so a
 * call made while none is installed is dropped.
 */
#include "terminal/reporter.h"

namespace {

Reporter installedReporter = nullptr;
LineWriter installedLineWriter = nullptr;

}  // namespace

void InstallReporter(Reporter reporter) { installedReporter = reporter; }

void Report(const ShortString& text, int mode) {
  if (installedReporter != nullptr) installedReporter(text, mode);
}

void InstallLineWriter(LineWriter writer) { installedLineWriter = writer; }

void ReportLine(const ShortString& line) {
  if (installedLineWriter != nullptr) installedLineWriter(line);
}
