// Test helpers for the preview: running a program with its output kept, the routine the real
// dialogue writes, a small reader of the preview's DXF (entities, blocks, inserts, texts), the
// attributes and numbers of its SVG, and the comparison of entities and the external tools the
// preview tests drive.
#pragma once
#include <map>
#include <string>
#include <vector>

struct Result {
  int status = -1;
  std::string out, err;
};

// Runs `program` with `arguments` in `directory`; standard output and error are kept.
Result runCapturing(const std::string& directory, const std::string& program, const std::vector<std::string>& arguments,
                    const std::vector<std::string>& environment = {});
// hingecut --preview with `arguments`, in `directory`.
Result runPreview(const std::string& directory, const std::vector<std::string>& arguments);
// The routine file the real program writes for the nine `answers` into `directory`; its name.
std::string writeRoutineFile(const std::string& directory, const std::vector<std::string>& answers);

struct Pt {
  double x = 0, y = 0, z = 0;
};

struct DxfEntity {
  std::string type, layer;
  int colour = -1;
  std::vector<Pt> points;  // LINE: its ends; POLYLINE: its vertices; ARC, TEXT, INSERT: one point
  double radius = 0, startAngle = 0, endAngle = 0;  // ARC; TEXT: radius is the height; POLYLINE: its width
  std::string text;                                 // TEXT: its text; INSERT: the block's name
};

struct Dxf {
  std::string version;
  std::vector<std::pair<std::string, int>> layers;
  std::map<std::string, Pt> header;                      // point variables ($EXTMIN, ...)
  std::vector<DxfEntity> entities;                       // the ENTITIES section
  std::vector<std::string> blockNames;                   // in the order defined
  std::map<std::string, std::vector<DxfEntity>> blocks;  // each block's entities
  std::vector<std::string> partsOffLayer;  // "VERTEX on X of a POLYLINE on Y" for each part not on its polyline's layer
};

// `text` without the blanks and CRs around it.
std::string trimmed(const std::string& text);
// A DXF text's groups in order: each code with its value, trimmed.
std::vector<std::pair<int, std::string>> groupPairs(const std::string& text);
Dxf parseDxf(const std::string& text);

// What tests/data/preview/ezdxf_entities.py prints for one file.
struct EzdxfListing {
  std::string file, version;
  int auditErrors = -1, auditFixes = -1;
  std::vector<std::string> fixes;              // each fix the audit made: "code entity-type"
  std::vector<DxfEntity> entities;             // model space
  std::vector<std::vector<DxfEntity>> placed;  // for each entity: what an INSERT places, else empty
};

std::vector<EzdxfListing> readEzdxfListings(const std::string& output);
// `files` (paths in `directory`) read by one start of the script with the system's python3: one
// listing for each, in order; a failed start or a listing out of place is a test failure.
// `output` gets what the script printed, for messages.
std::vector<EzdxfListing> readWithEzdxf(const std::string& directory, const std::vector<std::string>& files,
                                        std::string& output);

// The smaller of the two ways round from angle `x` to angle `y`, in degrees.
double angleGap(double x, double y);
// `got` equals `want` moved by `by`: type, layer, colour, and points, radius and angles within
// `tolerance` (angles to 1e-9 degrees). `source` names what was read, for messages.
void expectSameEntities(const std::vector<DxfEntity>& got, const std::vector<DxfEntity>& want,
                        const std::string& source = "", double tolerance = 1e-9, Pt by = {});

// The value of attribute `name` of the first element in `element` that has it; "" when none has.
std::string attribute(const std::string& element, const std::string& name);
// The numbers written in `text`, in order.
std::vector<double> numbersIn(const std::string& text);

// An external tool the tests need: configuring with the tests checks for it, and its absence fails.
bool toolMissing(const std::string& check);
#define REQUIRE_TOOL(check)                                             \
  do {                                                                  \
    if (toolMissing(check)) FAIL() << "needed tool missing: " << check; \
  } while (0)

// A P5 PGM as pdftoppm -gray writes it, cut into `strips` upright strips of equal width: the
// number of pixels darker than mid-grey in each, left to right; empty for any other file.
std::vector<long> darkPixelsByStrip(const std::string& pgm, int strips);
// BASE.dxf in `directory` printed by LibreCAD to a PDF page and that page made a grey picture at
// 60 dpi: its dark pixels by strip, as darkPixelsByStrip counts them; a failed step is a test
// failure, and gives an empty list.
std::vector<long> darkPixelsOfPrint(const std::string& directory, const std::string& base, int strips);

// The line after "wrote" of a preview whose routine left every setting as it found it.
extern const std::string settingsAsFound;

// The system's python3, which the scripts under tests/data/preview/ run on.
extern const std::string python;
// The path of script `name` under tests/data/preview/.
std::string script(const char* name);
