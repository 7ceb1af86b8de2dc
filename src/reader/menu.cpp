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
constexpr MenuStep End() { return {true, MenuHighlight::None, {MenuChoice::EndReader, 0}}; }
constexpr MenuStep Open(int article) { return {true, MenuHighlight::None, {MenuChoice::OpenArticle, article}}; }

// Columns: Enter, Esc, Left, Right, any other code. The menu reads single
// codes: an arrow's leading 0 is any other code, and its second code moves
// the highlight, as do 'K' and 'M', which share those codes.
constexpr int kColumns = 5;
using Transitions = std::array<std::array<MenuStep, kColumns>, kMenuHighlights>;

// With the issue's four items:
//   None   Item1    End  Item4  Item1  Item1
//   Item1  Open(1)  End  Item4  Item2  Item1
//   Item2  Open(2)  End  Item1  Item3  Item2
//   Item3  Open(3)  End  Item2  Item4  Item3
//   Item4  End      End  Item3  Item1  Item4
// Enter opens an item's article, and on the last item ("Goodbye") ends the
// reader; Left and Right wrap at the ends; any other key highlights the first
// item when none is, and stays on a highlighted one.
constexpr Transitions BuildTransitions() {
  Transitions table{};
  table[0] = {Go(Highlight(1)), End(), Go(Highlight(kMenuItems)), Go(Highlight(1)), Go(Highlight(1))};
  for (int n = 1; n <= kMenuItems; ++n) {
    table[static_cast<std::size_t>(n)] = {n <= kArticles ? Open(n) : End(), End(),
                                          Go(Highlight(n == 1 ? kMenuItems : n - 1)),
                                          Go(Highlight(n == kMenuItems ? 1 : n + 1)), Go(Highlight(n))};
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
  return kTransitions[static_cast<std::size_t>(state.item)][static_cast<std::size_t>(Column(code))];
}

void DrawMenuBar(Console& console, MenuHighlight highlight) {
  DrawRaisedBar(console, {kTopBar, kIssue.menu_bars[static_cast<std::size_t>(highlight.item)]});
}

MenuChoice RunMenu(Console& console) {
  MenuHighlight state = MenuHighlight::None;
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
