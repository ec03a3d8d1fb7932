// Test helpers for the preview: running a program with its output kept, the routine the real
// dialogue writes, and a small reader of the preview's DXF (entities, blocks, inserts, texts).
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
  double radius = 0, startAngle = 0, endAngle = 0;  // ARC; TEXT: radius is the height
  std::string text;        // TEXT: its text; INSERT: the block's name
};

struct Dxf {
  std::string version;
  std::vector<std::pair<std::string, int>> layers;
  std::map<std::string, Pt> header;                     // point variables ($EXTMIN, ...)
  std::vector<DxfEntity> entities;                      // the ENTITIES section
  std::vector<std::string> blockNames;                  // in the order defined
  std::map<std::string, std::vector<DxfEntity>> blocks;  // each block's entities
  std::vector<std::string> partsOffLayer;  // "VERTEX on X of a POLYLINE on Y" for each part not on its polyline's layer
};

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
