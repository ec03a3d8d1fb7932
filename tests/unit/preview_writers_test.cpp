// The writers as functions: DXF arc angles written in [0, 360) after rounding, the texts of a
// sheet as AutoCAD shows them, the tables' entry counts, and the SVG's colours for AutoCAD's
// colour numbers and its picture's proportions.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "preview/dxf_writer.h"
#include "preview/sheet.h"
#include "preview/svg_writer.h"
#include "preview_reading.h"

namespace {

using namespace preview;

// The values of every group with `code` in the DXF text, in order.
std::vector<std::string> groupValues(const std::string& dxf, int code) {
  std::vector<std::string> values;
  for (const auto& [number, value] : groupPairs(dxf))
    if (number == code) values.push_back(value);
  return values;
}

TEST(DxfWriter, ArcAnglesAreWrittenFrom0ToBelow360) {
  const double pi = std::numbers::pi;
  struct Case {
    double radians;
    const char* degrees;
  };
  // Just under a whole turn rounds to 360, which is written as 0.
  const Case cases[] = {{-1e-13, "0"},  {2 * pi - 1e-13, "0"}, {2 * pi, "0"},   {0, "0"},
                        {pi / 2, "90"}, {-pi / 2, "270"},      {5 * pi, "180"}, {-7 * pi / 4, "45"}};
  for (const Case& c : cases) {
    Drawing drawing;
    Entity arc;
    arc.kind = EntityKind::arc;
    arc.layer = "0";
    arc.radius = 1000;
    arc.startAngle = c.radians;
    arc.endAngle = c.radians + pi;
    drawing.entities.push_back(arc);
    std::vector<std::string> starts = groupValues(dxfText(drawing), 50);
    ASSERT_EQ(starts.size(), 1u) << c.radians;
    EXPECT_EQ(starts[0], c.degrees) << c.radians;
  }
}

// A single '%' is "%%%" (a "%%" starts a control code) and a control byte is '?', in the title
// and in each placement's caption.
TEST(DxfWriter, SheetTextsShowPercentSignsAndNoControlBytes) {
  Drawing drawing;
  addLine(drawing, {0, 0, 0}, {1000, 0, 0});
  Sheet sheet = composeSheet({drawing, drawing}, {"100% open", "tab\there"}, "C:50%DOOR\x1b");
  std::vector<std::string> texts = groupValues(dxfSheetText(sheet), 1);
  EXPECT_EQ(texts, (std::vector<std::string>{"AC1009", "100%%% open", "tab?here", "C:50%%%DOOR?"}));
}

// Each TABLE of the DXF: its name, the count its 70 group gives, and the entries it holds.
struct TableCount {
  std::string name;
  int declared = -1;
  int entries = 0;
};

std::vector<TableCount> tableCounts(const std::string& dxf) {
  std::vector<TableCount> tables;
  bool inTable = false, countTaken = false;
  for (const auto& [code, value] : groupPairs(dxf)) {
    if (code == 0 && value == "TABLE") {
      tables.emplace_back();
      inTable = true;
      countTaken = false;
    } else if (code == 0 && value == "ENDTAB") {
      inTable = false;
    } else if (inTable && code == 2 && tables.back().name.empty()) {
      tables.back().name = value;
    } else if (inTable && code == 70 && !countTaken) {
      tables.back().declared = std::stoi(value);
      countTaken = true;
    } else if (inTable && code == 0) {
      ++tables.back().entries;
    }
  }
  return tables;
}

// Every layer an entity names is in the LAYER table.
void expectLayersDefined(const std::string& dxf, const std::string& what) {
  std::vector<std::string> defined;
  bool inLayerTable = false;
  std::string previous;
  for (const auto& [code, value] : groupPairs(dxf)) {
    if (code == 2 && previous == "TABLE") inLayerTable = value == "LAYER";
    if (code == 0 && value == "ENDTAB") inLayerTable = false;
    if (inLayerTable && code == 2 && previous == "LAYER") defined.push_back(value);
    if (code == 8 && !inLayerTable && std::find(defined.begin(), defined.end(), value) == defined.end())
      ADD_FAILURE() << what << ": layer " << value << " is not in the LAYER table";
    previous = code == 0 || code == 2 ? value : previous;
  }
}

TEST(DxfWriter, EachTableCountsTheEntriesItHolds) {
  for (int extraLayers : {0, 1, 3}) {
    Drawing drawing;
    for (int i = 0; i < extraLayers; ++i) {
      std::string name = "L";  // appended, clear of a GCC 12 -O3 false -Wrestrict on "L" + ...
      name += std::to_string(i);
      drawing.layers.push_back({name, i + 1});
    }
    addLine(drawing, {0, 0, 0}, {1000, 0, 0});
    for (const std::string& dxf : {dxfText(drawing), dxfSheetText(composeSheet({drawing, drawing}, {"a", "b"}, "t"))}) {
      std::vector<TableCount> tables = tableCounts(dxf);
      ASSERT_EQ(tables.size(), 2u) << extraLayers;
      EXPECT_EQ(tables[0].name, "LTYPE");
      EXPECT_EQ(tables[1].name, "LAYER");
      for (const TableCount& table : tables)
        EXPECT_EQ(table.declared, table.entries) << table.name << " with " << extraLayers << " layers beside 0";
      EXPECT_GE(tables[1].entries, 1 + extraLayers);
      expectLayersDefined(dxf, std::to_string(extraLayers) + " layers beside 0");
    }
  }
}

// The header names code page 437, and every polyline says that vertices follow, as an R12
// reader needs to take them (group 66 is 1), with its flags and each vertex's flags 0.
TEST(DxfWriter, HeaderCodePageAndPolylineFlags) {
  Drawing drawing;
  addPolyline(drawing, {{0, 0, 0}, {100, 0, 0}, {100, 50, 0}}, 0);
  std::vector<std::pair<int, std::string>> pairs = groupPairs(dxfText(drawing));
  auto at = std::find(pairs.begin(), pairs.end(), std::pair<int, std::string>{9, "$DWGCODEPAGE"});
  ASSERT_NE(at, pairs.end());
  EXPECT_EQ(*(at + 1), (std::pair<int, std::string>{3, "dos437"}));
  auto polyline = std::find(pairs.begin(), pairs.end(), std::pair<int, std::string>{0, "POLYLINE"});
  ASSERT_NE(polyline, pairs.end());
  std::vector<std::pair<int, std::string>> entity(
      polyline, std::find(polyline, pairs.end(), std::pair<int, std::string>{0, "SEQEND"}));
  EXPECT_NE(std::find(entity.begin(), entity.end(), std::pair<int, std::string>{66, "1"}), entity.end());
  EXPECT_EQ(std::count(entity.begin(), entity.end(), std::pair<int, std::string>{0, "VERTEX"}), 3);
  EXPECT_EQ(std::count(entity.begin(), entity.end(), std::pair<int, std::string>{70, "0"}), 4)
      << "the polyline and its vertices";
}

// Texts in the SVG are XML text: the four markup characters as entities, control bytes and DEL
// as '?', in a layer's group id and in a sheet's captions and title.
TEST(SvgWriter, NamesAndCaptionsAreEscapedAsXmlText) {
  Drawing drawing;
  drawing.layers.push_back({"A\"B&<C>\x7f", 1});
  drawing.currentLayer = "A\"B&<C>\x7f";
  addLine(drawing, {0, 0, 0}, {1000, 0, 0});
  const std::string shown = "A&quot;B&amp;&lt;C&gt;?";
  EXPECT_NE(svgText(drawing, "").find("<g id=\"" + shown + "\""), std::string::npos);
  std::string sheet = svgSheetText(composeSheet({drawing, drawing}, {"a\"b\x7f", "c"}, "t<\x01"));
  EXPECT_NE(sheet.find(">a&quot;b?</text>"), std::string::npos) << sheet;
  EXPECT_NE(sheet.find(">t&lt;?</text>"), std::string::npos) << sheet;
}

// The named colours, the greys, and the hues every 15 degrees from red at 10, each in five
// shades (the first at full value) and, on odd numbers, a paler form.
TEST(SvgWriter, ColourNumbersAsAutoCadShowsThem) {
  // clang-format off
  const std::pair<int, const char*> cases[] = {
      {1, "#FF0000"},  {7, "#FFFFFF"},  {8, "#808080"},  {10, "#FF0000"},  {11, "#FF7F7F"},  {12, "#A50000"},
      {30, "#FF7F00"}, {80, "#3FFF00"}, {130, "#00FFFF"}, {170, "#0000FF"}, {250, "#333333"}, {255, "#FFFFFF"}};
  // clang-format on
  for (const auto& [colour, rgb] : cases) {
    Drawing drawing;
    drawing.currentColour = colour;
    addLine(drawing, {0, 0, 0}, {1000, 0, 0});
    std::string svg = svgText(drawing, "");
    EXPECT_NE(svg.find(std::string(" stroke=\"") + rgb + "\"/>"), std::string::npos) << colour << "\n" << svg;
  }
}

// The picture's width and height in pixels have the proportions of its viewBox, whatever the
// drawing's shape: pixels = round(pixels wide * box height / box width).
TEST(SvgWriter, PixelSizeKeepsTheViewBoxProportions) {
  const Point far[] = {{3000, 100, 0}, {100, 3000, 0}, {1000, 1000, 0}, {1000, 617, 0}};
  for (Point corner : far) {
    Drawing drawing;
    addLine(drawing, {0, 0, 0}, corner);
    for (const std::string& svg :
         {svgText(drawing, "door"), svgSheetText(composeSheet({drawing, drawing, drawing}, {"a", "b", "c"}, ""))}) {
      std::string opening = svg.substr(svg.find("<svg "));
      double wide = std::stod(attribute(opening, "width")), high = std::stod(attribute(opening, "height"));
      std::string view = attribute(opening, "viewBox");
      std::vector<double> box = numbersIn(view);
      ASSERT_EQ(box.size(), 4u) << view;
      SCOPED_TRACE(view);
      EXPECT_EQ(high, std::round(wide * box[3] / box[2])) << "corner " << corner.x << "," << corner.y;
      EXPECT_GT(high, 0);
    }
  }
}

// Every layer's group draws its strokes a 350th of the extent wide: of the drawing, or of the
// largest drawing on a sheet.
TEST(SvgWriter, StrokesAreA350thOfTheExtent) {
  Drawing drawing;
  addLine(drawing, {0, 0, 0}, {3500, 0, 0});
  EXPECT_NE(svgText(drawing, "door").find("<g id=\"0\" fill=\"none\" stroke-width=\"10\" "), std::string::npos);
  Drawing small;
  addLine(small, {0, 0, 0}, {700, 0, 0});
  std::string sheet = svgSheetText(composeSheet({small, drawing}, {"a", "b"}, ""));
  for (const char* group : {"<g id=\"placement-1-0\"", "<g id=\"placement-2-0\""})
    EXPECT_NE(sheet.find(std::string(group) + " fill=\"none\" stroke-width=\"10\" "), std::string::npos) << group;
}

// The most an entity or a layer can take in each text, which the memory budget counts, is never
// less than what the writers write, for numbers as long as the preview allows (below 1e15, all
// decimals used) and a layer name of 255 bytes that XML writes six times as long: the texts of
// 3000 such objects stay within the bounds, with room for the header, tables and captions.
TEST(Writers, NoTextTakesMoreThanItsBoundSays) {
  const double far = -987654321098765.123456789;
  Drawing drawing;
  drawing.layers.push_back({std::string(255, '"'), 1});
  Entity line;
  line.layer = drawing.layers.back().name;
  line.points = {{far, far, far}, {-far, far, 0.123456789}};
  Entity polyline = line;
  polyline.kind = EntityKind::polyline;
  polyline.points.assign(40, Point{far, -far, far});
  polyline.width = 999.123456789;
  Entity arc = line;
  arc.kind = EntityKind::arc;
  arc.centre = {far / 2, far / 2, far};
  arc.radius = -far / 4;
  arc.startAngle = 1.234567891;
  arc.endAngle = 5.678912345;
  long dxfBound = 0, svgBound = 0;
  for (const Layer& layer : drawing.layers) {
    dxfBound += dxfLayerBytesAtMost(layer);
    svgBound += svgLayerBytesAtMost(layer);
  }
  for (int i = 0; i < 1000; ++i)
    for (const Entity& e : {line, polyline, arc}) {
      drawing.entities.push_back(e);
      dxfBound += dxfEntityBytesAtMost(e);
      svgBound += svgEntityBytesAtMost(e);
    }
  Sheet sheet = composeSheet({drawing}, {"caption"}, "title");
  const long rest = 3000 * 22;
  EXPECT_LE(static_cast<long>(dxfText(drawing).size()), dxfBound + rest);
  EXPECT_LE(static_cast<long>(dxfSheetText(sheet).size()), dxfBound + rest);
  EXPECT_LE(static_cast<long>(svgText(drawing, "caption").size()), svgBound + rest);
  EXPECT_LE(static_cast<long>(svgSheetText(sheet).size()), svgBound + rest);
}

}  // namespace
