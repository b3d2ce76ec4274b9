#include "lamelio-cmd-archive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <system_error>

#include "disk/file_swap.h"

namespace fs = std::filesystem;

namespace {

// Deflate at zip's own default level: level 9 took five times as long over
// the orders of a full installation for an archive 10 % smaller.
constexpr zip_uint32_t kDeflateLevel = 6;

struct ZipCloser {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Zip = std::unique_ptr<zip_t, ZipCloser>;

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// A name without an extension gets the given one, as the DOS tools did.
std::string WithExtension(const std::string& name, const std::string& extension) {
  std::size_t slash = name.find_last_of("\\/:");
  std::size_t dot = name.rfind('.');
  bool hasOne = dot != std::string::npos && (slash == std::string::npos || dot > slash);
  return hasOne ? name : name + extension;
}

std::string ZipError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// Opens an archive; nothing (and a one-line failure in `failure`) when it
// is missing or damaged.
Zip OpenArchive(const fs::path& path, int flags, const std::string& name, int& failure) {
  int code = 0;
  zip_t* archive = zip_open(path.c_str(), flags, &code);
  if (!archive) failure = CmdFail(name + ": " + ZipError(code));
  return Zip(archive);
}

mode_t NewFileMode(const fs::path& target) {
  struct stat st {};
  if (stat(target.c_str(), &st) == 0) return st.st_mode & 0777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

bool IsInside(const fs::path& path, const fs::path& folder) {
  auto [end, _] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return end == folder.end();
}

// One entry of an archive to unpack, checked.
struct Entry {
  zip_uint64_t index = 0;
  std::string name;
  bool folder = false;
  fs::path target;  // where it lands, links in the folders followed
};

// Why an entry may not be unpacked, or nothing when it may.
std::optional<std::string> Refusal(zip_t* archive, zip_uint64_t index, const fs::path& base, Entry& entry) {
  const char* raw = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  if (!raw || !*raw) return "an entry without a name";
  entry.index = index;
  entry.name = raw;
  const std::string& name = entry.name;
  if (name.front() == '/' || name.front() == '\\' || (name.size() >= 2 && name[1] == ':'))
    return "absolute name " + name;
  std::vector<std::string> parts;
  std::string part;
  for (char c : name + "/") {
    if (c != '/' && c != '\\') {
      part += c;
      continue;
    }
    if (part == "..") return "name with .. " + name;
    if (!part.empty() && part != ".") parts.push_back(part);
    part.clear();
  }
  if (parts.empty()) return "an entry without a name";
  entry.folder = name.back() == '/' || name.back() == '\\';

  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    mode_t type = (attributes >> 16) & S_IFMT;
    if (type == S_IFLNK) return "link " + name;
    if (type != 0 && type != S_IFREG && type != S_IFDIR) return "special file " + name;
    if (type == S_IFDIR) entry.folder = true;
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0) return "unreadable entry " + name;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return "encrypted entry " + name;
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
    return "unsupported compression of " + name;

  std::string dosName;
  for (const std::string& p : parts) dosName += (dosName.empty() ? "" : "\\") + p;
  std::string error;
  auto resolved = CmdResolve(dosName, error);
  if (!resolved) return error;
  std::error_code ec;
  fs::path target = fs::weakly_canonical(fs::absolute(*resolved), ec);
  if (ec || !IsInside(target, base) || target == base) return "entry outside the working directory " + name;
  if (!entry.folder && fs::is_directory(target, ec)) return "entry " + name + " would replace a folder";
  entry.target = target;
  return std::nullopt;
}

// Folders the unpacking needs that are not there yet, made on the way and
// removed again when it fails.
class MadeFolders {
 public:
  bool Make(const fs::path& folder, const fs::path& base) {
    std::error_code ec;
    if (folder == base || fs::is_directory(folder, ec)) return true;
    if (!Make(folder.parent_path(), base)) return false;
    if (mkdir(folder.c_str(), 0777) != 0) return false;
    made_.push_back(folder);
    return true;
  }
  void Undo() {
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) rmdir(it->c_str());
  }

 private:
  std::vector<fs::path> made_;
};

bool Extract(zip_t* archive, const Entry& entry, const fs::path& temporary, std::string& error) {
  zip_file_t* in = zip_fopen_index(archive, entry.index, 0);
  if (!in) {
    error = zip_strerror(archive);
    return false;
  }
  int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  bool ok = out >= 0 && fchmod(out, NewFileMode(entry.target)) == 0;
  if (!ok) error = std::strerror(errno);
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
    if (n < 0) {
      error = zip_file_strerror(in);
      ok = false;
    } else if (n == 0) {
      break;
    } else {
      const char* data = buffer.data();
      auto left = static_cast<std::size_t>(n);
      while (ok && left > 0) {
        ssize_t w = write(out, data, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
          error = std::strerror(w == 0 ? ENOSPC : errno);
          ok = false;
        } else {
          data += w;
          left -= static_cast<std::size_t>(w);
        }
      }
    }
  }
  zip_fclose(in);
  if (out >= 0 && close(out) != 0 && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  return ok;
}

// libzip writes a new archive as ARCHIVE.zip.XXXXXX beside it and renames
// it over the archive; a packer killed before the rename leaves that file,
// as large as the archive. The next packing of the same archive removes it.
void RemoveLeftArchiveTemporaries(const fs::path& archive) {
  const fs::path folder = archive.parent_path().empty() ? fs::path(".") : archive.parent_path();
  const std::string prefix = archive.filename().string() + ".";
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
    if (!std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                     [](unsigned char c) { return std::isalnum(c); }))
      continue;
    std::error_code ignored;
    if (it->is_regular_file(ignored)) fs::remove(it->path(), ignored);
  }
}

}  // namespace

int PackFiles(const std::vector<std::string>& args) {
  if (args.size() < 2) return CmdFail("pkzip wants an archive and the files to pack");
  std::string error;
  const std::string archiveName = WithExtension(args[0], ".zip");
  auto archivePath = CmdResolve(archiveName, error);
  if (!archivePath) return CmdFail(error);

  std::vector<std::pair<std::string, fs::path>> files;
  for (std::size_t i = 1; i < args.size(); ++i) {
    auto path = CmdResolve(args[i], error);
    if (!path) return CmdFail(error);
    struct stat st {};
    if (stat(path->c_str(), &st) != 0) return CmdFail("pkzip " + args[i] + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode)) return CmdFail("pkzip " + args[i] + ": not a file");
    files.emplace_back(path->filename().string(), *path);
  }

  RemoveLeftArchiveTemporaries(*archivePath);
  int failure = 0;
  Zip archive = OpenArchive(*archivePath, ZIP_CREATE, archiveName, failure);
  if (!archive) return failure;
  for (const auto& [entryName, path] : files) {
    zip_source_t* source = zip_source_file(archive.get(), path.c_str(), 0, -1);
    if (!source) return CmdFail("pkzip " + entryName + ": " + zip_strerror(archive.get()));
    // A file of the same name in another letter case is the same file. It
    // goes out and comes in anew: a replaced entry would keep the level of
    // the old one.
    zip_int64_t old = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_NOCASE);
    zip_int64_t index = -1;
    bool ok = (old < 0 || zip_delete(archive.get(), static_cast<zip_uint64_t>(old)) == 0) &&
              (index = zip_file_add(archive.get(), entryName.c_str(), source, 0)) >= 0 &&
              zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE,
                                       kDeflateLevel) == 0;
    if (!ok) {
      if (index < 0) zip_source_free(source);
      return CmdFail("pkzip " + entryName + ": " + zip_strerror(archive.get()));
    }
  }
  // libzip writes the new archive beside the old one and renames it into place.
  if (zip_close(archive.get()) != 0) return CmdFail("pkzip " + archiveName + ": " + zip_strerror(archive.get()));
  archive.release();
  return 0;
}

int MakeArchiveExe(const std::vector<std::string>& args) {
  if (args.size() != 1) return CmdFail("zip2exe wants one archive name");
  std::string base = args[0];
  std::size_t slash = base.find_last_of("\\/:");
  std::size_t dot = base.rfind('.');
  if (dot != std::string::npos && (slash == std::string::npos || dot > slash)) base.resize(dot);
  const std::string zipName = base + ".zip", exeName = base + ".exe";
  std::string error;
  auto zipPath = CmdResolve(zipName, error);
  if (!zipPath) return CmdFail(error);
  // Only a sound archive is passed on.
  int failure = 0;
  if (!OpenArchive(*zipPath, ZIP_RDONLY | ZIP_CHECKCONS, zipName, failure)) return failure;
  return CmdCopy({zipName, exeName});
}

int UnpackArchiveExe(const std::string& name, const std::vector<std::string>& args) {
  if (args.size() != 1 || Upper(args[0]) != "-O") return CmdFail(name + " wants -o (unpack, overwriting)");
  std::string error;
  auto path = CmdResolve(name, error);
  if (!path) return CmdFail(error);
  int failure = 0;
  Zip archive = OpenArchive(*path, ZIP_RDONLY | ZIP_CHECKCONS, name, failure);
  if (!archive) return failure;

  std::error_code ec;
  const fs::path base = fs::canonical(fs::current_path(), ec);
  if (ec) return CmdFail(name + ": " + ec.message());
  // Every entry is checked before anything is written.
  std::vector<Entry> entries;
  zip_int64_t count = zip_get_num_entries(archive.get(), 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    Entry entry;
    if (auto why = Refusal(archive.get(), static_cast<zip_uint64_t>(i), base, entry))
      return CmdFail(name + ": refused: " + *why);
    entries.push_back(entry);
  }

  // Each file goes to a hidden temporary beside its target; the targets are
  // replaced together only when every entry has been read whole.
  MadeFolders folders;
  std::map<fs::path, std::size_t> byTarget;  // the last entry for a target wins
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    if (!folders.Make(e.folder ? e.target : e.target.parent_path(), base)) {
      int err = errno;
      folders.Undo();
      return CmdFail(name + ": " + e.name + ": " + std::strerror(err));
    }
    if (!e.folder) byTarget[e.target] = i;
  }
  std::vector<FileSwap> swaps;
  for (const auto& [target, i] : byTarget)
    swaps.push_back({target.parent_path() / ("." + target.filename().string() + ".$$$"), target});
  if (!PrepareFileSwap(swaps)) {
    int err = errno;
    folders.Undo();
    return CmdFail(name + ": " + kFileSwapJournal + ": " + std::strerror(err));
  }
  std::size_t s = 0;
  for (const auto& [target, i] : byTarget) {
    if (!Extract(archive.get(), entries[i], swaps[s++].temporary, error)) {
      AbandonFileSwap(swaps);
      folders.Undo();
      return CmdFail(name + ": " + entries[i].name + ": " + error);
    }
  }
  if (!CommitFileSwap(swaps)) {
    int err = errno;
    folders.Undo();
    return CmdFail(name + ": " + std::strerror(err));
  }
  return 0;
}
