// A screenshot of a terminal showing 80x25 cells, held cell by cell against
// the virtual console's screen: what each cell's glyph and attribute must
// look like in pixels, in the terminal's palette.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/renderer.hpp"
#include "support/image.hpp"
#include "support/seen_screen.hpp"

namespace zel::test {

// 0xRRGGBB by PC color number.
using Palette = std::array<std::uint32_t, 16>;

// How the screenshot differs from `want`; "" when every cell looks right:
// a blank is all background; a full, half or half-width block is its
// rectangle in the foreground on the background, but for the pixels next
// to the split, where fonts round; a shade or another glyph uses both
// colors and no other (the font drawn without antialiasing). A blinking
// glyph may be caught with its foreground off. The cursor's cell is left
// out: the terminal draws its own cursor there.
std::string PixelDifferences(const Image& shot, const Screen& want, CellPos cursor, const Palette& palette);

}  // namespace zel::test
