// The menu bar on rows 1 to 3: the items, at most one highlighted.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "content/issue.hpp"

namespace zel {

struct MenuChoice {
  enum Kind : std::uint8_t { EndReader, OpenArticle };
  Kind kind;
  int article;  // with OpenArticle: the article, from 1 in menu order
  friend constexpr bool operator==(MenuChoice, MenuChoice) = default;
};

// One entry of the transition table: a new state to draw, or a choice.
struct MenuStep {
  bool chosen;
  MenuHighlight next;
  MenuChoice choice;
  friend constexpr bool operator==(MenuStep, MenuStep) = default;
};

// What `code` does in `state`.
MenuStep NextMenuStep(MenuHighlight state, KeyCode code);

// Draws the whole bar on rows 1 to 3 for `highlight`.
void DrawMenuBar(Console& console, MenuHighlight highlight);

// Reads key codes, redrawing the bar for each, until the user chooses.
MenuChoice RunMenu(Console& console);

}  // namespace zel
