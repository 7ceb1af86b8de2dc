#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "content/colors.hpp"
#include "content/issue.hpp"
#include "reader/menu.hpp"
#include "reader/pager.hpp"
#include "reader/reader.hpp"
#include "support/console_fixture.hpp"

namespace zel::test {
namespace {

Outcome RunReaderOn(ConsoleFixture& fixture) {
  return RunProgram([&] { RunReader(fixture.console()); });
}

// The article's pages turned with Enter, then `end_key` at the end wait.
std::string ReadThrough(int pages, std::string_view end_key) {
  std::string keys = Times(kEnterBytes, pages - 1);
  return keys.append(end_key);
}

TEST(TitleScreen, FirstPassInTheStartAttribute) {
  ConsoleFixture fixture;
  EXPECT_EQ(RunReaderOn(fixture), kWaiting);
  EXPECT_TRUE(MatchesGolden(fixture.console(), "title_first_pass"));
}

TEST(TitleScreen, FirstPassOnWhiteOnBlue) {
  ConsoleFixture fixture(0x1F);
  EXPECT_EQ(RunReaderOn(fixture), kWaiting);
  EXPECT_TRUE(MatchesGolden(fixture.console(), "title_white_on_blue"));
  EXPECT_EQ(fixture.console().cells[21][0].attribute, 0x1F) << "the title bar's top edge keeps the blue";
  EXPECT_EQ(fixture.console().cells[0][0].attribute, 0x0F) << "the menu bar's top edge is on black";
}

TEST(TitleScreen, LaterPassInDarkGray) {
  ConsoleFixture fixture(0x1F);
  fixture.Type(ReadThrough(3, "x"));
  EXPECT_EQ(RunProgram([&] {
              ShowArticle(fixture.console(), 1);
              DrawTitleScreen(fixture.console());
            }),
            ExitedWith(-1));
  EXPECT_TRUE(MatchesGolden(fixture.console(), "title_later_pass"));
}

TEST(TitleScreen, LeavesOtherRowsBlankAndTheCursorOnRow4) {
  ConsoleFixture fixture;
  EXPECT_EQ(RunReaderOn(fixture), kWaiting);
  for (const int row : {4, 5, 19, 20, 21, 25}) EXPECT_EQ(RowText(fixture.console(), row), "") << row;
  EXPECT_EQ(fixture.console().cursor_x, 1);
  EXPECT_EQ(fixture.console().cursor_y, 4);
  EXPECT_EQ(fixture.console().attribute, 0x08);
}

TEST(TitleLogo, StaysInsideItsGeometry) {
  int row = 6;
  for (const std::string_view text : kIssue.title_logo) {
    SCOPED_TRACE(row);
    const std::size_t lead = text.find_first_not_of(' ');
    EXPECT_GE(lead, 19u);
    EXPECT_LE(lead, 46u);
    EXPECT_GE(text.size(), 27u);
    EXPECT_LE(text.size(), 60u);
    EXPECT_NE(text.back(), ' ');
    for (const char ch : text) {
      EXPECT_NE(std::string_view("\x20\xDC\xDF\xDB\xDD\xDE\xB1\xB2").find(ch), std::string_view::npos);
    }
    ++row;
  }
}

// The frame's sides are the outer halves of columns 20 and 60, flush with the
// ends of its top and bottom edges, and the two rows of shades under the
// letters are centred in it: mirrored about column 40 they read the same.
TEST(TitleLogo, FrameIsFlushAndShadesCentred) {
  const auto columns = [](std::string_view row) {  // columns 20 to 60
    std::string out(row.substr(19));
    out.resize(41, ' ');
    return out;
  };
  const auto mirrored = [](std::string row) {
    std::reverse(row.begin(), row.end());
    for (char& ch : row) ch = ch == '\xDD' ? '\xDE' : ch == '\xDE' ? '\xDD' : ch;
    return row;
  };
  EXPECT_EQ(columns(kIssue.title_logo.front()), std::string(41, '\xDC'));
  EXPECT_EQ(columns(kIssue.title_logo.back()), std::string(41, '\xDF'));
  for (std::size_t row = 1; row + 1 < kIssue.title_logo.size(); ++row) {
    SCOPED_TRACE(row + 6);
    const std::string cells = columns(kIssue.title_logo[row]);
    EXPECT_EQ(cells.front(), '\xDD');
    EXPECT_EQ(cells.back(), '\xDE');
    if (row >= 10) {  // the shades, screen rows 16 and 17
      EXPECT_EQ(cells, mirrored(cells));
    }
  }
}

// The highlight as drawn after each run of keys at the first title screen.
// The menu reads single codes: an arrow is two, its leading 0 any other key,
// which highlights "News" where nothing is and keeps the highlight
// elsewhere; its second code steps through the four items and wraps round at
// both ends. 'K' and 'M' share Left's and Right's second codes and move the
// same; Up's and Down's second codes are any other key.
TEST(Menu, KeysMoveTheHighlightRoundAsDrawn) {
  const std::string right(kRightArrowBytes), left(kLeftArrowBytes);
  const struct {
    const char* name;
    std::string keys;
    const char* golden;
  } cases[] = {
      {"no key yet", "", "title_first_pass"},
      {"right: News, then Hacking Internet", right, "menu_item2"},
      {"right twice", Times(right, 2), "menu_item3"},
      {"right three times", Times(right, 3), "menu_item4"},
      {"right from Goodbye wraps to News", Times(right, 4), "menu_item1"},
      {"right five times", Times(right, 5), "menu_item2"},
      {"left: News, then round to Goodbye", left, "menu_item4"},
      {"left twice", Times(left, 2), "menu_item3"},
      {"left three times", Times(left, 3), "menu_item2"},
      {"left four times", Times(left, 4), "menu_item1"},
      {"left from News wraps to Goodbye", Times(left, 5), "menu_item4"},
      {"left from Hacking Internet", right + left, "menu_item1"},
      {"right from Goodbye", left + right, "menu_item1"},
      {"enter with nothing highlighted", std::string(kEnterBytes), "menu_item1"},
      {"M is right's second code", "M", "menu_item1"},
      {"M twice", "MM", "menu_item2"},
      {"K is left's second code", "K", "menu_item4"},
      {"k is another key", "k", "menu_item1"},
      {"other keys keep News", "x 1", "menu_item1"},
      {"up keeps Hacking Internet", right + std::string(kUpArrowBytes), "menu_item2"},
      {"other keys keep Beating CallBack", Times(right, 2) + "m1 ", "menu_item3"},
      {"down and other keys keep Goodbye", left + std::string(kDownArrowBytes) + " 1", "menu_item4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    fixture.Type(c.keys);
    EXPECT_EQ(RunReaderOn(fixture), kWaiting);
    EXPECT_TRUE(MatchesGolden(fixture.console(), c.golden));
  }
}

// Enter opens the highlighted article, or ends the reader on "Goodbye"; Esc
// ends it whatever is highlighted.
TEST(Menu, EnterChoosesTheHighlightAndEscEnds) {
  const std::string right(kRightArrowBytes), left(kLeftArrowBytes), enter(kEnterBytes);
  const struct {
    const char* name;
    std::vector<std::string> keys;
    int article;  // the one opened, from 1; 0 when the reader ended with status 0
  } cases[] = {
      {"News", {enter + enter}, 1},
      {"News from the left", {Times(left, 4) + enter}, 1},
      {"Hacking Internet", {right + enter}, 2},
      {"Beating CallBack", {Times(right, 2) + enter}, 3},
      {"Beating CallBack from the left", {Times(left, 2) + enter}, 3},
      {"Goodbye", {left + enter}, 0},
      {"Goodbye from the right", {Times(right, 3) + enter}, 0},
      {"esc with nothing highlighted", {std::string(kEscBytes)}, 0},
      {"esc on News", {enter, std::string(kEscBytes)}, 0},
      {"esc on Hacking Internet", {right, std::string(kEscBytes)}, 0},
      {"esc on Beating CallBack", {Times(right, 2), std::string(kEscBytes)}, 0},
      {"esc on Goodbye", {left, std::string(kEscBytes)}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    fixture.TypeBursts(c.keys);
    if (c.article == 0) {
      EXPECT_EQ(RunReaderOn(fixture), ExitedWith(0));
      continue;
    }
    EXPECT_EQ(RunReaderOn(fixture), kWaiting) << "at the first page break";
    const std::string_view header = kIssue.articles[static_cast<std::size_t>(c.article - 1)].pages[0].header;
    EXPECT_EQ(RowText(fixture.console(), 2), header.substr(0, header.find_last_not_of(' ') + 1));
  }
}

TEST(Menu, EndsWithStatusZeroAndLeavesTheBarAsDrawn) {
  struct Case {
    std::string keys;
    bool esc_last;
    const char* label_row;  // row 2 as it stays
    int lit_column;         // a column of the label left highlighted, 0 if none
  } cases[] = {
      {"", true, "     News        Hacking Internet        Beating Callback        Goodbye", 0},
      {std::string(kLeftArrowBytes) + "\r", false,
       "     News        Hacking Internet        Beating CallBack        Goodbye", 66},
      {std::string(kRightArrowBytes), true, "     News        Hacking Internet        Beating CallBack        Goodbye",
       18},
  };
  for (const Case& c : cases) {
    ConsoleFixture fixture;
    fixture.Type(c.keys);
    if (c.esc_last) fixture.Esc();
    EXPECT_EQ(RunReaderOn(fixture), ExitedWith(0));
    EXPECT_EQ(RowText(fixture.console(), 2), c.label_row);
    EXPECT_EQ(fixture.console().cursor_x, 1);
    EXPECT_EQ(fixture.console().cursor_y, 4);
    if (c.lit_column) {
      EXPECT_EQ(Foreground(fixture.console().cells[1][c.lit_column - 1].attribute), kHighlight);
    }
  }
}

TEST(Menu, EveryKeyRedrawsTheWholeBar) {
  ConsoleFixture fixture;
  fixture.Type("x");
  EXPECT_EQ(RunProgram([&] {
              DrawTitleScreen(fixture.console());
              // Spoil all three rows of the bar: the key's redraw must cover every cell.
              for (int y = 0; y < 3; ++y) {
                for (auto& cell : fixture.console().cells[y]) cell = {'?', 0x1E};
              }
              RunMenu(fixture.console());
            }),
            kWaiting);
  EXPECT_TRUE(MatchesGolden(fixture.console(), "menu_item1"));
}

// Keys with Alt or Ctrl are extended keys of their own: the first code
// highlights "News" and the second draws it again, as for any other key.
// What a terminal sends that is no key changes nothing. The extended
// keyboard protocols' Esc and Ctrl-C still end the reader.
TEST(Menu, KeysWithAltOrCtrlRedrawAndRepliesChangeNothing) {
  struct Case {
    std::string_view name;
    std::string keys;
    Outcome outcome;
    const char* golden;
  };
  std::vector<Case> cases = {
      {"alt-x", "\x1bx", kWaiting, "menu_item1"},
      {"alt-enter", "\x1b\r", kWaiting, "menu_item1"},
      {"alt-backspace", "\x1b\x7f", kWaiting, "menu_item1"},
      {"alt-K", "\x1bK", kWaiting, "menu_item1"},
      {"ctrl-right", "\x1b[1;5C", kWaiting, "menu_item1"},
      {"alt-left, urxvt's form", "\x1b\x1b[D", kWaiting, "menu_item1"},
      {"alt-x, extended protocol", "\x1b[120;3u", kWaiting, "menu_item1"},
      {"replies and mouse reports, one after another", AllNoKeys(), kWaiting, "title_first_pass"},
      {"esc, extended protocol", "\x1b[27u", ExitedWith(0), "title_first_pass"},
      {"ctrl-c, extended protocol", "\x1b[27;5;99~", ExitedWith(kBreakStatus), nullptr},
  };
  for (const NoKey& k : kNoKeys) cases.push_back({k.name, std::string(k.bytes), kWaiting, "title_first_pass"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    fixture.Type(c.keys);
    EXPECT_EQ(RunReaderOn(fixture), c.outcome);
    if (c.golden) {
      EXPECT_TRUE(MatchesGolden(fixture.console(), c.golden));
    }
  }
}

TEST(Menu, KeyLeftByAnArticleIsTheMenusFirstKey) {
  struct Case {
    std::string end_key;
    Outcome outcome;
    std::string same_as;  // keys that highlight the same at the first title screen
  } cases[] = {
      {std::string(kEscBytes), ExitedWith(0), ""},
      {std::string(kRightArrowBytes), kWaiting, "MM"},
      {std::string(kLeftArrowBytes), kWaiting, "K"},
      {std::string(kEnterBytes), kWaiting, "M"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.end_key));
    ConsoleFixture fixture;
    fixture.Type("MM\r");  // Item1, Item2, open the Internet article
    if (c.end_key == kEscBytes) {
      fixture.TypeBursts({ReadThrough(6, ""), c.end_key});
    } else {
      fixture.Type(ReadThrough(6, c.end_key));  // with the pages' Enter, in one burst
    }
    EXPECT_EQ(RunReaderOn(fixture), c.outcome);
    ConsoleFixture expected;
    expected.Type(c.same_as);
    EXPECT_EQ(RunReaderOn(expected), kWaiting);
    // The title screen after an article is dark gray on black: compare glyphs.
    EXPECT_EQ(ScreenText(fixture.console()), ScreenText(expected.console()));
    EXPECT_EQ(fixture.console().cells[6][20].attribute, 0x08) << "the logo after an article";
  }
}

// Ctrl-L repaints and is no key: wherever it is typed, the reader goes on
// as if it had not been (nothing highlighted by it at the first title
// screen, the last page kept, no character of the line).
TEST(CtrlL, IsNoKeyAtAnyWait) {
  const std::string last_page = "MM\r" + ReadThrough(6, "");
  const struct {
    const char* wait;
    std::string before, after;
  } cases[] = {
      {"the first title screen", "", ""},
      {"a highlight", "M", "K"},
      {"a page break, a line typed", "MM\rab", "c\r"},
      {"the last page", last_page, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.wait);
    ConsoleFixture with, without;
    with.Type(c.before + "\x0c" + c.after);
    without.Type(c.before + c.after);
    EXPECT_EQ(RunReaderOn(with), RunReaderOn(without));
    EXPECT_EQ(ScreenText(with.console()), ScreenText(without.console()));
    for (int row = 0; row < kScreenHeight; ++row) {
      for (int col = 0; col < kScreenWidth; ++col) {
        ASSERT_EQ(with.console().cells[row][col].attribute, without.console().cells[row][col].attribute)
            << "row " << row + 1 << ", column " << col + 1;
      }
    }
  }
}

TEST(CtrlBreak, AtTheEndWaitActsOnTheFirstLogoRow) {
  ConsoleFixture fixture;
  fixture.Type("M\r" + ReadThrough(3, ""));
  fixture.terminal.Pause();  // Ctrl-C typed while the last page waits
  fixture.Type(kCtrlCBytes);
  EXPECT_EQ(RunReaderOn(fixture), ExitedWith(kBreakStatus));
  EXPECT_EQ(RowText(fixture.console(), 6), kIssue.title_logo[0]);
  EXPECT_EQ(RowText(fixture.console(), 7), "^C");
  EXPECT_EQ(RowText(fixture.console(), 8), "");
  EXPECT_EQ(fixture.console().cursor_y, 8);
}

TEST(CtrlBreak, AtTheMenuAndAtAPageBreak) {
  // Ctrl-C acts at the key read that comes after it is typed; typed ahead of
  // other keys it acts at once, as the break flag is set when it arrives.
  struct Case {
    std::string keys;
    int row;
    const char* text;
  } cases[] = {{"", 4, "^C"}, {"M\rabc", 16, "abc^C"}, {"MMM\r" + ReadThrough(3, ""), 23, "^C"}};
  for (const Case& c : cases) {
    ConsoleFixture fixture;
    fixture.Type(c.keys);
    fixture.terminal.Pause();
    fixture.Type(kCtrlCBytes);
    EXPECT_EQ(RunReaderOn(fixture), ExitedWith(kBreakStatus));
    EXPECT_EQ(RowText(fixture.console(), c.row), c.text);
  }
}

}  // namespace
}  // namespace zel::test
