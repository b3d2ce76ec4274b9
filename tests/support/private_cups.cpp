/*
 * Runs a cupsd of the tests' own inside a temporary folder and reads back, as files, what its
 * queues hand to their devices. The constructor checks the machine first; if nothing is lacking,
 * Start writes the configuration, spawns the daemon, waits for its socket and creates the queues.
 * A failure leaves its reason in one of two strings, one for the scheduler and the pass-through
 * queue, the other for the texttopdf queues. Client and TakeJob reach the daemon through
 * CUPS_SERVER, set in front of a shell command. The destructor stops the daemon before it removes
 * the folder.
 */
#include "support/private_cups.h"

#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// A driver that hands the job on unchanged (CUPS's gziptoany only unpacks
// compressed input), so the file device gets the bytes lp was given.
constexpr const char* kPassThroughPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LAMELIO.PPD\"\n*Manufacturer: \"Lamelio\"\n"
    "*Product: \"(Text)\"\n*ModelName: \"Lamelio text\"\n*ShortNickName: \"Lamelio text\"\n"
    "*NickName: \"Lamelio text\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*cupsFilter2: \"text/plain application/vnd.cups-raw 0 gziptoany\"\n"
    "*cupsFilter2: \"application/octet-stream application/vnd.cups-raw 0 gziptoany\"\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*CloseUI: *PageSize\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n"
    "*PaperDimension A4: \"595 842\"\n";

// A PDF printer: CUPS's own filters turn a text job into PDF (texttopdf, then
// pdftopdf), which the queue's device receives as it is. Both paper sizes
// have the margins of a common office printer.
constexpr const char* kPdfPpd =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"LAMPDF.PPD\"\n*Manufacturer: \"Lamelio\"\n"
    "*Product: \"(PDF)\"\n*ModelName: \"Lamelio PDF\"\n*ShortNickName: \"Lamelio PDF\"\n"
    "*NickName: \"Lamelio PDF\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n*ColorDevice: False\n"
    "*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n*LandscapeOrientation: Plus90\n"
    "*TTRasterizer: Type42\n"
    "*cupsFilter2: \"application/vnd.cups-pdf application/pdf 0 -\"\n"
    "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
    "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
    "*PageSize Letter: \"<</PageSize[612 792]>>setpagedevice\"\n*CloseUI: *PageSize\n"
    "*DefaultImageableArea: A4\n*ImageableArea A4: \"18 36 577 806\"\n*ImageableArea Letter: \"18 36 594 756\"\n"
    "*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n*PaperDimension Letter: \"612 792\"\n";

void Write(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A file that cannot be opened reads as an empty text, so a missing error_log just leaves a skip
// reason without its detail.
std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Asks up to 400 times with 50 ms between and returns at the first yes. The time done() itself
// takes comes on top, so a condition that runs a CUPS client can stretch the wait past 20 s.
bool WaitFor(const std::function<bool()>& done) {
  for (int i = 0; i < 400; ++i) {  // 20 s: a loaded machine, never a measure of speed
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

}  // namespace

PrivateCups::PrivateCups() {
  if (getuid() != 0) skipReason_ = "the scheduler is started as root, and this is not root";
  else if (!fs::exists("/usr/sbin/cupsd")) skipReason_ = "no cupsd (Debian's cups-daemon)";
  else if (!fs::exists("/usr/lib/cups/filter/gziptoany")) skipReason_ = "no gziptoany (Debian's cups-core-drivers)";
  else if (!fs::exists("/usr/sbin/lpadmin") || !fs::exists("/usr/bin/lp"))
    skipReason_ = "no lp and lpadmin (cups-client)";
  else if (getpwnam("lp") == nullptr) skipReason_ = "no user lp for the jobs";
  // Start may set a more exact reason itself; the general text is for its failures that return
  // without one, such as mkdtemp or posix_spawn.
  if (skipReason_.empty() && !Start() && skipReason_.empty()) skipReason_ = "the scheduler did not start";
}

// False means the pass-through queue cannot be used. Trouble with the text queues does not change
// the result, since they have a skip reason of their own.
bool PrivateCups::Start() {
  char pattern[] = "/tmp/lamelio-cups-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  root_ = pattern;
  // mkdtemp makes the folder for its owner alone; user lp must be able to pass through it to reach
  // out/.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read |
                             fs::perms::others_exec);
  for (const char* sub : {"conf", "spool", "spool/tmp", "cache", "state", "log", "out"})
    fs::create_directories(root_ / sub);
  // The jobs run as lp: the device's folder must be theirs to write.
  if (passwd* lp = getpwnam("lp")) {
    if (chown((root_ / "out").c_str(), lp->pw_uid, lp->pw_gid) != 0) return false;
  }
  const std::string r = root_.string();
  // cupsd refuses file: device URIs unless FileDevice is on. The spool, cache, state and log paths
  // all lie under root_, apart from those of an installed scheduler.
  Write(root_ / "conf/cups-files.conf", "FileDevice Yes\nServerRoot " + r + "/conf\nRequestRoot " + r +
                                            "/spool\nTempDir " + r + "/spool/tmp\nCacheDir " + r + "/cache\nStateDir " +
                                            r + "/state\nAccessLog " + r + "/log/access_log\nErrorLog " + r +
                                            "/log/error_log\nPageLog " + r + "/log/page_log\nSystemGroup root\n");
  // Listen takes a path that begins with a slash as a Unix domain socket, so no network port is
  // opened here.
  Write(root_ / "conf/cupsd.conf", "Listen " + Socket().string() +
                                       "\nLogLevel warn\nWebInterface No\nBrowsing No\n"
                                       "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                       "<Location /admin>\n  Order allow,deny\n  Allow all\n</Location>\n");
  Write(root_ / "lamelio.ppd", kPassThroughPpd);

  const std::string conf = (root_ / "conf/cupsd.conf").string(), files = (root_ / "conf/cups-files.conf").string();
  // With -f cupsd stays in the foreground, so pid_ is the daemon itself and Stop can signal it and
  // wait for it.
  const char* argv[] = {"/usr/sbin/cupsd", "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
    // After a failed spawn the value of pid_ is unspecified; -1 makes Stop do nothing.
    pid_ = -1;
    return false;
  }
  // A successful spawn tells only that the process exists; lpadmin needs the socket to connect to.
  if (!WaitFor([&] { return fs::exists(Socket()); })) {
    skipReason_ = "the scheduler made no socket: " + Read(root_ / "log/error_log");
    return false;
  }
  if (Client("lpadmin -p " + std::string(kQueue) + " -v file://" + DeviceFile(kQueue).string() + " -P " + r +
             "/lamelio.ppd -E") != 0) {
    skipReason_ = "lpadmin could not make the queue: " + Read(root_ / "log/error_log");
    return false;
  }
  AddTextQueues();
  return true;
}

void PrivateCups::AddTextQueues() {
  if (!fs::exists("/usr/lib/cups/filter/texttopdf") || !fs::exists("/usr/lib/cups/filter/pdftopdf")) {
    textQueuesSkipReason_ = "no texttopdf and pdftopdf (Debian's cups-filters)";
    return;
  }
  Write(root_ / "pdf.ppd", kPdfPpd);
  // Both queues share one PPD and differ in the default paper size. If the second cannot be made,
  // the first stays in the scheduler, but the skip reason covers both.
  for (auto [queue, paper] : {std::pair{kTextQueueA4, "A4"}, std::pair{kTextQueueLetter, "Letter"}}) {
    if (Client("lpadmin -p " + std::string(queue) + " -v file://" + DeviceFile(queue).string() + " -P " +
               (root_ / "pdf.ppd").string() + " -o PageSize=" + paper + " -E") != 0) {
      textQueuesSkipReason_ = "lpadmin could not make the texttopdf queues: " + Read(root_ / "log/error_log");
      return;
    }
  }
  textQueuesSkipReason_.clear();
}

// Returns the status of std::system, which is 0 when the command succeeded; callers compare it
// with 0 only. The shell splits commandLine into words, so an argument with blanks needs its own
// quotes.
int PrivateCups::Client(const std::string& commandLine) const {
  std::string command = "CUPS_SERVER='" + Socket().string() + "' " + commandLine + " >/dev/null 2>&1";
  return std::system(command.c_str());
}

std::string PrivateCups::TakeJob(const std::string& queue) {
  const fs::path job = DeviceFile(queue);
  const fs::path pending = root_ / "pending";
  std::string command = "CUPS_SERVER='" + Socket().string() + "' lpstat -o " + queue + " > '" + pending.string() + "'";
  // The shell empties the pending file before lpstat runs, so a failing lpstat would look like a
  // queue without jobs; the exit status tells the two apart. The device file is looked for as
  // well, because the list is also empty before a job has been sent.
  if (!WaitFor([&] { return std::system(command.c_str()) == 0 && Read(pending).empty() && fs::exists(job); }))
    return {};
  std::string bytes = Read(job);
  // Without this the next call could return the same bytes again instead of waiting for a new job.
  fs::remove(job);
  return bytes;
}

// Blocks until the daemon has exited and collects its status, so no zombie stays. Resetting pid_
// makes a second call, such as the destructor's after a test's own, do nothing.
void PrivateCups::Stop() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  int status = 0;
  waitpid(pid_, &status, 0);
  pid_ = -1;
}

PrivateCups::~PrivateCups() {
  Stop();
  if (!root_.empty()) {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
}
