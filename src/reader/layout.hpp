// Where the reader's screens put things, rows counted from 1, and the small
// text helpers the pager, the spoken words and the export share.
#pragma once

#include <cstddef>
#include <string_view>

#include "console/types.hpp"

namespace zel {

inline constexpr int kBarRows = 3;           // a raised bar: its top edge, text row and shadow
inline constexpr int kTopBar = 1;            // the menu bar, or a page's header bar: rows 1 to 3
inline constexpr int kTopBarTextRow = 2;     // their text row
inline constexpr int kPageTop = 4;           // the page window: rows 4 to 25
inline constexpr int kLogoTop = 6;           // the title logo: rows 6 to 18
inline constexpr int kTitleBar = 22;         // the title bar: rows 22 to 24
inline constexpr int kTitleBarTextRow = 23;  // its text row
static_assert(kPageTop == kTopBar + kBarRows && kTitleBarTextRow == kTitleBar + 1 &&
              kTitleBar + kBarRows <= kScreenHeight);

// `text` without its leading and trailing blanks.
constexpr std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace zel
