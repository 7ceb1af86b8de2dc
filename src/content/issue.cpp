// The issue, whole: the title screen's logo and title bar text, the menu
// bar's text row in each state, and the three articles, whose pages are in
// files of their own.
#include "content/issue.hpp"

#include "content/articles.hpp"
#include "content/colors.hpp"

namespace zel {
namespace {

// The title logo: screen rows 6 to 18, each written from column 1; the
// picture stands in columns 20 to 60. The frame's sides are the outer halves
// of columns 20 and 60, flush with the ends of its top and bottom edges, and
// the letters and the shades below them are centred between them. Strokes
// are drawn in outline, the upright ones and the Z's diagonal shaded inside;
// the diagonal steps two columns a row.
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
constexpr std::array<std::string_view, kLogoRows> kTitleLogo = {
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

// Columns 4 to 14 the issue's title, columns 57 to 80 the credit.
constexpr std::string_view kTitleBarText =
    "   Zel issue 6                                          Compiled by Nimbrel 1996";
static_assert(kTitleBarText.size() == kScreenWidth);
static_assert(kTitleBarText.substr(3, 11) == "Zel issue 6");
constexpr std::array<std::string_view, 2> kTitleBarWords = {kTitleBarText.substr(3, 11), kTitleBarText.substr(56)};
static_assert(kTitleBarWords[1] == "Compiled by Nimbrel 1996");

// The menu bar's text row in each state: the same 80 characters but for the
// b of "CallBack", split so that the highlighted item's part is red.
constexpr std::string_view kNews = "     News   ";

constexpr std::string_view kNoneText =
    "     News        Hacking Internet        Beating Callback        Goodbye        ";
constexpr BarSegment kNone[] = {{Black, kNoneText}};
constexpr std::array<std::string_view, kMenuItems> kMenuItemNames = {kNoneText.substr(5, 4), kNoneText.substr(17, 16),
                                                                     kNoneText.substr(41, 16), kNoneText.substr(65, 7)};
static_assert(kMenuItemNames[0] == "News" && kMenuItemNames[1] == "Hacking Internet" &&
              kMenuItemNames[2] == "Beating Callback" && kMenuItemNames[3] == "Goodbye");
constexpr BarSegment kItem1[] = {{Red, kNews},
                                 {Black, "     Hacking Internet        Beating CallBack        Goodbye        "}};
constexpr BarSegment kItem2[] = {
    {Black, kNews}, {Red, "     Hacking Internet        "}, {Black, "Beating CallBack        Goodbye        "}};
constexpr BarSegment kItem3[] = {{Black, "     News        Hacking Internet        "},
                                 {Red, "Beating CallBack        "},
                                 {Black, "Goodbye        "}};
constexpr BarSegment kItem4[] = {{Black, "     News        Hacking Internet        Beating CallBack  "},
                                 {Red, "      Goodbye        "}};

static_assert(FitsTextRow(kNone) && FitsTextRow(kItem1) && FitsTextRow(kItem2) && FitsTextRow(kItem3) &&
              FitsTextRow(kItem4));

}  // namespace

constinit const Issue kIssue = {
    kTitleLogo,
    kTitleBarText,
    "Zel logo",
    kTitleBarWords,
    {kNone, kItem1, kItem2, kItem3, kItem4},
    kMenuItemNames,
    {Article{kNewsPages}, Article{kInternetPages}, Article{kCallBackPages}},
};

}  // namespace zel
