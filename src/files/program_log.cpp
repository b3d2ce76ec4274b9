/*
 * Joins subject and text with a newline for AppendLogEntry.
 */
#include "files/program_log.h"

#include <string>

void AppendToProgramLog(std::string_view subject, std::string_view text) {
  std::string entry(subject);
  entry += '\n';
  entry += text;
  AppendLogEntry(entry);
}
