// The reader's screens in words, for a terminal that tells them to a screen
// reader (Terminal::Say): what the screen shows now, from the reader's own
// state and the texts, never read back from the cells.
#pragma once

#include <cstddef>

#include "console/console.hpp"
#include "content/issue.hpp"

namespace zel {

// The title screen: the issue and its editor, the logo's label, the menu's
// items.
void SayTitleScreen(Console& console);

// The highlighted item and its place ("Hacking Internet, 2 of 4").
void SayHighlight(Console& console, MenuHighlight highlight);

// Page `page` of article `article` (each from 1, the article in menu
// order): the article, "page n of m", the page's lines in order, then what
// its wait takes.
void SayPage(Console& console, int article, int page);

}  // namespace zel
