// The article data: constant tables that the pager walks, page by page.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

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

struct Article {
  std::span<const Page> pages;
};

}  // namespace zel
