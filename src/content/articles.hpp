// The three articles' pages, each article in a file of its own, for
// issue.cpp to gather into kIssue, and the checks their tables share.
// Private to content/ (the layer check holds every other folder off it), so
// the rest of the reader reads the articles through kIssue alone.
#pragma once

#include <span>
#include <string_view>

#include "console/types.hpp"
#include "content/article.hpp"
#include "content/issue.hpp"

namespace zel {

extern const Page kNewsPages[kArticlePages[0]];      // news.cpp: "News"
extern const Page kInternetPages[kArticlePages[1]];  // internet.cpp: "Hacking Internet"
extern const Page kCallBackPages[kArticlePages[2]];  // callback.cpp: "Beating CallBack"

// A line's text as a page holds it: printable ASCII, ending in a visible
// character.
constexpr bool IsLineText(std::string_view text) {
  if (text.empty() || text.back() == ' ') return false;
  for (const char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// A line that fits one row of the page window: 1 to 79 characters, so that
// its line end does not leave an empty row.
constexpr bool FitsOneRow(std::string_view text) { return IsLineText(text) && text.size() < std::size_t{kScreenWidth}; }

// Every page of a table has its header text of a screen row and its items. A table
// shorter than its declaration above would be filled up with empty pages;
// this catches it.
constexpr bool HoldsEveryPage(std::span<const Page> pages) {
  for (const Page& page : pages) {
    if (page.header.size() != std::size_t{kScreenWidth} || page.items.empty()) return false;
  }
  return true;
}

}  // namespace zel
