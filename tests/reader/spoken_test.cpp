#include <gtest/gtest.h>

#include <span>
#include <string>
#include <vector>

#include "reader/reader.hpp"
#include "support/console_fixture.hpp"
#include "support/walkthrough.hpp"

namespace zel::test {
namespace {

// A scripted terminal that keeps what the reader says, each message joined
// from its parts, with its kind.
struct HeardTerminal final : Terminal {
  VirtualTerminal screen;
  std::vector<std::pair<Spoken, std::string>> said;

  TextAttribute StartAttribute() override { return screen.StartAttribute(); }
  TerminalSize Size() override { return screen.Size(); }
  bool Write(std::string_view bytes) override { return screen.Write(bytes); }
  int Read(char* buffer, int size, int timeout_ms) override { return screen.Read(buffer, size, timeout_ms); }
  TerminalEvents TakeEvents() override { return screen.TakeEvents(); }
  long long MonotonicMs() override { return screen.MonotonicMs(); }
  void Say(Spoken what, std::span<const std::string_view> parts) override {
    std::string text;
    for (const std::string_view part : parts) text += part;
    said.emplace_back(what, text);
  }
};

// The reader run until it waits after `keys` (or ends), hearing it say.
struct Heard {
  HeardTerminal terminal;
  Console console{terminal};
  Outcome outcome;
  explicit Heard(std::string_view keys) {
    terminal.screen.Type(keys);
    outcome = RunProgram([&] { RunReader(console); });
  }
};

constexpr std::string_view kTitle =
    "Zel issue 6, Compiled by Nimbrel 1996\nZel logo\nMenu: News, Hacking Internet, Beating Callback, Goodbye";
using Said = std::vector<std::pair<Spoken, std::string>>;
constexpr auto S = Spoken::Screen, H = Spoken::Highlight, L = Spoken::Line;

// What the reader says along a few roads, whole, in order. The keys of each
// road are typed at once: the terminal hears every change, and a page hears
// of those it has not told yet only the last of each kind.
TEST(Spoken, WhatTheReaderSays) {
  const std::string title(kTitle);
  const std::string right(kRightArrowBytes), left(kLeftArrowBytes), enter(kEnterBytes);
  const struct {
    const char* name;
    std::string keys;
    Said said;
  } kCases[] = {
      {"the title screen", "", {{S, title}}},
      {"Right from nothing: News, then the next",
       right,
       {{S, title}, {H, "News, 1 of 4"}, {H, "Hacking Internet, 2 of 4"}}},
      {"Left from nothing: News, then Goodbye", left, {{S, title}, {H, "News, 1 of 4"}, {H, "Goodbye, 4 of 4"}}},
      {"a key that moves nothing says nothing",
       "x" + right + "yz" + right + left,
       {{S, title},
        {H, "News, 1 of 4"},
        {H, "Hacking Internet, 2 of 4"},
        {H, "Beating Callback, 3 of 4"},
        {H, "Hacking Internet, 2 of 4"}}},
      {"wrapping round", left + right, {{S, title}, {H, "News, 1 of 4"}, {H, "Goodbye, 4 of 4"}, {H, "News, 1 of 4"}}},
  };
  for (const auto& c : kCases) {
    Heard heard(c.keys);
    EXPECT_EQ(heard.outcome, kWaiting) << c.name;
    EXPECT_EQ(heard.terminal.said, c.said) << c.name;
  }
}

TEST(Spoken, APageWholeWithItsWait) {
  Heard heard(std::string(kEnterBytes) + std::string(kEnterBytes));
  ASSERT_EQ(heard.terminal.said.size(), 3U);
  EXPECT_EQ(heard.terminal.said[2].first, Spoken::Screen);
  EXPECT_EQ(heard.terminal.said[2].second,
            "News, page 1 of 3\n"
            "IN THIS ISSUE\n"
            "\n"
            "Welcome to Zel issue 6. Three pieces this time. Linebird opens a new\n"
            "series, Hacking Internet, with part one: how to get a home computer\n"
            "and a modem onto the net, what a shell account buys you over a SLIP or\n"
            "PPP account, and how to find your way around with telnet, FTP, mail\n"
            "and news once you are on. The Rotary Monk is back in the security\n"
            "column with Beating CallBack, a long look at call-back modems: how\n"
            "they work, where they fail, and what a sysop can do to make one worth\n"
            "the money. And there is this page, where we tell you what is new with\n"
            "the magazine and how to reach us. Press Enter at the foot of each page\n"
            "to turn it.\n"
            "Enter turns the page");
}

// The typed line as it stands after each key that changed it; keys that
// change nothing (Backspace on nothing, a full line's next character, an
// arrow) say nothing.
TEST(Spoken, TheTypedLine) {
  const std::string open = std::string(kEnterBytes) + std::string(kEnterBytes);
  const std::string full(126, 'x');
  const struct {
    std::string keys;
    std::vector<std::string> said;
  } kCases[] = {
      {"ab\x7f", {"Typed: a", "Typed: ab", "Typed: a"}},
      {"\x7f"
       "a" +
           std::string(kLeftArrowBytes) + "\x1b",
       {"Typed: a", "Typed line erased"}},
      {"ab\x01\x04\x06", {"Typed: a", "Typed: ab", "Typed line erased", "Typed: a", "Typed: ab"}},
      {"\xc3\xa9", {"Typed: \x82"}},  // é, as the code page holds it
      {full + "y", {}},               // checked below: the last says the full line once
  };
  for (const auto& c : kCases) {
    Heard heard(open + c.keys);
    std::vector<std::string> lines;
    for (const auto& [what, text] : heard.terminal.said) {
      if (what == Spoken::Line) lines.push_back(text);
    }
    if (c.keys == full + "y") {
      ASSERT_EQ(lines.size(), 126U);
      EXPECT_EQ(lines.back(), "Typed: " + full);
    } else {
      EXPECT_EQ(lines, c.said) << c.keys;
    }
  }
}

// Every page of the walkthrough says its article, its place, the lines its
// screen shows in order (a page that scrolled shows their end), and its wait;
// no word of the code page's block glyphs anywhere.
TEST(Spoken, EveryPageIsItsScreen) {
  for (std::size_t steps = 0; steps < kWalkthrough.size(); ++steps) {
    HeardTerminal terminal;
    TypeKeys(terminal.screen, KeysOfSteps(steps));
    Console console(terminal);
    ASSERT_EQ(RunProgram([&] { RunReader(console); }), kWaiting);
    for (const auto& [what, text] : terminal.said) {
      for (const char c : text) EXPECT_LT(static_cast<unsigned char>(c), 0xB0) << text;
    }
    if (kWalkthrough[steps].wait == Wait::Menu) continue;
    const auto& [what, text] = terminal.said.back();
    ASSERT_EQ(what, Spoken::Screen) << "after " << steps << " steps";
    const bool last = kWalkthrough[steps].wait == Wait::EndWait;
    const std::string wait = last ? "\nany key returns to the title screen" : "\nEnter turns the page";
    ASSERT_TRUE(text.ends_with(wait)) << text;
    std::string words, shown;
    const std::string body = text.substr(text.find('\n'), text.size() - wait.size() - text.find('\n'));
    for (const char c : body) {
      if (c != ' ' && c != '\n') words += c;
    }
    for (int row = 4; row <= kScreenHeight; ++row) {
      for (const char c : RowText(console, row)) {
        if (c != ' ') shown += c;
      }
    }
    EXPECT_FALSE(shown.empty());
    EXPECT_TRUE(words.ends_with(shown)) << text;
    EXPECT_NE(text.find(", page "), std::string::npos) << text;
  }
}

}  // namespace
}  // namespace zel::test
