// The title screen's logo and title bar text.
#include "content/issue.hpp"

namespace zel {

// Screen rows 6 to 18, each written from column 1; the picture stands in
// columns 20 to 60. The frame's sides are the outer halves of columns 20
// and 60, flush with the ends of its top and bottom edges, and the letters
// and the shades below them are centred between them. Strokes are drawn in
// outline, the upright ones and the Z's diagonal shaded inside; the
// diagonal steps two columns a row.
//
//   ▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄
//   ▌                                       ▐
//   ▌ █▀▀▀▀▀▀▀▀▀█  ▐▀▀▀▀▀▀▀▀▀█  ▐▀▀▌        ▐
//   ▌ █▄▄▄▄▄▄▄▄▄█  ▐▒▒▒▄▄▄▄▄▄█  ▐▒▒▌        ▐
//   ▌       ▄█▒▒▀  ▐▒▒▌         ▐▒▒▌        ▐
//   ▌     ▄█▒▒▀    ▐▒▒▒▀▀▀▀█    ▐▒▒▌        ▐
//   ▌   ▄█▒▒▀      ▐▒▒▒▄▄▄▄█    ▐▒▒▌        ▐
//   ▌ ▄█▒▒▀        ▐▒▒▌         ▐▒▒▌        ▐
//   ▌ █▀▀▀▀▀▀▀▀▀█  ▐▒▒▒▀▀▀▀▀▀█  ▐▒▒▒▀▀▀▀▀▀█ ▐
//   ▌ █▄▄▄▄▄▄▄▄▄█  ▐▄▄▄▄▄▄▄▄▄█  ▐▄▄▄▄▄▄▄▄▄█ ▐
//   ▌  ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓  ▐
//   ▌  ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒ ▒▒  ▐
//   ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀
const std::array<std::string_view, kLogoRows> TitleLogo = {
    "                   \xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC",
    "                   \xDD                                       \xDE",
    "                   \xDD \xDB\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDB  \xDE\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDB  \xDE\xDF\xDF\xDD        \xDE",
    "                   \xDD \xDB\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB  \xDE\xB1\xB1\xB1\xDC\xDC\xDC\xDC\xDC\xDC\xDB  \xDE\xB1\xB1\xDD        \xDE",
    "                   \xDD       \xDC\xDB\xB1\xB1\xDF  \xDE\xB1\xB1\xDD         \xDE\xB1\xB1\xDD        \xDE",
    "                   \xDD     \xDC\xDB\xB1\xB1\xDF    \xDE\xB1\xB1\xB1\xDF\xDF\xDF\xDF\xDB    \xDE\xB1\xB1\xDD        \xDE",
    "                   \xDD   \xDC\xDB\xB1\xB1\xDF      \xDE\xB1\xB1\xB1\xDC\xDC\xDC\xDC\xDB    \xDE\xB1\xB1\xDD        \xDE",
    "                   \xDD \xDC\xDB\xB1\xB1\xDF        \xDE\xB1\xB1\xDD         \xDE\xB1\xB1\xDD        \xDE",
    "                   \xDD \xDB\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDB  \xDE\xB1\xB1\xB1\xDF\xDF\xDF\xDF\xDF\xDF\xDB  \xDE\xB1\xB1\xB1\xDF\xDF\xDF\xDF\xDF\xDF\xDB \xDE",
    "                   \xDD \xDB\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB  \xDE\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB  \xDE\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDC\xDB \xDE",
    "                   \xDD  \xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2\xB2  \xDE",
    "                   \xDD  \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1 \xB1\xB1  \xDE",
    "                   \xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF\xDF",
};

// Columns 4 to 14 the title, columns 57 to 80 the credit.
constexpr std::string_view kTitleBarText =
    "   Zel issue 6                                          Compiled by Nimbrel 1996";
static_assert(kTitleBarText.size() == kScreenWidth);
static_assert(kTitleBarText.substr(3, 11) == "Zel issue 6");

const std::string_view TitleBarText = kTitleBarText;

}  // namespace zel
