#include <gtest/gtest.h>

#include "support/console_fixture.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <utility>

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

// Each attribute's key in the map, the same in every picture: the reader's
// own attributes have a letter each, named for what they are (white rim,
// bar, red highlight, shadow, page, the blue start attribute of one test);
// any other attribute has a fixed key of its own, in order of value from
// the keys that are left.
constexpr std::pair<TextAttribute, char> kNamedKeys[] = {
    {0x0F, 'w'}, {0x70, 'b'}, {0x74, 'r'}, {0x08, 's'}, {0x07, 'p'}, {0x1F, 'u'},
};
std::array<char, 256> AttributeKeys() {
  constexpr std::string_view kKeys =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!#$%&()*+,-./:;<=>?@[]^_{}~";
  std::array<char, 256> keys{};
  std::string left;
  for (const char key : kKeys) {
    if (std::none_of(std::begin(kNamedKeys), std::end(kNamedKeys), [&](const auto& n) { return n.second == key; })) {
      left += key;
    }
  }
  std::size_t next = 0;
  for (std::size_t a = 0; a < keys.size(); ++a) {
    const auto named = std::find_if(std::begin(kNamedKeys), std::end(kNamedKeys),
                                    [&](const auto& n) { return std::size_t{n.first} == a; });
    // More attributes than keys: the last ones share '`' (no screen of the
    // reader comes near).
    keys[a] = named != std::end(kNamedKeys) ? named->second : next < left.size() ? left[next++] : '`';
  }
  return keys;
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
  const std::array<char, 256> keys = AttributeKeys();
  bool seen[256] = {};
  std::string map;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const TextAttribute a = console.cells[y][x].attribute;
      seen[a] = true;
      map += keys[a];
    }
    map += "|\n";
  }
  // The legend in the order of the attributes' values, so that it reads the
  // same however the screen was drawn.
  for (int a = 0; a < 256; ++a) {
    if (seen[a])
      map += std::string(1, keys[static_cast<std::size_t>(a)]) + " " + Describe(static_cast<TextAttribute>(a)) + "\n";
  }
  return map;
}

std::string Picture(const Console& console) {
  char cursor[48];
  snprintf(cursor, sizeof cursor, "cursor %d,%d\n", console.cursor_x, console.cursor_y);
  return ScreenText(console) + cursor + AttributeMap(console);
}

::testing::AssertionResult MatchesGolden(const Console& console, std::string_view name) {
  return MatchesGoldenIn(ZEL_GOLDEN_DIR, console, name);
}

::testing::AssertionResult MatchesGoldenIn(const std::string& folder, const Console& console, std::string_view name) {
  const std::string path = folder + "/" + std::string(name) + ".screen";
  const std::string actual = Picture(console);
  if (const char* update = std::getenv("ZEL_UPDATE_GOLDEN"); update && *update == '1') {
    // Two different screens for one golden in one run: one of the cases
    // names the wrong golden, and whichever was written last would pass
    // now and fail the next plain run.
    static std::map<std::string, std::string> written;
    const auto [was, first] = written.emplace(path, actual);
    if (!first && was->second != actual) {
      return ::testing::AssertionFailure() << "two different screens for " << path << " in one run; kept the first:\n"
                                           << was->second << "refused:\n"
                                           << actual;
    }
    std::ofstream out(path, std::ios::binary);
    out << actual;
    if (!out.flush()) return ::testing::AssertionFailure() << "cannot write " << path;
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
