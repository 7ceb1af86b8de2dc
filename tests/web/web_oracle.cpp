// The virtual console's side of the browser test (page_test.mjs), which
// types keys into the web edition in a real browser and reads back what the
// page's terminal shows:
//
//   web_oracle stops            the keys of every stop, as JSON
//   web_oracle compare FILE     holds the screens the page showed at each
//                               stop (FILE, as page_test.mjs writes them)
//                               against the virtual console's at the same
//                               point: the one comparison of seen_screen.hpp
//   web_oracle pixels FILE.ppm  holds a screenshot of the first title screen
//                               against the virtual console's, pixel by pixel
//   web_oracle first FILE       holds the first title screen the page shows
//                               before its scripts have run (FILE: one
//                               screen, its colors PC colors) against the
//                               virtual console's
//
// Each sequence of stops starts from the first title screen (a fresh page,
// or the reader started again) and ends with the reader ended.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "console/cp437.hpp"
#include "console/vga_palette.hpp"
#include "support/cell_pixels.hpp"
#include "support/proc.hpp"
#include "support/screen_shot.hpp"
#include "support/seen_screen.hpp"
#include "support/virtual_console.hpp"
#include "support/walkthrough.hpp"

namespace zel::test {
namespace {

struct Stop {
  std::string name;
  std::vector<Stroke> keys;  // since the stop before
};
struct Sequence {
  std::string name;
  bool tapped;  // the page's on-screen keys where it has them, else the keyboard
  std::vector<Stop> stops;
};

constexpr Stroke Text(std::string_view bytes) { return {Stroke::Text, bytes}; }
constexpr Stroke kBackspace = Text("\x7f"), kCtrlA = Text("\x01"), kCtrlD = Text("\x04"), kCtrlF = Text("\x06"),
                 kCtrlS = Text("\x13"), kCtrlC = Text("\x03");

// The walkthrough's scenes, the pictures' screens, a stop a scene.
std::vector<Stop> Scenes() {
  std::vector<Stop> stops;
  for (std::size_t i = 0; i < kScenes.size(); ++i) stops.push_back({std::string(kScenes[i].name), KeysIntoScene(i)});
  return stops;
}

// The walkthrough through every page, a stop a wait.
std::vector<Stop> EveryPage() {
  std::vector<Stop> stops = {{"start", {}}};
  for (const Step& step : kWalkthrough) {
    stops.push_back({"after " + std::to_string(stops.size()), {step.keys.begin(), step.keys.end()}});
  }
  return stops;
}

// A line typed at a page break, edited with every editing key, and
// Ctrl-C there.
std::vector<Stop> LineEditing() {
  return {{"start", {}},
          {"typed at a page break", {kEnter, kEnter, Text("zel"), Text("abc")}},
          {"one erased", {kBackspace}},
          {"one more erased", {kCtrlS}},
          {"all erased", {kCtrlA}},
          {"one back", {kCtrlD}},
          {"all back", {kCtrlF}},
          {"Esc erases all", {kEsc}},
          {"Ctrl-C at a page break", {Text("ab"), kCtrlC}}};
}

std::vector<Sequence> Sequences() {
  return {
      {"keyboard", false, Scenes()},
      {"on-screen keys", true, Scenes()},
      {"every page", false, EveryPage()},
      {"line editing", false, LineEditing()},
      {"line editing", true, LineEditing()},
      {"break at the menu", true, {{"start", {}}, {"menu", {kRight}}, {"Ctrl-Break", {kCtrlC}}}},
      {"break at the menu", false, {{"start", {}}, {"menu", {kRight}}, {"Ctrl-C", {kCtrlC}}}},
  };
}

// The keys from the start of `sequence` to stop `index`, and the shot there.
Shot ShotAt(const Sequence& sequence, std::size_t index) {
  std::vector<Stroke> keys;
  for (std::size_t i = 0; i <= index; ++i)
    keys.insert(keys.end(), sequence.stops[i].keys.begin(), sequence.stops[i].keys.end());
  return VirtualConsoleAfter(keys);
}

std::string Json(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

int PrintStops() {
  std::string out = "[\n";
  const std::vector<Sequence> sequences = Sequences();
  for (const Sequence& sequence : sequences) {
    out += std::string(&sequence == &sequences.front() ? "" : ",\n") + " {\"name\": " + Json(sequence.name) +
           ", \"tapped\": " + (sequence.tapped ? "true" : "false") + ", \"stops\": [\n";
    for (std::size_t i = 0; i < sequence.stops.size(); ++i) {
      const Stop& stop = sequence.stops[i];
      const Shot shot = ShotAt(sequence, i);
      out += std::string(i == 0 ? "" : ",\n") + "  {\"name\": " + Json(stop.name) + ", \"keys\": [";
      for (std::size_t k = 0; k < stop.keys.size(); ++k) out += (k == 0 ? "" : ", ") + Json(KeyBytes(stop.keys[k]));
      out += "], \"ended\": " + (shot.exit_status ? std::to_string(*shot.exit_status) : "null") + "}";
    }
    out += "]}";
  }
  std::cout << out << "\n]\n";
  return 0;
}

// The screens the page showed, in order: "stop <cursor col> <row>", then 25
// rows of 80 cells "<code point>,<fg>,<bg>" apart by blanks, the colors PC
// colors (-1: none given, a blank's foreground).
std::vector<SeenScreen> ReadSeen(std::istream& in) {
  std::vector<SeenScreen> screens;
  std::string word;
  while (in >> word && word == "stop") {
    SeenScreen& seen = screens.emplace_back();
    in >> seen.cursor.col >> seen.cursor.row;
    for (int row = 1; row <= kScreenHeight; ++row) {
      for (int col = 1; col <= kScreenWidth; ++col) {
        unsigned long glyph = 0;
        int fg = 0, bg = 0;
        char comma = 0;
        in >> glyph >> comma >> fg >> comma >> bg;
        seen.At(col, row) = {static_cast<char32_t>(glyph), fg < 0 ? kDefaultColor : fg, bg, std::nullopt};
      }
    }
  }
  return screens;
}

int Compare(const char* file) {
  std::ifstream in(file);
  const std::vector<SeenScreen> seen = ReadSeen(in);
  std::size_t next = 0, differing = 0;
  for (const Sequence& sequence : Sequences()) {
    for (std::size_t i = 0; i < sequence.stops.size(); ++i, ++next) {
      const std::string where = sequence.name + (sequence.tapped ? " (tapped)" : "") + ", " + sequence.stops[i].name;
      if (next >= seen.size()) {
        std::cout << where << ": the page's screen was not read\n";
        return 1;
      }
      const std::string differences = Differences(seen[next], ShotAt(sequence, i));
      if (!differences.empty()) {
        ++differing;
        std::cout << where << ": the page differs from the virtual console\n" << differences << "\n";
      }
    }
  }
  if (next != seen.size()) std::cout << seen.size() - next << " screens more than stops\n";
  std::cout << next << " stops, " << differing << " differing\n";
  return differing == 0 && next == seen.size() ? 0 : 1;
}

int CompareFirst(const char* file) {
  std::ifstream in(file);
  const std::vector<SeenScreen> seen = ReadSeen(in);
  if (seen.size() != 1) {
    std::cout << file << ": not one screen\n";
    return 1;
  }
  const std::string differences = Differences(seen[0], VirtualConsoleAfter(std::span<const Stroke>{}));
  std::cout << (differences.empty() ? "the page's first screen is the first title screen\n"
                                    : "the page's first screen differs from the virtual console\n" + differences);
  return differences.empty() ? 0 : 1;
}

// The glyphs the check holds to their exact shape: blanks and blocks, as
// the page's style draws them. It draws every other glyph from the font,
// antialiased, in blends of its two colors, and a letter's edge may reach a
// pixel into the cell beside it; those cells are held to their colors by
// the comparison of the cells, and here painted over in their background
// with one dot of the foreground, and so is the column of pixels a blank
// beside them shares with them, so that the check passes them. A shade is
// one flat mix of its two colors (a quarter, a half, three quarters of the
// foreground), every pixel of it but its edge's (scaled, the browser
// blends a cell's edge with its neighbour's), and then painted over the
// same way.
bool DrawnExactly(std::uint8_t glyph) {
  const char32_t c = kCp437ToUnicode[glyph];
  return IsBlankGlyph(glyph) || (c >= U'\u2580' && c <= U'\u2590');
}

// A shade's share of its foreground, in quarters; 0 for any other glyph.
int ShadeQuarters(std::uint8_t glyph) {
  const char32_t c = kCp437ToUnicode[glyph];
  return c >= U'\u2591' && c <= U'\u2593' ? static_cast<int>(c - U'\u2590') : 0;
}

// Where the shade in cell (col, row) is not its flat mix inside its edge,
// within a step of rounding: "" when it is.
std::string ShadeDifferences(const Image& image, int w, int h, int col, int row, Cell cell) {
  const int quarters = ShadeQuarters(cell.glyph);
  const auto channel = [](std::uint32_t rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xFF); };
  const std::uint32_t fg = kVgaPalette[static_cast<std::size_t>(Foreground(cell.attribute))];
  const std::uint32_t bg = kVgaPalette[static_cast<std::size_t>(Background(cell.attribute))];
  for (int y = 1; y + 1 < h; ++y) {
    for (int x = 1; x + 1 < w; ++x) {
      const std::uint32_t got = image.pixels[static_cast<std::size_t>((row * h + y) * image.width + col * w + x)];
      for (const int shift : {0, 8, 16}) {
        const int want = (channel(fg, shift) * quarters + channel(bg, shift) * (4 - quarters) + 2) / 4;
        if (std::abs(channel(got, shift) - want) > 2) {
          std::ostringstream text;
          text << "cell (" << col + 1 << "," << row + 1 << "): a shade's pixel (" << x << "," << y << ") is "
               << std::hex << std::uppercase << got << ", not its flat mix\n";
          return text.str();
        }
      }
    }
  }
  return "";
}

// Paints the pixels (x0..x1, all rows) of cell (col, row) in its background,
// but for a dot of its foreground at the cell's centre if it is inside.
void PaintOver(Image& image, int w, int h, int col, int row, Cell cell, int x0, int x1) {
  for (int y = 0; y < h; ++y) {
    for (int x = x0; x <= x1; ++x) {
      const int color = x == w / 2 && y == h / 2 ? Foreground(cell.attribute) : Background(cell.attribute);
      image.pixels[static_cast<std::size_t>((row * h + y) * image.width + col * w + x)] =
          kVgaPalette[static_cast<std::size_t>(color)];
    }
  }
}

int Pixels(const char* file) {
  std::string error;
  const std::optional<Image> shot = ReadPpm(ReadFile(file), error);
  if (!shot) {
    std::cout << file << ": not a screenshot in PPM form: " << error << "\n";
    return 1;
  }
  Image image = *shot;
  const Shot title = VirtualConsoleAfter(std::span<const Stroke>{});
  if (image.width % kScreenWidth == 0 && image.height % kScreenHeight == 0) {
    const int w = image.width / kScreenWidth, h = image.height / kScreenHeight;
    int exact = 0, shades = 0;
    std::string shade_differences;
    const auto font_drawn = [&](int row, int col) {
      return col >= 0 && col < kScreenWidth && !DrawnExactly(title.cells[row][col].glyph) &&
             ShadeQuarters(title.cells[row][col].glyph) == 0;
    };
    for (int row = 0; row < kScreenHeight; ++row) {
      for (int col = 0; col < kScreenWidth; ++col) {
        const Cell cell = title.cells[row][col];
        if (ShadeQuarters(cell.glyph) != 0) {
          ++shades;
          if (shade_differences.empty()) shade_differences = ShadeDifferences(image, w, h, col, row, cell);
          PaintOver(image, w, h, col, row, cell, 0, w - 1);
          continue;
        }
        if (font_drawn(row, col)) {
          PaintOver(image, w, h, col, row, cell, 0, w - 1);
          continue;
        }
        exact += IsBlankGlyph(cell.glyph) ? 0 : 1;
        if (font_drawn(row, col - 1)) PaintOver(image, w, h, col, row, cell, 0, 0);
        if (font_drawn(row, col + 1)) PaintOver(image, w, h, col, row, cell, w - 1, w - 1);
      }
    }
    std::cout << "cells of " << w << "x" << h << " pixels; " << exact << " block cells, " << shades << " shade cells\n";
    if (!shade_differences.empty()) {
      std::cout << shade_differences;
      return 1;
    }
  }
  const std::string differences = PixelDifferences(image, title.cells, CursorOf(title), kVgaPalette);
  std::cout << (differences.empty() ? "the screenshot shows the title screen\n" : differences);
  return differences.empty() ? 0 : 1;
}

}  // namespace
}  // namespace zel::test

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "stops" && argc == 2) return zel::test::PrintStops();
  if (mode == "compare" && argc == 3) return zel::test::Compare(argv[2]);
  if (mode == "pixels" && argc == 3) return zel::test::Pixels(argv[2]);
  if (mode == "first" && argc == 3) return zel::test::CompareFirst(argv[2]);
  std::cerr << "usage: web_oracle stops | compare SEEN | pixels SHOT.ppm | first SEEN\n";
  return 2;
}
