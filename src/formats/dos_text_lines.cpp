/*
 * Reads lines from a C stream with one byte of look-ahead: ReadLine and AtEnd put back a byte that
 * belongs to what follows, so they can be called in any order. Next asks AtEnd first, which lets
 * it tell an empty line from the end.
 */
#include "formats/dos_text_lines.h"

#include <filesystem>
#include <optional>

#include "files/dos_path.h"

namespace {

constexpr int kCtrlZ = 0x1A;  // the end of a DOS text file

}  // namespace

bool TextLineReader::Open(const ShortString& dosName) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  if (!path) return false;
  std::error_code ec;
  // fopen can succeed on a directory when reading, so folders are turned away beforehand.
  if (std::filesystem::is_directory(*path, ec)) return false;
  stream_ = std::fopen(path->c_str(), "rb");
  return stream_ != nullptr;
}

ShortString TextLineReader::ReadLine() {
  ShortString line;
  if (stream_ == nullptr) return line;
  for (;;) {
    int c = std::getc(stream_);
    if (c == EOF) break;
    if (c == kCtrlZ) {
      // Put back so that AtEnd and later reads meet the mark again and never pass it.
      std::ungetc(c, stream_);
      break;
    }
    if (c == '\n') break;
    if (c == '\r') {
      int after = std::getc(stream_);
      if (after != '\n' && after != EOF) std::ungetc(after, stream_);
      break;
    }
    line += static_cast<std::uint8_t>(c);  // past 255 bytes the rest is skipped
  }
  return line;
}

bool TextLineReader::AtEnd() {
  if (stream_ == nullptr) return true;
  int c = std::getc(stream_);
  if (c == EOF) return true;
  std::ungetc(c, stream_);
  return c == kCtrlZ;
}

bool TextLineReader::Next(ShortString& line) {
  line = ShortString();
  if (AtEnd()) return false;
  line = ReadLine();
  return true;
}

void TextLineReader::Rewind() {
  if (stream_ != nullptr) std::rewind(stream_);
}

void TextLineReader::Close() {
  if (stream_ != nullptr) std::fclose(stream_);
  stream_ = nullptr;
}
