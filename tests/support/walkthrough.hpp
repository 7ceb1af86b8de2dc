// The walkthrough: one walk through the whole reader that the tests and the
// picture tool take (the benchmarks time walks of their own, paced as a
// reader reads, with the same keys). From the title screen it opens the
// second article ("Hacking Internet") and each after it from the menu with
// Right, then the first ("News") with Left by way of "Goodbye", reads every
// page of each, and ends with Esc at the last end wait; the README's pictures
// are screens along the way (kScenes). Its steps follow from the issue's
// article and page counts.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "content/issue.hpp"
#include "support/key_bytes.hpp"
#include "terminal/virtual_terminal.hpp"

namespace zel::test {

// The kinds of wait: the menu and the end wait read a key, a page break a line.
enum class Wait { Menu, PageBreak, EndWait };

// The wait the reader is at, and the keys that answer it.
struct Step {
  std::span<const Stroke> keys;
  Wait wait;
};
// The walkthrough's length: for each article, the key that opens it and one
// at each page; the menu moves before each article after the second
// (Right), and before the first (Left, from "Goodbye" back to it).
constexpr std::size_t WalkSteps() {
  std::size_t steps = 1;  // Right at the title screen, to the second item
  for (const int pages : kArticlePages) steps += 1 + static_cast<std::size_t>(pages);
  for (int article = 3; article <= kArticles; ++article) steps += static_cast<std::size_t>(article - 2);
  return steps + static_cast<std::size_t>(kArticles);
}
// Each step leads to the next wait; the last one ends the reader.
extern const std::array<Step, WalkSteps()> kWalkthrough;

// The keys of the walkthrough's first `count` steps.
std::vector<Stroke> KeysOfSteps(std::size_t count);
// The first `count` steps typed into a scripted terminal, each after a pause
// so that the reader shows a frame at every wait.
void TypeSteps(VirtualTerminal& terminal, std::size_t count);
// The first step at a wait of that kind (the keys before it lead there).
std::size_t FirstStepAt(Wait wait);

// The kinds of wait in the walkthrough's order, each by name with the keys
// that lead to one from the start: a highlight moved on the menu, "Hacking
// Internet" opened at its first page, and read to its last.
struct WaitAlong {
  Wait wait;
  const char* name;
  std::vector<Stroke> keys;
};
extern const std::array<WaitAlong, 3> kWaits;  // in the order of `Wait`

// The run-time error report the reader ends with when its terminal fails
// there (`kWriteFault` or `kReadFault`): the menu and the end wait wait in
// KeyWaiting, a page break in ReadLine.
std::string RunTimeErrorReport(int code, Wait wait);

// A screen along the walkthrough that the documentation shows: the one after
// its first `steps` steps.
struct Scene {
  std::string_view name;  // the picture's file name, without ".svg"
  std::string_view title;
  std::size_t steps;
};
// Title screen, a highlight move, a page of each article (the last one the
// end wait), and the screen left after Esc.
extern const std::array<Scene, 6> kScenes;

// Every key from the start up to scene `index`, and only those since the
// scene before it.
std::vector<Stroke> KeysToScene(std::size_t index);
std::vector<Stroke> KeysIntoScene(std::size_t index);

}  // namespace zel::test
