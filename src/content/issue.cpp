// The issue, whole: the title screen's logo and title bar text, the menu
// bar's text row in each state, and the three articles, whose pages are in
// files of their own.
#include "content/issue.hpp"

#include <array>
#include <cstddef>
#include <iterator>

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

// The menu bar's items from left to right: each label as the bar shows it
// while any item is highlighted, its first column, and the columns that turn
// red when it is highlighted (which take in blanks either side, and may
// overlap the item before). With nothing highlighted the bar shows the
// resting label where one is given, a letter apart.
struct MenuItem {
  std::string_view label;
  int column;
  int red_first, red_last;
  std::string_view resting_label = {};
};
constexpr MenuItem kMenuItemTable[] = {
    {"News", 6, 1, 12},
    {"Hacking Internet", 18, 13, 41},
    {"Beating CallBack", 42, 42, 65, "Beating Callback"},
    {"Goodbye", 66, 60, 80},
};
static_assert(std::size(kMenuItemTable) == kMenuItems);

using BarText = std::array<char, kScreenWidth>;

// The bar's text row: blanks, and each item's label (or its resting one) at
// its column.
constexpr BarText MenuBarText(bool resting) {
  BarText text{};
  text.fill(' ');
  for (const MenuItem& item : kMenuItemTable) {
    const std::string_view label = resting && !item.resting_label.empty() ? item.resting_label : item.label;
    for (std::size_t i = 0; i < label.size(); ++i) text[static_cast<std::size_t>(item.column - 1) + i] = label[i];
  }
  return text;
}
constexpr BarText kRestingText = MenuBarText(true);
constexpr BarText kLitText = MenuBarText(false);

constexpr std::string_view Columns(const BarText& text, int first, int last) {
  return {text.data() + first - 1, static_cast<std::size_t>(last - first + 1)};
}

// Each highlighted state's segments: black up to the item's red columns, red,
// and black after them; a part with no columns is left out.
struct LitBar {
  std::array<BarSegment, 3> segments;
  std::size_t count;
};
constexpr LitBar Lit(const MenuItem& item) {
  LitBar bar{};
  if (item.red_first > 1) bar.segments[bar.count++] = {Black, Columns(kLitText, 1, item.red_first - 1)};
  bar.segments[bar.count++] = {Red, Columns(kLitText, item.red_first, item.red_last)};
  if (item.red_last < kScreenWidth) {
    bar.segments[bar.count++] = {Black, Columns(kLitText, item.red_last + 1, kScreenWidth)};
  }
  return bar;
}
constexpr std::array<LitBar, kMenuItems> LitBars() {
  std::array<LitBar, kMenuItems> bars{};
  for (std::size_t i = 0; i < kMenuItems; ++i) bars[i] = Lit(kMenuItemTable[i]);
  return bars;
}
constexpr std::array<LitBar, kMenuItems> kLitBars = LitBars();
constexpr BarSegment kResting[] = {{Black, Columns(kRestingText, 1, kScreenWidth)}};

// The text row of each state, indexed by MenuHighlight: nothing highlighted
// first, then the items in turn.
constexpr std::array<std::span<const BarSegment>, kMenuHighlights> MenuBars() {
  std::array<std::span<const BarSegment>, kMenuHighlights> bars{};
  bars[0] = kResting;
  for (std::size_t i = 0; i < kMenuItems; ++i) bars[i + 1] = {kLitBars[i].segments.data(), kLitBars[i].count};
  return bars;
}
constexpr auto kMenuBars = MenuBars();

// Each item's name as the bar shows it with nothing highlighted.
constexpr std::array<std::string_view, kMenuItems> MenuItemNames() {
  std::array<std::string_view, kMenuItems> names{};
  for (std::size_t i = 0; i < kMenuItems; ++i) {
    const MenuItem& item = kMenuItemTable[i];
    names[i] = Columns(kRestingText, item.column, item.column + static_cast<int>(item.label.size()) - 1);
  }
  return names;
}
constexpr auto kMenuItemNames = MenuItemNames();

constexpr bool FitsEveryState() {
  for (const std::span<const BarSegment> bar : kMenuBars) {
    if (!FitsTextRow(bar)) return false;
  }
  return true;
}
static_assert(FitsEveryState());
static_assert(Columns(kRestingText, 1, kScreenWidth) ==
              "     News        Hacking Internet        Beating Callback        Goodbye        ");
static_assert(kMenuItemNames[2] == "Beating Callback");

}  // namespace

constinit const Issue kIssue = {
    kTitleLogo,
    kTitleBarText,
    "Zel logo",
    kTitleBarWords,
    kMenuBars,
    kMenuItemNames,
    {Article{kNewsPages}, Article{kInternetPages}, Article{kCallBackPages}},
};

}  // namespace zel
