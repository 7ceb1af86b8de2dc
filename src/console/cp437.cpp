/*
 * Inverts the upper part of the glyph table at compile time into pairs sorted by code point, which
 * each lookup then binary-searches.
 */
#include "console/cp437.hpp"

#include <algorithm>

namespace zel {
namespace {

struct Reverse {
  char32_t code_point;
  std::uint8_t byte;
};

// ASCII therefore yields -1 here, so ModifiedKey handles codes below 0x80 before it asks.
constexpr int kFirstTyped = 127;
constexpr int kTypedCount = 256 - kFirstTyped;

constexpr std::array<Reverse, kTypedCount> MakeReverse() {
  std::array<Reverse, kTypedCount> table{};
  for (int i = 0; i < kTypedCount; ++i) {
    const auto byte = static_cast<std::uint8_t>(kFirstTyped + i);
    table[static_cast<std::size_t>(i)] = {kCp437ToUnicode[byte], byte};
  }
  // The search needs this order, which bytes lack: 127 is U+2302, 128 is U+00C7.
  std::sort(table.begin(), table.end(), [](Reverse a, Reverse b) { return a.code_point < b.code_point; });
  return table;
}

constexpr auto kReverse = MakeReverse();

}  // namespace

int Cp437FromUnicode(char32_t code_point) {
  const auto* it = std::lower_bound(kReverse.begin(), kReverse.end(), code_point,
                                    [](Reverse entry, char32_t c) { return entry.code_point < c; });
  // A miss stops at the next larger entry: U+20AC lands on U+2219, hence the equality test.
  if (it == kReverse.end() || it->code_point != code_point) return -1;
  return it->byte;
}

}  // namespace zel
