// Fuzzes the full-path rules of output names: no crash, no path over 129 bytes, no "." or ".."
// part left, and a result read again as a name gives itself back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "services/full_path.h"

namespace {

// Current directories as function 47h gives them: upper case, 8+3 parts.
const char* const directories[] = {"", "WORK", "A\\B.C\\DEEPER", "PROGRAMF.ILE\\X"};

bool isSeparator(char byte) { return byte == '\\' || byte == '/'; }

bool hasDotPart(const std::string& path) {
  size_t start = 3;
  for (size_t i = 3; i <= path.size(); ++i) {
    if (i < path.size() && !isSeparator(path[i])) continue;
    std::string part = path.substr(start, i - start);
    if (part == "." || part == "..") return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::string directory = directories[data[0] % 4];
  std::string name(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string path;
  if (buildFullPath(name, 'C', directory, path) != 0) return 0;
  if (path.size() > 129 || path.size() < 3 || path[1] != ':' || !isSeparator(path[2])) std::abort();
  if (hasDotPart(path)) std::abort();
  std::string again;
  if (buildFullPath(path, 'C', directory, again) != 0 || again != path) std::abort();
  return 0;
}
