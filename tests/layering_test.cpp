// Holds every source under src/ to the layer order written in src/layers.txt: an include of a
// layer the file may not see, or of a test seam, fails naming the file, its line and the include.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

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

// Every include of a header under src/ that `file` may not have, one line each.
std::vector<std::string> forbiddenIncludes(const Visible& visible, const std::string& layer, const fs::path& file) {
  static const std::regex include(R"(^\s*#\s*include\s*"([a-z_]+)/([^"]+)\")");
  std::vector<std::string> faults;
  std::ifstream in(file);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::smatch m;
    if (!std::regex_search(line, m, include)) continue;
    std::string where = fs::relative(file, sourceRoot.parent_path()).string() + ":" + std::to_string(number) + ": ";
    std::string header = m[1].str() + "/" + m[2].str();
    if (header.ends_with("_testing.h")) {
      faults.push_back(where + "includes the test seam " + header);
    } else if (!visible.at(layer).contains(m[1].str())) {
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

}  // namespace
