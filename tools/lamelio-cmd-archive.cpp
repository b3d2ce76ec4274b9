#include "lamelio-cmd-archive.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <system_error>

#include "disk/file_swap.h"
#include "disk/restore_check.h"
#include "parallel_deflate.h"
#include "files/storage.h"
#include "files/whole_file.h"

namespace fs = std::filesystem;

namespace {

// Deflate at zip's own default level: level 9 took five times as long over
// the orders of a full installation for an archive 10 % smaller.
constexpr zip_uint32_t kDeflateLevel = 6;
// Files up to this size are read whole and deflated on every core; a larger
// one (no table of the firm's is), or one there is no memory to hold, goes
// through libzip's own deflate.
constexpr off_t kDeflatedInMemoryLimit = 512 * 1024 * 1024;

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

bool HasControlByte(std::string_view name) {
  return std::any_of(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; });
}

// The part of a DOS name after its folders.
std::string FileNamePart(const std::string& name) {
  std::size_t slash = name.find_last_of("\\/:");
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// One file to restore: the entry that holds it and where it goes.
struct Restored {
  std::string name;  // as the command names it
  zip_uint64_t index = 0;
  fs::path target;
};

// The entries by their names in upper case. Two entries whose names differ
// only in letter case would leave it to chance which of them is restored:
// they refuse the archive. An entry whose name holds a control byte is
// never restored.
std::optional<std::map<std::string, zip_uint64_t>> EntriesByName(zip_t* archive, std::string& why) {
  std::map<std::string, zip_uint64_t> entries;
  zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* raw = zip_get_name(archive, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
    if (!raw || HasControlByte(raw)) continue;
    if (!entries.emplace(Upper(raw), static_cast<zip_uint64_t>(i)).second) {
      why = "two entries named " + std::string(raw);
      return std::nullopt;
    }
  }
  return entries;
}

// Why the entry may not be restored, or nothing when it may.
std::optional<std::string> EntryRefusal(zip_t* archive, zip_uint64_t index, const std::string& name) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX) {
    mode_t type = (attributes >> 16) & S_IFMT;
    if (type != 0 && type != S_IFREG) return name + " is no plain file";
  }
  zip_stat_t st;
  zip_stat_init(&st);
  if (zip_stat_index(archive, index, 0, &st) != 0) return "unreadable entry " + name;
  if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return "encrypted entry " + name;
  if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
    return "unsupported compression of " + name;
  return std::nullopt;
}

// Unpacks the entry into the temporary through the check of its kind: an
// entry larger than any file of its kind is stopped there, and one that is
// not sound is refused whole.
bool Extract(zip_t* archive, const Restored& file, const fs::path& temporary, std::string& error) {
  std::optional<RestoredFileCheck> check = RestoredFileCheck::For(FileNamePart(file.name));
  zip_file_t* in = zip_fopen_index(archive, file.index, 0);
  if (!in) {
    error = zip_strerror(archive);
    return false;
  }
  int out = storage::Open(temporary, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  bool ok = out >= 0 && fchmod(out, storage::ModeFor(file.target)) == 0;
  if (!ok) error = std::strerror(errno);
  std::vector<char> buffer(64 * 1024);
  while (ok) {
    zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
    if (n < 0) {
      error = zip_file_strerror(in);
      ok = false;
    } else if (n == 0) {
      break;
    } else if (!check->Take(reinterpret_cast<const std::uint8_t*>(buffer.data()), static_cast<std::size_t>(n))) {
      error = *check->Problem();
      ok = false;
    } else {
      ok = storage::WriteAll(out, buffer.data(), static_cast<std::size_t>(n));
      if (!ok) error = std::strerror(errno);
    }
  }
  zip_fclose(in);
  if (out >= 0 && !storage::Close(out) && ok) {
    error = std::strerror(errno);
    ok = false;
  }
  if (ok) {
    if (auto problem = check->Problem()) {
      error = *problem;
      ok = false;
    }
  }
  return ok;
}

// The first entry whose data cannot be read to its end or fail their
// checksum (libzip checks it at the end of each entry), with why.
std::optional<std::string> DamagedEntry(zip_t* archive) {
  std::vector<char> buffer(1 << 20);
  const zip_int64_t count = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (!entry) return std::string(zip_strerror(archive));
    zip_int64_t n = 0;
    while ((n = zip_fread(entry, buffer.data(), buffer.size())) > 0) {
    }
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    std::string why = n < 0 ? std::string(name ? name : "an entry") + ": " + zip_file_strerror(entry) : std::string();
    zip_fclose(entry);
    if (!why.empty()) return why;
  }
  return std::nullopt;
}

// A file unpacked aside, mapped for reading whole (a blinds file may be far
// larger than memory allows to read in).
class MappedFile {
 public:
  explicit MappedFile(const fs::path& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0) {
      if (fd >= 0) close(fd);
      return;
    }
    size_ = static_cast<std::size_t>(st.st_size);
    void* data = size_ == 0 ? nullptr : mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    ok_ = size_ == 0 || data != MAP_FAILED;
    if (ok_ && data) data_ = static_cast<const std::uint8_t*>(data);
  }
  ~MappedFile() {
    if (data_) munmap(const_cast<std::uint8_t*>(data_), size_);
  }
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;
  bool ok() const { return ok_; }
  std::span<const std::uint8_t> bytes() const { return {data_, ok_ ? size_ : 0}; }

 private:
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  bool ok_ = false;
};

bool IsBlindsFile(const Restored& file) { return Upper(FileNamePart(file.name)) == "ZALUZIE.DAT"; }

// The blinds file comes only with the orders table whose chains lie in it:
// why the files to restore, unpacked aside, do not fit together, or nothing.
std::optional<std::string> PairRefusal(const std::vector<Restored>& files, const std::vector<FileSwap>& swaps) {
  auto blinds = std::find_if(files.begin(), files.end(), IsBlindsFile);
  if (blinds == files.end()) return std::nullopt;
  if (files.size() != 2) return "zaluzie.dat is restored only with the orders table, and nothing else";
  const std::size_t b = static_cast<std::size_t>(blinds - files.begin());
  MappedFile blindsFile(swaps[b].temporary), tableFile(swaps[1 - b].temporary);
  if (!blindsFile.ok() || !tableFile.ok()) return std::string(std::strerror(errno));
  if (auto problem = RestoredPairProblem(tableFile.bytes(), blindsFile.bytes()))
    return files[1 - b].name + " and zaluzie.dat do not fit together: " + *problem;
  return std::nullopt;
}

// A file deflated before the archive is written: libzip copies a source
// that says its data is deflated into the archive as it stands.
struct DeflatedEntry {
  DeflatedData deflated;
  zip_uint64_t size = 0;
  time_t mtime = 0;
  mode_t mode = 0;
  std::size_t offset = 0;
  zip_error_t error{};
};

zip_int64_t DeflatedEntrySource(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command) {
  auto* entry = static_cast<DeflatedEntry*>(state);
  const std::vector<std::uint8_t>& stream = entry->deflated.stream;
  switch (command) {
    case ZIP_SOURCE_OPEN:
      entry->offset = 0;
      return 0;
    case ZIP_SOURCE_READ: {
      const std::size_t n = std::min<std::size_t>(length, stream.size() - entry->offset);
      std::memcpy(data, stream.data() + entry->offset, n);
      entry->offset += n;
      return static_cast<zip_int64_t>(n);
    }
    case ZIP_SOURCE_CLOSE:
      return 0;
    case ZIP_SOURCE_STAT: {
      if (length < sizeof(zip_stat_t)) return -1;
      auto* st = static_cast<zip_stat_t*>(data);
      zip_stat_init(st);
      st->valid = ZIP_STAT_SIZE | ZIP_STAT_COMP_SIZE | ZIP_STAT_COMP_METHOD | ZIP_STAT_CRC | ZIP_STAT_MTIME;
      st->size = entry->size;
      st->comp_size = stream.size();
      st->comp_method = ZIP_CM_DEFLATE;
      st->crc = entry->deflated.crc;
      st->mtime = entry->mtime;
      return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_GET_FILE_ATTRIBUTES: {
      // As libzip's file source gives them: the file's mode, and the DOS
      // read-only mark for a file its owner may not write.
      if (length < sizeof(zip_file_attributes_t)) {
        zip_error_set(&entry->error, ZIP_ER_INVAL, 0);
        return -1;
      }
      auto* attributes = static_cast<zip_file_attributes_t*>(data);
      attributes->valid |= ZIP_FILE_ATTRIBUTES_HOST_SYSTEM | ZIP_FILE_ATTRIBUTES_EXTERNAL_FILE_ATTRIBUTES;
      attributes->host_system = ZIP_OPSYS_UNIX;
      attributes->external_file_attributes =
          (static_cast<zip_uint32_t>(entry->mode) << 16) | ((entry->mode & S_IWUSR) ? 0 : 1);
      return sizeof(zip_file_attributes_t);
    }
    case ZIP_SOURCE_ERROR:
      return zip_error_to_data(&entry->error, data, length);
    case ZIP_SOURCE_FREE:
      zip_error_fini(&entry->error);
      delete entry;
      return 0;
    case ZIP_SOURCE_SUPPORTS:
      return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                            ZIP_SOURCE_GET_FILE_ATTRIBUTES, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
    default:
      zip_error_set(&entry->error, ZIP_ER_OPNOTSUPP, 0);
      return -1;
  }
}

// The source of one file for the archive: deflated here on every core, or
// libzip's own for a file too large to hold.
zip_source_t* FileSource(zip_t* archive, const fs::path& path, std::string& error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    error = std::strerror(errno);
    return nullptr;
  }
  auto libzipsOwn = [&] {
    zip_source_t* source = zip_source_file(archive, path.c_str(), 0, -1);
    if (!source) error = zip_strerror(archive);
    return source;
  };
  if (st.st_size > kDeflatedInMemoryLimit) return libzipsOwn();
  std::vector<std::uint8_t> data;
  std::optional<DeflatedData> deflated;
  try {
    std::optional<std::vector<std::uint8_t>> read = ReadWholeFile(path);
    if (!read) {
      error = std::strerror(errno);
      return nullptr;
    }
    data = std::move(*read);
    deflated = DeflateInParallel(data, static_cast<int>(kDeflateLevel));
  } catch (const std::bad_alloc&) {
    deflated.reset();
  }
  // Too little memory to hold the file: libzip deflates it as it reads.
  if (!deflated) return libzipsOwn();
  auto* entry = new DeflatedEntry{std::move(*deflated), data.size(), st.st_mtime, st.st_mode, 0, {}};
  zip_error_init(&entry->error);
  zip_source_t* source = zip_source_function(archive, DeflatedEntrySource, entry);
  if (!source) {
    error = zip_strerror(archive);
    zip_error_fini(&entry->error);
    delete entry;
  }
  return source;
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
  // An archive that cannot be read any more is made anew with the files:
  // kept, it would fail every packing until someone removed it.
  int code = 0;
  Zip archive(zip_open(archivePath->c_str(), ZIP_CREATE | ZIP_CHECKCONS, &code));
  if (!archive && (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS))
    archive.reset(zip_open(archivePath->c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code));
  if (!archive) return CmdFail(archiveName + ": " + ZipError(code));
  for (const auto& [entryName, path] : files) {
    zip_source_t* source = FileSource(archive.get(), path, error);
    if (!source) return CmdFail("pkzip " + entryName + ": " + error);
    // A file of the same name in another letter case is the same file. It
    // goes out and comes in anew: a replaced entry would keep the level of
    // the old one.
    zip_int64_t old = zip_name_locate(archive.get(), entryName.c_str(), ZIP_FL_NOCASE);
    zip_int64_t index = -1;
    bool ok =
        (old < 0 || zip_delete(archive.get(), static_cast<zip_uint64_t>(old)) == 0) &&
        (index = zip_file_add(archive.get(), entryName.c_str(), source, 0)) >= 0 &&
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, kDeflateLevel) == 0;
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
  // Only a sound archive is passed on: whole, and every entry's data as its
  // checksum says (unzip -t's test); the copies of archiv.exe are then
  // compared with it byte for byte.
  int failure = 0;
  Zip archive = OpenArchive(*zipPath, ZIP_RDONLY | ZIP_CHECKCONS, zipName, failure);
  if (!archive) return failure;
  if (auto damaged = DamagedEntry(archive.get())) return CmdFail(zipName + ": " + *damaged);
  return CmdCopy({zipName, exeName});
}

int UnpackArchiveExe(const std::string& name, const std::vector<std::string>& args) {
  if (args.size() < 2 || Upper(args[0]) != "-O") return CmdFail(name + " wants -o and the files to restore");
  std::string error;
  auto path = CmdResolve(name, error);
  if (!path) return CmdFail(error);
  // The archive is read by its central directory, as unzip reads it; the
  // whole-archive consistency check would refuse what bsdtar writes (its
  // local headers leave the sizes to the data descriptors). Each entry is
  // checked on its own, and its data against its checksum as it is read.
  int failure = 0;
  Zip archive = OpenArchive(*path, ZIP_RDONLY, name, failure);
  if (!archive) return failure;
  auto entries = EntriesByName(archive.get(), error);
  if (!entries) return CmdFail(name + ": refused: " + error);

  // Only the files named are taken, each from the entry of its name; every
  // other entry stays in the archive. All are checked before anything is written.
  std::vector<Restored> files;
  std::map<fs::path, std::string> targets;
  for (std::size_t i = 1; i < args.size(); ++i) {
    Restored file;
    file.name = args[i];
    const std::string entryName = FileNamePart(file.name);
    if (!RestoredFileCheck::For(entryName)) return CmdFail(name + ": " + file.name + " is no file a restore brings");
    auto found = entries->find(Upper(entryName));
    if (found == entries->end()) return CmdFail(name + ": " + entryName + " is not in the archive");
    file.index = found->second;
    if (auto why = EntryRefusal(archive.get(), file.index, entryName)) return CmdFail(name + ": refused: " + *why);
    auto target = CmdResolve(file.name, error);
    if (!target) return CmdFail(error);
    std::error_code ec;
    if (fs::is_directory(*target, ec)) return CmdFail(name + ": " + file.name + " is a folder");
    if (!targets.emplace(*target, file.name).second) return CmdFail(name + ": " + file.name + " named twice");
    file.target = *target;
    files.push_back(file);
  }

  // Each file goes to a hidden temporary beside its target; the targets are
  // replaced together only when every file has been read whole and found sound.
  std::vector<FileSwap> swaps;
  for (const Restored& file : files) {
    const fs::path& target = file.target;
    swaps.push_back({target.parent_path() / ("." + target.filename().string() + ".$$$"), target});
  }
  if (!PrepareFileSwap(swaps)) return CmdFail(name + ": " + kFileSwapJournal + ": " + std::strerror(errno));
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!Extract(archive.get(), files[i], swaps[i].temporary, error)) {
      AbandonFileSwap(swaps);
      return CmdFail(name + ": " + files[i].name + ": " + error);
    }
  }
  if (auto why = PairRefusal(files, swaps)) {
    AbandonFileSwap(swaps);
    return CmdFail(name + ": refused: " + *why);
  }
  if (!CommitFileSwap(swaps)) return CmdFail(name + ": " + std::strerror(errno));
  return 0;
}
