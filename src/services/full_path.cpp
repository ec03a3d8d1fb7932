// The full-path builder of output names: one pass over the name, part by part, with no file
// system access, so that its rules are checked and fuzzed on their own.
#include "services/full_path.h"

#include <cstdint>
#include <cstring>

#include "platform/cp437.h"
#include "platform/dos_files.h"
#include "services/errors.h"

namespace {

constexpr size_t maxFullPath = 129;

bool isRefusedByte(uint8_t byte) { return byte < 0x20 || (byte != 0 && std::strchr("\"+,:;<=>[]|", byte) != nullptr); }

// The scan state of the part being built.
struct PartScan {
  size_t start = 0;  // where the part begins in the path
  int count = 0;     // characters of the base name, or of the extension with its dot
  int dots = 0;      // 1: the part is ".", 2: ".."
  bool hasDot = false;
  bool hasWildcard = false;
};

bool appendToPath(std::string& path, char byte) {
  path += byte;
  return path.size() <= maxFullPath;
}

// Ends a part. A "." part goes with its separator, a ".." part with the part before it and both
// separators. Returns 0, or 64 when ".." would climb above the root; `removed` tells whether the
// separator that ended the part is to be dropped.
int endPart(std::string& path, const PartScan& part, bool& removed) {
  removed = part.dots > 0;
  if (part.dots == 1) path.resize(part.start);
  if (part.dots == 2) {
    size_t separatorBefore = part.start - 1;
    if (separatorBefore <= 2) return error::badFileName;  // index 2 is the root's separator
    path.resize(path.find_last_of("\\/", separatorBefore - 1) + 1);
  }
  return 0;
}

// A dot in a part: ".", "..", the start of the extension, or a refused second dot.
int scanDot(PartScan& part) {
  if (part.dots == 2 || (part.dots == 0 && part.hasDot)) return error::badFileName;
  if (part.dots == 1)
    part.dots = 2;
  else if (part.count == 0)
    part.dots = 1;
  else {
    part.hasDot = true;
    part.count = 1;
  }
  return 0;
}

// An ordinary character: 8 of the base name, a dot put in front of the ninth, 3 of the extension.
int scanCharacter(std::string& path, PartScan& part, char byte) {
  if (part.dots > 0 || isRefusedByte(static_cast<uint8_t>(byte))) return error::badFileName;
  if (byte == '*' || byte == '?') part.hasWildcard = true;
  if (part.hasDot) {
    if (part.count >= 4) return 0;
    part.count += 1;
  } else if (part.count < 8) {
    part.count += 1;
  } else {
    if (!appendToPath(path, '.')) return error::badFileName;
    part.hasDot = true;
    part.count = 2;
  }
  return appendToPath(path, upperCaseAscii(byte)) ? 0 : error::badFileName;
}

}  // namespace

int buildFullPath(const std::string& name, char currentDrive, const std::optional<std::string>& currentDirectory,
                  std::string& fullPath) {
  size_t next = 0;
  char drive = upperCaseAscii(currentDrive);
  if (name.size() >= 2 && name[1] == ':') {
    drive = upperCaseAscii(name[0]);
    next = 2;
  }
  std::string path{drive, ':'};
  if (next == name.size() || !isSeparator(name[next])) {
    if (drive != upperCaseAscii(currentDrive) || !currentDirectory) return error::deviceUnavailable;
    path += '\\';
    path += *currentDirectory;
    if (path.back() != '\\') path += '\\';
    if (path.size() > maxFullPath) return error::badFileName;
  }
  PartScan part;
  part.start = path.size();
  bool removed = false;
  for (; next < name.size() && name[next] != '\0'; ++next) {
    char byte = name[next];
    int failure = 0;
    if (isSeparator(byte)) {
      failure = endPart(path, part, removed);
      if (failure == 0 && !removed && !appendToPath(path, byte)) failure = error::badFileName;
      part = PartScan{};
      part.start = path.size();
    } else if (byte == '.') {
      failure = scanDot(part);
      if (failure == 0 && !appendToPath(path, '.')) failure = error::badFileName;
    } else {
      failure = scanCharacter(path, part, byte);
    }
    if (failure != 0) return failure;
  }
  if (int failure = endPart(path, part, removed)) return failure;
  if (part.hasWildcard && !removed) return error::badFileName;
  fullPath = path;
  return 0;
}
