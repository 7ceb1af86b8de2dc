// The issue: everything the reader shows, fixed when the program is built.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "shell/raised_bar.hpp"
#include "viewer/article.hpp"

namespace zel {

inline constexpr int kLogoRows = 13;
inline constexpr int kMenuStates = 5;  // None, Item1 to Item4
inline constexpr int kArticles = 3;

extern const std::array<std::string_view, kLogoRows> TitleLogo;
extern const std::string_view TitleBarText;
// The text row of the menu bar in each state, indexed by MenuHighlight.
extern const std::array<std::span<const BarSegment>, kMenuStates> MenuBarSegments;

struct Issue {
  const std::array<std::string_view, kLogoRows>& title_logo;
  const std::string_view& title_bar_text;
  const std::array<std::span<const BarSegment>, kMenuStates>& menu_bars;
  std::array<const Article*, kArticles> articles;  // in menu order
};

extern const Issue TheIssue;

}  // namespace zel
