// An item of the menu bar as the bar shows it. The bar lays its items out
// from their labels (content/issue.cpp): the blanks between them follow from
// the labels' widths and the bar's, and an item's highlight runs over its
// label and the blanks this record gives either side of it.
#pragma once

#include <string_view>

namespace zel {

struct MenuItem {
  std::string_view label;               // while any item is highlighted
  std::string_view resting_label = {};  // with nothing highlighted, if other than `label` (as wide)
  int lit_before = 0;                   // the blanks before the label that its highlight takes in
  int lit_after = 0;                    // and after it; a highlight may overlap the item before

  constexpr std::string_view Resting() const { return resting_label.empty() ? label : resting_label; }
};

}  // namespace zel
