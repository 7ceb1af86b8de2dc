// The test-support library checked on its own, so that an end-to-end
// failure points at the reader, not at the comparison, the emulator or
// the encoding it was read through.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

#include "console/cp437.hpp"
#include "reader/reader.hpp"
#include "support/console_fixture.hpp"
#include "support/environment.hpp"
#include "support/harness.hpp"
#include "support/seen_screen.hpp"
#include "support/utf8.hpp"
#include "support/virtual_console.hpp"
#include "support/vterm_screen.hpp"

namespace zel::test {
namespace {

// A blank screen of light gray on black, and the terminal showing it.
struct Pair {
  Screen want{};
  SeenScreen seen;
  Pair() {
    for (auto& row : want) {
      for (Cell& cell : row) cell = {' ', 0x07};
    }
    for (int row = 1; row <= kScreenHeight; ++row) {
      for (int col = 1; col <= kScreenWidth; ++col) seen.At(col, row) = {U' ', 7, 0, false};
    }
  }
};

// One cell of the virtual console against what the terminal shows there:
// whether it looks the same, and what the report of a difference says.
TEST(SeenScreen, ACellLooksTheSameByGlyphColorsAndBlinkABlankByItsBackground) {
  struct Case {
    const char* what;
    Cell want;
    SeenCell seen;
    bool same;
    const char* report;  // part of the difference reported
  };
  const Case cases[] = {
      {"the same glyph and colors", {'A', 0x1E}, {U'A', 14, 1, false}, true, ""},
      {"a glyph of the code page", {220, 0x07}, {U'\u2584', 7, 0, false}, true, ""},
      {"the wrong glyph", {'A', 0x07}, {U'B', 7, 0, false}, false, "'B' (U+0042)"},
      {"the wrong foreground", {'A', 0x07}, {U'A', 15, 0, false}, false, "fg 15 bg 0, the virtual console has fg 7"},
      {"the wrong background", {'A', 0x17}, {U'A', 7, 0, false}, false, "the virtual console has fg 7 bg 1"},
      {"blinking where it should not", {'A', 0x07}, {U'A', 7, 0, true}, false, "fg 7 bg 0 blinking, the"},
      {"steady where it should blink", {'A', 0x87}, {U'A', 7, 0, false}, false, "has fg 7 bg 0 blinking"},
      {"a terminal that cannot tell blink", {'A', 0x87}, {U'A', 7, 0, std::nullopt}, true, ""},
      {"a default color", {'A', 0x07}, {U'A', kDefaultColor, 0, false}, false, "fg default"},
      {"a blank of any foreground", {' ', 0x4F}, {U' ', 2, 4, true}, true, ""},
      {"a null as a blank", {0, 0x40}, {U' ', 7, 4, false}, true, ""},
      {"a no-break space shown as a space", {255, 0x40}, {U' ', 7, 4, false}, true, ""},
      {"a space shown as a no-break space", {' ', 0x40}, {U'\u00A0', 7, 4, false}, true, ""},
      {"a blank on the wrong background",
       {' ', 0x10},
       {U' ', 7, 0, false},
       false,
       "a blank on bg 0, the virtual console has one on bg 1"},
      {"a glyph where a blank is", {' ', 0x07}, {U'x', 7, 0, false}, false, "has a blank on bg 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(LooksSame(c.seen, c.want), c.same);
    const std::string report = CellDifference(c.seen, c.want);
    EXPECT_EQ(report.empty(), c.same) << report;
    EXPECT_NE(report.find(c.report), std::string::npos) << report;
  }
}

TEST(SeenScreen, DifferencesComeAsRunsWithTheCursorAndBothScreens) {
  Pair p;
  EXPECT_TRUE(Shows(p.seen, p.want, CellPos{1, 1}));
  EXPECT_EQ(Differences(p.seen, p.want, CellPos{1, 1}), "");
  for (int col = 3; col <= 5; ++col) p.seen.At(col, 2).bg = 4;  // a red run on row 2
  p.seen.At(80, 25).blink = true;                               // a blank's blink shows nothing
  p.seen.cursor = {10, 3};
  EXPECT_FALSE(Matches(p.seen, p.want, CellPos{1, 1}));
  EXPECT_FALSE(Matches(p.seen, p.want, CellPos{10, 3}));
  const std::string report = Differences(p.seen, p.want, CellPos{1, 1});
  EXPECT_NE(report.find("row 2, columns 3-5: a blank on bg 4, the virtual console has one on bg 0\n"),
            std::string::npos)
      << report;
  EXPECT_NE(report.find("  3 cells differ\n"), std::string::npos) << report;
  EXPECT_NE(report.find("cursor at (10,3), the virtual console has it at (1,1)"), std::string::npos) << report;
  EXPECT_NE(report.find("the terminal shows\n"), std::string::npos) << report;
  EXPECT_NE(report.find("the virtual console holds\n"), std::string::npos) << report;
  // Without a cursor to hold, only the cells count.
  for (int col = 3; col <= 5; ++col) p.seen.At(col, 2).bg = 0;
  EXPECT_TRUE(Matches(p.seen, p.want));
}

// A terminal smaller than 80x25 shows the top left: only that part counts,
// and the cursor is held inside it.
TEST(SeenScreen, ASmallerTerminalIsHeldToThePartItShows) {
  Pair p;
  SeenScreen small(10, 3);
  for (int row = 1; row <= 3; ++row) {
    for (int col = 1; col <= 10; ++col) small.At(col, row) = {U' ', 7, 0, false};
  }
  p.want[5][50] = {'X', 0x0C};  // outside what the small terminal shows
  small.cursor = {10, 3};
  EXPECT_TRUE(Shows(small, p.want, CellPos{60, 20}));
  EXPECT_FALSE(Shows(small, p.want, CellPos{5, 2}));
  p.want[2][9] = {'X', 0x0C};
  EXPECT_FALSE(Shows(small, p.want, CellPos{60, 20}));
}

// Every glyph of the code page goes out in the program's own UTF-8 and
// comes back as the same code point, whole or cut anywhere.
TEST(Utf8, EveryGlyphRoundTrips) {
  for (int byte = 0; byte < 256; ++byte) {
    SCOPED_TRACE(byte);
    const char32_t glyph = kCp437ToUnicode[static_cast<std::size_t>(byte)];
    char encoded[3];
    const int length = EncodeGlyph(static_cast<std::uint8_t>(byte), encoded);
    const std::string bytes(encoded, static_cast<std::size_t>(length));
    EXPECT_EQ(bytes, Utf8(glyph));
    EXPECT_EQ(Utf8Length(static_cast<unsigned char>(bytes[0])), length);
    std::size_t at = 0;
    EXPECT_EQ(NextUtf8(bytes, at), glyph);
    EXPECT_EQ(at, bytes.size());
    for (std::size_t cut = 1; cut < bytes.size(); ++cut) EXPECT_EQ(IncompleteUtf8Tail(bytes.substr(0, cut)), cut);
    EXPECT_EQ(IncompleteUtf8Tail("x" + bytes), 0u);
  }
  // Beyond the glyphs: what a terminal may show, four bytes long.
  const std::string emoji = Utf8(U'\U0001F600');
  EXPECT_EQ(emoji, "\xF0\x9F\x98\x80");
  std::size_t at = 0;
  EXPECT_EQ(NextUtf8(emoji, at), U'\U0001F600');
  EXPECT_EQ(IncompleteUtf8Tail(emoji.substr(0, 3)), 3u);
}

// ANSI color numbers (red = 1) and PC ones (blue = 1), by the renderer's
// own table: each of the 16 there and back.
TEST(Colors, AnsiAndPcNumbersTurnIntoEachOther) {
  EXPECT_EQ(PcFromAnsi(1), 4);    // red
  EXPECT_EQ(PcFromAnsi(4), 1);    // blue
  EXPECT_EQ(PcFromAnsi(3), 6);    // yellow: brown
  EXPECT_EQ(PcFromAnsi(11), 14);  // bright yellow
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(PcFromAnsi(AnsiColor(pc & 7) | (pc & 8)), pc) << pc;
}

// The emulator fed the renderer's frames shows the virtual console's
// screen: the whole chain the end-to-end tests read through, with no
// process in it. Cut anywhere, the bytes draw the same.
TEST(VtermScreen, ShowsWhatTheRendererDrew) {
  ConsoleFixture fixture;
  fixture.Type("\x1b[C");  // the title screen, then a frame that moves the highlight to red
  EXPECT_EQ(RunProgram([&] { RunReader(fixture.console()); }), kWaiting);
  const Shot want = VirtualConsoleAfter("\x1b[C");
  ASSERT_EQ(ScreenText(want.cells), ScreenText(fixture.console()));
  const std::string& frames = fixture.terminal.output;
  for (const std::size_t chunk : {frames.size(), std::size_t{1}, std::size_t{7}}) {
    SCOPED_TRACE(chunk);
    VtermScreen vt(kScreenWidth, kScreenHeight);
    for (std::size_t at = 0; at < frames.size(); at += chunk) vt.Feed(std::string_view(frames).substr(at, chunk));
    EXPECT_TRUE(Shows(vt.Seen(), want));
  }
  // And a cell changed behind its back is caught.
  VtermScreen vt(kScreenWidth, kScreenHeight);
  vt.Feed(frames);
  vt.Feed("\x1b[1;1H\x1b[5mX");
  EXPECT_FALSE(Matches(vt.Seen(), want));
}

// Shrunk with text below the cursor, libvterm scrolls the text up and takes
// the cursor up with it past the top; the emulator keeps it on the top row,
// as a terminal does, so the rows zel draws next (a line attribute on each)
// land on the screen.
TEST(VtermScreen, AShrinkKeepsTheCursorOnTheScreen) {
  VtermScreen vt(kScreenWidth, kScreenHeight);
  vt.Feed("\x1b[25;1Hbottom\x1b[1;5H");
  vt.Resize(kScreenWidth, 10);
  EXPECT_EQ(vt.Cursor(), (CellPos{5, 1}));
  vt.Feed("\r\n\x1b#5row 2");
  EXPECT_EQ(vt.RowText(2).substr(0, 5), "row 2");
}

// A console whose screen is all `attribute`, with `glyph` in the corner.
struct PaintedConsole {
  VirtualTerminal terminal;
  Console console{terminal};
  PaintedConsole(TextAttribute attribute, std::uint8_t glyph) {
    for (auto& row : console.cells) std::fill(std::begin(row), std::end(row), Cell{' ', attribute});
    console.cells[0][0] = {glyph, attribute};
  }
};

// Each attribute keeps its key whatever else the screen holds, and the
// legend lists the attributes by value.
TEST(Golden, EachAttributeKeepsItsKey) {
  PaintedConsole page(0x07, 'x');
  page.console.cells[1][0].attribute = 0x74;
  const std::string map = AttributeMap(page.console);
  EXPECT_EQ(map.substr(0, 3), "ppp");
  EXPECT_EQ(map.substr(82, 2), "rp");
  EXPECT_EQ(map.substr(map.find("|\np 0x07")), "|\np 0x07 light gray on black\nr 0x74 red on light gray\n");
  PaintedConsole blue(0x71, 'x');  // the highlight turned blue on light gray, say
  blue.console.cells[1][0].attribute = 0x07;
  const std::string other = AttributeMap(blue.console);
  EXPECT_EQ(other.substr(82, 1), "p") << "light gray on black has its key on any screen";
  EXPECT_NE(other[0], 'r') << "another attribute, another key";
}

// ZEL_UPDATE_GOLDEN=1 writes a golden, again with the same screen, and
// refuses a second, different screen for it in the same run: the failing
// case names the wrong golden.
TEST(Golden, UpdateModeRefusesTwoScreensForOneGolden) {
  const TempDir dir("zel-golden");
  ASSERT_FALSE(dir.path.empty());
  const PaintedConsole a(0x07, 'a'), b(0x07, 'b');
  ASSERT_EQ(setenv("ZEL_UPDATE_GOLDEN", "1", 1), 0);
  const ::testing::AssertionResult first = MatchesGoldenIn(dir.path, a.console, "one");
  const ::testing::AssertionResult same = MatchesGoldenIn(dir.path, a.console, "one");
  const ::testing::AssertionResult other = MatchesGoldenIn(dir.path, b.console, "one");
  const ::testing::AssertionResult elsewhere = MatchesGoldenIn(dir.path, b.console, "two");
  unsetenv("ZEL_UPDATE_GOLDEN");
  EXPECT_TRUE(first);
  EXPECT_TRUE(same);
  EXPECT_FALSE(other);
  EXPECT_NE(std::string(other.message()).find("two different screens"), std::string::npos) << other.message();
  EXPECT_TRUE(elsewhere);
  EXPECT_TRUE(MatchesGoldenIn(dir.path, a.console, "one")) << "the first screen stays written";
  EXPECT_FALSE(MatchesGoldenIn(dir.path, a.console, "two"));
}

TEST(Environment, ChangesSetReplaceAndUnset) {
  ASSERT_EQ(setenv("ZEL_SUPPORT_PROBE", "before", 1), 0);
  ASSERT_EQ(setenv("ZEL_SUPPORT_GONE", "here", 1), 0);
  const std::vector<std::string> env =
      EnvironmentWith({"ZEL_SUPPORT_PROBE=after", "ZEL_SUPPORT_GONE", "ZEL_SUPPORT_NEW=1"});
  const auto count = [&](std::string_view prefix) {
    return std::count_if(env.begin(), env.end(), [&](const std::string& e) { return e.starts_with(prefix); });
  };
  EXPECT_EQ(count("ZEL_SUPPORT_PROBE="), 1);
  EXPECT_EQ(count("ZEL_SUPPORT_PROBE=after"), 1);
  EXPECT_EQ(count("ZEL_SUPPORT_GONE="), 0);
  EXPECT_EQ(count("ZEL_SUPPORT_NEW=1"), 1);
  EXPECT_EQ(count("PATH="), std::getenv("PATH") != nullptr ? 1 : 0);
  const std::vector<std::string> terminal = EnvironmentWith(kPtyTerminal);
  EXPECT_EQ(std::count(terminal.begin(), terminal.end(), "TERM=xterm-256color"), 1);
  unsetenv("ZEL_SUPPORT_PROBE");
  unsetenv("ZEL_SUPPORT_GONE");
}

}  // namespace
}  // namespace zel::test
