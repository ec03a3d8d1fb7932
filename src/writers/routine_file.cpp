// The door routine file: the template of 119 rows as data, written row by row and piece by piece,
// so that a failing number leaves exactly the rows and pieces in front of it in the file.
#include "writers/routine_file.h"
#include "writers/routine_file_testing.h"

#include <string>
#include <vector>

#include "services/numeric_text.h"
#include "services/output_files.h"

namespace {

// When a row is written.
enum class When {
  always,
  menuWanted,
  leafLayerGiven,
  leafColourGiven,
  leafColourEmpty,
  arcLayerGiven,
  arcColourGiven,
  arcColourEmpty,
  wallLayerGiven,
  wallLayerEmpty,
  menuNotWanted,
};

enum class PieceKind { text, quote, answer, number };
// An answer of the set, named by its member as the dialogue's questions name theirs.
using Field = std::string AnswerSet::*;

// One piece of a row: a literal text, one double quote, an answer's text, or an answer's number item.
struct Piece {
  PieceKind kind;
  const char* text = "";
  Field field = nullptr;
  Piece(const char* literal) : kind(PieceKind::text), text(literal) {}  // NOLINT: rows read as the table does
  Piece(PieceKind k, Field f) : kind(k), field(f) {}
};

struct Row {
  int number;
  When when;
  std::vector<Piece> pieces;  // none: an empty line
};

const Piece Q(PieceKind::quote, nullptr);
const Piece routineName(PieceKind::answer, &AnswerSet::routineName);
const Piece leafLayer(PieceKind::answer, &AnswerSet::leafLayer);
const Piece arcLayer(PieceKind::answer, &AnswerSet::arcLayer);
const Piece wallLayer(PieceKind::answer, &AnswerSet::wallLayer);
const Piece notice(makersNotice);
Piece N(Field field) { return Piece(PieceKind::number, field); }
constexpr Field jambThickness = &AnswerSet::jambThickness;
constexpr Field leafThickness = &AnswerSet::leafThickness;
constexpr Field leafColour = &AnswerSet::leafColour;
constexpr Field arcColour = &AnswerSet::arcColour;

// The template, row for row. Q is one double quote; N(field) the number item of an answer.
// Rows keep their numbers (and so their error places); rows 109 and 110, written after rows 37
// and 42, are the later ones: the direction pick snapped apart from its prompt, and the
// opposite pick moved to the foot of the perpendicular from the hinge point. Rows 111 to 120
// save and restore the settings the routine changes, through an *error* handler on Esc or an
// error too (113 with the menu, 114 without), refuse an Enter, zero or negative width and an
// Enter at the direction, ask again after a pick on nothing, and take a LINE wall's direction
// from the line itself. A place has room for 16 pieces in a row, so rows 111, 113 and 114 hold
// their quotes inside their literals, one piece for each form.
// clang-format off
const std::vector<Row> routineTemplate = {
    {  1, When::always, {";----------------------------------------------------------------------------"}},
    {  2, When::always, {";                           ", routineName, ".LSP"}},
    {  3, When::always, {";                     Parametric Door Generation"}},
    {  4, When::always, {";             ", notice}},
    {  5, When::always, {";----------------------------------------------------------------------------"}},
    {  6, When::always, {}},
    {  7, When::always, {"        (defun c:", routineName, "()"}},
    {  8, When::always, {}},
    {  9, When::always, {";   SET VARIABLES AND SAVE ENVIRONMENT"}},
    { 10, When::always, {}},
    {111, When::always, {"        (setq ce (getvar \"cmdecho\") ", "hl (getvar \"highlight\") ",
                          "om (getvar \"osmode\") ", "bm (getvar \"blipmode\"))"}},
    { 11, When::always, {"        (setvar ", Q, "cmdecho", Q, " 0)"}},
    { 12, When::always, {"        (setvar ", Q, "highlight", Q, " 0)"}},
    { 13, When::always, {"        (setq lay (getvar ", Q, "clayer", Q, "))"}},
    { 14, When::always, {"        (setq c (getvar ", Q, "cecolor", Q, "))"}},
    {112, When::always, {"        (setq olderr *error*)"}},
    {113, When::menuWanted, {"        (defun *error* (msg) ", "(setq *error* olderr) ", "(setvar \"cecolor\" c) ",
                          "(setvar \"clayer\" lay) ", "(setvar \"osmode\" om) ", "(setvar \"highlight\" hl) ",
                          "(if bm (setvar \"blipmode\" bm)) ", "(menucmd \"s=*\") ",
                          "(setvar \"cmdecho\" ce) ",
                          "(if (/= msg \"Function cancelled\") (princ (strcat \"\\nError: \" msg))) ", "(princ))"}},
    {114, When::menuNotWanted, {"        (defun *error* (msg) ", "(setq *error* olderr) ", "(setvar \"cecolor\" c) ",
                          "(setvar \"clayer\" lay) ", "(setvar \"osmode\" om) ", "(setvar \"highlight\" hl) ",
                          "(if bm (setvar \"blipmode\" bm)) ", "(setvar \"cmdecho\" ce) ",
                          "(if (/= msg \"Function cancelled\") (princ (strcat \"\\nError: \" msg))) ", "(princ))"}},
    { 15, When::always, {"        (setq ss null)"}},
    { 16, When::always, {}},
    { 17, When::always, {";   SIGN ON AND GET USER PICK POINTS"}},
    { 18, When::always, {}},
    { 19, When::menuWanted, {"        (menucmd ", Q, "s=doorsize", Q, ")"}},
    { 20, When::always, {"        (princ ", Q, "\\nHINGECUT.LSP - ", notice, Q, ")"}},
    {115, When::always, {"        (initget 7)"}},
    { 21, When::always, {"        (setq a (getdist ", Q, "\\nSelect width of door: ", Q, "))"}},
    { 22, When::always, {"        (setq b (+ 100 a))"}},
    { 23, When::always, {"        (command ", Q, "osnap", Q, " ", Q, "nea", Q, ")"}},
    { 24, When::always, {"        (while (not (setq ent (entsel ", Q, "\\nSelect hinge point of door: ", Q, "))))"}},
    { 25, When::always, {}},
    { 26, When::always, {"        (setq data (car ent))"}},
    { 27, When::always, {"        (setq data (entget data))"}},
    { 28, When::always, {"        (setq col (cdr (assoc 62 data)))"}},
    { 29, When::always, {"        (setq p1 (cond ((osnap (cadr ent) ", Q, "nea", Q, ")) ((cadr ent))))"}},
    { 30, When::always, {"        (setvar ", Q, "lastpoint", Q, " p1)"}},
    { 31, When::always, {}},
    { 32, When::always, {"        (command ", Q, "osnap", Q, " ", Q, "per", Q, ")"}},
    { 33, When::always, {"        (while (not (setq ent1 (entsel ", Q, "\\nPick opposite wall: ", Q, "))))"}},
    { 34, When::always, {"        (command ", Q, "osnap", Q, " ", Q, "none", Q, ")"}},
    { 35, When::always, {"        (setq data (car ent1))"}},
    { 36, When::always, {"        (setq p2 (cond ((osnap (cadr ent1) ", Q, "nea", Q, ")) ((cadr ent1))))"}},
    {116, When::always, {"        (initget 1)"}},
    { 37, When::always, {"        (setq p3 (getpoint p1 ", Q, "\\nPick direction for opening: ", Q, "))"}},
    {109, When::always, {"        (setq p3 (cond ((osnap p3 ", Q, "nea", Q, ")) (p3)))"}},
    { 38, When::always, {}},
    { 39, When::always, {";   CALCUALTE ANGLES AND DISTANCES"}},
    { 40, When::always, {}},
    { 41, When::always, {"        (if bm (setvar ", Q, "blipmode", Q, " 0))"}},
    { 42, When::always, {"        (setq a1 (angle p1 p3))"}},
    {117, When::always, {"        (setq w (entget (car ent)))"}},
    {118, When::always, {"        (if (= (cdr (assoc 0 w)) ", Q, "LINE", Q, ") (setq a1 (angle (trans (cdr (assoc 10 w)) 0 1) "
                         "(trans (cdr (assoc 11 w)) 0 1)) a1 (if (< (cos (- (angle p1 p3) a1)) 0) (+ a1 pi) a1)))"}},
    {110, When::always, {"        (setq p2 (cond ((inters p1 (polar p1 (+ a1 (/ pi 2)) 1.0) p2 (polar p2 a1 1.0) nil)) (p2)))"}},
    { 43, When::always, {"        (setq p3 (polar p1 a1 b))"}},
    { 44, When::always, {"        (setq a2 (angle p1 p2))"}},
    { 45, When::always, {"        (setq p4 (polar p3 a2 (distance p1 p2)))"}},
    { 46, When::always, {"        (setq a4 (angle p3 p1))"}},
    { 47, When::always, {"        (setq p1a (polar p1 a1", N(jambThickness), "))"}},
    { 48, When::always, {"        (setq p2a (polar p2 a1", N(jambThickness), "))"}},
    { 49, When::always, {"        (setq p3a (polar p3 a4", N(jambThickness), "))"}},
    { 50, When::always, {"        (setq p4a (polar p4 a4", N(jambThickness), "))"}},
    { 51, When::always, {"        (setq p5 (polar p1a (+ pi a2) a))"}},
    { 52, When::always, {"        (setq p6 (polar p5 a1", N(leafThickness), "))"}},
    { 53, When::always, {"        (setq p7 (polar p1a a1", N(leafThickness), "))"}},
    { 54, When::always, {}},
    { 55, When::always, {";   EXECUTE AUTOCAD COMMANDS TO DRAW DOOR"}},
    { 56, When::always, {}},
    { 57, When::leafLayerGiven, {"        (command ", Q, "layer", Q, " ", Q, "m", Q, " ", Q, leafLayer, Q, " ", Q, Q, ")"}},
    { 58, When::leafColourGiven, {"        (command ", Q, "color", Q, " ", N(leafColour), ")"}},
    { 59, When::leafColourEmpty, {"        (command ", Q, "color", Q, " ", Q, "bylayer", Q, ")"}},
    { 60, When::always, {"        (setq ss (ssadd))"}},
    { 61, When::always, {"        (command ", Q, "pline", Q, " p2 p2a p1a p5 p6 p7 p1a p1 ", Q, Q, ")"}},
    { 62, When::always, {"        (ssadd (entlast) ss)"}},
    { 63, When::always, {"        (command ", Q, "pline", Q, " p4 p4a p3a p3 ", Q, Q, ")"}},
    { 64, When::always, {"        (ssadd (entlast) ss)"}},
    { 65, When::arcLayerGiven, {"        (command ", Q, "layer", Q, " ", Q, "m", Q, " ", Q, arcLayer, Q, " ", Q, Q, ")"}},
    { 66, When::arcColourGiven, {"        (command ", Q, "color", Q, " ", N(arcColour), ")"}},
    { 67, When::arcColourEmpty, {"        (command ", Q, "color", Q, " ", Q, "bylayer", Q, ")"}},
    { 68, When::always, {"        (command ", Q, "arc", Q, " p3a ", Q, "e", Q, " p5 ", Q, "d", Q, " (polar p3a (+ pi a2) a))"}},
    { 69, When::always, {"        (ssadd (entlast) ss)"}},
    { 70, When::wallLayerGiven, {"        (command ", Q, "layer", Q, " ", Q, "m", Q, " ", Q, wallLayer, Q, " ", Q, Q, ")"}},
    { 71, When::wallLayerGiven, {"        (command ", Q, "color", Q, " ", Q, "bylayer", Q, ")"}},
    { 72, When::wallLayerEmpty, {"        (command ", Q, "color", Q, " (cond ((or (null col) (= col 256)) ", Q, "bylayer", Q, ") ((= col 0) ", Q, "byblock", Q, ") (col)))"}},
    { 73, When::always, {"        (command ", Q, "line", Q, " p1 p2 ", Q, Q, ")"}},
    { 74, When::always, {"        (ssadd (entlast) ss)"}},
    { 75, When::always, {"        (command ", Q, "line", Q, " p3 p4 ", Q, Q, ")"}},
    { 76, When::always, {"        (ssadd (entlast) ss)"}},
    { 77, When::always, {}},
    { 78, When::always, {"        (setq p2d (distance p1 p2))"}},
    { 79, When::always, {"        (setq key (getstring ", Q, "\\nChange Basepoint:<N> ", Q, "))"}},
    { 80, When::always, {"        (if (or (= key ", Q, Q, ") (= key (strcase ", Q, "N", Q, ")))"}},
    { 81, When::always, {"        (progn"}},
    { 82, When::always, {"           (command ", Q, "move", Q, " ss ", Q, Q, " p1 pause)"}},
    { 83, When::always, {"           (setq p1b (getvar ", Q, "lastpoint", Q, "))"}},
    { 84, When::always, {"           (setq p2b (polar p1b (angle p1 p2) p2d))"}},
    { 85, When::always, {"           (setq p3b (polar p1b a1 b))"}},
    { 86, When::always, {"           (setq p4b (polar p3b a2 (distance p1b p2b)))"}},
    { 87, When::always, {"           (command ", Q, "break", Q, " ent ", Q, "f", Q, " p1b p3b)"}},
    { 88, When::always, {"           (command ", Q, "break", Q, " ent1 ", Q, "f", Q, " p2b p4b))"}},
    { 89, When::always, {"         (progn"}},
    { 90, When::always, {"           (command ", Q, "move", Q, " ss ", Q, Q, " p3 pause)"}},
    { 91, When::always, {"           (setq p1b (getvar ", Q, "lastpoint", Q, "))"}},
    { 92, When::always, {"           (setq p2b (polar p1b (angle p1 p2) p2d))"}},
    { 93, When::always, {"           (setq p3b (polar p1b a4 b))"}},
    { 94, When::always, {"           (setq p4b (polar p3b a2 (distance p1b p2b)))"}},
    { 95, When::always, {"           (command ", Q, "break", Q, " ent ", Q, "f", Q, " p1b p3b)"}},
    { 96, When::always, {"           (command ", Q, "break", Q, " ent1 ", Q, "f", Q, " p2b p4b)))"}},
    { 97, When::always, {}},
    { 98, When::always, {";   REINSTATE SYSTEM VARIABLES AND ENVIRONMENT"}},
    { 99, When::always, {}},
    {100, When::always, {"        (setvar ", Q, "cecolor", Q, " c)"}},
    {101, When::always, {"        (command ", Q, "layer", Q, " ", Q, "m", Q, " ", "lay", " ", Q, Q, ")"}},
    {102, When::always, {"        (setvar ", Q, "highlight", Q, " hl)"}},
    {103, When::always, {"        (if bm (setvar ", Q, "blipmode", Q, " bm))"}},
    {119, When::always, {"        (setvar ", Q, "osmode", Q, " om)"}},
    {104, When::menuWanted, {"        (menucmd ", Q, "s=*", Q, ")"}},
    {105, When::always, {"        (setvar ", Q, "cmdecho", Q, " ce)"}},
    {120, When::always, {"        (setq *error* olderr)"}},
    {106, When::always, {"        (prin1)"}},
    {107, When::always, {") ; End of ", routineName, ".LSP"}},
};
// clang-format on

bool rowWanted(When when, const AnswerSet& answers) {
  switch (when) {
    case When::always: return true;
    case When::menuWanted: return menuWanted(answers);
    case When::leafLayerGiven: return !answers.leafLayer.empty();
    case When::leafColourGiven: return !answers.leafColour.empty();
    case When::leafColourEmpty: return answers.leafColour.empty();
    case When::arcLayerGiven: return !answers.arcLayer.empty();
    case When::arcColourGiven: return !answers.arcColour.empty();
    case When::arcColourEmpty: return answers.arcColour.empty();
    case When::wallLayerGiven: return !answers.wallLayer.empty();
    case When::wallLayerEmpty: return answers.wallLayer.empty();
    case When::menuNotWanted: return !menuWanted(answers);
  }
  return true;
}

// Place of piece `piece` of row `row` (row 0: the open, row 108: the close); see errors.h.
Place piecePlace(int row, int piece) { return Place{0x0002, static_cast<uint16_t>(row << 4 | piece)}; }

// The number item of an answer. The channel applies its line-width rule to the item as to any text.
void writeNumberItem(const std::string& answer, Place at) {
  writeChannelText(1, routineNumberItem(readNumber(answer, at)), at);
}

// The text of a literal, quote or answer piece.
std::string pieceText(const Piece& piece, const AnswerSet& answers) {
  switch (piece.kind) {
    case PieceKind::text: return piece.text;
    case PieceKind::quote: return "\"";
    case PieceKind::answer: return answers.*piece.field;
    case PieceKind::number: break;
  }
  return "";
}

// One piece, a number read now.
void writePiece(const Piece& piece, const AnswerSet& answers, Place at) {
  if (piece.kind == PieceKind::number)
    writeNumberItem(answers.*piece.field, at);
  else
    writeChannelText(1, pieceText(piece, answers), at);
}

// Writes one row: every piece but the last as it is, the last as text with the line end. No row
// ends with a number item: each stands inside an AutoLISP form, whose closing text ends the row.
void writeRow(const Row& row, const AnswerSet& answers) {
  int last = static_cast<int>(row.pieces.size()) - 1;
  for (int i = 0; i < last; ++i) writePiece(row.pieces[i], answers, piecePlace(row.number, i));
  if (last < 0) {
    writeChannelLine(1, "", piecePlace(row.number, 0));
    return;
  }
  writeChannelLine(1, pieceText(row.pieces[last], answers), piecePlace(row.number, last));
}

}  // namespace

// AutoLISP refuses a real without a digit before its point, reads D as a letter of a symbol, and
// joins a minus sign to the symbol in front of it; so the digits get a 0 before a leading point,
// E for D, and the sign a blank of its own.
std::string routineNumberItem(double value) {
  std::string text = formatNumber(value);  // a sign character, then the digits
  std::string item = " ";
  if (text[0] == '-') item += '-';
  if (text[1] == '.') item += '0';
  for (size_t i = 1; i < text.size(); ++i) item += text[i] == 'D' ? 'E' : text[i];
  return item + ' ';
}

std::string AnswerSet::*numberAnswerAt(Place at) {
  int rowNumber = at.offset >> 4;
  size_t piece = at.offset & 0xF;
  if (at.segment != 0x0002) return nullptr;
  for (const Row& row : routineTemplate)
    if (row.number == rowNumber && piece < row.pieces.size() && row.pieces[piece].kind == PieceKind::number)
      return row.pieces[piece].field;
  return nullptr;
}

void writeRoutineFile(const AnswerSet& answers) {
  openOutputFile(answers.routineFileName, 1, piecePlace(0, 0));
  for (const Row& row : routineTemplate)
    if (rowWanted(row.when, answers)) writeRow(row, answers);
  closeChannel(1, piecePlace(108, 0));
}
