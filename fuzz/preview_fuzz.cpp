// Arbitrary bytes as a routine file through the reader, the evaluator and the drawing, then the
// DXF and SVG writers: no crash and no hang; an error has a place inside the file and a message;
// a finished run stays within the bounds and gives a DXF that ends with EOF; the answers found
// in it stand on its lines, and the notes naming them are made for any place.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "preview/answer_rows.h"
#include "preview/dxf_writer.h"
#include "preview/preview_testing.h"
#include "preview/svg_writer.h"

namespace {

using namespace preview;

void check(bool condition) {
  if (!condition) std::abort();
}

int linesIn(const std::string& text) {
  int lines = 1;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n'))) ++lines;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  AnswerRows answers = findAnswerRows(text);
  for (const AnswerPlace& a : answers.answers)
    check(a.question >= 1 && a.question <= 8 && a.line >= 1 && a.line <= linesIn(text) && a.column >= 1);
  for (const Warning& w : answerWarnings(answers, 0)) check(w.line >= 1 && w.line <= linesIn(text));
  try {
    Lisp lisp = previewRoutine(text, Scene{});
    check(lisp.steps + lisp.drawing.work <= maxSteps);
    check(lisp.drawing.entities.size() <= maxEntities);
    check(lisp.drawing.pending.empty());
    std::string dxf = dxfText(lisp.drawing);
    check(dxf.size() >= 5 && dxf.compare(dxf.size() - 5, 5, "EOF\r\n") == 0);
    std::string svg = svgText(lisp.drawing, "fuzz");
    check(svg.find("</svg>") != std::string::npos);
    for (const Warning& w : lisp.drawing.warnings) {
      check(w.line >= 1 && w.line <= linesIn(text) && !w.text.empty());
      answerNote(answers, w.line);
    }
  } catch (const PreviewError& error) {
    check(!error.message.empty());
    check(error.line >= 0 && error.line <= linesIn(text));
    check(error.column >= 0);
    check((error.line == 0) == (error.column == 0));
    check(answerNote(answers, error.line).empty() || answers.dialogue);
  }
  return 0;
}
