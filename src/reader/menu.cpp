#include "reader/menu.hpp"

#include <array>
#include <cstddef>

#include "console/keys.hpp"
#include "content/issue.hpp"
#include "reader/layout.hpp"
#include "reader/raised_bar.hpp"
#include "reader/spoken.hpp"

namespace zel {
namespace {

constexpr MenuStep Go(MenuHighlight next) { return {false, next, {}}; }
constexpr MenuStep End() { return {true, kNoHighlight, {MenuChoice::EndReader, 0}}; }
constexpr MenuStep Open(int article) { return {true, kNoHighlight, {MenuChoice::OpenArticle, article}}; }

// Columns: Enter, Esc, Left, Right, any other code. The menu reads single
// codes: an arrow's leading 0 is any other code, and its second code moves
// the highlight, as do 'K' and 'M', which share those codes.
constexpr int kColumns = 5;
using Transitions = std::array<std::array<MenuStep, kColumns>, kMenuHighlights>;

constexpr MenuHighlight Item(int n) { return HighlightOf(n); }  // item n, from 0

// With the issue's four items (0 to 3; articles 0 to 2):
//   nothing  Item(0)  End  Item(3)  Item(0)  Item(0)
//   Item(0)  Open(0)  End  Item(3)  Item(1)  Item(0)
//   Item(1)  Open(1)  End  Item(0)  Item(2)  Item(1)
//   Item(2)  Open(2)  End  Item(1)  Item(3)  Item(2)
//   Item(3)  End      End  Item(2)  Item(0)  Item(3)
// Enter opens an item's article, and on the last item ("Goodbye") ends the
// reader; Left and Right wrap at the ends; any other key highlights the first
// item when none is, and stays on a highlighted one.
constexpr Transitions BuildTransitions() {
  constexpr int kLast = kMenuItems - 1;
  Transitions table{};
  table[0] = {Go(Item(0)), End(), Go(Item(kLast)), Go(Item(0)), Go(Item(0))};
  for (int n = 0; n <= kLast; ++n) {
    table[static_cast<std::size_t>(HighlightOf(n).state)] = {n < kArticles ? Open(n) : End(), End(),
                                                             Go(Item(n == 0 ? kLast : n - 1)),
                                                             Go(Item(n == kLast ? 0 : n + 1)), Go(Item(n))};
  }
  return table;
}
constexpr Transitions kTransitions = BuildTransitions();

static_assert(key::kScanLeft == 'K' && key::kScanRight == 'M');

constexpr int kOtherKey = 4;

constexpr int Column(KeyCode code) {
  switch (code) {
    case key::kEnter: return 0;      // 13
    case key::kEsc: return 1;        // 27
    case key::kScanLeft: return 2;   // 75, Left's second code or 'K'
    case key::kScanRight: return 3;  // 77, Right's second code or 'M'
    default: return kOtherKey;
  }
}

}  // namespace

MenuStep NextMenuStep(MenuHighlight state, KeyCode code) {
  return kTransitions[static_cast<std::size_t>(state.state)][static_cast<std::size_t>(Column(code))];
}

void DrawMenuBar(Console& console, MenuHighlight highlight) {
  DrawRaisedBar(console, {kTopBar, kIssue.menu_bars[static_cast<std::size_t>(highlight.state)]});
}

MenuChoice RunMenu(Console& console) {
  MenuHighlight state = kNoHighlight;
  for (;;) {
    while (!KeyWaiting(console)) {  // each call sleeps in poll until input or a signal
    }
    const KeyCode code = ReadKeyCode(console);
    const MenuStep step = NextMenuStep(state, code);
    if (step.chosen) return step.choice;
    // Any other key draws the bar again on the terminal too, so that a bar
    // something else wrote over is whole again (the 0 before an extended
    // key's second code is not yet the key).
    if (Column(code) == kOtherKey && code != 0) RepaintRows(console, kTopBar, kTopBar + kBarRows - 1);
    if (step.next != state) SayHighlight(console, step.next);
    state = step.next;
    DrawMenuBar(console, state);
  }
}

}  // namespace zel
