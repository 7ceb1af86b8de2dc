// The issue, whole: the title screen's logo and title bar text, the menu
// bar's text row in each state, laid out from its items' records, and the
// articles, each in a file of its own (articles.hpp lists them).
#include "content/issue.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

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

// The menu bar's items from left to right: the articles', then "Goodbye",
// whose highlight runs from 6 blanks before it to the bar's end.
constexpr MenuItem kGoodbye = {.label = "Goodbye", .lit_before = 6, .lit_after = 8};
constexpr std::array<MenuItem, kMenuItems> MenuItemTable() {
  std::array<MenuItem, kMenuItems> items{};
  for (std::size_t a = 0; a < kArticleRecords.size(); ++a) items[a] = kArticleRecords[a].item;
  items.back() = kGoodbye;
  return items;
}
constexpr std::array<MenuItem, kMenuItems> kMenuItemTable = MenuItemTable();

// The bar's layout: the blanks left over by the labels go as one gap after
// each label and half a gap before the first (the gap rounded down, the
// rest added before the first).
constexpr int LabelColumns() {
  int total = 0;
  for (const MenuItem& item : kMenuItemTable) total += static_cast<int>(item.label.size());
  return total;
}
constexpr int kSpare = kScreenWidth - LabelColumns();
constexpr int kGap = 2 * kSpare / (2 * kMenuItems + 1);
constexpr int kLead = kSpare - kMenuItems * kGap;

// Where each item's label starts: 1-based columns.
constexpr std::array<int, kMenuItems> LabelStarts() {
  std::array<int, kMenuItems> starts{};
  int column = kLead + 1;
  for (std::size_t i = 0; i < starts.size(); ++i) {
    starts[i] = column;
    column += static_cast<int>(kMenuItemTable[i].label.size()) + kGap;
  }
  return starts;
}
constexpr std::array<int, kMenuItems> kLabelStarts = LabelStarts();

using BarText = std::array<char, kScreenWidth>;

// The bar's text row: blanks, and each item's label (or its resting one) at
// its column.
constexpr BarText MenuBarText(bool resting) {
  BarText text{};
  text.fill(' ');
  for (std::size_t i = 0; i < kMenuItemTable.size(); ++i) {
    const MenuItem& item = kMenuItemTable[i];
    const std::string_view label = resting ? item.Resting() : item.label;
    for (std::size_t c = 0; c < label.size(); ++c) text[static_cast<std::size_t>(kLabelStarts[i] - 1) + c] = label[c];
  }
  return text;
}
constexpr BarText kRestingText = MenuBarText(true);
constexpr BarText kLitText = MenuBarText(false);

constexpr std::string_view Columns(const BarText& text, int first, int last) {
  return {text.data() + first - 1, static_cast<std::size_t>(last - first + 1)};
}

// Each highlighted state's segments: bar text up to the item's lit columns,
// the highlight, and bar text after them; a part with no columns is left
// out. The lit columns stay on the bar and off the other labels.
struct LitBar {
  std::array<BarSegment, 3> segments;
  std::size_t count;
};
constexpr int LabelEnd(std::size_t i) { return kLabelStarts[i] + static_cast<int>(kMenuItemTable[i].label.size()) - 1; }
constexpr LitBar Lit(std::size_t i) {
  const MenuItem& item = kMenuItemTable[i];
  const int first = std::max(i == 0 ? 1 : LabelEnd(i - 1) + 1, kLabelStarts[i] - item.lit_before);
  const int last = std::min(i + 1 == kMenuItems ? kScreenWidth : kLabelStarts[i + 1] - 1, LabelEnd(i) + item.lit_after);
  LitBar bar{};
  if (first > 1) bar.segments[bar.count++] = {kBarText, Columns(kLitText, 1, first - 1)};
  bar.segments[bar.count++] = {kHighlight, Columns(kLitText, first, last)};
  if (last < kScreenWidth) bar.segments[bar.count++] = {kBarText, Columns(kLitText, last + 1, kScreenWidth)};
  return bar;
}
constexpr std::array<LitBar, kMenuItems> LitBars() {
  std::array<LitBar, kMenuItems> bars{};
  for (std::size_t i = 0; i < kMenuItems; ++i) bars[i] = Lit(i);
  return bars;
}
constexpr std::array<LitBar, kMenuItems> kLitBars = LitBars();
constexpr BarSegment kResting[] = {{kBarText, Columns(kRestingText, 1, kScreenWidth)}};

// The text row of each state, indexed by MenuHighlight's item: nothing
// highlighted first, then the items in turn.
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
  for (std::size_t i = 0; i < kMenuItems; ++i) names[i] = kMenuItemTable[i].Resting();
  return names;
}

// A label and its resting one are alike in width, and the bar has a blank
// at least either side of every label.
constexpr bool LabelsFit() {
  for (const MenuItem& item : kMenuItemTable) {
    if (item.label.empty() || item.Resting().size() != item.label.size()) return false;
  }
  return kGap >= 1 && kLead >= 1;
}
static_assert(LabelsFit(), "the menu bar's labels leave a blank between them");

constexpr bool FitsEveryState() {
  for (const std::span<const BarSegment> bar : kMenuBars) {
    if (!FitsTextRow(bar)) return false;
  }
  return true;
}
static_assert(FitsEveryState());

// An article's header names its author after " by ", where it names one.
constexpr bool HeadersNameTheAuthors() {
  for (const Article& article : kArticleRecords) {
    const std::string_view header = article.pages[0].header;
    const std::size_t by = header.rfind(" by ");
    if (by != std::string_view::npos && header.substr(by + 4, article.author.size()) != article.author) return false;
  }
  return true;
}
static_assert(HeadersNameTheAuthors());

}  // namespace

constinit const Issue kIssue = {
    kTitleLogo, kTitleBarText, "Zel logo", kTitleBarWords, kMenuBars, MenuItemNames(), kArticleRecords,
};

}  // namespace zel
