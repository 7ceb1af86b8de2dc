// The console's basic values: cells, attributes and key codes.
#pragma once

#include <cstdint>

namespace zel {

// Foreground in bits 0-3, background in bits 4-6, blink in bit 7.
using TextAttribute = std::uint8_t;
// One code of a console key read; an extended key is 0 then its scan code.
using KeyCode = std::uint8_t;

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;

constexpr int Foreground(TextAttribute a) { return a & 0x0F; }
constexpr int Background(TextAttribute a) { return (a >> 4) & 0x07; }
constexpr bool Blinks(TextAttribute a) { return (a & 0x80) != 0; }

// One screen cell: a code page 437 byte and the attribute it is drawn in.
struct Cell {
  std::uint8_t glyph;
  TextAttribute attribute;
  friend constexpr bool operator==(Cell, Cell) = default;
};

}  // namespace zel
