// The console's basic values: cells, attributes and key codes.
#pragma once

#include <cstdint>

namespace zel {

// Foreground in bits 0-3, background in bits 4-6, blink in bit 7.
using TextAttribute = std::uint8_t;
inline constexpr TextAttribute kForegroundBits = 0x0F;
inline constexpr TextAttribute kBackgroundBits = 0x70;
inline constexpr TextAttribute kBlinkBit = 0x80;
// One code of a console key read; an extended key is 0 then its scan code
// (console/keys.hpp names them).
using KeyCode = std::uint8_t;

constexpr int kScreenWidth = 80;
constexpr int kScreenHeight = 25;

constexpr int Foreground(TextAttribute a) { return a & kForegroundBits; }
constexpr int Background(TextAttribute a) { return (a & kBackgroundBits) >> 4; }
constexpr bool Blinks(TextAttribute a) { return (a & kBlinkBit) != 0; }
// `a` with the background `background` mod 8; foreground and blink kept.
constexpr TextAttribute WithBackground(TextAttribute a, int background) {
  return static_cast<TextAttribute>((a & ~kBackgroundBits) | ((background & 0x07) << 4));
}

// One screen cell: a code page 437 byte and the attribute it is drawn in.
struct Cell {
  std::uint8_t glyph;
  TextAttribute attribute;
  friend constexpr bool operator==(Cell, Cell) = default;
};

// A glyph that shows nothing but its cell's background: blank, null and
// no-break space. Terminals show them all alike.
constexpr bool IsBlankGlyph(std::uint8_t glyph) { return glyph == ' ' || glyph == 0 || glyph == 255; }

}  // namespace zel
