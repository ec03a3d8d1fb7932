// The writers as functions: DXF arc angles written in [0, 360) after rounding, the texts of a
// sheet as AutoCAD shows them, and the SVG's colours for AutoCAD's colour numbers.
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
  const Case cases[] = {{-1e-13, "0"},  {2 * pi - 1e-13, "0"}, {2 * pi, "0"},     {0, "0"},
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

// The named colours, the greys, and the hues every 15 degrees from red at 10, each in five
// shades (the first at full value) and, on odd numbers, a paler form.
TEST(SvgWriter, ColourNumbersAsAutoCadShowsThem) {
  const std::pair<int, const char*> cases[] = {
      {1, "#FF0000"},  {7, "#FFFFFF"},  {8, "#808080"},  {10, "#FF0000"},  {11, "#FF7F7F"},  {12, "#A50000"},
      {30, "#FF7F00"}, {80, "#3FFF00"}, {130, "#00FFFF"}, {170, "#0000FF"}, {250, "#333333"}, {255, "#FFFFFF"}};
  for (const auto& [colour, rgb] : cases) {
    Drawing drawing;
    drawing.currentColour = colour;
    addLine(drawing, {0, 0, 0}, {1000, 0, 0});
    std::string svg = svgText(drawing, "");
    EXPECT_NE(svg.find(std::string(" stroke=\"") + rgb + "\"/>"), std::string::npos) << colour << "\n" << svg;
  }
}

}  // namespace
