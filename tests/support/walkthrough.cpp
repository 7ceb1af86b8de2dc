#include "walkthrough.hpp"

#include <algorithm>
#include <string>

#include "console/console.hpp"

namespace zel::test {
namespace {

constexpr Stroke kRightKey[] = {kRight};
constexpr Stroke kLeftKey[] = {kLeft};
constexpr Stroke kEnterKey[] = {kEnter};
constexpr Stroke kEscKey[] = {kEsc};
// A line typed at a page break turns the page as Enter alone does.
constexpr Stroke kTypedLine[] = {{Stroke::Text, "zel"}, kEnter};

}  // namespace

constinit const std::array<Step, 21> kWalkthrough = {{
    // From the title screen, Right highlights "Hacking Internet" at once.
    {kRightKey, Wait::Menu},
    {kEnterKey, Wait::Menu},
    // Its six pages.
    {kEnterKey, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    // Right at the end wait leads back to the title screen and is the
    // menu's first key there, then on to "Beating CallBack".
    {kRightKey, Wait::EndWait},
    {kRightKey, Wait::Menu},
    {kEnterKey, Wait::Menu},
    // Its four pages.
    {kEnterKey, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    // Left at the end wait is the next menu's first key ("Goodbye"), three
    // more reach "News".
    {kLeftKey, Wait::EndWait},
    {kLeftKey, Wait::Menu},
    {kLeftKey, Wait::Menu},
    {kLeftKey, Wait::Menu},
    {kEnterKey, Wait::Menu},
    // Its three pages, the first turned by a typed line.
    {kTypedLine, Wait::PageBreak},
    {kEnterKey, Wait::PageBreak},
    // Esc at the end wait goes back to the title screen, where the menu
    // reads it and the reader ends.
    {kEscKey, Wait::EndWait},
}};

constinit const std::array<Scene, 6> kScenes = {{
    {"title", "The title screen", 0},
    {"menu", "The menu with \"Hacking Internet\" highlighted", 1},
    {"internet", "The first page of \"Hacking Internet\"", 2},
    {"callback", "The first page of \"Beating CallBack\"", 10},
    {"news", "The last page of \"News\", waiting for a key", 20},
    {"end", "The screen left behind after Esc", 21},
}};

std::vector<Stroke> KeysOfSteps(std::size_t count) {
  std::vector<Stroke> keys;
  for (std::size_t i = 0; i < count && i < kWalkthrough.size(); ++i) {
    keys.insert(keys.end(), kWalkthrough[i].keys.begin(), kWalkthrough[i].keys.end());
  }
  return keys;
}

void TypeSteps(VirtualTerminal& terminal, std::size_t count) {
  for (std::size_t i = 0; i < count && i < kWalkthrough.size(); ++i) {
    terminal.Pause();
    terminal.Type(KeyBytes(kWalkthrough[i].keys));
  }
  terminal.Pause();
}

std::size_t FirstStepAt(Wait wait) {
  return static_cast<std::size_t>(
      std::find_if(kWalkthrough.begin(), kWalkthrough.end(), [&](const Step& step) { return step.wait == wait; }) -
      kWalkthrough.begin());
}

const std::array<WaitAlong, 3> kWaits = {{
    {Wait::Menu, "menu", KeysOfSteps(1)},
    {Wait::PageBreak, "page break", KeysOfSteps(FirstStepAt(Wait::PageBreak))},
    {Wait::EndWait, "end wait", KeysOfSteps(FirstStepAt(Wait::EndWait))},
}};

std::string RunTimeErrorReport(int code, Wait wait) {
  const char* in_read_line = wait == Wait::PageBreak ? "2" : "0";
  return "Runtime error " + std::to_string(code) + " at 0001:00" + (code == kWriteFault ? "1" : "2") + in_read_line +
         ".";
}

std::vector<Stroke> KeysToScene(std::size_t index) { return KeysOfSteps(kScenes[index].steps); }

std::vector<Stroke> KeysIntoScene(std::size_t index) {
  std::vector<Stroke> keys = KeysToScene(index);
  const std::size_t before = index == 0 ? 0 : KeysToScene(index - 1).size();
  keys.erase(keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(before));
  return keys;
}

}  // namespace zel::test
