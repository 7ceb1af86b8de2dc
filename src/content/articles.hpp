// The three articles' pages, each article in a file of its own, for
// issue.cpp to gather into TheIssue, and the checks their tables share.
// Private to content/: its files include it from beside them, and no
// include path leads to it, so the rest of the reader reads the articles
// through TheIssue alone.
#pragma once

#include <span>
#include <string_view>

#include "viewer/article.hpp"

namespace zel {

extern const Page NewsPages[3];      // news.cpp: "News"
extern const Page InternetPages[6];  // internet.cpp: "Hacking Internet"
extern const Page CallBackPages[4];  // callback.cpp: "Beating CallBack"

// A line's text as a page holds it: printable ASCII, ending in a visible
// character.
constexpr bool IsLineText(std::string_view text) {
  if (text.empty() || text.back() == ' ') return false;
  for (const char c : text) {
    if (c < ' ' || c > '~') return false;
  }
  return true;
}

// A line that fits one row of the page window: 1 to 79 characters.
constexpr bool FitsOneRow(std::string_view text) { return IsLineText(text) && text.size() <= 79; }

// Every page of a table has its 80-byte header text and its items. A table
// shorter than its declaration above would be filled up with empty pages;
// this catches it.
constexpr bool HoldsEveryPage(std::span<const Page> pages) {
  for (const Page& page : pages) {
    if (page.header.size() != 80 || page.items.empty()) return false;
  }
  return true;
}

}  // namespace zel
