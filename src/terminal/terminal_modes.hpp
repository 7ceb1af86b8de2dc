// The terminal modes the renderer relies on, and those given back when the
// program ends: the same for every terminal behind the console.
#pragma once

#include <string_view>

namespace zel {

using namespace std::string_view_literals;

// The modes the renderer relies on, and line wrapping on as the shell after
// zel expects it, set on every start and continue, since an earlier program
// may have left any of them changed. Nothing is cleared
// and no cell changes; the scroll region and origin mode home the cursor,
// which the next frame places anyway. Reverse video (DECSCNM) stays as the
// user set it.
inline constexpr std::string_view kRendererModes =
    "\x1b[r"      // no scroll region (or the renderer's line feeds scroll inside it)
    "\x1b[?6l"    // origin mode off (or its cursor positions count from the region)
    "\x1b[4l"     // insert mode off (or text pushes the row right)
    "\x1b(B\x0f"  // G0 the ASCII set, and shifted in (or letters turn into line drawing)
    "\x1b>"       // the normal keypad (or the Linux console's keypad arrows come as digits)
    "\x1b[?69l"   // no left and right margins (or rows end at the right margin)
    // No mouse reports: X10, normal, highlight, button-event and any-event
    // tracking, and their UTF-8, SGR and urxvt encodings; one mode a
    // sequence, as some terminals read only the first.
    "\x1b[?9l\x1b[?1000l\x1b[?1001l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l"
    "\x1b[?7h"  // autowrap on: the renderer never draws past a last-column cell, where the wrap waits
    // UTF-8, last (or a Linux console left in its 8-bit set shows a glyph
    // as three), and a NUL for a terminal that eats the byte after it (mlterm)
    "\x1b%G\0"sv;
// The same but for UTF-8, for a terminal found to show it already.
inline constexpr std::string_view kRendererModesInUtf8 = kRendererModes.substr(0, kRendererModes.size() - 4);
static_assert(kRendererModes.substr(kRendererModesInUtf8.size()) == "\x1b%G\0"sv);
// Given back on every way out: colors reset (a frame cut short may have
// changed them), the cursor shown; cells and cursor stay as drawn. Every
// frame already ends with the default colors, and autowrap stays on.
inline constexpr std::string_view kModesGivenBack = "\x1b[0m\x1b[?25h";

}  // namespace zel
