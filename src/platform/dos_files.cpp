// The DOS file functions on Linux: DOS full paths looked up part by part in the host file system,
// exclusive write locks for sharing, devices by name, and host errors turned into DOS codes.
#include "platform/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/cp437.h"
#include "platform/std_handles.h"

namespace {

constexpr int driveNumberC = 3;  // function 47h numbering: 1 = A

struct ErrnoRow {
  int hostErrno;
  int errorCode;
  int criticalCondition;
};

// The one errno table. Codes absent here are a general failure (1Fh).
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

bool isSeparator(char byte) { return byte == '\\' || byte == '/'; }


bool sameIgnoringCase(const std::string& hostName, const std::string& part) {
  if (hostName.size() != part.size()) return false;
  for (size_t i = 0; i < part.size(); ++i)
    if (upperCaseAscii(hostName[i]) != upperCaseAscii(part[i])) return false;
  return true;
}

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

// The host entry for one part: exact spelling first, else the first case-insensitive match in
// byte order. False when there is none.
bool findEntry(const std::string& directory, const std::string& part, std::string& hostPath) {
  struct stat info;
  std::string exact = joinHost(directory, part);
  if (stat(exact.c_str(), &info) == 0) {
    hostPath = exact;
    return true;
  }
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return false;
  std::string best;
  bool found = false;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name == "." || name == ".." || !sameIgnoringCase(name, part)) continue;
    if (!found || name < best) best = name;
    found = true;
  }
  closedir(dir);
  if (found) hostPath = joinHost(directory, best);
  return found;
}

bool isDirectory(const std::string& hostPath) {
  struct stat info;
  return stat(hostPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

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
    case DosDevice::diskFile:
    case DosDevice::hostCharDevice: break;
  }
  return DosResult{};
}

bool meansDiskFull(int hostErrno) { return hostErrno == ENOSPC || hostErrno == EFBIG || hostErrno == EDQUOT; }

// A read-only file (no write bit at all) or a directory refuses output, as DOS attributes do.
bool refusesOutput(const struct stat& info) {
  return S_ISDIR(info.st_mode) || (S_ISREG(info.st_mode) && (info.st_mode & 0222) == 0);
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

// Open (3Dh) and create (3Ch) share this: the path, the device names, the checks and the lock.
DosResult openHostFile(const std::string& dosFullPath, DosFileHandle& handle, bool create) {
  if (!isOnDriveC(dosFullPath)) return failure(dosPathNotFound, dosPathNotFound);
  DosDevice device = dosDeviceOfPath(dosFullPath);
  if (device != DosDevice::diskFile) return openDevice(device, handle);
  std::string hostPath;
  bool exists = false;
  if (int code = dosHostPath(dosFullPath, hostPath, exists)) return failure(code, code);
  if (!exists && !create) return failure(dosFileNotFound, dosFileNotFound);
  struct stat info;
  if (exists && stat(hostPath.c_str(), &info) == 0 && refusesOutput(info))
    return failure(dosAccessDenied, dosAccessDenied);
  int flags = O_WRONLY | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0);
  int fd = open(hostPath.c_str(), flags, 0666);
  // No room for a new entry is DOS's full directory: access denied, extended error 52h.
  if (fd < 0 && meansDiskFull(errno)) return failure(dosAccessDenied, dosDirectoryFull);
  if (fd < 0) return dosResultFromErrno(errno, false);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  fstat(fd, &info);
  if (S_ISREG(info.st_mode) && !lockForWriting(fd)) {
    close(fd);
    return failure(dosAccessDenied, dosSharingViolation);
  }
  if (create && S_ISREG(info.st_mode) && ftruncate(fd, 0) != 0) {
    int hostErrno = errno;
    close(fd);
    return dosResultFromErrno(hostErrno, false);
  }
  handle = DosFileHandle{};
  handle.fd = fd;
  handle.device = S_ISCHR(info.st_mode) ? DosDevice::hostCharDevice : DosDevice::diskFile;
  handle.deviceInfo = S_ISCHR(info.st_mode) ? uint16_t{deviceIsChar} : uint16_t{diskDriveC};
  return DosResult{};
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
      result = dosResultFromErrno(errno, false);
      result.criticalOnCharDevice = handle.device == DosDevice::hostCharDevice;
      return result;
    }
    done += static_cast<size_t>(put);
  }
  result.value = static_cast<int>(done);
  return result;
}

}  // namespace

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
  directory.assign(host + 1);
  for (char& byte : directory)
    if (byte == '/') byte = '\\';
  return true;
}

int dosHostPath(const std::string& dosFullPath, std::string& hostPath, bool& lastPartExists) {
  if (!isOnDriveC(dosFullPath)) return dosPathNotFound;
  std::vector<std::string> parts = pathParts(dosFullPath);
  std::string host = "/";
  for (size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string next;
    if (parts[i].empty() || !findEntry(host, parts[i], next) || !isDirectory(next)) return dosPathNotFound;
    host = next;
  }
  const std::string& last = parts.back();
  if (last.empty()) return dosPathNotFound;
  lastPartExists = findEntry(host, last, hostPath);
  if (!lastPartExists) hostPath = joinHost(host, last);
  return dosOk;
}

DosDevice dosDeviceOfPath(const std::string& dosFullPath) {
  static const char* const noHardwareNames[] = {"PRN",  "AUX",  "COM1", "COM2", "COM3",
                                                "COM4", "LPT1", "LPT2", "LPT3"};
  size_t start = dosFullPath.find_last_of("\\/");
  std::string base = dosFullPath.substr(start == std::string::npos ? 0 : start + 1);
  base = base.substr(0, base.find('.'));
  for (char& byte : base) byte = upperCaseAscii(byte);
  if (base == "NUL") return DosDevice::nul;
  if (base == "CON") return DosDevice::con;
  for (const char* name : noHardwareNames)
    if (base == name) return DosDevice::noHardware;
  return DosDevice::diskFile;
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
    case DosDevice::diskFile:
    case DosDevice::hostCharDevice: break;
  }
  return writeHostFile(handle, bytes, count);
}

DosResult dosClose(DosFileHandle& handle) {
  DosResult result;
  if (handle.fd >= 0 && close(handle.fd) != 0 && errno != EINTR) result = dosResultFromErrno(errno, false);
  handle.fd = -1;
  return result;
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
