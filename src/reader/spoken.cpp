#include "reader/spoken.hpp"

#include <array>
#include <span>
#include <string_view>

#include "content/issue.hpp"
#include "reader/layout.hpp"

namespace zel {
namespace {

constexpr std::string_view kLineEnd = "\n";
constexpr std::string_view kTurnsPage = "Enter turns the page";
constexpr std::string_view kReturns = "any key returns to the title screen";

// The parts of one message, gathered in place. What does not fit is left
// out; the tests hold every page to fitting.
template <std::size_t N>
struct Parts {
  std::array<std::string_view, N> parts;
  std::size_t count = 0;
  void Add(std::string_view part) {
    if (count < N) parts[count++] = part;
  }
  std::span<const std::string_view> Said() const { return std::span(parts).first(count); }
};

// A number's digits, written into the end of `digits`.
std::string_view Number(std::size_t n, std::span<char, 8> digits) {
  std::size_t first = digits.size();
  do {
    digits[--first] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0 && first > 0);
  return {digits.data() + first, digits.size() - first};
}

}  // namespace

void SayTitleScreen(Console& console) {
  Parts<16> said;
  said.Add(kIssue.title_bar_words[0]);
  said.Add(", ");
  said.Add(kIssue.title_bar_words[1]);
  said.Add(kLineEnd);
  said.Add(kIssue.title_logo_label);
  said.Add(kLineEnd);
  said.Add("Menu: ");
  for (std::size_t i = 0; i < kIssue.menu_items.size(); ++i) {
    if (i > 0) said.Add(", ");
    said.Add(kIssue.menu_items[i]);
  }
  console.terminal.Say(Spoken::Screen, said.Said());
}

void SayHighlight(Console& console, MenuHighlight highlight) {
  if (highlight == MenuHighlight::None) return;
  const auto item = static_cast<std::size_t>(highlight.item);
  std::array<char, 8> place_digits{}, count_digits{};
  const std::string_view parts[] = {kIssue.menu_items[item - 1], ", ", Number(item, place_digits), " of ",
                                    Number(kIssue.menu_items.size(), count_digits)};
  console.terminal.Say(Spoken::Highlight, parts);
}

void SayPage(Console& console, int article, int page) {
  if (article < 1 || article > kArticles) return;
  const std::span<const Page> pages = kIssue.articles[static_cast<std::size_t>(article - 1)].pages;
  if (page < 1 || static_cast<std::size_t>(page) > pages.size()) return;
  std::array<char, 8> page_digits{}, count_digits{};
  // Two parts an item, for up to a screen's rows of items, and those around them.
  Parts<2 * kScreenHeight + 8> said;
  said.Add(kIssue.menu_items[static_cast<std::size_t>(article - 1)]);
  said.Add(", page ");
  said.Add(Number(static_cast<std::size_t>(page), page_digits));
  said.Add(" of ");
  said.Add(Number(pages.size(), count_digits));
  const std::size_t p = static_cast<std::size_t>(page - 1);
  for (const PageItem& item : pages[p].items) {
    if (item.kind == PageItem::Kind::StartRow) continue;
    said.Add(kLineEnd);
    said.Add(Trimmed(item.text));  // a blank line is an empty one
  }
  said.Add(kLineEnd);
  said.Add(p + 1 < pages.size() ? kTurnsPage : kReturns);
  console.terminal.Say(Spoken::Screen, said.Said());
}

}  // namespace zel
