#include "support/walkthrough.hpp"

#include <algorithm>
#include <string>

#include "console/console.hpp"
#include "support/full_table.hpp"

namespace zel::test {
namespace {

constexpr Stroke kRightKey[] = {kRight};
constexpr Stroke kLeftKey[] = {kLeft};
constexpr Stroke kEnterKey[] = {kEnter};
constexpr Stroke kEscKey[] = {kEsc};
// A line typed at a page break turns the page as Enter alone does.
constexpr Stroke kTypedLine[] = {{Stroke::Text, "zel"}, kEnter};

}  // namespace

namespace {

struct Walk {
  std::array<Step, WalkSteps()> steps{};
  std::size_t count = 0;
  std::array<std::size_t, kArticles> first_page{};  // the steps that show each article's first page

  constexpr void Add(std::span<const Stroke> keys, Wait wait) { steps[count++] = {keys, wait}; }
  // Enter on the highlighted item, and every page of its article read, the
  // first page break answered with `first_turn`; the end wait is left to the
  // caller.
  constexpr void Read(int article, std::span<const Stroke> first_turn) {
    Add(kEnterKey, Wait::Menu);
    first_page[static_cast<std::size_t>(article - 1)] = count;
    for (int page = 1; page < kArticlePages[static_cast<std::size_t>(article - 1)]; ++page) {
      Add(page == 1 ? first_turn : kEnterKey, Wait::PageBreak);
    }
  }
};

constexpr Walk BuildWalk() {
  Walk walk;
  // From the title screen, Right highlights "Hacking Internet" at once.
  walk.Add(kRightKey, Wait::Menu);
  walk.Read(2, kEnterKey);
  // Right at an end wait leads back to the title screen and is the menu's
  // first key there (to the second item), then on to the next article.
  for (int article = 3; article <= kArticles; ++article) {
    walk.Add(kRightKey, Wait::EndWait);
    for (int item = 2; item < article; ++item) walk.Add(kRightKey, Wait::Menu);
    walk.Read(article, kEnterKey);
  }
  // Left at the end wait is the next menu's first key ("Goodbye"), one more
  // for each article reaches "News"; its first page is turned by a typed
  // line.
  walk.Add(kLeftKey, Wait::EndWait);
  for (int item = kMenuItems; item > 1; --item) walk.Add(kLeftKey, Wait::Menu);
  walk.Read(1, kTypedLine);
  // Esc at the end wait goes back to the title screen, where the menu reads
  // it and the reader ends.
  walk.Add(kEscKey, Wait::EndWait);
  return walk;
}
constexpr Walk kWalk = BuildWalk();
static_assert(kWalk.count == WalkSteps(), "every step of the walk filled in");

}  // namespace

constinit const std::array<Step, WalkSteps()> kWalkthrough = kWalk.steps;

constinit const std::array<Scene, 6> kScenes = EachOf<6>(std::to_array<Scene>({
    {"title", "The title screen", 0},
    {"menu", "The menu with \"Hacking Internet\" highlighted", 1},
    {"internet", "The first page of \"Hacking Internet\"", kWalk.first_page[1]},
    {"callback", "The first page of \"Beating CallBack\"", kWalk.first_page[2]},
    {"news", "The last page of \"News\", waiting for a key", WalkSteps() - 1},
    {"end", "The screen left behind after Esc", WalkSteps()},
}));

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
