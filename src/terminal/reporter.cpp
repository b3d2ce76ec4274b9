#include "terminal/reporter.h"

namespace {

Reporter installedReporter = nullptr;

}  // namespace

void InstallReporter(Reporter reporter) { installedReporter = reporter; }

void Report(const ShortString& text, int mode) {
  if (installedReporter != nullptr) installedReporter(text, mode);
}
