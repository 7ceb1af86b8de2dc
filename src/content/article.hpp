// The article data: constant tables that the pager walks, page by page.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/types.hpp"
#include "content/menu_item.hpp"

namespace zel {

// One step of a page: a text line with its line end, a line end alone, or a
// jump of the cursor to a row of the page window (1 to 22).
struct PageItem {
  enum class Kind : std::uint8_t { Line, BlankLine, StartRow };
  Kind kind;
  std::string_view text;
  int row;
};

constexpr PageItem Line(std::string_view text) { return {PageItem::Kind::Line, text, 0}; }
constexpr PageItem BlankLine() { return {PageItem::Kind::BlankLine, {}, 0}; }
constexpr PageItem StartRow(int row) { return {PageItem::Kind::StartRow, {}, row}; }

// One screenful: the text row of its header bar (80 bytes) and its items.
// Pages of one article refer to a shared header text rather than copy it.
struct Page {
  std::string_view header;
  std::span<const PageItem> items;
};

// What an article is: its item on the menu bar, the stem of its files'
// names (<stem>-<n>.ans, <stem>.txt), its title and author as its exports
// name them, and its pages. Each article's file (content/news.hpp, ...)
// holds its record as `kArticle`, in a namespace named as its stem.
struct Article {
  MenuItem item;
  std::string_view stem;
  std::string_view title;
  std::string_view author;
  std::span<const Page> pages;
};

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

// Every page of a table has its header text of a screen row and its items.
constexpr bool HoldsEveryPage(std::span<const Page> pages) {
  if (pages.empty()) return false;
  for (const Page& page : pages) {
    if (page.header.size() != std::size_t{kScreenWidth} || page.items.empty()) return false;
  }
  return true;
}

}  // namespace zel
