#include "formats/text_line_index.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "files/dos_path.h"

namespace {

constexpr char kCtrlZ = 0x1A;  // the end of a DOS text file
constexpr std::size_t kBlockSize = std::size_t(1) << 20;

ssize_t ReadSome(int fd, char* to, std::size_t size) {
  for (;;) {
    ssize_t n = read(fd, to, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

}  // namespace

bool TextLineIndex::Open(const ShortString& dosName, std::size_t maxLines) {
  Close();
  std::optional<std::filesystem::path> path = ResolveDosName(dosName);
  if (!path) return false;
  fd_ = open(path->c_str(), O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd_ < 0 || fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode) || !Scan(maxLines)) {
    Close();
    return false;
  }
  return true;
}

// The line ends are found with memchr, which is many times faster than a
// loop over the bytes; a CR at the end of a block waits for the next one to
// tell a CR LF from a CR alone.
bool TextLineIndex::Scan(std::size_t maxLines) {
  std::vector<char> block(kBlockSize);
  std::uint64_t base = 0;       // file offset of block[0]
  bool carriageReturn = false;  // the previous block ended in CR
  starts_.assign(1, 0);
  std::uint64_t cutAt = 0;  // where the first line left out starts
  auto lineStartsAt = [&](std::uint64_t at) {
    if (starts_.size() >= maxLines) {
      truncated_ = true;
      cutAt = at;
      return false;
    }
    starts_.push_back(at);
    return true;
  };
  std::uint64_t end = 0;
  for (bool more = true; more;) {
    ssize_t got = ReadSome(fd_, block.data(), block.size());
    if (got < 0) return false;
    std::size_t size = static_cast<std::size_t>(got);
    if (size == 0) break;
    if (const void* z = std::memchr(block.data(), kCtrlZ, size)) {
      size = static_cast<std::size_t>(static_cast<const char*>(z) - block.data());
      more = false;
    }
    const char* data = block.data();
    std::size_t pos = 0;
    if (carriageReturn) {
      carriageReturn = false;
      if (size > 0 && data[0] == '\n') ++pos;
      if (!lineStartsAt(base + pos)) break;
    }
    while (pos < size) {
      const char* lf = static_cast<const char*>(std::memchr(data + pos, '\n', size - pos));
      const char* cr = static_cast<const char*>(std::memchr(data + pos, '\r', (lf ? lf - data : size) - pos));
      if (cr == nullptr && lf == nullptr) break;
      if (cr == nullptr) {
        pos = static_cast<std::size_t>(lf - data) + 1;
      } else {
        pos = static_cast<std::size_t>(cr - data) + 1;
        if (pos == size && more) {
          carriageReturn = true;
          break;
        }
        if (pos < size && data[pos] == '\n') ++pos;
      }
      if (!lineStartsAt(base + pos)) break;
    }
    base += size;
    end = base;
    if (truncated_) break;
  }
  if (carriageReturn && !truncated_) lineStartsAt(end);
  if (truncated_) {
    end = cutAt;
  } else if (starts_.size() > 1 && starts_.back() == end) {
    starts_.pop_back();  // the text ended with a line end: no line after it
  }
  starts_.push_back(end);
  return true;
}

ShortString TextLineIndex::Line(std::size_t number, std::size_t width) const {
  if (fd_ < 0 || number + 1 >= starts_.size()) return ShortString();
  std::uint64_t from = starts_[number];
  std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(starts_[number + 1] - from, width));
  char text[ShortString::kCapacity];
  length = std::min(length, sizeof text);
  ssize_t got = pread(fd_, text, length, static_cast<off_t>(from));
  std::string_view line(text, got > 0 ? static_cast<std::size_t>(got) : 0);
  line = line.substr(0, line.find_first_of("\r\n"));
  return ShortString::FromBytes(line);
}

void TextLineIndex::Close() {
  if (fd_ >= 0) close(fd_);
  fd_ = -1;
  starts_.clear();
  starts_.shrink_to_fit();
  truncated_ = false;
}
