// The DOS file functions on Linux: DOS full paths looked up part by part in the host file system
// under UTF-8 names, exclusive write locks for sharing, devices by name, regular files only, disk
// files written to temporary files that take their names together, and host errors turned into
// DOS codes.
//
// The divisions of this file, in order:
//   the errno table;
//   host names: their code page 437 form and the host spelling of a DOS name;
//   DOS full paths to host paths, part by part;
//   devices, output refusals and the write lock;
//   opening a regular file: links followed or refused, special files refused;
//   the temporary file of a disk file, and placing it under its name;
//   device names, the shared open and the write;
//   the name of a temporary file and its undoable rename, which the preview's files use too;
//   the DOS functions, and the test seam of dos_files_testing.h.
#include "platform/dos_files.h"
#include "platform/dos_files_testing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/std_handles.h"

namespace {

constexpr int driveNumberC = 3;  // function 47h numbering: 1 = A

// ---- The errno table ----

struct ErrnoRow {
  int hostErrno;
  int errorCode;
  int criticalCondition;
};

// The one errno table. Codes absent here are a general failure (1Fh).
// clang-format off
const ErrnoRow errnoTable[] = {
    {ENOENT, dosFileNotFound, noCriticalError},       // dosPathNotFound in a directory part
    {ENOTDIR, dosPathNotFound, noCriticalError},
    {ENAMETOOLONG, dosPathNotFound, noCriticalError},
    {ELOOP, dosPathNotFound, noCriticalError},
    {EACCES, dosAccessDenied, noCriticalError},
    {EPERM, dosAccessDenied, noCriticalError},
    {EISDIR, dosAccessDenied, noCriticalError},
    {ETXTBSY, dosAccessDenied, noCriticalError},
    {EMFILE, dosTooManyOpenFiles, noCriticalError},
    {ENFILE, dosTooManyOpenFiles, noCriticalError},
    {EROFS, dosOk, criticalWriteProtected},
    {EIO, dosOk, criticalGeneralFailure},
    {ENOSPC, dosOk, noCriticalError},  // a short write
    {EFBIG, dosOk, noCriticalError},   // a short write
    {EDQUOT, dosOk, noCriticalError},  // a short write
};
// clang-format on

// ---- Host names ----

bool sameIgnoringCase(const std::string& name, const std::string& part) {
  if (name.size() != part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (upperCaseAscii(name[i]) != upperCaseAscii(part[i])) return false;
  return true;
}

// The code page 437 form of a host name: its characters when it is UTF-8 and every one has a
// code page 437 glyph, else its raw bytes.
std::string nameInCodePage437(const std::string& hostName) {
  std::string converted;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(hostName.data());
  for (size_t at = 0; at < hostName.size();) {
    Utf8Character character = decodeUtf8(bytes + at, hostName.size() - at);
    int byte = character.status == Utf8Status::character ? cp437FromUnicode(character.codePoint) : -1;
    if (byte <= 0) return hostName;
    converted += static_cast<char>(byte);
    at += character.length;
  }
  return converted;
}

// The host spelling of a code page 437 name: the UTF-8 of each byte's glyph.
std::string hostSpelling(const std::string& part) {
  std::string spelled;
  for (char byte : part) appendGlyphUtf8(spelled, static_cast<uint8_t>(byte));
  return spelled;
}

// ---- DOS full paths to host paths ----

DosResult failure(int errorCode, int extendedError) {
  DosResult result;
  result.errorCode = errorCode;
  result.extendedError = extendedError;
  return result;
}

bool isOnDriveC(const std::string& dosFullPath) {
  return dosFullPath.size() >= 3 && upperCaseAscii(dosFullPath[0]) == 'C' && dosFullPath[1] == ':' &&
         isSeparator(dosFullPath[2]);
}

// The parts after "C:\", split at both separators.
std::vector<std::string> pathParts(const std::string& dosFullPath) {
  std::vector<std::string> parts(1);
  for (size_t i = 3; i < dosFullPath.size(); ++i) {
    if (isSeparator(dosFullPath[i]))
      parts.emplace_back();
    else
      parts.back() += dosFullPath[i];
  }
  return parts;
}

std::string joinHost(const std::string& directory, const std::string& name) {
  return directory == "/" ? "/" + name : directory + "/" + name;
}

// The host entry for one part: its host spelling first, else the first entry in byte order whose
// code page 437 form equals the part with a-z taken as A-Z. False when there is none.
bool findEntry(const std::string& directory, const std::string& part, std::string& hostName) {
  struct stat info;
  std::string spelled = hostSpelling(part);
  if (lstat(joinHost(directory, spelled).c_str(), &info) == 0) {
    hostName = spelled;
    return true;
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !sameIgnoringCase(nameInCodePage437(name), part)) continue;
    if (!found || name < hostName) hostName = name;
    found = true;
  }
  closedir(dir);
  return found;
}

bool isDirectory(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// The host directory of a DOS full path and the host name of its last part there; 0 or a DOS code.
int hostLocation(const std::string& dosFullPath, std::string& directory, std::string& name, bool& lastPartExists) {
  if (!isOnDriveC(dosFullPath)) return dosPathNotFound;
  std::vector<std::string> parts = pathParts(dosFullPath);
  std::string host = "/";
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string entry;
    if (parts[i].empty() || !findEntry(host, parts[i], entry) || !isDirectory(joinHost(host, entry)))
      return dosPathNotFound;
    host = joinHost(host, entry);
  }
  const std::string& last = parts.back();
  if (last.empty()) return dosPathNotFound;
  directory = host;
  lastPartExists = findEntry(host, last, name);
  if (!lastPartExists) name = hostSpelling(last);
  return dosOk;
}

// ---- Devices, refusals and the lock ----

DosResult openDevice(DosDevice device, DosFileHandle& handle) {
  handle = DosFileHandle{};
  handle.device = device;
  switch (device) {
    case DosDevice::nul: handle.deviceInfo = deviceIsChar | deviceNull; break;
    case DosDevice::con:
      handle.fd = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
      if (handle.fd < 0) return dosResultFromErrno(errno, false);
      handle.deviceInfo = deviceIsChar | deviceConsoleInput | deviceConsoleOutput;
      break;
    case DosDevice::noHardware: handle.deviceInfo = deviceIsChar; break;
    case DosDevice::diskFile: break;
  }
  return DosResult{};
}

bool meansDiskFull(int hostErrno) { return hostErrno == ENOSPC || hostErrno == EFBIG || hostErrno == EDQUOT; }

// A read-only file (no write bit at all) or a directory refuses output, as DOS attributes do.
bool refusesOutput(const struct stat& info) {
  return S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0);
}

// FIFOs, sockets and device nodes are never written: they answer as a file that may not be written.
bool isSpecialFile(const struct stat& info) {
  return !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode) && !S_ISLNK(info.st_mode);
}

// Takes the exclusive lock of the whole file; false when another process holds a lock on it.
// File systems without locks let the open go on.
bool lockForWriting(int fd) {
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (fcntl(fd, F_SETLK, &lock) == 0) return true;
  return errno != EACCES && errno != EAGAIN;
}

// ---- Opening a regular file ----

constexpr int maxLinksFollowed = 40;  // as the kernel allows in one path

// A host directory held open, and one name in it: where the next look and open happen.
struct HostName {
  int directoryFd = -1;
  std::string name;
};

void closeDirectory(HostName& at) {
  if (at.directoryFd >= 0) close(at.directoryFd);
  at.directoryFd = -1;
}

enum class LinkStep { followed, refused, lookAgain, failed };

// Moves `at` from a symbolic link to what it names. The link is held open while its owner is
// checked and its text read, so what is read is the link that was checked; a link owned by
// anyone but the running user is refused.
LinkStep followLink(HostName& at, DosResult& failedWith) {
  int link = openat(at.directoryFd, at.name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (link < 0) return LinkStep::lookAgain;
  struct stat info;
  bool isLink = fstat(link, &info) == 0 && S_ISLNK(info.st_mode);
  std::vector<char> target(PATH_MAX);
  ssize_t length = isLink && info.st_uid == geteuid() ? readlinkat(link, "", target.data(), target.size()) : -1;
  close(link);
  if (!isLink) return LinkStep::lookAgain;
  if (length <= 0) return LinkStep::refused;
  std::string text(target.data(), static_cast<size_t>(length));
  size_t slash = text.find_last_of('/');
  std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
  std::string name = slash == std::string::npos ? text : text.substr(slash + 1);
  int next = openat(at.directoryFd, directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (next < 0) {
    failedWith = dosResultFromErrno(errno, true);
    return LinkStep::failed;
  }
  closeDirectory(at);
  at.directoryFd = next;
  at.name = name.empty() ? "." : name;
  return LinkStep::followed;
}

DosResult refusal() { return failure(dosAccessDenied, dosAccessDenied); }

// Opens the existing regular file at `at` for writing. The name is looked at first without
// following it: links are followed only as followLink allows, and special files, directories and
// read-only files are refused before anything opens them. The open itself neither follows a link
// nor waits, and what it opened is checked again. A missing file is code 2, with `at` where the
// links lead: where a new file of the name would go.
DosResult openRegularFile(HostName& at, int& fd) {
  for (int pass = 0;; ++pass) {
    // Each pass either opens or meets a link; a name that keeps changing ends as a link loop.
    if (pass > maxLinksFollowed) return dosResultFromErrno(ELOOP, false);
    struct stat info;
    if (fstatat(at.directoryFd, at.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      if (errno != ENOENT) return dosResultFromErrno(errno, false);
      return failure(dosFileNotFound, dosFileNotFound);
    } else if (S_ISLNK(info.st_mode)) {
      DosResult failedWith;
      switch (followLink(at, failedWith)) {
        case LinkStep::refused: return refusal();
        case LinkStep::failed: return failedWith;
        case LinkStep::followed:
        case LinkStep::lookAgain: continue;
      }
    } else if (isSpecialFile(info) || refusesOutput(info)) {
      return refusal();
    }
    fd = openat(at.directoryFd, at.name.c_str(), O_WRONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ELOOP) continue;   // a link took the name since the look
    if (fd < 0 && errno == ENOENT) continue;  // the file went since the look
    if (fd < 0) return dosResultFromErrno(errno, false);
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      close(fd);
      return refusal();
    }
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return DosResult{};
  }
}

// ---- The temporary file of a disk file, and placing it ----

// Makes the temporary file for the name at `at` (which `replacedFd` holds now, or -1) and fills
// in the handle. The file gets the permission bits of the file it replaces, and its owner and
// group where the user may give them; a new file 0666 less the umask.
DosResult makeTemporaryFile(const HostName& at, int replacedFd, DosFileHandle& handle) {
  int fd = -1;
  std::string made;
  for (int attempt = 0; fd < 0; ++attempt) {
    made = hiddenTemporaryName(at.name);
    fd = openat(at.directoryFd, made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || (errno == EEXIST && attempt < 100)) continue;
    // No room for a new entry is DOS's full directory: access denied, extended error 52h.
    if (meansDiskFull(errno)) return failure(dosAccessDenied, dosDirectoryFull);
    return dosResultFromErrno(errno, false);
  }
  struct stat old;
  if (replacedFd >= 0 && fstat(replacedFd, &old) == 0) {
    if (fchown(fd, old.st_uid, old.st_gid) != 0) (void)!fchown(fd, static_cast<uid_t>(-1), old.st_gid);
    (void)!fchmod(fd, old.st_mode & 0777);
  }
  struct stat info;
  if (fstat(fd, &info) != 0) {
    int hostErrno = errno;
    unlinkat(at.directoryFd, made.c_str(), 0);
    close(fd);
    return dosResultFromErrno(hostErrno, false);
  }
  handle = DosFileHandle{};
  handle.fd = fd;
  handle.device = DosDevice::diskFile;
  handle.deviceInfo = diskDriveC;
  handle.directoryFd = at.directoryFd;
  handle.name = at.name;
  handle.temporaryName = made;
  handle.replacedFd = replacedFd;
  handle.madeDevice = info.st_dev;
  handle.madeInode = info.st_ino;
  return DosResult{};
}

// Whether `name` in the handle's directory is the temporary file this handle wrote.
bool holdsMadeFile(const DosFileHandle& file, const std::string& name) {
  struct stat info;
  return fstatat(file.directoryFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && info.st_dev == file.madeDevice &&
         info.st_ino == file.madeInode;
}

// Renames the temporary file over its name so that it can be taken back: an existing entry is
// swapped into the temporary name and stays there until every file is placed. False with errno.
bool placeUndoably(DosFileHandle& file, Placed& placed) {
  placed = renameUndoably(file.directoryFd, file.temporaryName, file.name);
  if (placed == Placed::plain) file.temporaryName.clear();
  return placed != Placed::failed;
}

// Takes a placing back, only while the name still holds the file this run wrote. An exchange
// that cannot be swapped back leaves the earlier file under the temporary name rather than
// remove it.
void undoPlacing(DosFileHandle& file, Placed placed) {
  bool own = holdsMadeFile(file, file.name);
  const char* made = file.temporaryName.c_str();
  const char* name = file.name.c_str();
  if (placed == Placed::exchanged &&
      (!own || renameat2(file.directoryFd, made, file.directoryFd, name, RENAME_EXCHANGE) != 0))
    file.temporaryName.clear();
  else if (placed == Placed::fresh && (!own || renameat(file.directoryFd, name, file.directoryFd, made) != 0))
    file.temporaryName.clear();
}

// The last step of a placed file: the earlier file under the temporary name goes, the directory
// entry is flushed to the disk (where the directory can be read), the handle is done with.
void finishPlacing(DosFileHandle& file, Placed placed) {
  if (placed == Placed::exchanged) unlinkat(file.directoryFd, file.temporaryName.c_str(), 0);
  int directory = openat(file.directoryFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (directory >= 0) {
    fsync(directory);
    close(directory);
  }
  file.temporaryName.clear();
  dosDiscardFile(file);
}

// ---- Device names, the shared open and the write ----

// The device a DOS full path names by its last part, or DosDevice::diskFile.
DosDevice deviceOfPath(const std::string& dosFullPath) {
  static const char* const noHardwareNames[] = {"PRN", "AUX", "COM1", "COM2", "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
  size_t start = dosFullPath.find_last_of("\\/");
  std::string base = dosFullPath.substr(start == std::string::npos ? 0 : start + 1);
  base = upperCaseAscii(base.substr(0, base.find('.')));
  if (base == "NUL") return DosDevice::nul;
  if (base == "CON") return DosDevice::con;
  for (const char* name : noHardwareNames)
    if (base == name) return DosDevice::noHardware;
  return DosDevice::diskFile;
}

// Open (3Dh) and create (3Ch) share this: the path, the device names, the checks, the lock on an
// existing file and the temporary file. Only create goes on when the file is missing.
DosResult openHostFile(const std::string& dosFullPath, DosFileHandle& handle, bool create) {
  if (!isOnDriveC(dosFullPath)) return failure(dosPathNotFound, dosPathNotFound);
  DosDevice device = deviceOfPath(dosFullPath);
  if (device != DosDevice::diskFile) return openDevice(device, handle);
  std::string directory;
  HostName at;
  bool exists = false;
  if (int code = hostLocation(dosFullPath, directory, at.name, exists)) return failure(code, code);
  if (!exists && !create) return failure(dosFileNotFound, dosFileNotFound);
  std::string hostPath = joinHost(directory, at.name);
  at.directoryFd = open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (at.directoryFd < 0) return dosResultFromErrno(errno, true);
  int replaced = -1;
  DosResult opened = openRegularFile(at, replaced);
  if (!opened.ok() && !(create && opened.errorCode == dosFileNotFound)) {
    closeDirectory(at);
    return opened;
  }
  if (replaced >= 0 && !lockForWriting(replaced)) {
    close(replaced);
    closeDirectory(at);
    return failure(dosAccessDenied, dosSharingViolation);
  }
  DosResult made = makeTemporaryFile(at, replaced, handle);
  if (!made.ok()) {
    if (replaced >= 0) close(replaced);
    closeDirectory(at);
  }
  if (made.ok()) handle.hostPath = hostPath;
  return made;
}

DosResult writeHostFile(DosFileHandle& handle, const uint8_t* bytes, size_t count) {
  DosResult result;
  if (count == 0) {
    if (handle.device != DosDevice::diskFile) return result;
    off_t position = lseek(handle.fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(handle.fd, position) != 0) return dosResultFromErrno(errno, false);
    return result;
  }
  size_t done = 0;
  while (done < count) {
    ssize_t put = write(handle.fd, bytes + done, count - done);
    if (put < 0 && errno == EINTR) continue;
    if (put == 0 || (put < 0 && (meansDiskFull(errno) || done > 0))) break;
    if (put < 0) {
      return dosResultFromErrno(errno, false);
    }
    done += static_cast<size_t>(put);
  }
  result.value = static_cast<int>(done);
  return result;
}

}  // namespace

// ---- The name of a temporary file and its undoable rename (the dialogue's files and the preview's) ----

std::string hiddenTemporaryName(const std::string& name) {
  static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  unsigned char random[10] = {};
  if (getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
    static unsigned counter = 0;
    unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u + ++counter;
    for (unsigned char& byte : random) byte = static_cast<unsigned char>(seed = seed * 1103515245u + 12345u);
  }
  std::string text = ".hingecut-";
  for (unsigned char byte : random) text += letters[byte % (sizeof letters - 1)];
  size_t dot = name.find_last_of('.');
  return text + (dot == std::string::npos ? "" : name.substr(dot));
}

Placed renameUndoably(int directory, const std::string& made, const std::string& name) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (renameat2(directory, made.c_str(), directory, name.c_str(), RENAME_EXCHANGE) == 0) {
      struct stat old;
      // A directory that took the name since it was checked goes back where it was.
      if (fstatat(directory, made.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(old.st_mode)) {
        renameat2(directory, made.c_str(), directory, name.c_str(), RENAME_EXCHANGE);
        errno = EISDIR;
        return Placed::failed;
      }
      return Placed::exchanged;
    }
    if (errno == ENOENT) {
      if (renameat2(directory, made.c_str(), directory, name.c_str(), RENAME_NOREPLACE) == 0) return Placed::fresh;
      if (errno == EEXIST) continue;  // another program put a file there meanwhile
    }
    if (errno != EINVAL && errno != ENOSYS) return Placed::failed;
    // A file system without exchange: a plain rename, which cannot be taken back.
    return renameat(directory, made.c_str(), directory, name.c_str()) == 0 ? Placed::plain : Placed::failed;
  }
  errno = EEXIST;
  return Placed::failed;
}

// ---- The DOS functions ----

DosResult dosResultFromErrno(int hostErrno, bool inDirectoryPart) {
  DosResult result = failure(dosGeneralFailure, dosGeneralFailure);
  for (const ErrnoRow& row : errnoTable) {
    if (row.hostErrno != hostErrno) continue;
    int code = row.errorCode == dosFileNotFound && inDirectoryPart ? int{dosPathNotFound} : row.errorCode;
    result = failure(code, code);
    result.criticalCondition = row.criticalCondition;
    break;
  }
  return result;
}

int dosCurrentDrive() { return driveNumberC - 1; }

bool dosCurrentDirectory(int drive, std::string& directory) {
  if (drive != driveNumberC) return false;
  char host[PATH_MAX];
  if (getcwd(host, sizeof host) == nullptr || host[0] != '/') return false;
  directory.clear();
  std::string name;
  for (const char* byte = host + 1;; ++byte) {
    if (*byte != '/' && *byte != '\0') {
      name += *byte;
      continue;
    }
    directory += nameInCodePage437(name);
    if (*byte == '\0') return true;
    directory += '\\';
    name.clear();
  }
}

// The test seam of dos_files_testing.h, declared there for tests only.
int dosHostPath(const std::string& dosFullPath, std::string& hostPath, bool& lastPartExists) {
  std::string directory, name;
  int code = hostLocation(dosFullPath, directory, name, lastPartExists);
  if (code == dosOk) hostPath = joinHost(directory, name);
  return code;
}

DosResult dosOpenForWrite(const std::string& dosFullPath, DosFileHandle& handle) {
  return openHostFile(dosFullPath, handle, false);
}

DosResult dosCreate(const std::string& dosFullPath, DosFileHandle& handle) {
  return openHostFile(dosFullPath, handle, true);
}

DosResult dosWrite(DosFileHandle& handle, const uint8_t* bytes, size_t count) {
  DosResult result;
  switch (handle.device) {
    case DosDevice::nul: result.value = static_cast<int>(count); return result;
    case DosDevice::con:
      writeAll(handle.fd, bytes, count);
      result.value = static_cast<int>(count);
      return result;
    case DosDevice::noHardware:
      if (count == 0) return result;
      result.criticalCondition = criticalNotReady;
      result.criticalOnCharDevice = true;
      return result;
    case DosDevice::diskFile: break;
  }
  return writeHostFile(handle, bytes, count);
}

DosResult dosClose(DosFileHandle& handle) {
  DosResult result;
  if (handle.fd >= 0 && close(handle.fd) != 0 && errno != EINTR) result = dosResultFromErrno(errno, false);
  handle.fd = -1;
  return result;
}

DosResult dosCommitFile(DosFileHandle& handle) {
  DosResult result;
  result.value = 1;
  if (handle.device != DosDevice::diskFile || handle.fd < 0) return result;
  while (fsync(handle.fd) != 0) {
    if (errno == EINTR) continue;
    if (errno == EINVAL || errno == EROFS) break;  // a file system with nothing to flush
    if (meansDiskFull(errno)) {
      result.value = 0;
      break;
    }
    return dosResultFromErrno(errno, false);
  }
  return result;
}

DosResult dosPlaceFiles(std::vector<DosFileHandle>& files, size_t& failedAt) {
  std::vector<Placed> placed(files.size(), Placed::plain);
  for (size_t i = 0; i < files.size(); ++i) {
    if (files[i].temporaryName.empty() || placeUndoably(files[i], placed[i])) continue;
    int hostErrno = errno;
    for (size_t back = i; back-- > 0;) undoPlacing(files[back], placed[back]);
    failedAt = i;
    if (meansDiskFull(hostErrno)) return failure(dosAccessDenied, dosDirectoryFull);
    return dosResultFromErrno(hostErrno, false);
  }
  for (size_t i = 0; i < files.size(); ++i) finishPlacing(files[i], placed[i]);
  return DosResult{};
}

bool dosDiscardFile(DosFileHandle& handle) {
  if (handle.fd >= 0) close(handle.fd);
  handle.fd = -1;
  if (!handle.temporaryName.empty() && holdsMadeFile(handle, handle.temporaryName))
    unlinkat(handle.directoryFd, handle.temporaryName.c_str(), 0);
  handle.temporaryName.clear();
  bool kept = handle.replacedFd >= 0;
  if (handle.replacedFd >= 0) close(handle.replacedFd);
  if (handle.directoryFd >= 0) close(handle.directoryFd);
  handle.replacedFd = handle.directoryFd = -1;
  return kept;
}

DosResult dosDeviceInformation(const DosFileHandle& handle) {
  DosResult result;
  result.value = handle.deviceInfo;
  return result;
}

DosResult dosSetDeviceInformation(DosFileHandle& handle, uint16_t information) {
  if ((handle.deviceInfo & deviceIsChar) == 0) return failure(dosInvalidFunction, dosInvalidFunction);
  handle.deviceInfo = static_cast<uint16_t>((handle.deviceInfo & 0xFF00) | (information & 0xFF) | deviceIsChar);
  return DosResult{};
}

void dosDiskReset() { sync(); }
