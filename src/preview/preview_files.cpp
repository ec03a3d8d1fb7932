// The preview's files: the routine file read as a regular file, and the two drawings written to
// temporary files that are renamed over BASE.dxf and BASE.svg only when both are complete.
#include "preview/preview_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "platform/message_text.h"
#include "platform/signals.h"

namespace preview {

namespace {

// A temporary file this run made, and whether the run still has to remove it.
struct Temporary {
  int directory = -1;
  std::string name;
  bool present = false;
  FileIdentity made;  // the file this run wrote, wherever it has been renamed to
};
std::vector<Temporary> temporaries;

StepOutcome failWith(const std::string& path, const std::string& reason) {
  return failure("cannot write " + printableText(path) + ": " + reason);
}

StepOutcome failWithErrno(const std::string& path, int hostErrno) { return failWith(path, std::strerror(hostErrno)); }

// The run an ending signal stopped, if one did; nothing more is said.
StepOutcome signalEnd() { return {endingSignalStatus(), ""}; }

FileIdentity identityOf(const struct stat& info) { return {info.st_dev, info.st_ino, true}; }

bool sameFile(const FileIdentity& a, const struct stat& b) {
  return a.known && a.device == b.st_dev && a.inode == b.st_ino;
}

std::string directoryPart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string namePart(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// For a routine file that is not there: " (DOOR.LSP is here)" when its directory holds exactly one
// regular file whose name differs from it in the case of letters a-z only (the dialogue writes
// its names in capitals), else "". Only the names are read; no other file is opened.
std::string otherCaseNote(const std::string& path) {
  std::string wanted = namePart(path);
  DIR* directory = wanted.empty() ? nullptr : opendir(directoryPart(path).c_str());
  if (directory == nullptr) return "";
  std::string found;
  int count = 0;
  while (dirent* entry = readdir(directory)) {
    std::string name = entry->d_name;
    struct stat info;
    if (name == wanted || upperCaseAscii(name) != upperCaseAscii(wanted)) continue;
    if (fstatat(dirfd(directory), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
    found = name;
    ++count;
  }
  closedir(directory);
  return count == 1 ? " (" + printableText(found) + " is here)" : "";
}

// Fine when `name` in `directory` may be replaced by a new file, else why not.
StepOutcome checkOutputName(int directory, const std::string& name, const OutputFile& file,
                            const RoutineFile& routine) {
  struct stat info;
  if (fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
    return errno == ENOENT ? fine() : failWithErrno(file.path, errno);
  if (sameFile(routine.entry, info) || sameFile(routine.opened, info))
    return failWith(file.path, "it is the routine file");
  if (S_ISLNK(info.st_mode)) {
    // The link goes and the new file takes its name; only a link to the routine is kept.
    struct stat target;
    bool toRoutine = fstatat(directory, name.c_str(), &target, 0) == 0 && sameFile(routine.opened, target);
    return toRoutine ? failWith(file.path, "it is a link to the routine file") : fine();
  }
  if (S_ISDIR(info.st_mode)) return failWithErrno(file.path, EISDIR);
  if (!S_ISREG(info.st_mode)) return failWith(file.path, "not a regular file");
  // No write bit at all is a read-only file, for root too; otherwise the running user's rights.
  if ((info.st_mode & 0222) == 0 || faccessat(directory, name.c_str(), W_OK, AT_EACCESS) != 0)
    return failWithErrno(file.path, EACCES);
  return fine();
}

// Writes every byte, again after a signal that does not end the run. False with errno set; an
// ending signal gives EINTR.
bool writeEveryByte(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (endingSignal() != 0) {
      errno = EINTR;
      return false;
    }
    ssize_t written = write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return false;
    if (written == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<size_t>(written);
  }
  return true;
}

// Creates the temporary file for `file` and writes it out.
StepOutcome writeTemporary(int directory, const std::string& name, const OutputFile& file, Temporary& made) {
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    made.name = hiddenTemporaryName(name);
    fd = openat(directory, made.name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt >= 100)) return failWithErrno(file.path, errno);
  }
  made.directory = directory;
  made.present = true;
  struct stat info;
  made.made = fstat(fd, &info) == 0 ? identityOf(info) : FileIdentity{};
  bool written = writeEveryByte(fd, file.bytes);
  int failed = written ? 0 : errno;
  while (written && fsync(fd) != 0) {
    if (errno == EINTR) continue;
    if (errno != EINVAL) failed = errno;  // EINVAL: a file system that has nothing to flush
    break;
  }
  if (close(fd) != 0 && failed == 0 && errno != EINTR) failed = errno;
  if (endingSignalStatus()) return signalEnd();
  return failed ? failWithErrno(file.path, failed) : fine();
}

// Renames a temporary file over its output so that it can be taken back. False with errno.
bool placeUndoably(int directory, Temporary& temp, const std::string& name, Placed& placed) {
  placed = renameUndoably(directory, temp.name, name);
  if (placed == Placed::fresh || placed == Placed::plain) temp.present = false;
  return placed != Placed::failed;
}

// Whether `name` in `directory` is still the file this run wrote.
bool isOwnFile(int directory, const std::string& name, const Temporary& temp) {
  struct stat info;
  return fstatat(directory, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(temp.made, info);
}

// Takes a rename back, only while the name holds the file this run wrote: what another program
// put there since stays. An exchange that is not swapped back leaves the old file under the
// temporary name rather than remove it.
void undoPlacing(int directory, Temporary& temp, const std::string& name, Placed placed) {
  bool own = isOwnFile(directory, name, temp);
  if (placed == Placed::exchanged &&
      (!own || renameat2(directory, temp.name.c_str(), directory, name.c_str(), RENAME_EXCHANGE) != 0))
    temp.present = false;
  else if (placed == Placed::fresh && own)
    unlinkat(directory, name.c_str(), 0);
}

// Renames every temporary file over its output.
StepOutcome placeAll(int directory, const std::vector<std::string>& names, const std::vector<OutputFile>& files) {
  if (endingSignalStatus()) return signalEnd();
  std::vector<Placed> placed(names.size(), Placed::plain);
  for (size_t i = 0; i < names.size(); ++i) {
    if (placeUndoably(directory, temporaries[i], names[i], placed[i])) continue;
    int failed = errno;
    for (size_t k = i; k-- > 0;) undoPlacing(directory, temporaries[k], names[k], placed[k]);
    return failWithErrno(files[i].path, failed);
  }
  return fine();
}

// The directory the files go to, opened for reading so that it can be locked; without the right
// to read it, a path only.
int openLockableDirectory(const std::string& path) {
  int directory = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory < 0 && errno == EACCES) directory = open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  return directory;
}

// How long a preview waits for another's turn in silence.
constexpr long long lockQuietMilliseconds = 500;

std::string secondsText(int seconds) { return std::to_string(seconds) + (seconds == 1 ? " second" : " seconds"); }

long long steadyMilliseconds() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// The directory as it is named in messages: its full path where it can be found.
std::string directoryName(const std::string& path) {
  char* full = realpath(path.c_str(), nullptr);
  std::string name = full != nullptr ? full : path;
  std::free(full);
  return printableText(name);
}

// Who holds a flock on the file open on `fd`, as the kernel lists it in /proc/locks (its
// device as major:minor in hex, then the inode): "process 123, flock" with ", stopped" for a
// stopped one, or "" when the kernel does not say.
std::string lockHolder(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0) return "";
  char device[64];
  std::snprintf(device, sizeof device, "%02x:%02x:%llu", major(info.st_dev), minor(info.st_dev),
                static_cast<unsigned long long>(info.st_ino));
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    std::istringstream fields(line);
    std::string number, kind, mode, access, pid, file;
    fields >> number >> kind;
    if (kind == "->") continue;  // a waiter, not a holder
    fields >> mode >> access >> pid >> file;
    if (kind != "FLOCK" || file != device || std::atoi(pid.c_str()) <= 0) continue;
    std::string holder = "process " + pid;
    std::ifstream comm("/proc/" + pid + "/comm");
    std::string name;
    if (std::getline(comm, name) && !name.empty()) holder += ", " + printableText(name);
    std::ifstream stat("/proc/" + pid + "/stat");
    std::string status;
    std::getline(stat, status);
    size_t close = status.rfind(')');
    if (close != std::string::npos && close + 2 < status.size() && status[close + 2] == 'T') holder += ", stopped";
    return holder;
  }
  return "";
}

std::string heldBy(int fd) {
  std::string holder = lockHolder(fd);
  return holder.empty() ? "" : " (" + holder + ")";
}

// Sleeps `milliseconds`: fine, or the end by a signal.
StepOutcome pauseForLock(long long milliseconds) {
  timespec pause{0, static_cast<long>(milliseconds) * 1000000L};
  if (nanosleep(&pause, nullptr) != 0 && errno == EINTR) return signalEnd();
  return fine();
}

// Takes the lock on the directory that every run takes before it writes there, and that goes
// with the descriptor when it is closed or the run ends: runs into one directory check, write
// and place their files one after the other, so that the two names always hold one run's pair.
// Any program may hold a flock on a directory it can read (flock -s DIR sleep 60), and a preview
// may be stopped while it holds it: a run that does not get it at once says so after half a
// second, naming the directory and the holder, and gives up after `giveUpSeconds`, nothing written.
// A directory that cannot be locked (one opened as a path only, a file system without flock)
// is written unlocked. Fine, or giving up, or the end by a signal.
StepOutcome waitForDirectoryLock(int directory, const std::string& path, int giveUpSeconds) {
  long long start = steadyMilliseconds();
  bool said = false;
  for (long long pause = 1;; pause = std::min(pause * 2, 20LL)) {
    if (flock(directory, LOCK_EX | LOCK_NB) == 0) return fine();
    if (errno == EINTR) {
      if (endingSignalStatus()) return signalEnd();
      continue;
    }
    if (errno != EWOULDBLOCK) return fine();
    long long waited = steadyMilliseconds() - start;
    if (waited >= giveUpSeconds * 1000LL)
      return failure("gave up after " + secondsText(giveUpSeconds) + ": " + directoryName(path) + " is still locked" +
                     heldBy(directory) + "; nothing written");
    if (!said && waited >= lockQuietMilliseconds) {
      std::fprintf(stderr, "hingecut: waiting for the lock on %s%s; giving up after %s\n", directoryName(path).c_str(),
                   heldBy(directory).c_str(), secondsText(giveUpSeconds).c_str());
      said = true;
    }
    if (StepOutcome paused = pauseForLock(pause); !paused.ok()) return paused;
  }
}

}  // namespace

StepOutcome readRoutineFile(const std::string& path, long maxBytes, RoutineFile& routine) {
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  struct stat info;
  const char* refusal = nullptr;
  int openErrno = fd < 0 ? errno : 0;
  if (fd < 0 || fstat(fd, &info) != 0)
    refusal = std::strerror(errno);
  else if (S_ISDIR(info.st_mode))
    refusal = std::strerror(EISDIR);
  else if (!S_ISREG(info.st_mode))
    refusal = "not a regular file";
  if (refusal) {
    std::string note = openErrno == ENOENT ? otherCaseNote(path) : "";
    if (fd >= 0) close(fd);
    return failure(printableText(path) + ": cannot read: " + refusal + note);
  }
  routine.opened = identityOf(info);
  if (lstat(path.c_str(), &info) == 0) routine.entry = identityOf(info);
  char buffer[65536];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) != 0) {
    if (got < 0 && errno == EINTR && endingSignal() == 0) continue;
    if (got < 0) break;
    routine.text.append(buffer, static_cast<size_t>(got));
    if (static_cast<long>(routine.text.size()) > maxBytes) {
      close(fd);
      return failure(printableText(path) + ": larger than a door routine can be (over " +
                     std::to_string(maxBytes >> 10) + " KiB)");
    }
  }
  int failed = got < 0 ? errno : 0;
  close(fd);
  if (failed == 0) return fine();
  if (endingSignal() != 0) return failure("");
  return failure(printableText(path) + ": cannot read: " + std::strerror(failed));
}

std::string outputBase(const std::string& given, const std::string& routineFile) {
  std::string name = namePart(routineFile);
  size_t dot = name.find_last_of('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  if (name.empty() || name == "." || name == "..") name = "preview";
  if (given.empty()) return name;
  std::string last = namePart(given);
  struct stat info;
  bool directory =
      last.empty() || last == "." || last == ".." || (stat(given.c_str(), &info) == 0 && S_ISDIR(info.st_mode));
  if (!directory) return given;
  return given.back() == '/' ? given + name : given + "/" + name;
}

StepOutcome writeOutputFiles(const std::vector<OutputFile>& files, const RoutineFile& routine, int lockWaitSeconds) {
  std::string directoryPath = directoryPart(files.at(0).path);
  int directory = openLockableDirectory(directoryPath);
  if (directory < 0) return failWithErrno(files[0].path, errno);
  StepOutcome outcome = waitForDirectoryLock(directory, directoryPath, lockWaitSeconds);
  std::vector<std::string> names;
  for (const OutputFile& file : files) {
    names.push_back(namePart(file.path));
    if (outcome.ok()) outcome = checkOutputName(directory, names.back(), file, routine);
  }
  temporaries.assign(files.size(), Temporary{});
  for (size_t i = 0; i < files.size() && outcome.ok(); ++i)
    outcome = writeTemporary(directory, names[i], files[i], temporaries[i]);
  if (outcome.ok()) outcome = placeAll(directory, names, files);
  removeOwnTemporaryFiles();
  close(directory);
  return outcome;
}

void removeOwnTemporaryFiles() {
  for (Temporary& temp : temporaries) {
    if (temp.present) unlinkat(temp.directory, temp.name.c_str(), 0);
    temp.present = false;
  }
}

}  // namespace preview
