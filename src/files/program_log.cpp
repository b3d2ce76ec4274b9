#include "files/program_log.h"

#include <ctime>
#include <fstream>
#include <string>

void AppendToProgramLog(std::string_view subject, std::string_view text) {
  std::ofstream log(kProgramLogFile, std::ios::binary | std::ios::app);
  if (!log) return;
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
  log << stamp << ' ' << subject << '\n' << text;
  if (!text.empty() && text.back() != '\n') log << '\n';
}
