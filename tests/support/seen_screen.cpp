#include "support/seen_screen.hpp"

#include <algorithm>
#include <cstdio>

#include "console/cp437.hpp"
#include "support/console_fixture.hpp"
#include "support/utf8.hpp"

namespace zel::test {
namespace {

constexpr int kRunsListed = 40;

std::string Color(int color) {
  return color == kDefaultColor ? "default" : color == kOtherColor ? "other" : std::to_string(color);
}

std::string Glyph(char32_t glyph) {
  char code[16];
  std::snprintf(code, sizeof code, " (U+%04X)", static_cast<unsigned>(glyph));
  std::string text(1, '\'');  // appended to, not "'" + ...: that trips -Wrestrict at -O3
  AppendUtf8(text, glyph);
  return text.append("'").append(code);
}

std::string Colors(int fg, int bg, bool blink) {
  return "fg " + Color(fg) + " bg " + Color(bg) + (blink ? " blinking" : "");
}

bool LooksBlank(char32_t glyph) { return glyph == U' ' || glyph == U'\u00A0'; }

// The part of both screens that the terminal shows, and the cursor held in it.
struct Shown {
  int cols, rows;
  std::optional<CellPos> cursor;
  Shown(const SeenScreen& seen, std::optional<CellPos> want)
      : cols(std::min(seen.Cols(), kScreenWidth)), rows(std::min(seen.Rows(), kScreenHeight)) {
    if (want) cursor = CellPos{std::clamp(want->col, 1, cols), std::clamp(want->row, 1, rows)};
  }
};

}  // namespace

std::string ScreenText(const SeenScreen& seen) {
  std::string text;
  for (int row = 1; row <= seen.Rows(); ++row) {
    for (int col = 1; col <= seen.Cols(); ++col) {
      if (const char32_t glyph = seen.At(col, row).glyph; glyph != 0) AppendUtf8(text, glyph);
    }
    text += "|\n";
  }
  return text;
}

bool LooksSame(const SeenCell& seen, Cell want) {
  if (IsBlankGlyph(want.glyph)) return LooksBlank(seen.glyph) && seen.bg == Background(want.attribute);
  return seen.glyph == kCp437ToUnicode[want.glyph] && seen.fg == Foreground(want.attribute) &&
         seen.bg == Background(want.attribute) && (!seen.blink || *seen.blink == Blinks(want.attribute));
}

std::string CellDifference(const SeenCell& seen, Cell want) {
  if (LooksSame(seen, want)) return "";
  const int fg = Foreground(want.attribute), bg = Background(want.attribute);
  const bool blink = Blinks(want.attribute);
  if (IsBlankGlyph(want.glyph)) {
    if (LooksBlank(seen.glyph))
      return "a blank on bg " + Color(seen.bg) + ", the virtual console has one on bg " + Color(bg);
    return Glyph(seen.glyph) + " " + Colors(seen.fg, seen.bg, seen.blink.value_or(false)) +
           ", the virtual console has a blank on bg " + Color(bg);
  }
  const char32_t glyph = kCp437ToUnicode[want.glyph];
  const std::string seen_colors = Colors(seen.fg, seen.bg, seen.blink.value_or(false));
  if (seen.glyph == glyph) return seen_colors + ", the virtual console has " + Colors(fg, bg, blink);
  return Glyph(seen.glyph) + " " + seen_colors + ", the virtual console has " + Glyph(glyph) + " " +
         Colors(fg, bg, blink);
}

bool Matches(const SeenScreen& seen, const Screen& want, std::optional<CellPos> cursor) {
  const Shown shown(seen, cursor);
  for (int row = 1; row <= shown.rows; ++row) {
    for (int col = 1; col <= shown.cols; ++col) {
      if (!LooksSame(seen.At(col, row), want[row - 1][col - 1])) return false;
    }
  }
  return !shown.cursor || seen.cursor == *shown.cursor;
}

std::string Differences(const SeenScreen& seen, const Screen& want, std::optional<CellPos> cursor) {
  const Shown shown(seen, cursor);
  const int cols = shown.cols, rows = shown.rows;
  std::string out;
  int cells = 0, runs = 0;
  for (int row = 1; row <= rows; ++row) {
    for (int col = 1; col <= cols;) {
      const std::string what = CellDifference(seen.At(col, row), want[row - 1][col - 1]);
      int last = col;
      while (!what.empty() && last < cols && CellDifference(seen.At(last + 1, row), want[row - 1][last]) == what) {
        ++last;
      }
      if (!what.empty()) {
        cells += last - col + 1;
        if (++runs <= kRunsListed) {
          out += "  row " + std::to_string(row) + ", column" +
                 (last > col ? "s " + std::to_string(col) + "-" : std::string(" ")) + std::to_string(last) + ": " +
                 what + "\n";
        }
      }
      col = last + 1;
    }
  }
  if (runs > kRunsListed) out += "  ... " + std::to_string(runs) + " runs in all\n";
  if (cells > 0) out += "  " + std::to_string(cells) + " cells differ\n";
  if (shown.cursor && seen.cursor != *shown.cursor) {
    out += "  cursor at (" + std::to_string(seen.cursor.col) + "," + std::to_string(seen.cursor.row) +
           "), the virtual console has it at (" + std::to_string(shown.cursor->col) + "," +
           std::to_string(shown.cursor->row) + ")\n";
  }
  if (out.empty()) return out;
  return out + "the terminal shows\n" + ScreenText(seen) + "the virtual console holds\n" + ScreenText(want);
}

}  // namespace zel::test
