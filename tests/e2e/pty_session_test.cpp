// The end-to-end harness checked against ordinary programs, so a failing
// end-to-end test points at the reader, not at the harness.
#include "support/pty_session.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace zel::e2e {
namespace {

TEST(PtySession, ShowsGlyphsAndPcColorsWhereTheProgramPutThem) {
  // Red on light gray, then blinking light blue on black with a block glyph,
  // then brown on blue; the cursor hidden. Written by printf(1), no shell.
  const std::string picture =
      "\x1b[2J\x1b[3;5H\x1b[31;47mAB\x1b[0m\x1b[5;94;40mC\u2580\x1b[0m\x1b[33;44mD\x1b[0m\x1b[?25l";
  PtySession s("/usr/bin/printf", {"%s", picture});
  // Most likely gone before we read a byte: WaitExit must still take it all.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  ASSERT_EQ(s.WaitExit(), 0);

  struct Case {
    int col, row;
    char32_t glyph;
    int fg, bg;
    bool blink;
  };
  // clang-format off
  const Case cases[] = {
      {5, 3, U'A', 4, 7, false},  {6, 3, U'B', 4, 7, false},
      {7, 3, U'C', 9, 0, true},   {8, 3, U'\u2580', 9, 0, true},
      {9, 3, U'D', 6, 1, false},  {10, 3, U' ', kDefaultColor, kDefaultColor, false},
      {4, 3, U' ', kDefaultColor, kDefaultColor, false},
      {1, 1, U' ', kDefaultColor, kDefaultColor, false},
      {80, 25, U' ', kDefaultColor, kDefaultColor, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cell (" << c.col << "," << c.row << ")\n" << s.ScreenText());
    EXPECT_EQ(s.Glyph(c.col, c.row), c.glyph);
    EXPECT_EQ(s.Fg(c.col, c.row), c.fg);
    EXPECT_EQ(s.Bg(c.col, c.row), c.bg);
    EXPECT_EQ(s.Blink(c.col, c.row), c.blink);
  }
  EXPECT_EQ(s.RowText(3), "    ABC\u2580D" + std::string(71, ' '));
  EXPECT_EQ(s.Cursor(), (CellPos{10, 3}));
  EXPECT_FALSE(s.CursorVisible());
  EXPECT_EQ(s.Output(), picture);  // no output processing touched it
  EXPECT_GE(s.ReadChunks(), 1u);

  const std::string screen = s.ScreenText();
  EXPECT_EQ(std::count(screen.begin(), screen.end(), '\n'), 25);
  EXPECT_EQ(screen.substr(0, 82), std::string(80, ' ') + "|\n");
  EXPECT_THROW(s.Glyph(81, 1), std::out_of_range);
}

TEST(PtySession, ReportsHowTheProgramEnded) {
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::string> args;
    void (*act)(PtySession&);
    int status;
  };
  const Case cases[] = {
      {"exit status", "/bin/sh", {"-c", "exit 7"}, [](PtySession&) {}, 7},
      {"killed itself", "/bin/sh", {"-c", "kill -TERM $$"}, [](PtySession&) {}, 128 + SIGTERM},
      {"killed by us", "sleep", {"30"}, [](PtySession& s) { s.Signal(SIGKILL); }, 128 + SIGKILL},
      {"terminal gone",
       "/bin/sh",
       {"-c", "trap 'exit 9' HUP; echo ready; while :; do sleep 0.1; done"},
       [](PtySession& s) {
         ASSERT_TRUE(s.WaitForText("ready")) << s.ScreenText();
         s.CloseMaster();
       },
       9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s(c.path, c.args);
    c.act(s);
    EXPECT_EQ(s.WaitExit(), c.status);
  }
  EXPECT_THROW(PtySession("/nonexistent/program", {}), std::system_error);
}

TEST(PtySession, ModesReadAfterExitShowWhatTheProgramLeft) {
  struct Case {
    const char* name;
    const char* path;
    std::vector<std::string> args;
    bool leaves_raw;
  };
  const Case cases[] = {
      {"leaves raw mode", "/bin/stty", {"raw", "-echo"}, true},
      {"restores", "/bin/sh", {"-c", "saved=$(stty -g); stty raw -echo; stty \"$saved\""}, false},
      {"touches nothing", "/bin/true", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PtySession s(c.path, c.args);
    const std::string& before = s.ModesAtStart();
    ASSERT_FALSE(before.empty());
    ASSERT_EQ(s.WaitExit(), 0) << s.ScreenText();
    const std::optional<termios> after = s.Termios();
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(FormatModes(*after) != before, c.leaves_raw) << before << "\n" << FormatModes(*after);
    EXPECT_EQ((after->c_lflag & (ICANON | ECHO)) == 0, c.leaves_raw);
  }

  // Modes given for the slave are the program's from the start.
  termios quiet = *PtySession("/bin/true", {}).Termios();
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  PtySession s("/bin/stty", {"-a"}, {.modes = quiet});
  EXPECT_EQ(s.ModesAtStart(), FormatModes(quiet));
  ASSERT_EQ(s.WaitExit(), 0);
  EXPECT_TRUE(s.WaitForText(" -echo ")) << s.ScreenText();
}

TEST(PtySession, ResizeSignalsTheProgramAndResizesTheScreen) {
  auto s = PtySession::Shell("trap 'stty size; exit 3' WINCH; stty size; echo ready; while :; do sleep 0.1; done");
  ASSERT_TRUE(s->WaitForText("ready")) << s->ScreenText();
  EXPECT_EQ(s->RowText(1).substr(0, 6), "25 80 ");

  s->Resize(100, 30);
  EXPECT_EQ(s->WaitExit(), 3);
  EXPECT_TRUE(s->WaitForText("30 100")) << s->ScreenText();
  EXPECT_EQ(s->RowText(30).size(), 100u);
}

TEST(PtySession, TypedInputReachesTheProgramAndItsQueriesAreAnswered) {
  PtySession cat("/bin/cat", {});
  ASSERT_TRUE(cat.Send("hello\r"));
  // The pty's echo on row 1, cat's copy on row 2.
  ASSERT_TRUE(cat.WaitForText("hello")) << cat.ScreenText();
  ASSERT_TRUE(cat.WaitFor([](const PtySession& s) { return s.RowText(2).starts_with("hello "); })) << cat.ScreenText();
  EXPECT_TRUE(cat.RowText(1).starts_with("hello "));

  ASSERT_TRUE(cat.Send("\x04"));
  EXPECT_EQ(cat.WaitExit(), 0);

  // Far more than the pty buffers: cat stops reading while its copy waits
  // for us, so Send must keep reading or both sides block. No echo here: the
  // kernel may drop echoes when output backs up, never cat's own writes.
  termios no_echo = *cat.Termios();
  no_echo.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  PtySession bulk_cat("/bin/cat", {}, {.modes = no_echo});
  const std::string line(60, 'x');
  std::string bulk;
  for (int i = 0; i < 2000; ++i) bulk += line + "\r";
  const size_t expected = 2000 * (line.size() + 2);  // each line back with "\r\n"
  ASSERT_TRUE(bulk_cat.Send(bulk, 20000));
  EXPECT_TRUE(bulk_cat.WaitFor([&](const PtySession& s) { return s.Output().size() >= expected; }, 20000));
  EXPECT_TRUE(bulk_cat.Settle());
  EXPECT_EQ(bulk_cat.Output().size(), expected);
  EXPECT_GT(bulk_cat.ReadChunks(), 1u);

  // A cursor position report asked for in raw mode comes back as input.
  auto dsr = PtySession::Shell(
      "stty raw -echo; printf '\\033[5;10H\\033[6n'; r=$(head -c 7 | od -An -tx1); stty sane; "
      "printf '\\nreply:%s\\n' \"$r\"");
  EXPECT_TRUE(dsr->WaitForText("reply: 1b 5b 35 3b 31 30 52")) << dsr->ScreenText();
  EXPECT_EQ(dsr->WaitExit(), 0);
}

TEST(PtySession, DestructorReapsTheProgramAndClosesItsFds) {
  const auto open_fds = [] {
    const std::filesystem::directory_iterator fds("/proc/self/fd");
    return std::distance(begin(fds), end(fds));
  };
  const auto fds_before = open_fds();
  pid_t pid;
  {
    PtySession s("sleep", {"30"});
    pid = s.Pid();
    EXPECT_EQ(s.WaitExit(0), std::nullopt);
  }
  EXPECT_EQ(kill(pid, 0), -1);
  EXPECT_EQ(errno, ESRCH);  // reaped, not a zombie
  EXPECT_EQ(open_fds(), fds_before);
}

}  // namespace
}  // namespace zel::e2e
