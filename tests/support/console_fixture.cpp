#include <gtest/gtest.h>

#include "support/console_fixture.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "console/cp437.hpp"

namespace zel::test {
namespace {

std::string Glyph(std::uint8_t byte) {
  char bytes[4];
  return std::string(bytes, static_cast<std::size_t>(EncodeGlyph(byte, bytes)));
}

constexpr const char* kColorNames[16] = {
    "black",     "blue",       "green",       "cyan",       "red",       "magenta",       "brown",  "light gray",
    "dark gray", "light blue", "light green", "light cyan", "light red", "light magenta", "yellow", "white"};

std::string Describe(TextAttribute a) {
  char hex[8];
  snprintf(hex, sizeof hex, "0x%02X", a);
  std::string s = std::string(hex) + " " + kColorNames[Foreground(a)] + " on " + kColorNames[Background(a)];
  if (Blinks(a)) s += ", blinking";
  return s;
}

}  // namespace

std::string ScreenText(const Screen& cells) {
  std::string out;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) out += Glyph(cells[y][x].glyph);
    out += "|\n";
  }
  return out;
}

std::string RowText(const Console& console, int row) {
  std::string out;
  for (int x = 0; x < kScreenWidth; ++x) out += static_cast<char>(console.cells[row - 1][x].glyph);
  return out.substr(0, out.find_last_not_of(' ') + 1);
}

std::string AttributeMap(const Console& console) {
  // Keys in order of first appearance, so a picture reads the same every run.
  constexpr std::string_view kKeys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  int key_of[256];
  std::fill(std::begin(key_of), std::end(key_of), -1);
  std::string legend;
  std::string map;
  int next = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const TextAttribute a = console.cells[y][x].attribute;
      if (key_of[a] < 0) {
        key_of[a] = next < static_cast<int>(kKeys.size()) ? next++ : static_cast<int>(kKeys.size()) - 1;
        legend += std::string(1, kKeys[static_cast<std::size_t>(key_of[a])]) + " " + Describe(a) + "\n";
      }
      map += kKeys[static_cast<std::size_t>(key_of[a])];
    }
    map += "|\n";
  }
  return map + legend;
}

std::string Picture(const Console& console) {
  char cursor[48];
  snprintf(cursor, sizeof cursor, "cursor %d,%d\n", console.cursor_x, console.cursor_y);
  return ScreenText(console) + cursor + AttributeMap(console);
}

::testing::AssertionResult MatchesGolden(const Console& console, std::string_view name) {
  const std::string path = std::string(ZEL_GOLDEN_DIR) + "/" + std::string(name) + ".screen";
  const std::string actual = Picture(console);
  if (const char* update = std::getenv("ZEL_UPDATE_GOLDEN"); update && *update == '1') {
    std::ofstream(path, std::ios::binary) << actual;
    return ::testing::AssertionSuccess();
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return ::testing::AssertionFailure() << "no golden screen " << path << "; got:\n" << actual;
  std::stringstream expected;
  expected << in.rdbuf();
  if (expected.str() == actual) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "screen differs from " << path << "; got:\n" << actual;
}

}  // namespace zel::test
