// Holds every source under src/ to the layer order written in src/layers.txt: an include of a
// layer the file may not see, or of a test seam other than the file's own, fails naming the
// file, its line and the include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;
using Visible = std::map<std::string, std::set<std::string>>;

const fs::path sourceRoot = fs::path(HINGECUT_SOURCE_DIR) / "src";

// Each layer with the layers it may include, its own among them.
Visible readLayerOrder(const fs::path& file) {
  Visible visible;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string layer = line.substr(0, colon);
    std::istringstream rest(line.substr(colon + 1));
    visible[layer].insert(layer);
    for (std::string seen; rest >> seen;) visible[layer].insert(seen);
  }
  return visible;
}

// The header of a line `#include "layer/name.h"`, or "" for any other line.
std::string includedHeader(const std::string& line) {
  size_t at = line.find_first_not_of(" \t");
  if (at == std::string::npos || line[at] != '#') return "";
  at = line.find_first_not_of(" \t", at + 1);
  if (at == std::string::npos || line.compare(at, 7, "include") != 0) return "";
  size_t open = line.find('"', at + 7);
  size_t close = open == std::string::npos ? open : line.find('"', open + 1);
  if (close == std::string::npos) return "";
  std::string header = line.substr(open + 1, close - open - 1);
  return header.find('/') == std::string::npos ? "" : header;
}

// The seam `file` defines, which it includes to have its functions declared once: layer/name.cpp
// defines the seam layer/name_testing.h.
bool isOwnSeam(const std::string& header, const fs::path& file) {
  if (file.extension() != ".cpp") return false;
  return header == file.parent_path().filename().string() + "/" + file.stem().string() + "_testing.h";
}

// Every include of a header under src/ that `file` may not have, one line each.
std::vector<std::string> forbiddenIncludes(const Visible& visible, const std::string& layer, const fs::path& file) {
  std::vector<std::string> faults;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::string header = includedHeader(line);
    if (header.empty()) continue;
    std::string where = fs::relative(file, sourceRoot.parent_path()).string() + ":" + std::to_string(number) + ": ";
    if (header.ends_with("_testing.h") && !isOwnSeam(header, file)) {
      faults.push_back(where + "includes the test seam " + header);
    } else if (!visible.at(layer).contains(header.substr(0, header.find('/')))) {
      faults.push_back(where + "layer " + layer + " may not include " + header);
    }
  }
  return faults;
}

TEST(Layering, TheLayerOrderNamesEveryFolderUnderSrc) {
  Visible visible = readLayerOrder(sourceRoot / "layers.txt");
  ASSERT_FALSE(visible.empty());
  for (const fs::directory_entry& entry : fs::directory_iterator(sourceRoot)) {
    if (entry.is_directory()) {
      EXPECT_TRUE(visible.contains(entry.path().filename().string())) << entry.path();
    }
  }
  for (const auto& [layer, seen] : visible)
    for (const std::string& other : seen) EXPECT_TRUE(visible.contains(other)) << layer << " sees unknown " << other;
}

TEST(Layering, NoSourceIncludesALayerItMayNotSee) {
  Visible visible = readLayerOrder(sourceRoot / "layers.txt");
  std::vector<std::string> faults;
  for (const auto& [layer, seen] : visible) {
    if (!fs::is_directory(sourceRoot / layer)) continue;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(sourceRoot / layer)) {
      if (!entry.is_regular_file()) continue;
      std::vector<std::string> found = forbiddenIncludes(visible, layer, entry.path());
      faults.insert(faults.end(), found.begin(), found.end());
    }
  }
  std::string report;
  for (const std::string& f : faults) report += f + "\n";
  EXPECT_TRUE(faults.empty()) << report;
}

// The rule for seams on files of its own: only the source that defines a seam includes it.
TEST(Layering, OnlyTheSourceThatDefinesASeamIncludesIt) {
  struct Case {
    const char* file;
    const char* include;
    bool allowed;
  };
  const Case cases[] = {
      {"services/console.cpp", "services/console_testing.h", true},
      {"services/line_entry.cpp", "services/console_testing.h", false},
      {"services/console.h", "services/console_testing.h", false},
      {"writers/console.cpp", "services/console_testing.h", false},
  };
  Visible visible = readLayerOrder(sourceRoot / "layers.txt");
  TempDir root;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " including " + c.include);
    fs::path file = fs::path(root.path()) / c.file;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "// A file.\n#include \"" << c.include << "\"\n";
    std::string layer = file.parent_path().filename().string();
    EXPECT_EQ(forbiddenIncludes(visible, layer, file).empty(), c.allowed);
  }
}

}  // namespace
