// The built zel in a pseudo-terminal, read back through libvterm: what a
// real terminal shows must be what the virtual console holds.
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "content/colors.hpp"
#include "support/harness.hpp"
#include "support/key_bytes.hpp"
#include "support/walkthrough.hpp"
#include "support/zel_session.hpp"

namespace zel::e2e {
namespace {

using test::kLeftArrowBytes;
using test::kRightArrowBytes;
using test::ZelSession;

// The tests that start zel themselves: skipped where it is not built.
using Zel = test::BuiltZel;

// zel at its title screen, as the virtual console draws it, as `z`.
class Terminal : public test::BuiltZel {
 protected:
  void SetUp() override {
    BuiltZel::SetUp();
    if (IsSkipped()) return;
    z.emplace(zel_path);
    ASSERT_TRUE(z->Reach(""));
  }

  std::optional<ZelSession> z;
};

// Types `keys` as one burst and lets the screen settle, the reader's
// answer to all of them drawn.
void Press(ZelSession& z, std::string_view keys) {
  ASSERT_TRUE(z.pty->Send(keys));
  z.pty->Settle(120);
  z.typed += keys;
}

TEST_F(Terminal, TitleScreenAsTheVirtualConsoleDrawsIt) {
  // Spot checks in terms a user sees: the logo's glyphs, the bars' colors.
  EXPECT_EQ(z->pty->Glyph(20, 6), U'\u2584');
  EXPECT_EQ(z->pty->Fg(1, 1), 15);
  EXPECT_EQ(z->pty->Bg(6, 2), 7);
  EXPECT_EQ(z->pty->Fg(6, 2), 0);
  EXPECT_EQ(z->pty->Fg(1, 3), 8);
  EXPECT_EQ(z->pty->Cursor(), (CellPos{1, 4}));
  EXPECT_TRUE(z->pty->CursorVisible());
}

TEST_F(Terminal, HighlightMovesThenEscEndsWithStatusZero) {
  Press(*z, kRightArrowBytes);
  EXPECT_TRUE(z->Shows());
  EXPECT_EQ(z->pty->Fg(18, 2), kHighlight) << "Hacking Internet is highlighted";
  Press(*z, kLeftArrowBytes);
  EXPECT_EQ(z->pty->Fg(6, 2), kHighlight) << "News is highlighted";
  const std::string before = z->pty->ScreenText();
  ASSERT_TRUE(z->pty->Send("\x1b"));
  EXPECT_EQ(z->pty->WaitExit(), 0);
  EXPECT_EQ(z->pty->ScreenText(), before) << "the screen stays as drawn";
  EXPECT_EQ(z->pty->Cursor(), (CellPos{1, 4}));
  EXPECT_EQ(z->pty->Modes(), z->Before());
}

TEST_F(Terminal, CtrlCEndsWith255AndCaretC) {
  ASSERT_TRUE(z->pty->Send("\x03"));
  EXPECT_EQ(z->pty->WaitExit(), 255);
  EXPECT_EQ(z->pty->RowText(4).substr(0, 3), "^C ");
  EXPECT_EQ(z->pty->Cursor(), (CellPos{1, 5}));
  EXPECT_EQ(z->pty->Modes(), z->Before());
}

// The refusal of a session with no controlling terminal: what happened,
// and the ways that give zel one.
const std::vector<std::string> kNoControllingTerminal = {"zel: this session has no controlling terminal of its own",
                                                         "su --pty", "runuser -u USER zel", "su -s /usr/bin/zel USER"};

// A terminal zel cannot use: status 1, a message that says why (and what
// to do) in lines that fit the terminal it asks for, and the terminal's
// modes untouched.
TEST_F(Zel, RefusesATerminalItCannotUse) {
  const SecondPty other;
  struct Refusal {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    PtyOptions options;
    std::vector<std::string> message;  // parts of it
  };
  const Refusal refusals[] = {
      {"smaller than 80x25", zel_path, {}, PtyOptions{.cols = 79, .rows = 25}, {"80x25", "79x25"}},
      // The size in the message's first line at its widest.
      {"wide but short", zel_path, {}, PtyOptions{.cols = 200, .rows = 24}, {"this one is 200x24:"}},
      // sshd's forced command, when the client asked for a command of its
      // own (mosh's bootstrap, scp): nobody would read the screen.
      {"an ssh session that asked for a command",
       zel_path,
       {},
       PtyOptions{.environment = {"SSH_ORIGINAL_COMMAND=mosh-server new"}},
       {"runs no commands", "connect with plain ssh,\r\n  giving no command"}},
      // A serial line or an unsized pty.
      {"no size",
       "/bin/sh",
       {"-c", "stty rows 0 cols 0; exec \"$0\"", zel_path},
       {},
       {"no size", "stty rows 25 cols 80"}},
      // A session without a controlling terminal, reading the shell's: keys
      // would go to one or the other. su and runuser with -c start the
      // command so, in a session of its own; the ways that keep it on a
      // terminal of its own are named.
      {"under setsid, as su -c starts a command", "setsid", {"-w", zel_path}, {}, kNoControllingTerminal},
      // A session whose controlling terminal is the pty under test, with
      // zel's standard input and output a terminal of another session's.
      {"reading another terminal than its session's",
       "/bin/sh",
       {"-c", "exec \"$0\" <\"$1\" >\"$1\"", zel_path, other.slave_path},
       {},
       {"standard input is not the controlling terminal of zel's session", "on its own terminal"}},
  };
  ASSERT_FALSE(other.slave_path.empty());
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.what);
    PtySession pty(r.program, r.args, r.options);
    const std::string before = pty.ModesAtStart();
    EXPECT_EQ(pty.WaitExit(), 1);
    for (const std::string& part : r.message) EXPECT_NE(pty.Output().find(part), std::string::npos) << pty.Output();
    EXPECT_EQ(pty.Output().find('\x1b'), std::string::npos) << "no mode changed";
    EXPECT_EQ(pty.Output().rfind("zel: ", 0), 0u) << pty.Output();
    std::istringstream lines(pty.Output());
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_LE(line.size(), 80u) << line;
      EXPECT_EQ(line.find('\t'), std::string::npos) << line;
    }
    EXPECT_EQ(pty.Modes(), before);
    if (r.message == kNoControllingTerminal) {
      EXPECT_EQ(pty.Output().find("standard input is not"), std::string::npos) << pty.Output();
    }
  }
}

// What the refusal under su -c names, as root runs it for another account:
// su and runuser with -c are refused so, and the ways around it each give
// the reader on the terminal.
TEST_F(Zel, SuDashCIsRefusedAndTheWaysAroundItWork) {
  if (geteuid() != 0) GTEST_SKIP() << "su and runuser to another account need root";
  const std::string account = "nobody";
  // A copy the account can run: the build tree may be closed to it (a
  // checkout under a private folder).
  const test::TempDir dir("zel-su");
  ASSERT_FALSE(dir.path.empty());
  const std::string zel = dir.path + "/zel";
  namespace fs = std::filesystem;
  fs::copy_file(zel_path, zel);
  fs::permissions(dir.path, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  const std::string shell_command = "exec " + zel;
  struct Way {
    const char* what;
    std::string program;
    std::vector<std::string> args;
    bool refused;
  };
  const Way ways[] = {
      {"su -s /bin/sh -c", "su", {"-s", "/bin/sh", "-c", shell_command, account}, true},
      {"runuser -s /bin/sh -c", "runuser", {"-s", "/bin/sh", "-c", shell_command, account}, true},
      {"su --pty", "su", {"--pty", "-s", "/bin/sh", "-c", shell_command, account}, false},
      {"runuser -u", "runuser", {"-u", account, "--", zel}, false},
      {"su -s zel", "su", {"-s", zel, account}, false},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    if (way.refused) {
      PtySession pty(way.program, way.args);
      EXPECT_EQ(pty.WaitExit(), 1);
      for (const std::string& part : kNoControllingTerminal)
        EXPECT_NE(pty.Output().find(part), std::string::npos) << pty.Output();
    } else {
      ZelSession z(way.program, way.args);
      EXPECT_TRUE(z.Reach(""));
      ASSERT_TRUE(z.pty->Send("\x1b"));
      EXPECT_EQ(z.pty->WaitExit(), 0);
    }
  }
}

// The walkthrough, every page of every article, read through in the real
// terminal a step at a time, against the virtual console at the same point;
// its last step, Esc, ends it.
TEST_F(Terminal, EveryPageOfEveryArticle) {
  for (std::size_t step = 0; step + 1 < test::kWalkthrough.size(); ++step) {
    SCOPED_TRACE(testing::Message() << "step " << step);
    Press(*z, test::KeyBytes(test::kWalkthrough[step].keys));
    EXPECT_TRUE(z->Shows());
  }
  ASSERT_TRUE(z->pty->Send(test::KeyBytes(test::kWalkthrough.back().keys)));
  EXPECT_EQ(z->pty->WaitExit(), 0);
  EXPECT_EQ(z->pty->Modes(), z->Before());
}

// --- Keys at the menu as terminals and links deliver them -------------------

// A slow link: the arrow's Esc alone, the rest 70 ms later. The reader
// waits 100 ms after an Esc, so this is Right, not Esc then "[C". (A try
// whose pause the machine stretched near the wait is run again.)
TEST_F(Zel, ArrowSplitSeventyMillisecondsApartMovesTheHighlight) {
  for (int attempt = 0; attempt < 3; ++attempt) {
    ZelSession z(zel_path);
    ASSERT_TRUE(z.Reach(""));
    ASSERT_TRUE(z.pty->Send("\x1b"));
    const auto sent = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    const auto gap = std::chrono::steady_clock::now() - sent;
    ASSERT_TRUE(z.pty->Send("[C"));
    if (gap >= std::chrono::milliseconds(90)) continue;
    z.pty->Settle(150);
    EXPECT_EQ(z.pty->WaitExit(0), std::nullopt) << "the reader ended: the Esc was taken alone";
    z.typed = kRightArrowBytes;
    EXPECT_TRUE(z.Shows());
    EXPECT_EQ(z.pty->Fg(18, 2), kHighlight) << "Hacking Internet is highlighted";
    EXPECT_TRUE(z.EndsOnEsc());
    return;
  }
  GTEST_SKIP() << "the 70 ms pause took 90 ms or more three times";
}

// Alt with keys, and what a terminal sends that is no key (color and
// status replies to an earlier program's queries, mouse reports), one after
// another at the menu: none ends the reader, and each leaves the screen the
// virtual console shows.
TEST_F(Terminal, AltKeysAndRepliesAtTheMenuDoNotEndIt) {
  std::vector<std::string_view> keys = {"\x1bx"};  // Alt-x: highlights News, as any other key
  for (const test::NoKey& k : test::kNoKeys) keys.push_back(k.bytes);
  keys.push_back("\x1b\r");  // Alt-Enter: no article opens
  keys.push_back("\x1b[C");  // and the arrows still work
  for (const std::string_view k : keys) {
    SCOPED_TRACE(testing::PrintToString(std::string(k)));
    Press(*z, k);
    EXPECT_EQ(z->pty->WaitExit(0), std::nullopt) << "the reader ended";
    EXPECT_TRUE(z->Shows());
  }
  EXPECT_EQ(z->pty->Fg(18, 2), kHighlight) << "Hacking Internet is highlighted";
  EXPECT_TRUE(z->EndsOnEsc());
}

}  // namespace
}  // namespace zel::e2e
