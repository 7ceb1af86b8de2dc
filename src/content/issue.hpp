// The issue: everything the reader shows, in one constant object fixed when
// the program is built.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "content/article.hpp"
#include "content/articles.hpp"
#include "content/bar_segment.hpp"

namespace zel {

inline constexpr int kLogoRows = 13;
inline constexpr int kArticles = static_cast<int>(kArticleRecords.size());
inline constexpr int kMenuItems = kArticles + 1;  // the articles, and "Goodbye"

// The articles' page counts, in menu order.
constexpr std::array<int, kArticles> ArticlePages() {
  std::array<int, kArticles> pages{};
  for (std::size_t a = 0; a < pages.size(); ++a) pages[a] = static_cast<int>(kArticleRecords[a].pages.size());
  return pages;
}
inline constexpr std::array<int, kArticles> kArticlePages = ArticlePages();

// What the menu bar highlights: nothing (`None`), or item n of the bar,
// counted from 1 left to right, as articles and pages are counted. The issue
// holds the bar's text row for each of the kMenuHighlights states; the
// reader moves between them. Item1 to Item4 name this issue's four items;
// the states follow from the item count, not from those names.
struct MenuHighlight {
  int item = 0;  // 0 with nothing highlighted
  static const MenuHighlight None, Item1, Item2, Item3, Item4;
  friend constexpr bool operator==(MenuHighlight, MenuHighlight) = default;
};
inline constexpr MenuHighlight MenuHighlight::None{0};
inline constexpr MenuHighlight MenuHighlight::Item1{1};
inline constexpr MenuHighlight MenuHighlight::Item2{2};
inline constexpr MenuHighlight MenuHighlight::Item3{3};
inline constexpr MenuHighlight MenuHighlight::Item4{4};
inline constexpr int kMenuHighlights = kMenuItems + 1;
constexpr MenuHighlight Highlight(int item) { return {item}; }  // item from 1

struct Issue {
  std::array<std::string_view, kLogoRows> title_logo;  // screen rows 6 to 18
  std::string_view title_bar_text;                     // 80 bytes
  // The words of the title screen, for a screen reader: the logo's label,
  // and the title bar's two texts (the issue, its editor), cut from it.
  std::string_view title_logo_label;
  std::array<std::string_view, 2> title_bar_words;
  // The text row of the menu bar in each state, indexed by MenuHighlight's
  // item (0 with nothing highlighted).
  std::array<std::span<const BarSegment>, kMenuHighlights> menu_bars;
  // Each item's name as the bar shows it with nothing highlighted, as the
  // spoken words name it.
  std::array<std::string_view, kMenuItems> menu_items;
  std::array<Article, kArticles> articles;  // in menu order
};

extern const Issue kIssue;

}  // namespace zel
