// The preview in the process for the routines of the answer sets the tests use: reading,
// evaluating against the scene, and writing the DXF and SVG texts (no files); a turned scene
// and the sheet of four placements.
// Run: build/preview_bench (configure with -DHINGECUT_BENCH=ON). bench/preview_run.sh times the
// real binary from start to exit.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "preview/answer_rows.h"
#include "writers/answer_set.h"
#include "preview/dxf_writer.h"
#include "preview/preview_testing.h"
#include "preview/svg_writer.h"
#include "services/output_files.h"
#include "writers/routine_file.h"

namespace {

using namespace preview;

// The routine the program writes for `answers` (name, three layers, two colours, two thicknesses, menu).
std::string routineFor(const std::vector<std::string>& answers) {
  AnswerSet set{answers[0], answers[1], answers[2], answers[3], answers[4],
                answers[5], answers[6], answers[7], answers[8], answers[0] + ".lsp"};
  char directory[] = "/tmp/preview-bench-XXXXXX";
  if (!mkdtemp(directory) || chdir(directory) != 0) std::abort();
  writeRoutineFile(set);
  placeOutputFiles(::Place{0x0001, 0x0151});                  // as the dialogue does once the routine is closed
  std::string written = upperCaseAscii(set.routineFileName);  // the file services store names in upper case
  std::ifstream in(written, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(written.c_str());
  rmdir(directory);
  return text;
}

const std::vector<std::vector<std::string>> answerSets = {
    {"HINGECUT", "", "", "", "", "", "40", "50", ""},
    {"door", "walls", "doors", "arcs", "1", "3", "40", "50", "y"},
    {"words", "WALL", "LEAF", "ARC", "red", "green", "40", "50", "Y"},
    {"thick", "", "", "", "", "", "1E3", "1E3", "y"},
};

void previewInProcess(benchmark::State& state) {
  std::string routine = routineFor(answerSets[state.range(0)]);
  for (auto _ : state) {
    Lisp lisp = previewRoutine(routine, Scene{});
    std::string dxf = dxfText(lisp.drawing);
    std::string svg = svgText(lisp.drawing, "caption");
    benchmark::DoNotOptimize(dxf);
    benchmark::DoNotOptimize(svg);
  }
  state.SetLabel(answerSets[state.range(0)][0]);
}
BENCHMARK(previewInProcess)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

void readAndEvaluateOnly(benchmark::State& state) {
  std::string routine = routineFor(answerSets[0]);
  for (auto _ : state) {
    Lisp lisp = previewRoutine(routine, Scene{});
    benchmark::DoNotOptimize(lisp.drawing.entities.data());
  }
}
BENCHMARK(readAndEvaluateOnly)->Unit(benchmark::kMicrosecond);

// A turned, shifted scene with the far base point: the routine's second branch and a real move.
void turnedScene(benchmark::State& state) {
  std::string routine = routineFor(answerSets[1]);
  Scene scene;
  scene.angle = 30, scene.shift = 250, scene.farBase = true;
  for (auto _ : state) {
    Lisp lisp = previewRoutine(routine, scene);
    std::string dxf = dxfText(lisp.drawing);
    std::string svg = svgText(lisp.drawing, "caption");
    benchmark::DoNotOptimize(dxf);
    benchmark::DoNotOptimize(svg);
  }
}
BENCHMARK(turnedScene)->Unit(benchmark::kMicrosecond);

// The sheet: four runs, the layout, and both texts.
void sheetOfFour(benchmark::State& state) {
  std::string routine = routineFor(answerSets[1]);
  for (auto _ : state) {
    std::vector<Lisp> runs;
    for (const Scene& scene : sheetScenes(Scene{})) runs.push_back(previewRoutine(routine, scene));
    Sheet sheet = sheetOfRuns(std::move(runs));
    std::string dxf = dxfSheetText(sheet);
    std::string svg = svgSheetText(sheet);
    benchmark::DoNotOptimize(dxf);
    benchmark::DoNotOptimize(svg);
  }
}
BENCHMARK(sheetOfFour)->Unit(benchmark::kMicrosecond);

// Finding the answers' rows, which every preview does before it reads: the program's routine, and
// the largest file the preview reads (256 KiB) made of the routine with layer rows added in front
// of its drawing rows, each of which looks for the drawing row after it.
void answerRowsOf(benchmark::State& state) {
  std::string routine = routineFor(answerSets[1]);
  if (state.range(0) == 1) {
    std::string row = "        (command \"layer\" \"m\" \"LEAF\" \"\")\r\n", added;
    while (routine.size() + added.size() + row.size() <= (256 << 10)) added += row;
    routine.insert(routine.find(";   EXECUTE AUTOCAD COMMANDS TO DRAW DOOR"), added);
  }
  for (auto _ : state) {
    AnswerRows rows = findAnswerRows(routine);
    benchmark::DoNotOptimize(rows.answers.data());
  }
  state.SetLabel(state.range(0) == 1 ? "256 KiB" : "routine");
}
BENCHMARK(answerRowsOf)->DenseRange(0, 1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
