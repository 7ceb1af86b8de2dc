// The built zel in a pseudo-terminal, read back through libvterm: what a
// real terminal shows must be what the virtual console holds.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "console/cp437.hpp"
#include "console_fixture.hpp"
#include "content/issue.hpp"
#include "pty_session.hpp"
#include "shell/reader.hpp"

namespace zel::e2e {
namespace {

using test::kLeftArrowBytes;
using test::kRightArrowBytes;

struct Zel {
  std::unique_ptr<PtySession> pty;
  std::string modes_before;

  Zel() {
    const auto path = FindProgram(ZEL_BUILT_BINARY);
    if (!path) return;
    pty = std::make_unique<PtySession>(*path, std::vector<std::string>{});
    modes_before = pty->ModesAtStart();
    pty->WaitForText("Goodbye");
    pty->Settle(100);
  }
  // Types `keys` and waits for the screen to settle.
  void Press(std::string_view keys) {
    ASSERT_TRUE(pty->Send(keys));
    pty->Settle(120);
  }
};

bool Blank(std::uint8_t g) { return g == ' ' || g == 0 || g == 255; }

// Every cell the emulator shows matches the virtual console: the glyph, its
// colours, and for a blank its background; the cursor too.
::testing::AssertionResult ShowsConsole(const PtySession& pty, const Console& c) {
  for (int y = 1; y <= kScreenHeight; ++y) {
    for (int x = 1; x <= kScreenWidth; ++x) {
      const Cell want = c.cells[y - 1][x - 1];
      const char32_t glyph = pty.Glyph(x, y);
      bool same;
      if (Blank(want.glyph)) {
        same = (glyph == U' ' || glyph == 0xA0) && pty.Bg(x, y) == Background(want.attribute);
      } else {
        same = glyph == kCp437ToUnicode[want.glyph] && pty.Fg(x, y) == Foreground(want.attribute) &&
               pty.Bg(x, y) == Background(want.attribute) && pty.Blink(x, y) == Blinks(want.attribute);
      }
      if (!same) {
        return ::testing::AssertionFailure()
               << "cell " << x << "," << y << ": U+" << std::hex << static_cast<int>(glyph) << std::dec
               << " fg " << pty.Fg(x, y) << " bg " << pty.Bg(x, y) << ", virtual console has byte "
               << int(want.glyph) << " attribute 0x" << std::hex << int(want.attribute) << "\n"
               << pty.ScreenText();
      }
    }
  }
  if (pty.Cursor() != CellPos{c.cursor_x, c.cursor_y}) {
    return ::testing::AssertionFailure() << "cursor at " << pty.Cursor() << ", console has " << c.cursor_x
                                         << "," << c.cursor_y;
  }
  return ::testing::AssertionSuccess();
}

// The virtual console after the same keys.
std::unique_ptr<test::Bench> Virtual(std::string_view keys) {
  auto b = std::make_unique<test::Bench>();
  b->Type(keys);
  EXPECT_EQ(test::RunProgram([&] { RunReader(b->c()); }), test::kWaiting);
  return b;
}

#define REQUIRE_ZEL(z) \
  if (!(z).pty) GTEST_SKIP() << "build/zel not found"

TEST(Terminal, TitleScreenAsTheVirtualConsoleDrawsIt) {
  Zel z;
  REQUIRE_ZEL(z);
  EXPECT_TRUE(ShowsConsole(*z.pty, Virtual("")->c()));
  // Spot checks in terms a user sees: the logo's glyphs, the bars' colours.
  EXPECT_EQ(z.pty->Glyph(20, 6), U'\u2584');
  EXPECT_EQ(z.pty->Fg(1, 1), 15);
  EXPECT_EQ(z.pty->Bg(6, 2), 7);
  EXPECT_EQ(z.pty->Fg(6, 2), 0);
  EXPECT_EQ(z.pty->Fg(1, 3), 8);
  EXPECT_EQ(z.pty->Cursor(), (CellPos{1, 4}));
  EXPECT_TRUE(z.pty->CursorVisible());
}

TEST(Terminal, HighlightMovesThenEscEndsWithStatusZero) {
  Zel z;
  REQUIRE_ZEL(z);
  z.Press(kRightArrowBytes);
  EXPECT_TRUE(ShowsConsole(*z.pty, Virtual(kRightArrowBytes)->c()));
  EXPECT_EQ(z.pty->Fg(18, 2), 4) << "Hacking Internet is red";
  z.Press(kLeftArrowBytes);
  EXPECT_EQ(z.pty->Fg(6, 2), 4) << "News is red";
  const std::string before = z.pty->ScreenText();
  ASSERT_TRUE(z.pty->Send("\x1b"));
  EXPECT_EQ(z.pty->WaitExit(), 0);
  EXPECT_EQ(z.pty->ScreenText(), before) << "the screen stays as drawn";
  EXPECT_EQ(z.pty->Cursor(), (CellPos{1, 4}));
  EXPECT_EQ(z.pty->Modes(), z.modes_before);
}

TEST(Terminal, CtrlCEndsWith255AndCaretC) {
  Zel z;
  REQUIRE_ZEL(z);
  ASSERT_TRUE(z.pty->Send("\x03"));
  EXPECT_EQ(z.pty->WaitExit(), 255);
  EXPECT_EQ(z.pty->RowText(4).substr(0, 3), "^C ");
  EXPECT_EQ(z.pty->Cursor(), (CellPos{1, 5}));
  EXPECT_EQ(z.pty->Modes(), z.modes_before);
}

// A terminal zel cannot use: status 1, a message that says why (and what
// to do), and the terminal's modes untouched.
TEST(Terminal, RefusesATerminalItCannotUse) {
  const auto path = FindProgram(ZEL_BUILT_BINARY);
  if (!path) GTEST_SKIP() << "build/zel not found";
  struct Refusal {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    PtyOptions options;
    std::vector<std::string> message;  // parts of it
  };
  const Refusal refusals[] = {
      {"smaller than 80x25", *path, {}, PtyOptions{.cols = 79, .rows = 25}, {"80x25", "79x25"}},
      // A serial line or an unsized pty.
      {"no size", "/bin/sh", {"-c", "stty rows 0 cols 0; exec \"$0\"", *path}, {}, {"no size", "stty rows 25 cols 80"}},
      // A session without a controlling terminal, reading the shell's: keys
      // would go to one or the other.
      {"under setsid", "setsid", {"-w", *path}, {}, {"controlling terminal", "setsid"}},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    PtySession pty(r.program, r.args, r.options);
    const std::string before = pty.ModesAtStart();
    EXPECT_EQ(pty.WaitExit(), 1);
    for (const std::string& part : r.message) EXPECT_NE(pty.Output().find(part), std::string::npos) << pty.Output();
    EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << "no mode changed";
    EXPECT_EQ(pty.Modes(), before);
  }
}

// Every page of every article, read through in the real terminal, against
// the virtual console at the same point.
TEST(Terminal, EveryPageOfEveryArticle) {
  Zel z;
  REQUIRE_ZEL(z);
  std::string typed;
  for (int article = 1; article <= kArticles; ++article) {
    SCOPED_TRACE("article " + std::to_string(article));
    // The first pass starts with nothing highlighted; after an article the
    // end key ("x") has highlighted "News" on the new title screen.
    const std::string open = std::string(static_cast<std::size_t>(article == 1 ? 1 : article - 1), 'M') + "\r";
    z.Press(open);
    typed += open;
    const int pages = static_cast<int>(TheIssue.articles[static_cast<std::size_t>(article - 1)].pages.size());
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page));
      EXPECT_TRUE(ShowsConsole(*z.pty, Virtual(typed)->c()));
      const std::string turn = page < pages ? "line\r" : "x";
      z.Press(turn);
      typed += turn;
    }
  }
  ASSERT_TRUE(z.pty->Send("\x1b"));
  EXPECT_EQ(z.pty->WaitExit(), 0);
  EXPECT_EQ(z.pty->Modes(), z.modes_before);
}

// --- Keys at the menu as terminals and links deliver them -------------------

// A slow link: the arrow's Esc alone, the rest 70 ms later. The reader
// waits 100 ms after an Esc, so this is Right, not Esc then "[C". (A try
// whose pause the machine stretched near the wait is run again.)
TEST(Terminal, ArrowSplitSeventyMillisecondsApartMovesTheHighlight) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    Zel z;
    REQUIRE_ZEL(z);
    ASSERT_TRUE(z.pty->Send("\x1b"));
    const auto sent = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    const auto gap = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(z.pty->Send("[C"));
    if (gap >= std::chrono::milliseconds(90)) continue;
    z.pty->Settle(150);
    EXPECT_EQ(z.pty->WaitExit(0), std::nullopt) << "the reader ended: the Esc was taken alone";
    EXPECT_TRUE(ShowsConsole(*z.pty, Virtual(kRightArrowBytes)->c()));
    EXPECT_EQ(z.pty->Fg(18, 2), 4) << "Hacking Internet is red";
    ASSERT_TRUE(z.pty->Send("\x1b"));
    EXPECT_EQ(z.pty->WaitExit(), 0);
    EXPECT_EQ(z.pty->Modes(), z.modes_before);
    return;
  }
  GTEST_SKIP() << "the 70 ms pause took 90 ms or more three times";
}

// Alt with keys, and what a terminal sends that is no key (colour and
// status replies to an earlier program's queries, mouse reports), one after
// another at the menu: none ends the reader, and each leaves the screen the
// virtual console shows.
TEST(Terminal, AltKeysAndRepliesAtTheMenuDoNotEndIt) {
  Zel z;
  REQUIRE_ZEL(z);
  const char* const keys[] = {
      "\x1bx",                              // Alt-x: highlights News, as any other key
      "\x1b]11;rgb:0000/0000/0000\x1b\\",  // OSC replies, ended by ST and by BEL
      "\x1b]10;rgb:ffff/ffff/ffff\a",
      "\x1bP1$r0m\x1b\\",                  // a DCS reply
      "\x1b[M !!",                          // a mouse report
      "\x1b\r",                             // Alt-Enter: no article opens
      "\x1b[C",                              // and the arrows still work
  };
  std::string typed;
  for (const char* k : keys) {
    SCOPED_TRACE(testing::PrintToString(std::string(k)));
    z.Press(k);
    typed += k;
    EXPECT_EQ(z.pty->WaitExit(0), std::nullopt) << "the reader ended";
    EXPECT_TRUE(ShowsConsole(*z.pty, Virtual(typed)->c()));
  }
  EXPECT_EQ(z.pty->Fg(18, 2), 4) << "Hacking Internet is red";
  ASSERT_TRUE(z.pty->Send("\x1b"));
  EXPECT_EQ(z.pty->WaitExit(), 0);
  EXPECT_EQ(z.pty->Modes(), z.modes_before);
}

}  // namespace
}  // namespace zel::e2e
