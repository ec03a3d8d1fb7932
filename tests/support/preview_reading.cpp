// Running the preview with its output kept, and reading back the DXF it writes.
#include "preview_reading.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <sstream>

#include <gtest/gtest.h>

#include "program_run.h"

Result runCapturing(const std::string& directory, const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment) {
  std::string outPath = directory + "/.out", errPath = directory + "/.err";
  std::vector<std::string> entries = environment;  // putenv keeps the pointer: copies made before the fork
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t child = fork();
  if (child == 0) {
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    int in = open("/dev/null", O_RDONLY);
    if (out < 0 || err < 0 || in < 0 || chdir(directory.c_str()) != 0) _exit(200);
    dup2(in, 0), dup2(out, 1), dup2(err, 2);
    for (std::string& entry : entries) putenv(entry.data());
    execvp(program.c_str(), argv.data());
    _exit(201);
  }
  int status = 0;
  waitpid(child, &status, 0);
  Result r{shellStatus(status), readFile(outPath), readFile(errPath)};
  unlink(outPath.c_str());
  unlink(errPath.c_str());
  return r;
}

Result runPreview(const std::string& directory, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{"--preview"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return runCapturing(directory, HINGECUT_BINARY, all);
}

std::string writeRoutineFile(const std::string& directory, const std::vector<std::string>& answers) {
  ProgramRun dialogue = runProgram(directory, answersFile(answers));
  EXPECT_EQ(dialogue.exitStatus, 0);
  for (const std::string& name : listDirectory(directory))
    if (name.size() > 4 && name.substr(name.size() - 4) == ".LSP") return name;
  ADD_FAILURE() << "no routine file written";
  return "";
}

std::string trimmed(const std::string& text) {
  size_t start = text.find_first_not_of(" \r"), end = text.find_last_not_of(" \r");
  return start == std::string::npos ? "" : text.substr(start, end - start + 1);
}

std::vector<std::pair<int, std::string>> groupPairs(const std::string& text) {
  std::vector<std::pair<int, std::string>> pairs;
  std::istringstream in(text);
  std::string code, value;
  while (std::getline(in, code) && std::getline(in, value))
    pairs.emplace_back(std::stoi(trimmed(code)), trimmed(value));
  return pairs;
}

namespace {

bool isEntity(const std::string& type) {
  return type == "LINE" || type == "POLYLINE" || type == "ARC" || type == "TEXT" || type == "INSERT";
}

// One group of an entity (not a vertex's).
void readEntityGroup(DxfEntity& e, int c, const std::string& v) {
  if (c == 8) e.layer = v;
  if (c == 62) e.colour = std::stoi(v);
  if (c == 1 || (c == 2 && e.type == "INSERT")) e.text = v;
  if (c == 40) e.radius = std::stod(v);
  if (e.type == "POLYLINE") return;  // its own 10/20/30 is the dummy point
  if (c == 10 || c == 11) e.points.push_back({});
  if (c == 10 || c == 11) e.points.back().x = std::stod(v);
  if (c == 20 || c == 21) e.points.back().y = std::stod(v);
  if (c == 30 || c == 31) e.points.back().z = std::stod(v);
  if (c == 50) e.startAngle = std::stod(v);
  if (c == 51) e.endAngle = std::stod(v);
}

}  // namespace

Dxf parseDxf(const std::string& text) {
  Dxf dxf;
  std::string section, variable, block;
  std::vector<DxfEntity>* list = nullptr;  // where the entities being read go
  DxfEntity* current = nullptr;
  bool inLayer = false, inVertex = false, inBlockHead = false;
  std::string part;  // the VERTEX or SEQEND of a polyline being read
  for (const auto& [c, v] : groupPairs(text)) {
    if (c == 0) {
      bool ofPolyline = list && !list->empty() && list->back().type == "POLYLINE";
      part = ofPolyline && (v == "VERTEX" || v == "SEQEND") ? v : "";
      if (v == "ENDSEC") section.clear();
      inLayer = v == "LAYER" && section == "TABLES";
      if (inLayer) dxf.layers.emplace_back("", -1);
      inBlockHead = v == "BLOCK" && section == "BLOCKS";
      if (v == "ENDBLK") list = nullptr;
      current = nullptr;
      inVertex = v == "VERTEX" && list && !list->empty();
      if (inVertex) list->back().points.push_back({});
      if (list && isEntity(v)) {
        list->push_back({v, "", -1, {}, 0, 0, 0, ""});
        current = &list->back();
      }
      continue;
    }
    if (c == 2 && section.empty()) {
      section = v;
      if (v == "ENTITIES") list = &dxf.entities;
    }
    if (inBlockHead && c == 2) {
      dxf.blockNames.push_back(v);
      list = &dxf.blocks[v];
    }
    if (section == "HEADER" && c == 9) variable = v;
    if (section == "HEADER" && c == 1 && variable == "$ACADVER") dxf.version = v;
    if (section == "HEADER" && (c == 10 || c == 20 || c == 30)) {
      Pt& p = dxf.header[variable];
      (c == 10 ? p.x : c == 20 ? p.y : p.z) = std::stod(v);
    }
    if (inLayer && c == 2) dxf.layers.back().first = v;
    if (inLayer && c == 62) dxf.layers.back().second = std::stoi(v);
    if (!part.empty() && c == 8 && v != list->back().layer)
      dxf.partsOffLayer.push_back(part + " on " + v + " of a POLYLINE on " + list->back().layer);
    if (inVertex && (c == 10 || c == 20 || c == 30)) {
      Pt& p = list->back().points.back();
      (c == 10 ? p.x : c == 20 ? p.y : p.z) = std::stod(v);
    }
    if (current) readEntityGroup(*current, c, v);
  }
  return dxf;
}

namespace {

// One entity line of the listing: "KIND layer colour" and the kind's numbers.
DxfEntity listedEntity(std::istringstream& words, const std::string& kind) {
  DxfEntity e;
  e.type = kind;
  words >> e.layer >> e.colour;
  size_t count = kind == "LINE" ? 2 : kind == "POLYLINE" ? 0 : 1;
  if (kind == "POLYLINE") words >> count;
  if (kind == "INSERT") words >> e.text;
  for (size_t i = 0; i < count; ++i) {
    Pt p;
    words >> p.x >> p.y >> p.z;
    e.points.push_back(p);
  }
  if (kind == "ARC") words >> e.radius >> e.startAngle >> e.endAngle;
  if (kind == "TEXT") {
    words >> e.radius;
    std::getline(words >> std::ws, e.text);
  }
  return e;
}

}  // namespace

std::vector<EzdxfListing> readEzdxfListings(const std::string& output) {
  std::vector<EzdxfListing> files;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string kind;
    words >> kind;
    if (kind == "FILE") {
      files.emplace_back();
      words >> files.back().file;
    }
    if (files.empty()) continue;
    EzdxfListing& f = files.back();
    bool placed = kind == "IN";
    if (placed) words >> kind;
    if (kind == "AUDIT") words >> f.auditErrors >> f.auditFixes;
    if (kind == "FIX") f.fixes.push_back(line.substr(4));
    if (kind == "VERSION") words >> f.version;
    if (kind != "LINE" && kind != "POLYLINE" && kind != "ARC" && kind != "TEXT" && kind != "INSERT") continue;
    DxfEntity e = listedEntity(words, kind);
    if (placed && !f.placed.empty()) {
      f.placed.back().push_back(e);
    } else if (!placed) {
      f.entities.push_back(e);
      f.placed.emplace_back();
    }
  }
  return files;
}

std::vector<EzdxfListing> readWithEzdxf(const std::string& directory, const std::vector<std::string>& files,
                                        std::string& output) {
  std::vector<std::string> arguments{script("ezdxf_entities.py")};
  arguments.insert(arguments.end(), files.begin(), files.end());
  Result listing = runCapturing(directory, python, arguments);
  output = listing.out;
  EXPECT_EQ(listing.status, 0) << listing.err;
  if (listing.status != 0) return {};
  std::vector<EzdxfListing> seen = readEzdxfListings(listing.out);
  for (size_t i = 0; i < seen.size() && i < files.size(); ++i) EXPECT_EQ(seen[i].file, files[i]);
  return seen;
}

double angleGap(double x, double y) {
  double d = std::fmod(std::fabs(x - y), 360.0);
  return std::min(d, 360 - d);
}

void expectSameEntities(const std::vector<DxfEntity>& got, const std::vector<DxfEntity>& want,
                        const std::string& source, double tolerance, Pt by) {
  ASSERT_EQ(got.size(), want.size()) << source;
  for (size_t i = 0; i < want.size(); ++i) {
    SCOPED_TRACE(source + (source.empty() ? "" : " ") + "entity " + std::to_string(i) + " " + want[i].type);
    EXPECT_EQ(got[i].type, want[i].type);
    EXPECT_EQ(got[i].layer, want[i].layer);
    EXPECT_EQ(got[i].colour, want[i].colour);
    ASSERT_EQ(got[i].points.size(), want[i].points.size());
    for (size_t k = 0; k < want[i].points.size(); ++k) {
      EXPECT_NEAR(got[i].points[k].x, want[i].points[k].x + by.x, tolerance) << "point " << k;
      EXPECT_NEAR(got[i].points[k].y, want[i].points[k].y + by.y, tolerance) << "point " << k;
      EXPECT_NEAR(got[i].points[k].z, 0, 1e-9) << "point " << k;
    }
    EXPECT_NEAR(got[i].radius, want[i].radius, tolerance);
    EXPECT_NEAR(angleGap(got[i].startAngle, want[i].startAngle), 0, 1e-9);
    EXPECT_NEAR(angleGap(got[i].endAngle, want[i].endAngle), 0, 1e-9);
  }
}

std::string attribute(const std::string& element, const std::string& name) {
  std::smatch found;
  if (!std::regex_search(element, found, std::regex(" " + name + "=\"([^\"]*)\""))) return "";
  return found[1];
}

std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> numbers;
  static const std::regex number("-?[0-9]+(\\.[0-9]+)?([eE][-+]?[0-9]+)?");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), number); it != std::sregex_iterator(); ++it)
    numbers.push_back(std::stod(it->str()));
  return numbers;
}

bool toolMissing(const std::string& check) { return std::system(("(" + check + ") >/dev/null 2>&1").c_str()) != 0; }

const std::string settingsAsFound =
    "hingecut: settings as found: CMDECHO, HIGHLIGHT, OSMODE, BLIPMODE, CECOLOR, CLAYER, screen menu\n";

const std::string python = "/usr/bin/python3";

std::string script(const char* name) { return std::string(HINGECUT_SOURCE_DIR) + "/tests/data/preview/" + name; }

std::vector<long> darkPixelsByStrip(const std::string& pgm, int strips) {
  std::istringstream in(pgm);
  std::string magic;
  int width = 0, height = 0, maximum = 0;
  in >> magic >> width >> height >> maximum;
  in.get();
  std::vector<long> dark(strips, 0);
  if (magic != "P5" || maximum != 255) return {};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) dark[x * strips / width] += static_cast<unsigned char>(in.get()) < 128;
  return dark;
}

std::vector<long> darkPixelsOfPrint(const std::string& directory, const std::string& base, int strips) {
  Result print = runCapturing(directory, "librecad", {"dxf2pdf", "-a", "-o", base + ".pdf", base + ".dxf"},
                              {"QT_QPA_PLATFORM=offscreen"});
  EXPECT_EQ(print.status, 0) << print.err;
  EXPECT_TRUE(fileExists(directory + "/" + base + ".pdf")) << print.out << print.err;
  Result page = runCapturing(directory, "pdftoppm", {"-gray", "-r", "60", "-singlefile", base + ".pdf", "page"});
  EXPECT_EQ(page.status, 0) << page.err;
  if (print.status != 0 || page.status != 0) return {};
  return darkPixelsByStrip(readFile(directory + "/page.pgm"), strips);
}
