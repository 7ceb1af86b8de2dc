// A walk through the whole reader: the title screen, the menu, every page
// of every article, each end wait and the title screen after it, and Esc at
// the menu to end.
#pragma once

#include <string_view>
#include <vector>

#include "console_fixture.hpp"

namespace zel::test {

enum class Wait { Menu, PageBreak, EndWait };

// Keys that answer the wait the reader is at.
struct Step {
  std::string_view keys;
  Wait wait;
};

// Every page of every article, then Esc at the menu.
inline const std::vector<Step> kWalkthrough = [] {
  std::vector<Step> steps = {{kEnterBytes, Wait::Menu}, {kEnterBytes, Wait::Menu}};  // News, open it
  const auto article = [&](int breaks, std::string_view end_key) {
    for (int i = 0; i < breaks; ++i) steps.push_back({kEnterBytes, Wait::PageBreak});
    steps.push_back({end_key, Wait::EndWait});  // left for the menu
  };
  article(2, kRightArrowBytes);  // the menu reads Right: News, then Hacking Internet
  steps.push_back({kEnterBytes, Wait::Menu});
  article(5, kRightArrowBytes);
  steps.push_back({kRightArrowBytes, Wait::Menu});  // Beating CallBack
  steps.push_back({kEnterBytes, Wait::Menu});
  article(3, "x");  // News
  steps.push_back({kEscBytes, Wait::Menu});
  return steps;
}();

// Types the first `count` steps, each after a pause so that the reader
// shows a frame at every wait; the last Esc times out on a pause.
inline void TypeSteps(ConsoleFixture& fixture, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    fixture.terminal.Pause();
    fixture.Type(kWalkthrough[i].keys);
  }
  fixture.terminal.Pause();
}

}  // namespace zel::test
