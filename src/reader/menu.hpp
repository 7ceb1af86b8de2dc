// The menu bar on rows 1 to 3: four items, at most one highlighted in red.
#pragma once

#include <cstdint>

#include "console/console.hpp"
#include "content/menu_highlight.hpp"

namespace zel {

struct MenuChoice {
  enum Kind : std::uint8_t { EndReader, OpenArticle };
  Kind kind;
  int article;  // 1 to 3 with OpenArticle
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
