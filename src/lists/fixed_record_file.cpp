/*
 * Reads and writes fixed-size records by number through a POSIX descriptor, and converts the
 * stored texts and integers in them. Open must succeed before Read or Write, since it sets the
 * descriptor and the record count both rely on. An Open that fails returns false, while errors in
 * later transfers go to RuntimeError. The free functions below keep no state and work on the
 * caller's buffers.
 */
#include "lists/fixed_record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/dos_path.h"
#include "platform/fatal.h"
#include "ui/convert.h"

namespace {

[[noreturn]] void FailWithErrno() { RuntimeError(DosErrorFromErrno(errno)); }

}  // namespace

bool FixedRecordFile::Open(const ShortString& dosName) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  if (!path) return false;
  fd_ = ::open(path->c_str(), O_RDWR | O_CLOEXEC);
  // Only a missing file is created; any other failure, such as denied access, leaves the
  // descriptor negative and returns false.
  if (fd_ < 0 && errno == ENOENT) fd_ = ::open(path->c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd_ < 0) return false;
  struct stat info {};
  if (::fstat(fd_, &info) != 0) FailWithErrno();
  if (!S_ISREG(info.st_mode)) {
    Close();
    return false;
  }
  // Integer division drops a partial tail: 100 bytes of 36-byte records count as 2, and record 3
  // is then written at offset 72, over the tail.
  off_t whole = info.st_size / static_cast<off_t>(recordSize_);
  count_ = static_cast<int>(std::min<off_t>(whole, 32767));
  return true;
}

void FixedRecordFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  count_ = 0;
}

void FixedRecordFile::Read(int index, std::uint8_t* bytes) {
  off_t at = static_cast<off_t>(index - 1) * static_cast<off_t>(recordSize_);
  ssize_t got = ::pread(fd_, bytes, recordSize_, at);
  if (got < 0) FailWithErrno();
  // A short read, as past the end of the file, counts as an error, so callers never decode a
  // half-filled buffer.
  if (static_cast<std::size_t>(got) != recordSize_) RuntimeError(dos_error::kDiskRead);
}

void FixedRecordFile::Write(int index, const std::uint8_t* bytes) {
  off_t at = static_cast<off_t>(index - 1) * static_cast<off_t>(recordSize_);
  ssize_t put = ::pwrite(fd_, bytes, recordSize_, at);
  if (put < 0) FailWithErrno();
  if (static_cast<std::size_t>(put) != recordSize_) RuntimeError(dos_error::kDiskWrite);
  // Rewriting an existing record leaves the count alone; only an append raises it.
  if (index > count_) count_ = index;
}

bool IsBlankText(const ShortString& text) {
  for (std::size_t i = 0; i < text.size(); ++i)
    if (text[i] != ' ') return false;
  return true;
}

ShortString DecodeStoredText(const std::uint8_t* bytes, std::size_t room) {
  // All room bytes are taken before the length is cut, so those past the length stay in the buffer
  // for EncodeStoredText to write back.
  ShortString text = ShortString::FromBytes(std::string_view(reinterpret_cast<const char*>(bytes + 1), room));
  text.resize(std::min<std::size_t>(bytes[0], room));
  return text;
}

void EncodeStoredText(const ShortString& text, std::size_t room, std::uint8_t* bytes) {
  bytes[0] = static_cast<std::uint8_t>(std::min(text.size(), room));
  for (std::size_t i = 0; i < room; ++i) bytes[1 + i] = text.data()[i];
}

std::int16_t DecodeInt16(const std::uint8_t* bytes) {
  // Going through unsigned 16 bits restores the sign: FF FF gives 65535, then -1.
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8)));
}

void EncodeInt16(std::int16_t value, std::uint8_t* bytes) {
  auto u = static_cast<std::uint16_t>(value);
  bytes[0] = static_cast<std::uint8_t>(u & 0xFF);
  bytes[1] = static_cast<std::uint8_t>(u >> 8);
}

ShortString CodeText(std::int16_t code) {
  ShortString text = LongToText(code, 3);
  return text.size() <= 3 ? text : ShortString::Repeat(3, '*');
}

ShortString PadText(const ShortString& text, std::size_t width) {
  ShortString padded = text.substr(0, width);
  while (padded.size() < width) padded += ' ';
  return padded;
}
