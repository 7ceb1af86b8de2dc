// The built zel in a pseudo-terminal against what real terminals and users
// do to it: signals at every kind of wait, a terminal that fails or goes
// away, a terminal resized under it, and hostile input. Whatever happens,
// the terminal gets its modes back, and nothing but well-formed text and
// zel's own control sequences ever reaches it.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/cp437.hpp"
#include "content/colors.hpp"
#include "reader/reader.hpp"
#include "support/console_fixture.hpp"
#include "support/harness.hpp"
#include "support/walkthrough.hpp"
#include "support/zel_session.hpp"

namespace zel::e2e {
namespace {

using test::CleanStream;
using test::Clock;
using test::CpuMs;
using test::Figure;
using test::KeyBytes;
using test::ProcState;
using test::ReadFile;
using test::SecondsSince;
using test::StatusField;
using test::VirtualConsoleAfter;
using test::WaitEnded;
using test::WaitStopped;
using Zel = test::ZelSession;

// The tests that start the built zel: each skipped where it is not built.
using Signals = test::BuiltZel;
using JobControl = test::BuiltZel;
using LeftModes = test::BuiltZel;
using TypedAhead = test::BuiltZel;
using CharacterSet = test::BuiltZel;
using Repaint = test::BuiltZel;
using Resize = test::BuiltZel;
using Faults = test::BuiltZel;
using VanishingTerminal = test::BuiltZel;
using HostileInput = test::BuiltZel;
constexpr std::string_view kCtrlABytes = "\x01";

// The kinds of wait, and the keys that lead to each.
using Wait = test::WaitAlong;
using test::kWaits;
const Wait& kAtMenu = kWaits[0];
const Wait& kAtPageBreak = kWaits[1];
const Wait& kAtEndWait = kWaits[2];

// Keys that a test types at a wait: its cases, a line each.
struct KeysAt {
  const Wait& wait;
  std::string keys;
};

// How zel ends on each signal whose default ends a process: Ctrl-Break on
// SIGINT; on every other by that signal, once the terminal is back. The
// real-time signals, SIGRTMIN to SIGRTMAX, end it the same way.
struct Ending {
  int signal;
  int status;
};
const Ending kEndings[] = {
    {SIGTERM, 128 + SIGTERM}, {SIGHUP, 128 + SIGHUP},       {SIGQUIT, 128 + SIGQUIT}, {SIGINT, kBreakStatus},
    {SIGUSR1, 128 + SIGUSR1}, {SIGUSR2, 128 + SIGUSR2},     {SIGALRM, 128 + SIGALRM}, {SIGVTALRM, 128 + SIGVTALRM},
    {SIGPROF, 128 + SIGPROF}, {SIGXCPU, 128 + SIGXCPU},     {SIGXFSZ, 128 + SIGXFSZ}, {SIGIO, 128 + SIGIO},
    {SIGPWR, 128 + SIGPWR},   {SIGSTKFLT, 128 + SIGSTKFLT}, {SIGSYS, 128 + SIGSYS},   {SIGTRAP, 128 + SIGTRAP},
};

// The zel started by the shell `ancestor` (a child, or a child's child...),
// once it has been exec'd.
pid_t ChildZel(pid_t ancestor, int timeout_ms = 5000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  while (Clock::now() < deadline) {
    std::vector<pid_t> pending{ancestor};
    while (!pending.empty()) {
      const pid_t parent = pending.back();
      pending.pop_back();
      std::istringstream in(
          ReadFile("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children"));
      for (pid_t child; in >> child;) {
        std::istringstream comm(ReadFile("/proc/" + std::to_string(child) + "/comm"));
        std::string name;
        if (comm >> name && name == "zel") return child;
        pending.push_back(child);
      }
    }
    usleep(5000);
  }
  return -1;
}

// The check every test here applies to zel's output, on streams that are
// and are not what zel may send.
// What a test holds the output to, besides the screens it reached.
enum class Written { kNotLooked, kZelsOwn, kZelsOwnInside80x25 };

// Ctrl-C ends zel with the break status and the terminal's modes as they
// were before it, having written only text and its own sequences (within
// 80x25 when so asked).
void ExpectBreakToLeaveTheTerminalAsFound(Zel& z, Written written) {
  ASSERT_TRUE(z.pty->Send(test::kCtrlCBytes));
  EXPECT_EQ(z.pty->WaitExit(), kBreakStatus);
  EXPECT_EQ(z.pty->Modes(), z.Before());
  if (written != Written::kNotLooked) {
    EXPECT_TRUE(CleanStream(z.pty->Output(), written == Written::kZelsOwnInside80x25));
  }
}

TEST(OutputCheck, AcceptsZelsSequencesAndRejectsWhatCouldActOnTheTerminal) {
  const std::string zel_like =
      "\x1b[r\x1b[?6l\x1b[4l\x1b(B\x0f\x1b%G\x1b>\x1b[?69l\x1b[?9l\x1b[?1000l\x1b[?1015l"
      "\x1b[?7l\x1b[?25l\x1b[H\x1b[0;97;40m"
      "\xe2\x96\x84"
      "A\r\n\x1b[5C"
      "\xc2\xa0"
      "B\x1b[2;3H\x1b[D\bx\a"
      "\x1b[24;79H\x1b#5\x1b[5;25mZZ\r\x1b[A\x1b[2B\r\x1b[m\x1b[1;80HZ\x1b[0m\x1b[?25h\x1b[?7h";
  EXPECT_TRUE(CleanStream(zel_like));
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case bad[] = {
      {"a title (OSC)", "\x1b[H\x1b]0;title\a"},
      {"erase display", "\x1b[H\x1b[2J"},
      {"alternate screen", "\x1b[H\x1b[?1049h"},
      {"256-color SGR", "\x1b[H\x1b[38;5;1mx"},
      {"a raw C1 byte", "\x1b[H\x9b"},
      {"a C1 code as UTF-8", "\x1b[H\xc2\x9b"},
      {"overlong UTF-8", "\x1b[H\xc0\xaf"},
      {"UTF-8 cut short", "\x1b[H\xe2\x96"},
      {"a surrogate", "\x1b[H\xed\xa0\x80"},
      {"a control byte", "\x1b[H\x01"},
      {"DEL", "\x1b[H\x7f"},
      {"ESC alone", "\x1b[H\x1b"},
      {"a line feed from the last row", "\x1b[25H\n"},
      {"a cursor position off the screen", "\x1b[26;1H"},
      {"a move past the right edge", "\x1b[1;80H\x1b[C"},
      {"a glyph after the last column, where the wrap waits", "\x1b[1;80HAB"},
      {"a line feed after the last column", "\x1b[1;80HA\n"},
      {"a glyph before the cursor is placed", "A"},
      {"a scroll region", "\x1b[H\x1b[5;20r"},
      {"origin mode on", "\x1b[H\x1b[?6h"},
      {"insert mode on", "\x1b[H\x1b[4h"},
      {"line drawing in G0", "\x1b[H\x1b(0"},
      {"the application keypad", "\x1b[H\x1b="},
      {"left and right margins", "\x1b[H\x1b[?69h"},
      {"a double-width row", "\x1b[H\x1b#6"},
      {"shift out", "\x1b[H\x0e"},
      {"mouse reports on", "\x1b[H\x1b[?1000h"},
      {"several modes in one sequence", "\x1b[H\x1b[?9;1000l"},
      {"a relative move once the scroll region homed the cursor", "\x1b[H\x1b[r\x1b[C"},
  };
  for (const Case& c : bad) EXPECT_FALSE(CleanStream(c.bytes)) << c.what;
}

// --- Signals -----------------------------------------------------------------

TEST_F(Signals, EndTheReaderWithTheModesAsBeforeAtEveryWait) {
  std::vector<Ending> endings(std::begin(kEndings), std::end(kEndings));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) endings.push_back({sig, 128 + sig});
  for (const Wait& wait : kWaits) {
    for (const Ending& ending : endings) {
      SCOPED_TRACE(testing::Message() << strsignal(ending.signal) << " at the " << wait.name);
      Zel z(zel_path);
      ASSERT_TRUE(z.Reach(KeyBytes(wait.keys)));
      z.pty->Signal(ending.signal);
      EXPECT_EQ(z.pty->WaitExit(), ending.status);
      EXPECT_EQ(z.pty->Modes(), z.Before());
      EXPECT_TRUE(z.pty->CursorVisible());
      if (ending.signal == SIGINT) {
        // Ctrl-Break: at the end wait it acts once the title screen writes.
        EXPECT_TRUE(z.pty->WaitForText("^C", 0)) << z.pty->ScreenText();
      } else {
        EXPECT_TRUE(z.Shows()) << "the screen stays as drawn";
      }
      EXPECT_TRUE(CleanStream(z.pty->Output()));
    }
  }
}

// Under a shell with job control, as after Ctrl-Z in an interactive shell:
// the shell gets the terminal back in its own modes while zel is stopped,
// and `fg` brings zel back in raw mode with the screen drawn anew.
TEST_F(Signals, StopGivesTheTerminalBackAndContinueRepaintsInRawMode) {
  const std::string script = "set -m; \"$0\"; echo \"stopped $?\"; read x; fg; exit $?";
  const KeysAt once_back[] = {
      {kAtMenu, "M"},
      {kAtPageBreak, "more\r"},
      {kAtEndWait, "M"},
  };
  for (const auto& [wait, keys] : once_back) {
    SCOPED_TRACE(wait.name);
    Zel z("/bin/sh", {"-c", script, zel_path});
    ASSERT_TRUE(z.Reach(KeyBytes(wait.keys) + "ab"));
    const pid_t zel = ChildZel(z.pty->Pid());
    ASSERT_GT(zel, 0);

    kill(zel, SIGTSTP);
    ASSERT_TRUE(z.pty->WaitForText("stopped " + std::to_string(128 + SIGTSTP))) << z.pty->ScreenText();
    EXPECT_EQ(ProcState(zel), 'T');
    EXPECT_EQ(z.pty->Modes(), z.Before()) << "the modes while stopped";

    ASSERT_TRUE(z.pty->Send("\n"));  // read returns; fg continues zel
    EXPECT_TRUE(z.ShowsTyped()) << "repainted in full";
    const termios now = *z.pty->Termios();
    EXPECT_EQ(now.c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode again";
    EXPECT_TRUE(z.Reach(keys));

    ExpectBreakToLeaveTheTerminalAsFound(z, Written::kZelsOwn);
  }
}

TEST_F(Signals, WinchStormWhileReadingChangesNothing) {
  const KeysAt during[] = {
      {kAtMenu, "MMKMM"},
      {kAtPageBreak, "typed in a storm"},
      {kAtEndWait, "M"},
  };
  constexpr int kSignals = 400;
  for (const auto& [wait, keys] : during) {
    SCOPED_TRACE(wait.name);
    Zel z(zel_path);
    ASSERT_TRUE(z.Reach(KeyBytes(wait.keys)));
    // The keys go out one at a time, spread over the storm.
    const int every = kSignals / static_cast<int>(keys.size());
    std::size_t sent = 0;
    for (int i = 0; i < kSignals; ++i) {
      z.pty->Signal(SIGWINCH);
      if (i % every == 0 && sent < keys.size()) {
        ASSERT_TRUE(z.pty->Send(keys.substr(sent++, 1)));
      }
      z.pty->Pump(0);
    }
    z.typed += keys.substr(0, sent);
    EXPECT_TRUE(z.Reach(keys.substr(sent)));
    EXPECT_TRUE(z.pty->Settle());
    EXPECT_TRUE(z.ShowsTyped(0)) << "after the storm";
    ExpectBreakToLeaveTheTerminalAsFound(z, Written::kZelsOwnInside80x25);
  }
  Figure("SIGWINCH per storm", std::to_string(kSignals));
}

// A terminal that stops reading (a frozen emulator, a stalled link): zel
// blocks in a write, and SIGTERM must still end it, with the modes back,
// without the terminal reading another byte.
TEST_F(Signals, TermEndsTheReaderBlockedOnAStalledTerminal) {
  Zel z(zel_path);
  ASSERT_TRUE(z.Reach(""));
  const pid_t zel = z.pty->Pid();
  // From here nothing reads the pty: every SIGWINCH asks for a full repaint.
  for (int i = 0; i < 400; ++i) {
    z.pty->Signal(SIGWINCH);
    usleep(1000);
  }
  usleep(200000);
  std::istringstream syscall(ReadFile("/proc/" + std::to_string(zel) + "/syscall"));
  std::string number;
  if (!(syscall >> number)) GTEST_SKIP() << "cannot see what zel waits in (/proc/<pid>/syscall)";
  ASSERT_EQ(number, std::to_string(SYS_write)) << "zel is not blocked in write(2)";
  z.pty->Signal(SIGTERM);
  EXPECT_TRUE(WaitEnded(zel, 5000)) << "still blocked 5 s after SIGTERM";
  EXPECT_EQ(z.pty->WaitExit(), 128 + SIGTERM);
  EXPECT_EQ(z.pty->Modes(), z.Before());
  // The frame was cut short where the terminal stopped taking bytes, often
  // inside a glyph: its rest comes before the color reset, so every glyph
  // arrives whole and no replacement character shows.
  EXPECT_TRUE(CleanStream(z.pty->Output()));
  EXPECT_TRUE(z.pty->Output().ends_with("\x1b[0m\x1b[?25h"));
}

// zel killed (SIGKILL) at every wait, after a highlight move, typing or a
// page: it cannot give the terminal back, and nothing of it outlasts it but
// the cells, the cursor and the pty's raw mode (which the shell sets right).
// A line written afterwards wraps and shows in the default colors.
TEST_F(Signals, KillAtEveryWaitLeavesWrappingOnAndTheDefaultColors) {
  const KeysAt before_the_kill[] = {
      {kAtMenu, "M"},
      {kAtPageBreak, "typed"},
      {kAtEndWait, ""},
  };
  for (const auto& [wait, keys] : before_the_kill) {
    SCOPED_TRACE(wait.name);
    Zel z(zel_path);
    ASSERT_TRUE(z.Reach(KeyBytes(wait.keys) + keys));
    z.pty->Signal(SIGKILL);
    EXPECT_EQ(z.pty->WaitExit(), 128 + SIGKILL);
    EXPECT_TRUE(z.Shows()) << "the cells as drawn";
    EXPECT_TRUE(test::ALineAfterwardsWrapsInDefaultColors(*z.pty));
  }
}

// --- Job control -------------------------------------------------------------

// Waits until the program has written `text` since `offset` of its output.
bool WaitForOutput(PtySession& pty, std::string_view text, std::size_t offset) {
  return pty.WaitFor([&](const PtySession& s) { return s.Output().find(text, offset) != std::string::npos; });
}

// `zel &` under a shell with job control: zel stops (SIGTTIN) without
// touching the terminal, and `fg` brings it up in raw mode. The modes it
// gives back at the end are those it found in the foreground, where the
// shell had changed them meanwhile.
TEST_F(JobControl, StartedInTheBackgroundWaitsStoppedUntilBroughtToTheForeground) {
  Zel z("/bin/sh", {"-c", "set -m; \"$0\" & read x; stty -echoctl; fg; echo \"status $?\"; read y", zel_path});
  const pid_t zel = ChildZel(z.pty->Pid());
  ASSERT_GT(zel, 0);
  ASSERT_TRUE(WaitStopped(zel)) << "zel runs in the background";
  z.pty->Settle(50);
  EXPECT_EQ(z.pty->Modes(), z.Before()) << "the modes while in the background";
  EXPECT_EQ(z.pty->Output(), "") << "nothing written in the background";

  ASSERT_TRUE(z.pty->Send("\n"));  // read returns; fg
  ASSERT_TRUE(z.Reach("M"));
  EXPECT_EQ(z.pty->Termios()->c_lflag & (ICANON | ECHO | ISIG), 0u) << "raw mode";
  ASSERT_TRUE(z.pty->Send("\x1b"));
  ASSERT_TRUE(z.pty->WaitForText("status 0")) << z.pty->ScreenText();
  termios in_the_foreground = z.modes;
  in_the_foreground.c_lflag &= ~static_cast<tcflag_t>(ECHOCTL);
  EXPECT_EQ(z.pty->Modes(), FormatModes(in_the_foreground));
}

// Ctrl-Z, then `bg`: continued in the background, zel stops again before it
// touches the terminal, and `fg` brings it back repainted.
TEST_F(JobControl, ContinuedInTheBackgroundStopsAgainUntilTheForeground) {
  const std::string script =
      "set -m; \"$0\"; read x; bg; echo 'in the background'; read y; fg; echo \"status $?\"; read z";
  Zel z("/bin/sh", {"-c", script, zel_path});
  ASSERT_TRUE(z.Reach("M"));
  const pid_t zel = ChildZel(z.pty->Pid());
  ASSERT_GT(zel, 0);
  kill(zel, SIGTSTP);
  ASSERT_TRUE(WaitStopped(zel));

  const std::size_t before_bg = z.pty->Output().size();
  ASSERT_TRUE(z.pty->Send("\n"));
  ASSERT_TRUE(WaitForOutput(*z.pty, "in the background", before_bg));
  ASSERT_TRUE(WaitStopped(zel)) << "zel stops again in the background";
  z.pty->Settle(50);
  EXPECT_EQ(z.pty->Modes(), z.Before()) << "the modes while in the background";
  const std::size_t in_background = z.pty->Output().find("in the background", before_bg);
  EXPECT_EQ(z.pty->Output().find('\x1b', in_background), std::string::npos) << "nothing written in the background";

  ASSERT_TRUE(z.pty->Send("\n"));  // fg
  EXPECT_TRUE(z.ShowsTyped()) << "repainted in full";
  EXPECT_TRUE(z.Reach("M"));
  ASSERT_TRUE(z.pty->Send("\x1b"));
  ASSERT_TRUE(z.pty->WaitForText("status 0")) << z.pty->ScreenText();
  EXPECT_EQ(z.pty->Modes(), z.Before());
}

// Started in a background process group that no shell controls any more
// (its parent gone): the kernel drops the stop, so zel would wait forever.
// It refuses at once instead, the terminal untouched.
TEST_F(JobControl, OrphanedInTheBackgroundIsRefused) {
  // The subshell exits at once: zel, left in its process group, is adopted
  // from outside the session; the shell has the terminal back.
  const std::string script = "set -m; (sh -c 'sleep 0.2; exec \"$0\"' \"$0\" </dev/tty &); read x";
  Zel z("/bin/sh", {"-c", script, zel_path});
  EXPECT_TRUE(z.pty->WaitForText("zel: started in the background")) << z.pty->ScreenText();
  EXPECT_EQ(z.pty->Modes(), z.Before());
  EXPECT_EQ(z.pty->Output().find('\x1b'), std::string::npos) << "no mode changed";
}

// --- What an earlier program left on the terminal ----------------------------

// Modes that an earlier program may leave set, each of which moves or
// garbles what zel draws on a terminal that keeps it.
struct LeftMode {
  const char* name;
  std::string bytes;
};
const LeftMode kLeftModes[] = {
    {"a scroll region", "\x1b[5;20r"},
    {"insert mode", "\x1b[4h"},
    {"origin mode in a scroll region", "\x1b[5;20r\x1b[?6h"},
    {"line drawing as G0", "\x1b(0"},
    {"line drawing as G1, shifted out", "\x1b)0\x0e"},
    {"mouse reports", "\x1b[?1000h"},
    {"mouse reports of every move, SGR encoded", "\x1b[?1003h\x1b[?1006h"},
    {"the application keypad", "\x1b="},
    // Not on row 2, whose text right of column 80 a double width would take
    // with it, whatever zel does after.
    {"double-width and double-height rows", "\x1b[3H\x1b#6\x1b[5H\x1b#3\x1b[6H\x1b#4"},
    {"all of them", "\x1b[5;20r\x1b[?6h\x1b[4h\x1b)0\x0e\x1b[?1002h\x1b[?1015h\x1b=\x1b[3H\x1b#6"},
};

// On a 90x30 terminal: text right of and below the 80x25 that zel draws.
constexpr std::string_view kOutsideText = "printf '\\033[2;85Hright\\033[28;1Hbelow'; ";
::testing::AssertionResult OutsideKept(const PtySession& s) {
  const std::string right = s.RowText(2), below = s.RowText(28);
  std::string shown;
  for (int col = 85; col < 90; ++col) test::AppendUtf8(shown, s.Glyph(col, 2));
  if (shown != "right" || below.rfind("below", 0) != 0) {
    return ::testing::AssertionFailure() << "the cells outside 80x25 changed:\n" << s.ScreenText();
  }
  return ::testing::AssertionSuccess();
}

// A page still exact, the cells outside 80x25 and the terminal's modes as
// they were, mouse reports off, the keypad normal and every row single
// width, after Ctrl-C.
void ExpectAPageThenABreakAsLeft(Zel& z) {
  EXPECT_TRUE(z.Reach("\r")) << "a page";
  EXPECT_TRUE(OutsideKept(*z.pty));
  EXPECT_FALSE(z.pty->MouseReports());
  EXPECT_FALSE(z.pty->Emulator().ApplicationKeypad());
  EXPECT_EQ(z.pty->Emulator().DoubleRows(), 0);
  ExpectBreakToLeaveTheTerminalAsFound(z, Written::kNotLooked);
}

TEST_F(LeftModes, EveryScreenExactWhateverAnEarlierProgramLeft) {
  for (const LeftMode& mode : kLeftModes) {
    SCOPED_TRACE(mode.name);
    const std::string script = std::string(kOutsideText) + "printf %s \"$1\"; exec \"$0\"";
    Zel z("/bin/sh", {"-c", script, zel_path, mode.bytes}, PtyOptions{.cols = 90, .rows = 30});
    EXPECT_TRUE(z.Reach("")) << "the title screen";
    EXPECT_TRUE(z.Reach("M")) << "a highlight";
    ExpectAPageThenABreakAsLeft(z);
  }
}

// Stopped, and a program run meanwhile sets the mode: the continue sets
// the terminal right again before it repaints.
TEST_F(LeftModes, SetWhileStoppedAndRightAgainOnContinue) {
  for (const LeftMode& mode : kLeftModes) {
    SCOPED_TRACE(mode.name);
    const std::string script =
        std::string(kOutsideText) + "set -m; \"$0\"; printf %s \"$1\"; echo another program; fg; exit $?";
    Zel z("/bin/sh", {"-c", script, zel_path, mode.bytes}, PtyOptions{.cols = 90, .rows = 30});
    ASSERT_TRUE(z.Reach("M"));
    const pid_t zel = ChildZel(z.pty->Pid());
    ASSERT_GT(zel, 0);
    const std::size_t before_stop = z.pty->Output().size();
    kill(zel, SIGTSTP);
    ASSERT_TRUE(WaitForOutput(*z.pty, "another program", before_stop));
    EXPECT_TRUE(z.ShowsTyped()) << "repainted on continue";
    ExpectAPageThenABreakAsLeft(z);
  }
}

// --- Keys typed ahead ----------------------------------------------------------

// Right Right typed while zel is starting, or while it is stopped with the
// terminal in the shell's modes, are read once it is in raw mode: the first
// highlights "Hacking Internet" (a pass's first key highlights "News" and
// Right goes on at once), the second "Beating CallBack".
TEST_F(TypedAhead, KeysTypedWhileStartingOrStoppedAreRead) {
  const std::string right_right = std::string(test::kRightArrowBytes) + std::string(test::kRightArrowBytes);
  {
    SCOPED_TRACE("while starting");
    Zel z("/bin/sh", {"-c", "sleep 0.3; exec \"$0\"", zel_path});
    ASSERT_TRUE(z.pty->Send(right_right));
    z.typed = right_right;
    EXPECT_TRUE(z.ShowsTyped());
    EXPECT_EQ(z.pty->Fg(42, 2), kHighlight) << "Beating CallBack is highlighted";
    EXPECT_TRUE(z.EndsOnEsc());
  }
  {
    SCOPED_TRACE("while stopped");
    // The shell stops itself too, so that it reads nothing until continued.
    Zel z("/bin/sh", {"-c", "set -m; \"$0\"; kill -STOP $$; fg; exit $?", zel_path});
    ASSERT_TRUE(z.Reach(""));
    const pid_t zel = ChildZel(z.pty->Pid());
    ASSERT_GT(zel, 0);
    kill(zel, SIGTSTP);
    ASSERT_TRUE(WaitStopped(zel));
    ASSERT_TRUE(WaitStopped(z.pty->Pid()));
    ASSERT_TRUE(z.pty->Send(right_right));
    z.typed += right_right;
    z.pty->Signal(SIGCONT);  // the shell goes on to fg
    EXPECT_TRUE(z.ShowsTyped());
    EXPECT_EQ(z.pty->Fg(42, 2), kHighlight) << "Beating CallBack is highlighted";
    EXPECT_TRUE(z.EndsOnEsc());
  }
}

// --- The terminal's character set --------------------------------------------

// A terminal in a single-byte set that ESC % G switches to UTF-8 (xterm in a
// Latin-1 locale, the Linux console after ESC % @): every screen in UTF-8,
// and its own set given back while zel is stopped and at the end.
TEST_F(CharacterSet, ASingleByteTerminalIsSwitchedAndGivenItsSetBackAroundAStopAndAtTheEnd) {
  const std::string script = "set -m; \"$0\"; echo \"stopped $?\"; read x; fg; exit $?";
  Zel z("/bin/sh", {"-c", script, zel_path}, PtyOptions{.charset = Charset::SingleByteUntilSwitched});
  ASSERT_TRUE(z.Reach(test::kRightArrowBytes));
  EXPECT_TRUE(z.pty->InUtf8());
  const pid_t zel = ChildZel(z.pty->Pid());
  ASSERT_GT(zel, 0);
  kill(zel, SIGTSTP);
  ASSERT_TRUE(z.pty->WaitForText("stopped " + std::to_string(128 + SIGTSTP))) << z.pty->ScreenText();
  EXPECT_FALSE(z.pty->InUtf8()) << "the terminal's own set while stopped";
  ASSERT_TRUE(z.pty->Send("\n"));
  EXPECT_TRUE(z.ShowsTyped()) << "repainted in UTF-8";
  EXPECT_TRUE(z.pty->InUtf8());
  ASSERT_TRUE(z.pty->Send("\x1b"));
  EXPECT_EQ(z.pty->WaitExit(), 0);
  EXPECT_FALSE(z.pty->InUtf8()) << "the terminal's own set at the end";
  EXPECT_EQ(z.pty->Modes(), z.Before());
  EXPECT_TRUE(CleanStream(z.pty->Output()));
}

// A terminal that stays single-byte (GNU screen without -U) is refused:
// status 1, the probe's cells blank, the cursor where it was, no other mode
// touched, and a message that says what to do.
TEST_F(CharacterSet, ATerminalThatStaysSingleByteIsRefusedWithTheProbeUndone) {
  const PtyOptions single_byte{.charset = Charset::SingleByte};
  {
    SCOPED_TRACE("the terminal afterwards");
    PtySession pty("/bin/sh", {"-c", "printf '\\033[25;1HAB\\033[10;5H'; exec \"$0\" 2>/dev/null", zel_path},
                   single_byte);
    const std::string before = pty.ModesAtStart();
    EXPECT_EQ(pty.WaitExit(), 1);
    EXPECT_EQ(pty.RowText(25), std::string(80, ' '));
    EXPECT_EQ(pty.Cursor(), (CellPos{5, 10}));
    EXPECT_EQ(pty.Modes(), before);
    EXPECT_FALSE(pty.InUtf8());
    EXPECT_EQ(pty.Output().find("\x1b[?1000l"), std::string::npos) << "no other mode changed";
    EXPECT_TRUE(CleanStream(pty.Output(), false));
  }
  {
    SCOPED_TRACE("the message");
    PtySession pty(zel_path, {}, single_byte);
    EXPECT_EQ(pty.WaitExit(), 1);
    for (const char* part : {"not UTF-8", "UTF-8 locale", "screen with -U", "xterm with -u8", "luit"}) {
      EXPECT_NE(pty.Output().find(part), std::string::npos) << pty.Output();
    }
  }
}

// A terminal that answers no query: the reader after the probe's time limit,
// with the keys typed meanwhile, in order; an answer that comes late is no
// key.
TEST_F(CharacterSet, ATerminalThatDoesNotAnswerGetsTheReaderWithTheKeysTypedMeanwhile) {
  Zel z(zel_path, {}, PtyOptions{.answers = false});
  const std::string right_right = std::string(test::kRightArrowBytes) + std::string(test::kRightArrowBytes);
  ASSERT_TRUE(z.pty->Send(right_right));
  z.typed = right_right;
  EXPECT_TRUE(z.ShowsTyped());
  ASSERT_TRUE(z.pty->Send("\x1b[25;2R"));
  z.pty->Settle(150);
  EXPECT_TRUE(z.Shows()) << "the late answer changed nothing";
  EXPECT_TRUE(z.EndsOnEsc());
}

// --- A screen written over -----------------------------------------------------

// Something else writes to the terminal behind zel's back (write, wall,
// ssh's ~? help, which also scrolls): any other key at the menu writes the
// bar's cells again, and Ctrl-L repaints every cell where it is pressed.
TEST_F(Repaint, AnyOtherKeyRewritesTheBarAndCtrlLTheWholeScreen) {
  const std::string over_the_bar = "\x1b[1;1H\x1b[41mXX\x1b[2;10Hwall: hello\x1b[m\x1b[3;70Hyy\x1b[9;9H";
  const std::string scroll = "\x1b[25;1H\n\n\nMessage from root\r\n";
  Zel z(zel_path);
  ASSERT_TRUE(z.Reach(test::kRightArrowBytes));
  struct Case {
    const char* what;
    std::string keys_before;  // to reach the wait
    std::string garble;
    std::string key;
  };
  const Case cases[] = {
      {"any other key at the menu", "", over_the_bar, "x"},
      {"Ctrl-L at the menu", "", over_the_bar + scroll, "\x0c"},
      {"Ctrl-L at a page break, a line typed", "\r\rab", over_the_bar + scroll, "\x0c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(z.Reach(c.keys_before));
    ASSERT_TRUE(z.pty->WriteAfter(c.garble));
    ASSERT_FALSE(z.Shows()) << "garbled";
    EXPECT_TRUE(z.Reach(c.key)) << z.pty->ScreenText();
  }
  EXPECT_TRUE(z.Reach("c\r"));  // Ctrl-L was no character of the line
}

// A terminal emulator that starts zel as its command may size its pty a
// moment after: 80x24 at the start (foot -W 80x25 zel), or 0x0 (qterminal
// -e zel), 80x25 soon after.
TEST_F(Resize, ATerminalThatGrowsJustAfterTheStartIsTaken) {
  for (const char* size : {"rows 24 cols 80", "rows 0 cols 0"}) {
    SCOPED_TRACE(size);
    Zel z("/bin/sh", {"-c", std::string("stty ") + size + "; exec \"$0\"", zel_path});
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    z.pty->Resize(80, 25);
    EXPECT_TRUE(z.Reach(""));
    ASSERT_TRUE(z.pty->Send("\x1b"));
    EXPECT_EQ(z.pty->WaitExit(), 0);
  }
}

TEST_F(Resize, ShrunkTerminalShowsWhatFitsAndEnlargedRepaintsAll) {
  const KeysAt while_small[] = {
      {kAtMenu, "M"},
      {kAtPageBreak, "small"},
      {kAtEndWait, "M"},
  };
  struct Size {
    int cols, rows;
  };
  for (const Size small : {Size{60, 20}, Size{10, 3}}) {
    for (const auto& [wait, keys] : while_small) {
      SCOPED_TRACE(testing::Message() << wait.name << ", " << small.cols << "x" << small.rows);
      Zel z(zel_path);
      ASSERT_TRUE(z.Reach(KeyBytes(wait.keys)));
      z.pty->Resize(small.cols, small.rows);
      EXPECT_TRUE(z.ShowsTyped());
      z.typed += keys;
      ASSERT_TRUE(z.pty->Send(keys));
      EXPECT_TRUE(z.ShowsTyped()) << "keys while small";
      z.pty->Resize(kScreenWidth, kScreenHeight);
      EXPECT_TRUE(z.ShowsTyped()) << "enlarged again";
      ExpectBreakToLeaveTheTerminalAsFound(z, Written::kZelsOwn);
    }
  }
}

// The size changes many times in a row while zel waits, back to 80x25 at
// the end: the last change must not be lost, or the key after the storm is
// drawn for a smaller terminal.
TEST_F(Resize, StormOfSizesEndsWithTheLastOne) {
  constexpr int kResizes = 300;
  const KeysAt redraws_to_column_80[] = {
      {kAtMenu, "K"},
      {kAtPageBreak, "\r"},
      {kAtEndWait, "x"},
  };
  for (const auto& [wait, keys] : redraws_to_column_80) {
    SCOPED_TRACE(wait.name);
    Zel z(zel_path);
    ASSERT_TRUE(z.Reach(KeyBytes(wait.keys)));
    for (int i = 0; i < kResizes; ++i) {
      if (i % 2 == 0) {
        z.pty->Resize(40 + i % 40, 10 + i % 15);
      } else {
        z.pty->Resize(kScreenWidth, kScreenHeight);
      }
      z.pty->Pump(0);
    }
    EXPECT_TRUE(z.Reach(keys)) << "after " << kResizes << " resizes";
    ExpectBreakToLeaveTheTerminalAsFound(z, Written::kZelsOwn);
  }
}

// --- A terminal that fails or goes away --------------------------------------

// How the keyboard fails, a case a line: what the figure calls it, and
// zel's standard input as the new session's shell sets it up ("$1" is the
// keyboard's slave; FD the master's fd, passed down to zel). The test types
// on the other end and closes that.
struct KeyFault {
  const char* name;
  const char* what;
  bool reads_master;  // zel reads the master, the test types on the slave
  std::string_view input;
};
const KeyFault kKeyFaults[] = {
    {"EOF", "end of file", false, "trap \"\" HUP; exec 3<>\"$1\"; \"$0\" <&3 3<&-"},
    {"EIO", "I/O error", true, "exec 3<>\"$1\"; exec 3<&-; exec \"$0\" <&FD FD<&-"},
};

// The keyboard fails while zel waits, at every kind of wait: it hangs up
// (its next read gives end of file), or it is a pty master whose other end
// has closed (poll reports the hang-up; a read would give EIO). zel reads it
// on standard input, as the controlling terminal of a session of its own
// (setsid, and a session leader opening it), and draws on the pty under
// test. No SIGHUP comes first: on a hang-up it goes to the session leader,
// a shell that ignores it and waits for zel; the master's slave just closes.
TEST_F(Faults, KeyReadFailsAtEveryWait) {
  int faults = 0;
  for (const KeyFault& fault : kKeyFaults) {
    for (const Wait& wait : kWaits) {
      SCOPED_TRACE(testing::Message() << fault.what << " at the " << wait.name);
      SecondPty keyboard;
      ASSERT_FALSE(keyboard.slave_path.empty());
      std::string input(fault.input);
      int passed = -1;
      if (fault.reads_master) {
        // The master goes to zel as a single-digit fd (all the shell knows).
        for (int fd = 4; fd <= 9 && passed < 0; ++fd) {
          if (fcntl(fd, F_GETFD) < 0) passed = fd;
        }
        ASSERT_GE(passed, 0) << "no free fd from 4 to 9";
        ASSERT_EQ(dup2(keyboard.master, passed), passed);
        for (std::size_t at; (at = input.find("FD")) != std::string::npos;)
          input.replace(at, 2, std::to_string(passed));
      }
      int& typing_fd = fault.reads_master ? keyboard.slave : keyboard.master;
      // In the new session the shell opens the keyboard's slave: that makes
      // it the controlling terminal.
      const std::string command = "exec setsid -w sh -c '" + input + "' \"$0\" " + keyboard.slave_path;
      termios keyboard_modes{};
      tcgetattr(keyboard.master, &keyboard_modes);
      Zel z("/bin/sh", {"-c", command, zel_path});
      if (passed >= 0) close(passed);
      ASSERT_TRUE(z.ShowsTyped());
      const pid_t zel = ChildZel(z.pty->Pid());
      ASSERT_GT(zel, 0);
      ASSERT_TRUE(keyboard.Type(KeyBytes(wait.keys), typing_fd));
      z.typed += KeyBytes(wait.keys);
      ASSERT_TRUE(z.ShowsTyped());

      const long cpu_before = CpuMs(zel);
      long cpu_at_end = cpu_before;
      const auto start = Clock::now();
      SecondPty::Close(typing_fd);
      ASSERT_TRUE(WaitEnded(zel, 5000, &cpu_at_end)) << "still running";
      const double seconds = SecondsSince(start);
      const long cpu = cpu_at_end - cpu_before;
      EXPECT_EQ(z.pty->WaitExit(), kReadFault);
      EXPECT_TRUE(z.pty->WaitForText(test::RunTimeErrorReport(kReadFault, wait.wait), 0)) << z.pty->ScreenText();
      EXPECT_LT(cpu, 500) << "CPU time after the failure, ms";
      if (fault.reads_master) {
        termios after{};
        ASSERT_EQ(tcgetattr(keyboard.master, &after), 0);
        EXPECT_EQ(FormatModes(after), FormatModes(keyboard_modes)) << "the keyboard's modes";
      }
      EXPECT_EQ(z.pty->Modes(), z.Before());
      EXPECT_TRUE(CleanStream(z.pty->Output()));
      ++faults;
      std::printf("[ figure   ] read %s at the %s: ended in %.3f s, %ld ms CPU\n", fault.name, wait.name, seconds, cpu);
    }
  }
  Figure("key read faults survived end to end", std::to_string(faults));
}

// The screen goes away (writes give EIO) while zel waits; the next frame
// fails. zel reads the pty under test and draws on a second one.
TEST_F(Faults, TerminalWriteFailsAtEveryWait) {
  for (const Wait& wait : kWaits) {
    SCOPED_TRACE(wait.name);
    SecondPty screen;
    ASSERT_FALSE(screen.slave_path.empty());
    Zel z("/bin/sh", {"-c", "exec \"$0\" >" + screen.slave_path, zel_path});
    std::string drawn = screen.Drain();
    ASSERT_NE(drawn.find("Goodbye"), std::string::npos) << "no title screen";
    ASSERT_TRUE(z.pty->Send(KeyBytes(wait.keys)));
    drawn += screen.Drain();
    EXPECT_TRUE(CleanStream(drawn));

    SecondPty::Close(screen.master);
    ASSERT_TRUE(z.pty->Send("x"));  // a key that draws: the bar, an echo, the title screen
    EXPECT_EQ(z.pty->WaitExit(), kWriteFault);
    EXPECT_EQ(z.pty->Modes(), z.Before());
  }
}

// The terminal itself goes away (the emulator closes): zel, its controlling
// process, gets SIGHUP and its reads fail. It must end at once, not spin.
TEST_F(VanishingTerminal, EndsAtOnceWithoutSpinningAtEveryWait) {
  for (const Wait& wait : kWaits) {
    SCOPED_TRACE(wait.name);
    Zel z(zel_path);
    ASSERT_TRUE(z.Reach(KeyBytes(wait.keys)));
    const pid_t zel = z.pty->Pid();
    const long cpu_before = CpuMs(zel);
    const auto start = Clock::now();
    z.pty->CloseMaster();
    ASSERT_TRUE(WaitEnded(zel, 5000)) << "still running 5 s after its terminal went away";
    const double seconds = SecondsSince(start);
    const long cpu = CpuMs(zel) - cpu_before;
    EXPECT_EQ(z.pty->WaitExit(0), 128 + SIGHUP);
    EXPECT_LT(cpu, 500) << "CPU time after the terminal went away, ms";
    std::printf("[ figure   ] terminal closed at the %s: ended in %.3f s, %ld ms CPU\n", wait.name, seconds, cpu);
  }
}

// --- Hostile input -----------------------------------------------------------

TEST_F(HostileInput, MegabytePasteAtAPageBreak) {
  Zel z(zel_path);
  ASSERT_TRUE(z.Reach(KeyBytes(kAtPageBreak.keys)));
  const pid_t zel = z.pty->Pid();
  std::string paste;  // no blanks, so what it leaves on the screen can be counted
  for (int i = 0; paste.size() < (1u << 20); ++i) paste += static_cast<char>('!' + i % 94);
  // What the screen must show after the paste, and after an Enter, worked
  // out before the clock starts.
  const test::Shot pasted = VirtualConsoleAfter(z.typed + paste);
  const test::Shot turned = VirtualConsoleAfter(z.typed + paste + "\r");
  z.typed += paste + "\r";
  const CellPos echo = z.pty->Cursor();
  const long rss_before = StatusField(zel, "VmRSS"), peak_before = StatusField(zel, "VmHWM");

  const auto start = Clock::now();
  ASSERT_TRUE(z.pty->Send(paste, 60000));
  EXPECT_TRUE(z.WaitShows(pasted, 60000));
  int shown = 0;
  for (int row = echo.row; row <= kScreenHeight; ++row) {
    for (int col = row == echo.row ? echo.col : 1; col <= kScreenWidth; ++col) shown += z.pty->Glyph(col, row) != U' ';
  }
  ASSERT_TRUE(z.pty->Send("\r"));
  EXPECT_TRUE(z.WaitShows(turned, 60000)) << "Enter after the paste turns the page";
  const double seconds = SecondsSince(start);  // all of the paste read, and the page turned after it
  const long rss_after = StatusField(zel, "VmRSS"), peak_after = StatusField(zel, "VmHWM");

  EXPECT_EQ(shown, kLineCapacity) << "the line holds 126 characters, no more";
  EXPECT_LT(peak_after - peak_before, 1024) << "peak memory grew by " << peak_after - peak_before << " kB";
  ExpectBreakToLeaveTheTerminalAsFound(z, Written::kZelsOwnInside80x25);
  char text[160];
  std::snprintf(text, sizeof text, "%.3f s to the next page; VmRSS %ld -> %ld kB, VmHWM %ld -> %ld kB", seconds,
                rss_before, rss_after, peak_before, peak_after);
  Figure("1 MiB paste at a page break", text);
}

// A break is read as the mark 0xFF 0 0, so a typed 0xFF comes doubled:
// 0xFF 0 0 typed as keys is 0xFF and Ctrl-@ twice, which a page break
// ignores, not a break.
TEST_F(HostileInput, TypedBreakMarkIsNoBreak) {
  Zel z(zel_path);
  ASSERT_TRUE(z.Reach(KeyBytes(kAtPageBreak.keys)));
  EXPECT_TRUE(z.Reach(std::string("\xff\0\0ab", 5)));
  ExpectBreakToLeaveTheTerminalAsFound(z, Written::kZelsOwn);
}

// Alt-] ("Esc ]" in one read, and kitty's "CSI 93 ; 3 u") is a key of its
// own, not Esc: at the menu it draws the bar again, as every Alt key does.
// A terminal's reply cut after its "Esc ]" is still a reply, no key.
TEST_F(HostileInput, AltRightBracketIsAKeyAndACutReplyNone) {
  Zel z(zel_path);
  for (const char* alt_bracket : {"\x1b]", "\x1b[93;3u"}) {
    ASSERT_TRUE(z.Reach(alt_bracket));
    ASSERT_EQ(z.pty->WaitExit(300), std::nullopt) << "ended by " << (alt_bracket[1] == ']' ? "Esc ]" : "CSI 93;3u");
  }
  ASSERT_TRUE(z.pty->Send("\x1b]"));
  z.typed += "\x1b]";
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  ASSERT_TRUE(z.Reach("11;rgb:0000/0000/0000\a"));
  ASSERT_EQ(z.pty->WaitExit(300), std::nullopt);
  EXPECT_TRUE(z.EndsOnEsc());
}

// Random bytes at the menu, none of them ending it: Ctrl-C, Enter and lone
// Esc are left out (every Esc starts a CSI sequence), and so is SS3 in 8
// bits (0x8F), whose "M" is the keypad's Enter. Then Enter and a typed
// marker: the article it opens, with the marker echoed, shows that every
// byte was read, and read as the virtual console reads it.
TEST_F(HostileInput, RandomMegabyteAtTheMenu) {
  std::mt19937 random(20240601);
  std::string bytes;
  while (bytes.size() < (1u << 20)) {
    const char b = static_cast<char>(random() & 0xFF);
    if (b == '\x03' || b == '\r' || b == '\x8f') continue;
    bytes += b;
    if (b == '\x1b') bytes += '[';
  }
  const std::string marker = "\rall read";
  Zel z(zel_path);
  ASSERT_TRUE(z.ShowsTyped());
  const test::Shot expected = VirtualConsoleAfter(bytes + marker);

  const auto start = Clock::now();
  ASSERT_TRUE(z.pty->Send(bytes + marker, 120000));
  if (!expected.exit_status) {
    EXPECT_TRUE(z.WaitShows(expected, 60000));
  } else {
    EXPECT_EQ(expected.exit_status, 0) << "Enter on Goodbye";
  }
  const double seconds = SecondsSince(start);
  if (!expected.exit_status) {
    ASSERT_TRUE(z.pty->Send(test::kCtrlCBytes));
  }
  EXPECT_EQ(z.pty->WaitExit(), expected.exit_status ? 0 : kBreakStatus);
  EXPECT_EQ(z.pty->Modes(), z.Before());
  EXPECT_TRUE(CleanStream(z.pty->Output()));
  char text[64];
  std::snprintf(text, sizeof text, "%zu bytes in %.3f s", bytes.size(), seconds);
  Figure("random bytes at the menu", text);
}

// Every byte typed at a page break, alone and inside broken escape and UTF-8
// sequences, and every code page 437 glyph typed as UTF-8: nothing reaches
// the terminal but text and zel's own sequences. The probes go in batches,
// each shown on the terminal (keys typed ahead cost no frame) and then
// erased with Ctrl-A. Enter and Ctrl-C come last, inside broken sequences.
TEST_F(HostileInput, EveryByteAtAPageBreak) {
  const std::string_view prefixes[] = {"",       "\x1b", "\x1b[",    "\x1b[1;",      "\x1b[?", "\x1bO",
                                       "\x1b[[", "\xc3", "\xe2\x96", "\xf0\x9f\x98", "\xed"};
  std::vector<std::string> probes;
  for (int b = 0; b < 256; ++b) {
    if (b == 3 || b == 13) continue;
    for (const std::string_view prefix : prefixes) {
      probes.push_back(std::string(prefix) + static_cast<char>(b) + "z");  // and a byte after it
    }
  }
  for (int glyph = 0; glyph < 256; ++glyph) {
    char utf8[4];
    probes.emplace_back(utf8, static_cast<std::size_t>(EncodeGlyph(static_cast<std::uint8_t>(glyph), utf8)));
  }

  Zel z(zel_path);
  ASSERT_TRUE(z.Reach(KeyBytes(kAtPageBreak.keys)));
  std::size_t bytes = 0;
  constexpr std::size_t kPerBatch = 40;  // at most 120 characters echoed: the line holds them all
  for (std::size_t first = 0; first < probes.size(); first += kPerBatch) {
    std::string batch;
    for (std::size_t i = first; i < std::min(probes.size(), first + kPerBatch); ++i) batch += probes[i];
    SCOPED_TRACE(testing::Message() << "probes " << first << " on");
    ASSERT_TRUE(z.Reach(batch));
    ASSERT_TRUE(z.Reach(kCtrlABytes));
    bytes += batch.size() + 1;
  }
  EXPECT_TRUE(z.Reach("\xc3\r")) << "Enter after a broken UTF-8 lead turns the page";
  ASSERT_TRUE(z.pty->Send("\x1b[1;\x03"));
  EXPECT_EQ(z.pty->WaitExit(), kBreakStatus) << "Ctrl-C inside a sequence";
  EXPECT_EQ(z.pty->Modes(), z.Before());
  EXPECT_TRUE(CleanStream(z.pty->Output()));
  Figure("bytes typed at a page break", std::to_string(bytes + 7) + " in " + std::to_string(probes.size()) + " probes");
}

// --- Exports interrupted ------------------------------------------------------

namespace exports {

// `zel args...` with standard output on `out` (-1: /dev/null), not waited for.
pid_t StartZel(const std::string& zel, const std::vector<std::string>& args, int out = -1) {
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    dup2(out >= 0 ? out : null, STDOUT_FILENO);
    std::vector<const char*> argv = {zel.c_str()};
    for (const std::string& a : args) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    execv(zel.c_str(), const_cast<char**>(argv.data()));
    _exit(127);
  }
  return pid;
}

int Reap(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The hidden temporaries in `folder`.
std::vector<std::string> Temporaries(const std::string& folder) {
  std::vector<std::string> found;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return found;
  while (const dirent* entry = readdir(dir)) {
    const std::string name = entry->d_name;
    if (name.front() == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp") found.push_back(name);
  }
  closedir(dir);
  return found;
}

bool WriteFile(const std::string& path, const std::string& text) {
  std::ofstream file(path);
  file << text;
  return static_cast<bool>(file);
}

// What `zel --text` writes into a pipe that takes all at once.
std::string Text(const std::string& zel) {
  std::string text;
  FILE* pipe = popen(("'" + zel + "' --text").c_str(), "r");
  char buffer[4096];
  for (std::size_t n; pipe && (n = fread(buffer, 1, sizeof buffer, pipe)) > 0;) text.append(buffer, n);
  if (pipe) pclose(pipe);
  return text;
}

}  // namespace exports

// An export ended by a signal at any moment while it writes: SIGINT, SIGTERM
// and SIGHUP end it by that signal with no temporary left; after SIGKILL,
// whatever was left goes with the next export.
TEST_F(HostileInput, AnExportInterruptedLeavesNoTemporary) {
  const test::TempDir dir("zel-export");
  const std::string folder = dir.path + "/issue";
  std::mt19937 random(7);
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    int interrupted = 0;
    for (int run = 0; run < 40; ++run) {
      const pid_t pid = exports::StartZel(zel_path, {"--export", folder});
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 6000));
      kill(pid, sig);
      const int status = exports::Reap(pid);
      ASSERT_TRUE(status == 0 || status == 128 + sig) << status;
      if (status != 0) ++interrupted;
      if (sig != SIGKILL) {
        EXPECT_EQ(exports::Temporaries(folder), std::vector<std::string>{});
      }
    }
    EXPECT_GT(interrupted, 0);
  }
  // A temporary of a process that is gone, as SIGKILL leaves one, and one
  // of a process that still runs (this test's).
  const pid_t gone = fork();
  if (gone == 0) _exit(0);
  exports::Reap(gone);
  const std::string stale = folder + "/.news-3.ans." + std::to_string(gone) + ".tmp";
  const std::string running = folder + "/.news-3.ans." + std::to_string(getpid()) + ".tmp";
  ASSERT_TRUE(exports::WriteFile(stale, "cut short"));
  ASSERT_TRUE(exports::WriteFile(running, "being written"));
  EXPECT_EQ(exports::Reap(exports::StartZel(zel_path, {"--export", folder})), 0);
  EXPECT_EQ(exports::Temporaries(folder), std::vector<std::string>{running.substr(folder.size() + 1)});
}

// `--text` into a pipe that is non-blocking and full (O_NONBLOCK inherited):
// it waits for room and goes on, as the reader's own writes do.
TEST_F(HostileInput, TextWaitsOnANonBlockingFullPipe) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  fcntl(pipe_fds[1], F_SETPIPE_SZ, 4096);
  fcntl(pipe_fds[1], F_SETFL, fcntl(pipe_fds[1], F_GETFL) | O_NONBLOCK);
  const pid_t pid = exports::StartZel(zel_path, {"--text"}, pipe_fds[1]);
  close(pipe_fds[1]);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // the pipe full meanwhile
  std::string text;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(n));
  close(pipe_fds[0]);
  EXPECT_EQ(exports::Reap(pid), 0);
  EXPECT_EQ(text, exports::Text(zel_path)) << "the whole text";
}

}  // namespace
}  // namespace zel::e2e
