// The issue: everything the reader shows, in one constant object fixed when
// the program is built.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "content/article.hpp"
#include "content/bar_segment.hpp"
#include "content/menu_highlight.hpp"

namespace zel {

inline constexpr int kLogoRows = 13;
// The articles' page counts, in menu order; the articles' tables are
// declared with them, so the two cannot part.
inline constexpr std::array<int, 3> kArticlePages = {3, 6, 4};
inline constexpr int kArticles = static_cast<int>(kArticlePages.size());
inline constexpr int kMenuItems = kArticles + 1;  // the articles, and "Goodbye"
static_assert(kMenuHighlights == kMenuItems + 1, "a highlight state for each item, and None");

struct Issue {
  std::array<std::string_view, kLogoRows> title_logo;  // screen rows 6 to 18
  std::string_view title_bar_text;                     // 80 bytes
  // The words of the title screen, for a screen reader: the logo's label,
  // and the title bar's two texts (the issue, its editor), cut from it.
  std::string_view title_logo_label;
  std::array<std::string_view, 2> title_bar_words;
  // The text row of the menu bar in each state, indexed by MenuHighlight.
  std::array<std::span<const BarSegment>, kMenuHighlights> menu_bars;
  // Each item's name, cut from the bar's text row with nothing highlighted.
  std::array<std::string_view, kMenuItems> menu_items;
  std::array<Article, kArticles> articles;  // in menu order
};

extern const Issue kIssue;

}  // namespace zel
