// Output channels 1-255: names sorted into the service's own devices and DOS full paths, disk files
// opened through the DOS file functions with 512-byte buffers, and every failure as its error.
// A closed disk file waits, written whole, until placeOutputFiles gives every such file its name
// together; an end of the run without that discards them, and the names keep what they held.
//
// The divisions of this file, in order:
//   the service's own devices and the channel record;
//   the channel table: records made and freed, critical errors;
//   opening: own devices, then disk files and DOS devices;
//   writing: buffers handed to the system, columns and the line-width fit;
//   the service's entry points, and the test seam of output_files_testing.h.
#include "services/output_files.h"
#include "services/output_files_testing.h"

#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <vector>

#include "platform/cp437.h"
#include "platform/dos_system.h"
#include "services/console.h"
#include "services/full_path.h"

namespace {

constexpr int channelCount = 255;
constexpr uint8_t modeOutput = 2;
constexpr uint8_t noWidthLimit = 255;
constexpr uint16_t diskBufferSize = 512;

// ---- Own devices and the channel record ----

enum OwnDeviceKind : int8_t {
  throughFileSystem = 0,
  kybdDevice = -1,
  scrnDevice = -2,
  consDevice = -3,
  com1Device = -4,
  com2Device = -5,
  lpt1Device = -6,
  lpt2Device = -7,
  lpt3Device = -8,
  pipeDevice = -9,
};

struct OwnDevice {
  const char* name;
  OwnDeviceKind kind;
};

// clang-format off
const OwnDevice ownDevices[] = {
    {"KYBD", kybdDevice}, {"SCRN", scrnDevice}, {"CONS", consDevice},
    {"COM1", com1Device}, {"COM2", com2Device}, {"LPT1", lpt1Device},
    {"LPT2", lpt2Device}, {"LPT3", lpt3Device}, {"PIPE", pipeDevice},
};
// clang-format on

// One open output channel, kept in the channel table from openOutputFile to closeChannel.
struct ChannelRecord {
  uint8_t mode = 0;        // 2: opened for output
  DosFileHandle osHandle;  // the DOS file handle; not used by the service's own devices
  int8_t deviceKind = 0;   // 0: reached through the file system; negative: own device (-1 KYBD ... -9 PIPE)
  uint8_t width = 255;     // longest line before an item moves to a new line; 255: no limit
  bool isCharDevice = false;
  bool isConsoleInput = false;
  bool isConsoleOutput = false;
  bool truncatePending = false;
  uint16_t bufferSize = 0;  // 512 for a disk file, 1 for a character device
  uint16_t fillCount = 0;
  uint8_t column = 0;  // printable bytes since the last carriage return
  std::unique_ptr<uint8_t[]> buffer;
  std::string fullPath;   // the DOS full path; empty for the service's own devices
  std::string givenName;  // the name as the caller gave it, for the report
};

// The channel table: channel n is entry n - 1; empty when the channel is free. Every error is
// raised with the output name it concerns: the name being opened, or the name the channel was
// opened with (taken before a failing channel is freed).
std::unique_ptr<ChannelRecord> channelTable[channelCount];
std::vector<std::string> placedFiles;  // the host paths of the disk files placed, in order

// The disk files closed so far and not yet placed, in the order they were closed, with the names
// they were opened with.
std::vector<DosFileHandle> writtenFiles;
std::vector<std::string> writtenNames;

std::string trimBlanks(const std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// ---- The channel table ----

bool isOpen(int channel) { return channel >= 1 && channel <= channelCount && channelTable[channel - 1] != nullptr; }

ChannelRecord* openChannelOrFail(int channel, Place at) {
  if (!isOpen(channel)) raiseFileError(error::badFileNameOrNumber, at, "");
  return channelTable[channel - 1].get();
}

// Closes the handle (a failure there is not looked at) and gives the record back; a disk file's
// text goes and its name keeps what it held. True when that name held a file.
bool freeChannel(int channel) {
  std::unique_ptr<ChannelRecord> record = std::move(channelTable[channel - 1]);
  if (record == nullptr || record->deviceKind != throughFileSystem) return false;
  dosClose(record->osHandle);
  return dosDiscardFile(record->osHandle);
}

// A record with its buffer, or none when memory is short: the caller raises "Out of memory".
std::unique_ptr<ChannelRecord> newRecord(int bufferBytes) {
  std::unique_ptr<ChannelRecord> record(new (std::nothrow) ChannelRecord);
  if (record == nullptr) return nullptr;
  if (bufferBytes > 0) {
    record->buffer.reset(new (std::nothrow) uint8_t[bufferBytes]);
    if (record->buffer == nullptr) return nullptr;
  }
  record->mode = modeOutput;
  return record;
}

bool extendedErrorKnown() { return dosVersion().major >= 3; }

bool isSharingViolation(const DosResult& result) {
  return extendedErrorKnown() &&
         (result.extendedError == dosSharingViolation || result.extendedError == dosLockViolation);
}

// A critical-error report ends the call: disk reset for write protection, the channel that was
// being closed freed, then the error.
[[noreturn]] void raiseCriticalError(const DosResult& result, int closingChannel, Place at, const std::string& name) {
  if (result.criticalCondition == criticalWriteProtected && !result.criticalOnCharDevice) dosDiskReset();
  if (closingChannel != 0) freeChannel(closingChannel);
  raiseFileError(criticalErrorNumber(result.criticalCondition, result.extendedError, result.criticalOnCharDevice), at,
                 name);
}

// ---- Opening ----

int8_t ownDeviceKind(const std::string& name) {
  if (name.size() < 5 || name[4] != ':') return throughFileSystem;
  std::string device = upperCaseAscii(name.substr(0, 4));
  for (const OwnDevice& own : ownDevices)
    if (device == own.name) return own.kind;
  return throughFileSystem;
}

bool isDigits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// Communication settings: speed, parity, data bits, stop bits, then RS, CSn, DSn, CDn, LF, PE,
// BIN or ASC; any field may be left empty.
bool validComOptions(const std::string& options) {
  static const char* const speeds[] = {"75", "110", "150", "300", "600", "1200", "1800", "2400", "4800", "9600"};
  std::string text = upperCaseAscii(options);
  size_t field = 0;
  size_t start = 0;
  while (true) {
    size_t comma = text.find(',', start);
    std::string item = trimBlanks(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
    bool valid = item.empty();
    if (field == 0)
      for (const char* speed : speeds) valid = valid || item == speed;
    else if (field == 1)
      valid = valid || (item.size() == 1 && std::strchr("NEOSM", item[0]) != nullptr);
    else if (field == 2)
      valid = valid || (item.size() == 1 && item[0] >= '4' && item[0] <= '8');
    else if (field == 3)
      valid = valid || item == "1" || item == "1.5" || item == "2";
    else
      valid = item == "RS" || item == "LF" || item == "PE" || item == "BIN" || item == "ASC" ||
              ((item.rfind("CS", 0) == 0 || item.rfind("DS", 0) == 0 || item.rfind("CD", 0) == 0) &&
               (item.size() == 2 || isDigits(item.substr(2))));
    if (!valid) return false;
    if (comma == std::string::npos) return true;
    start = comma + 1;
    field += 1;
  }
}

bool validPrinterOptions(const std::string& options) {
  std::string text = upperCaseAscii(trimBlanks(options));
  return text.empty() || text == "BIN";
}

void openOwnDevice(const std::string& name, int8_t kind, int channel, Place at) {
  std::string options = name.substr(5);
  switch (kind) {
    case kybdDevice: raiseFileError(error::badFileMode, at, name);
    case pipeDevice: raiseFileError(error::deviceUnavailable, at, name);
    case com1Device:
    case com2Device:
      // No communication hardware here: valid settings still find no device.
      raiseFileError(validComOptions(options) ? error::deviceUnavailable : error::badFileName, at, name);
    case lpt1Device:
    case lpt2Device:
    case lpt3Device:
      raiseFileError(validPrinterOptions(options) ? error::deviceUnavailable : error::badFileName, at, name);
    default: break;
  }
  std::unique_ptr<ChannelRecord> record = newRecord(0);
  if (record == nullptr) raiseFileError(error::outOfMemory, at, name);
  record->deviceKind = kind;
  record->givenName = name;
  record->width = kind == scrnDevice ? static_cast<uint8_t>(screenWidth()) : noWidthLimit;
  channelTable[channel - 1] = std::move(record);
}

bool isDirectoryFull(const DosResult& result) {
  return result.errorCode == dosAccessDenied && result.extendedError == dosDirectoryFull;
}

// Error numbers for a failed open (3Dh) and a failed create (3Ch) of a disk file. No room for the
// temporary file of an existing one is a full directory, as for a new file.
int openErrorNumber(const DosResult& result) {
  switch (result.errorCode) {
    case dosPathNotFound: return error::pathNotFound;
    case dosFileNotFound: return error::fileNotFound;
    case dosAccessDenied:
      return isSharingViolation(result) ? error::permissionDenied
             : isDirectoryFull(result)  ? error::tooManyFiles
                                        : error::pathFileAccessError;
    default: return error::tooManyFiles;
  }
}

int createErrorNumber(const DosResult& result) {
  if (result.errorCode == dosAccessDenied)
    return !extendedErrorKnown() || result.extendedError == dosDirectoryFull ? error::tooManyFiles
                                                                             : error::pathFileAccessError;
  return result.errorCode == dosFileNotFound ? error::fileNotFound : error::tooManyFiles;
}

// Opens an existing file, or creates a missing one. Either way a disk file's text goes to a
// temporary file, and the name keeps what it holds until the files are placed.
DosFileHandle openOrCreate(const std::string& fullPath, Place at, const std::string& name) {
  DosFileHandle handle;
  DosResult opened = dosOpenForWrite(fullPath, handle);
  if (opened.criticalCondition != noCriticalError) raiseCriticalError(opened, 0, at, name);
  if (opened.ok()) return handle;
  if (opened.errorCode != dosFileNotFound) raiseFileError(openErrorNumber(opened), at, name);
  DosResult creation = dosCreate(fullPath, handle);
  if (creation.criticalCondition != noCriticalError) raiseCriticalError(creation, 0, at, name);
  if (!creation.ok()) raiseFileError(createErrorNumber(creation), at, name);
  return handle;
}

// `name` is the output name as given, for the channel's reports.
void openDiskFile(const std::string& fullPath, const std::string& name, int channel, Place at) {
  for (const std::unique_ptr<ChannelRecord>& other : channelTable)
    if (other != nullptr && other->deviceKind == throughFileSystem && other->fullPath == fullPath)
      raiseFileError(error::fileAlreadyOpen, at, name);
  DosFileHandle handle = openOrCreate(fullPath, at, name);
  std::unique_ptr<ChannelRecord> made = newRecord(diskBufferSize);
  if (made == nullptr) {
    dosClose(handle);
    dosDiscardFile(handle);
    raiseFileError(error::outOfMemory, at, name);
  }
  ChannelRecord* record = made.get();
  record->osHandle = handle;
  record->fullPath = fullPath;
  record->givenName = name;
  record->width = noWidthLimit;
  channelTable[channel - 1] = std::move(made);
  uint16_t information = static_cast<uint16_t>(dosDeviceInformation(handle).value);
  if ((information & deviceIsChar) == 0) {
    record->bufferSize = diskBufferSize;
    record->truncatePending = true;
    return;
  }
  record->isCharDevice = true;
  record->isConsoleInput = (information & deviceConsoleInput) != 0;
  record->isConsoleOutput = (information & deviceConsoleOutput) != 0;
  record->bufferSize = 1;
  DosResult raw =
      dosSetDeviceInformation(record->osHandle, static_cast<uint16_t>((information & 0xFF) | deviceRawMode));
  if (!raw.ok()) {
    freeChannel(channel);
    raiseFileError(error::deviceIoError, at, name);
  }
}

// ---- Writing ----

// A refused write: 57 on a device, 70 or 75 on a disk file; the channel is freed first only while
// it is being closed.
[[noreturn]] void raiseWriteRefusal(int channel, const DosResult& result, bool closing, Place at) {
  const ChannelRecord* record = channelTable[channel - 1].get();
  std::string name = record->givenName;
  if (result.criticalCondition != noCriticalError) raiseCriticalError(result, closing ? channel : 0, at, name);
  int errorNumber = record->isCharDevice         ? error::deviceIoError
                    : isSharingViolation(result) ? error::permissionDenied
                                                 : error::pathFileAccessError;
  if (closing) freeChannel(channel);
  raiseFileError(errorNumber, at, name);
}

// The CON device shown on the terminal display goes through the screen model as teletype output,
// whatever standard output is, so that the renderer's copy of the terminal stays true. Without a
// display, CON is written by the operating system's device.
bool showsOnDisplay(const ChannelRecord* record) { return record->isConsoleOutput && hasTerminalDisplay(); }

void writeToDisplay(const uint8_t* bytes, uint16_t count) {
  for (uint16_t i = 0; i < count; ++i) writeDisplayTeletype(bytes[i]);
}

// Hands the buffer to the operating system; the first time on a replaced file, the old contents
// are cut off first by a write of zero bytes.
// A signal that ends the run is acted on first, while the buffer still holds its bytes: the end
// closes the channel, which writes them out.
void writeOutBuffer(int channel, bool closing, Place at) {
  actOnSignals();
  ChannelRecord* record = channelTable[channel - 1].get();
  uint16_t count = record->fillCount;
  record->fillCount = 0;
  if (record->truncatePending) {
    record->truncatePending = false;
    DosResult cut = dosWrite(record->osHandle, record->buffer.get(), 0);
    if (!cut.ok()) raiseWriteRefusal(channel, cut, closing, at);
  }
  if (count == 0) return;
  if (showsOnDisplay(record)) {
    writeToDisplay(record->buffer.get(), count);
    return;
  }
  DosResult written = dosWrite(record->osHandle, record->buffer.get(), count);
  if (!written.ok()) raiseWriteRefusal(channel, written, closing, at);
  if (written.value >= count) return;  // CON and NUL always take every byte
  int errorNumber = record->isCharDevice ? error::deviceIoError : error::diskFull;
  std::string name = record->givenName;
  freeChannel(channel);
  raiseFileError(errorNumber, at, name);
}

// Everything written reaches the disk before the file may take its name: a disk that cannot hold
// it is full, as for a short write.
void commitFile(int channel, Place at) {
  ChannelRecord* record = channelTable[channel - 1].get();
  DosResult committed = dosCommitFile(record->osHandle);
  if (!committed.ok()) raiseWriteRefusal(channel, committed, true, at);
  if (committed.value != 0) return;
  std::string name = record->givenName;
  freeChannel(channel);
  raiseFileError(error::diskFull, at, name);
}

void countColumn(ChannelRecord* record, uint8_t byte) {
  if (byte == '\r')
    record->column = 0;
  else if (byte >= 0x20)
    record->column = static_cast<uint8_t>(record->column + 1);
}

void putByte(int channel, uint8_t byte, Place at) {
  ChannelRecord* record = channelTable[channel - 1].get();
  if (record->deviceKind == scrnDevice) {
    writeChar(byte);
  } else if (record->deviceKind == consDevice) {
    if (byte == 0xFF) return;
    writeDirectConsole(byte);
  } else {
    if (record->isCharDevice && byte == 0x1A) return;
    if (record->fillCount == record->bufferSize) writeOutBuffer(channel, false, at);
    record->buffer[record->fillCount++] = byte;
  }
  countColumn(record, byte);
}

void putLineEnd(int channel, Place at) {
  putByte(channel, '\r', at);
  if (channelTable[channel - 1]->deviceKind != scrnDevice) putByte(channel, '\n', at);
}

// On a channel with a line width, an item that does not fit in the rest of a started line goes
// to a new line first.
void fitItem(int channel, size_t length, Place at) {
  ChannelRecord* record = channelTable[channel - 1].get();
  if (record->width == noWidthLimit || record->column == 0) return;
  if (static_cast<int>(length) > record->width - record->column) putLineEnd(channel, at);
}

ChannelRecord* outputChannelOrFail(int channel, Place at) {
  ChannelRecord* record = openChannelOrFail(channel, at);
  if (record->mode != modeOutput) raiseFileError(error::badFileMode, at, record->givenName);
  return record;
}

void putText(int channel, const std::string& text, Place at) {
  fitItem(channel, text.size(), at);
  for (char byte : text) putByte(channel, static_cast<uint8_t>(byte), at);
}

}  // namespace

// ---- Entry points ----

int criticalErrorNumber(int condition, int extendedError, bool onCharDevice) {
  if (extendedError == dosSharingViolation || extendedError == dosLockViolation) return error::permissionDenied;
  switch (condition) {
    case criticalWriteProtected: return error::permissionDenied;
    case criticalUnknownUnit: return error::deviceUnavailable;
    case criticalOutOfPaper: return error::outOfPaper;
    case criticalWriteFault: return error::deviceFault;
    default: break;
  }
  if (onCharDevice) return condition == criticalNotReady ? error::deviceTimeout : error::deviceIoError;
  if (condition == criticalNotReady) return error::diskNotReady;
  if (condition == criticalUnknownMedium) return error::diskMediaError;
  return error::deviceIoError;
}

void openOutputFile(const std::string& name, int channel, Place at) {
  if (name.empty()) raiseFileError(error::badFileNameOrNumber, at, name);
  int8_t kind = ownDeviceKind(name);
  std::string fullPath;
  if (kind == throughFileSystem) {
    int drive = dosCurrentDrive();
    std::string directory;
    std::optional<std::string> currentDirectory;
    if (dosCurrentDirectory(drive + 1, directory)) currentDirectory = directory;
    if (int failure = buildFullPath(name, static_cast<char>('A' + drive), currentDirectory, fullPath))
      raiseFileError(failure, at, name);
  }
  if (channel < 1 || channel > channelCount) raiseFileError(error::badFileNameOrNumber, at, name);
  if (channelTable[channel - 1] != nullptr) raiseFileError(error::fileAlreadyOpen, at, name);
  if (kind == throughFileSystem)
    openDiskFile(fullPath, name, channel, at);
  else
    openOwnDevice(name, kind, channel, at);
}

void writeChannelText(int channel, const std::string& text, Place at) {
  outputChannelOrFail(channel, at);
  putText(channel, text, at);
}

void writeChannelLine(int channel, const std::string& text, Place at) {
  ChannelRecord* record = outputChannelOrFail(channel, at);
  putText(channel, text, at);
  putLineEnd(channel, at);
  if (record->isCharDevice) writeOutBuffer(channel, false, at);
}

void closeChannel(int channel, Place at) {
  if (!isOpen(channel)) return;
  ChannelRecord* record = channelTable[channel - 1].get();
  if (record->deviceKind == throughFileSystem && !record->isCharDevice) {
    writeOutBuffer(channel, true, at);
    commitFile(channel, at);
    DosResult closed = dosClose(record->osHandle);
    if (!closed.ok()) raiseWriteRefusal(channel, closed, true, at);
    // The handle now waits for its placing; the record goes without closing anything more.
    writtenFiles.push_back(record->osHandle);
    writtenNames.push_back(record->givenName);
    channelTable[channel - 1].reset();
    return;
  }
  if (record->deviceKind == throughFileSystem) {
    DosResult closed = dosClose(record->osHandle);
    if (!closed.ok()) raiseWriteRefusal(channel, closed, true, at);
  }
  freeChannel(channel);
}

void closeAllChannels(Place at) {
  for (int channel = 1; channel <= channelCount; ++channel) closeChannel(channel, at);
}

void placeOutputFiles(Place at) {
  actOnSignals();
  size_t failedAt = 0;
  DosResult placed = dosPlaceFiles(writtenFiles, failedAt);
  if (placed.ok()) {
    for (const DosFileHandle& file : writtenFiles) placedFiles.push_back(file.hostPath);
    writtenFiles.clear();
    writtenNames.clear();
    return;
  }
  std::string name = writtenNames[failedAt];
  discardOutputFiles();
  int errorNumber = placed.criticalCondition != noCriticalError
                        ? criticalErrorNumber(placed.criticalCondition, placed.extendedError, false)
                    : isDirectoryFull(placed) ? error::tooManyFiles
                                              : error::pathFileAccessError;
  raiseFileError(errorNumber, at, name);
}

std::vector<DiscardedFile> discardOutputFiles() {
  std::vector<DiscardedFile> discarded;
  for (size_t i = 0; i < writtenFiles.size(); ++i)
    discarded.push_back({writtenNames[i], dosDiscardFile(writtenFiles[i])});
  for (int channel = 1; channel <= channelCount; ++channel) {
    if (!isOpen(channel)) continue;
    ChannelRecord* record = channelTable[channel - 1].get();
    bool diskFile = record->deviceKind == throughFileSystem && !record->isCharDevice;
    std::string name = record->givenName;
    bool kept = freeChannel(channel);
    if (diskFile) discarded.push_back({name, kept});
  }
  writtenFiles.clear();
  writtenNames.clear();
  return discarded;
}

const std::vector<std::string>& filesWritten() { return placedFiles; }

// The test seam of output_files_testing.h, declared there for tests only.
int channelWidth(int channel, Place at) { return openChannelOrFail(channel, at)->width; }

int channelColumn(int channel, Place at) { return openChannelOrFail(channel, at)->column; }
