// The DOS file functions of interrupt 21h that the output channels use, emulated on Linux:
// drive and directory, open, create, write, close, device information; results as DOS error codes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/types.h>

// Host file names are the UTF-8 of the code page 437 names, both ways:
//   A name the program creates is written with each byte as the UTF-8 of its glyph: the answer
//   doé (code page 437 bytes 64 6F 82) gives the host file "DOé.LSP" (44 4F C3 A9 2E 4C 53 50).
//   An existing host name is read in its code page 437 form: when it is UTF-8 and every character
//   has a code page 437 glyph, those glyphs' bytes; otherwise (not UTF-8, such as a Latin-1 name,
//   or a character code page 437 lacks) its raw bytes, one byte one character.
//
// Drives on Linux:
//   C: is the host root "/" and the only drive; it is always the current drive.
//   The current directory of C: is the host's working directory, each directory name in its code
//   page 437 form (above) and "/" as "\", so that it is looked up as the same host directory.
//   No other drive exists: its current directory cannot be read (a relative name on it is
//   "Device unavailable" for the caller), and any path on it is not found (error code 3).
//
// A DOS full path is mapped to a host path part by part, from the root. Each part is looked up
// in its host directory: the entry with the part's host spelling first, else one whose code page
// 437 form equals the part with the letters a-z taken as A-Z (no other character changes case);
// of several such entries the one first in byte order wins. An empty part, or a directory part
// that is missing or not a directory, gives error code 3.
//
// A disk file is never written in place. Opening or creating one makes a new temporary file in
// the directory of its name (the name's link followed as below) that the handle writes to; the
// name keeps what it holds until dosPlaceFiles gives it the temporary file, and dosDiscardFile
// removes the temporary file, leaving the name as it was. An existing file of the name is held
// open and locked (below) until then, and its permission bits (and owner and group, where the
// user may set them) pass to the new file; a new file gets 0666 less the umask.
//
// The last part, when it is no device name (below), is opened as a regular file only, so that no
// one else's link or special file can turn the output elsewhere:
//   a symbolic link is followed only when the running user owns it (its target is checked the
//   same way); another user's link gives code 5, as a file that may not be written;
//   a FIFO, socket or device node gives code 5 at once and is left as it is: it is never opened
//   for writing, so nothing waits for a reader and no reader sees an end of file.
//
// A last part whose base name (before any dot) is CON, PRN, AUX, NUL, COM1-COM4 or LPT1-LPT3 is
// that device, whatever directory precedes it: NUL discards the text; CON writes its bytes to
// standard output (the output-file service shows CON on the terminal display itself); PRN, AUX, COMn and LPTn have
// no hardware and report "not ready" (a critical error on a character device) on every write.

// The separators of a DOS path: the backslash, and the slash, which DOS takes as one too.
inline bool isSeparator(char byte) { return byte == '\\' || byte == '/'; }

// DOS error codes (function 59h numbering) used here.
enum DosErrorCode : int {
  dosOk = 0,
  dosFileNotFound = 2,
  dosPathNotFound = 3,
  dosTooManyOpenFiles = 4,
  dosAccessDenied = 5,
  dosInvalidFunction = 1,
  dosGeneralFailure = 0x1F,
  dosSharingViolation = 0x20,
  dosLockViolation = 0x21,
  dosDirectoryFull = 0x52,
};

// Critical-error conditions (the code the critical-error handler is given).
enum DosCriticalCondition : int {
  noCriticalError = -1,
  criticalWriteProtected = 0,
  criticalUnknownUnit = 1,
  criticalNotReady = 2,
  criticalUnknownMedium = 7,
  criticalOutOfPaper = 9,
  criticalWriteFault = 0x0A,
  criticalGeneralFailure = 0x0C,
};

// Device information word (function 44h, subfunction 0).
enum DosDeviceBits : uint16_t {
  deviceConsoleInput = 0x01,
  deviceConsoleOutput = 0x02,
  deviceNull = 0x04,
  deviceRawMode = 0x20,
  deviceIsChar = 0x80,
  diskDriveC = 0x02,  // a disk file: the drive number in bits 0-5
};

enum class DosDevice : uint8_t { diskFile, nul, con, noHardware };

// What DOS keeps about an open handle: the host descriptor and what the handle is. A disk file's
// descriptor is its temporary file; the rest says where the file goes when it is placed, and
// stays after dosClose until dosPlaceFiles or dosDiscardFile.
struct DosFileHandle {
  int fd = -1;
  DosDevice device = DosDevice::diskFile;
  uint16_t deviceInfo = 0;
  std::string hostPath;       // a disk file: the host path it was opened under (a link's own name)
  int directoryFd = -1;       // the directory of the name and the temporary file
  std::string name;           // the host name the file takes
  std::string temporaryName;  // the temporary file in that directory; empty once it is gone
  int replacedFd = -1;        // the file the name holds now, open and locked; -1: none
  dev_t madeDevice = 0;       // the temporary file's identity, to know it again under the name
  ino_t madeInode = 0;
};

// A fresh name for a temporary file beside `name`: hidden (a leading dot), random, with the
// extension of `name`; no DOS name can reach it. The dialogue's files and the preview's use it.
std::string hiddenTemporaryName(const std::string& name);

// How a temporary file took its name: swapped with the entry that held it (now under the
// temporary name), given a name nothing held, renamed plainly on a file system without exchange
// (which cannot be taken back), or not at all (errno says why; EISDIR for a directory there).
enum class Placed { failed, exchanged, fresh, plain };
// Renames `made` over `name` in `directory` so that, but for `plain`, it can be taken back.
Placed renameUndoably(int directory, const std::string& made, const std::string& name);

// The outcome of one call. A failed call has errorCode set, and extendedError as function 59h
// would give it right after. A call ended by a critical-error report has criticalCondition set
// (and criticalOnCharDevice when the report names a character device).
struct DosResult {
  int value = 0;  // bytes written, or the device information word
  int errorCode = dosOk;
  int extendedError = dosOk;
  int criticalCondition = noCriticalError;
  bool criticalOnCharDevice = false;
  bool ok() const { return errorCode == dosOk && criticalCondition == noCriticalError; }
};

// Function 19h: the current drive, 0 for A. Always 2 (C:).
int dosCurrentDrive();
// Function 47h for drive 1 = A, 2 = B, ...: false when the drive is invalid or the host working
// directory cannot be read. `directory` has no drive and no leading backslash.
bool dosCurrentDirectory(int drive, std::string& directory);

// Function 3Dh with access code 1 (write only), compatibility sharing, for an existing file:
// takes an exclusive, non-blocking write lock on it (a conflict is code 5 with extended error
// 20h) and makes the temporary file that stands for it. A file with no write permission bit at
// all counts as read-only (code 5), for root too, and so do a directory, another user's link and
// a special file (see above). No room for the temporary file (ENOSPC, EDQUOT) is a full
// directory: code 5 with extended error 52h.
DosResult dosOpenForWrite(const std::string& dosFullPath, DosFileHandle& handle);
// Function 3Ch with attribute 0: the temporary file of a new file (or of an existing one, as
// dosOpenForWrite); nothing appears under the name before dosPlaceFiles. No room for a new entry
// (ENOSPC, EDQUOT) is a full directory: code 5 with extended error 52h.
DosResult dosCreate(const std::string& dosFullPath, DosFileHandle& handle);
// Function 40h: count 0 cuts a disk file off at the current position. A write the disk cannot
// take completely returns the count that fitted, without an error.
DosResult dosWrite(DosFileHandle& handle, const uint8_t* bytes, size_t count);
// Function 3Eh. A disk file's temporary file stays, to be placed or discarded.
DosResult dosClose(DosFileHandle& handle);
// Function 68h, commit file: everything written to a disk file reaches the disk (fsync). value is
// 0 when the disk cannot hold it (ENOSPC, EDQUOT), else 1; a device has nothing to commit.
DosResult dosCommitFile(DosFileHandle& handle);
// Gives every closed disk file its name, in order, each rename atomic. When one fails, the names
// already given are taken back (where the file system can swap names, and only while a name still
// holds the file this run wrote) and `failedAt` is its index; every file is then still to be
// discarded. On success the earlier files are gone and each handle is done with.
DosResult dosPlaceFiles(std::vector<DosFileHandle>& files, size_t& failedAt);
// Removes a disk file's temporary file and lets go of the file of its name, which stays as it is.
// True when the name held a file (it was kept).
bool dosDiscardFile(DosFileHandle& handle);
// Function 44h, subfunction 0: the device information word in value.
DosResult dosDeviceInformation(const DosFileHandle& handle);
// Function 44h, subfunction 1: only the low byte is taken (the raw-mode bit for a device);
// code 1 for a disk file.
DosResult dosSetDeviceInformation(DosFileHandle& handle, uint16_t information);
// Function 0Dh: writes out everything the host still holds.
void dosDiskReset();
