// zel on real terminals. tmux, GNU screen and xterm (under Xvfb) each take the
// walkthrough of the README's pictures (the title screen, a highlight move, a
// page of each article, the end wait, Esc), and at every step what the
// terminal shows is held against the virtual console after the same keys:
//   tmux    capture-pane -e and the pane's cursor: every cell's glyph,
//           colors and blink as tmux holds them;
//   screen  the terminal screen draws on (libvterm, through PtySession) for
//           glyphs, colors, blink and cursor, and screen's own hardcopy for
//           glyphs;
//   xterm   a screenshot (xwd, made a PPM by xwdtopnm) held cell by cell
//           against what each cell's glyph and attribute look like in the
//           VGA palette, in xterm's default font and a TrueType one.
// zel must then end with the virtual console's exit status.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "console/cp437.hpp"
#include "console/vga_palette.hpp"
#include "support/cell_pixels.hpp"
#include "support/environment.hpp"
#include "support/harness.hpp"
#include "support/image.hpp"
#include "support/processes.hpp"
#include "support/pty_session.hpp"
#include "support/screen_shot.hpp"
#include "support/seen_screen.hpp"
#include "support/sgr_screen.hpp"
#include "support/walkthrough.hpp"

namespace zel::e2e {
namespace {

using namespace zel::test;  // the harness: processes, files, waiting, screens

// ---- The harness ----

// What tmux and X are told for a key, a key a line; Text is typed as it is.
// (GNU screen is sent its bytes: KeyBytes.)
struct KeyNames {
  Stroke::Kind kind;
  std::string_view tmux;     // a key name of tmux's send-keys
  std::string_view xdotool;  // an X keysym
};
constexpr KeyNames kKeyNames[] = {
    {Stroke::Right, "Right", "Right"},
    {Stroke::Left, "Left", "Left"},
    {Stroke::Enter, "Enter", "Return"},
    {Stroke::Esc, "Escape", "Escape"},
};

const KeyNames& NamesOf(const Stroke& key) {
  return *std::find_if(std::begin(kKeyNames), std::end(kKeyNames),
                       [&](const KeyNames& names) { return names.kind == key.kind; });
}

// One terminal with zel running in it, behind the same few operations.
struct TerminalUnderTest {
  virtual ~TerminalUnderTest() = default;
  virtual void Press(const Stroke& key) = 0;
  // How the terminal differs from the virtual console's `want`; empty when it shows it.
  virtual std::string Differences(const Shot& want) = 0;
  // zel's exit status, once it has ended.
  virtual std::optional<int> ExitStatus() = 0;
};

// Where the virtual console's cursor shows: on the screen, however far past
// its edge the console has left it.
test::CellPos CursorOf(const Shot& shot) {
  return {std::clamp(shot.cursor_x, 1, kScreenWidth), std::clamp(shot.cursor_y, 1, kScreenHeight)};
}

// Each scene's keys, then the terminal must come to show the virtual console
// after every key so far; at the end zel's exit status must be the console's.
void Walk(TerminalUnderTest& terminal, int first_timeout_ms = 10000) {
  std::optional<int> want_status;
  for (std::size_t i = 0; i < kScenes.size(); ++i) {
    const Scene& scene = kScenes[i];
    for (const Stroke& key : KeysIntoScene(i)) terminal.Press(key);
    const Shot want = VirtualConsoleAfter(KeysToScene(i));
    want_status = want.exit_status;
    std::string differences;
    const bool shown = WaitUntil([&] { return (differences = terminal.Differences(want)).empty(); },
                                 i == 0 ? first_timeout_ms : 10000);
    ASSERT_TRUE(shown) << "the terminal does not show " << scene.title << " (" << scene.name
                       << ") as the virtual console does:\n"
                       << differences;
  }
  ASSERT_TRUE(want_status) << "the virtual console did not end after the walkthrough";
  std::optional<int> status;
  EXPECT_TRUE(WaitUntil([&] { return (status = terminal.ExitStatus()).has_value(); }, 10000))
      << "zel did not end after Esc";
  EXPECT_EQ(status, want_status);
}

// zel, then its exit status into `status_file`; the shell then waits, so the
// terminal keeps the last screen for us to read. First `left` (printf %b
// escapes) goes to the terminal, as an earlier program would leave it.
std::vector<std::string> ZelThenWait(const std::string& zel, const std::string& status_file,
                                     const std::string& left = "") {
  return {"/bin/sh", "-c", "printf %b \"$2\"; \"$0\"; echo $? >\"$1\"; exec sleep 120", zel, status_file, left};
}

// The same, and after zel the terminal's character set as it is then, found
// as zel finds it: "é" written at row 25 and the cursor's position asked,
// its answer into `charset_file` ("ESC [ 25 ; 2 R" in UTF-8, "; 3 R" in a
// single-byte set).
std::vector<std::string> ZelThenCharset(const std::string& zel, const std::string& status_file,
                                        const std::string& charset_file) {
  return {
      "/bin/sh",
      "-c",
      "\"$0\" 2>\"$2.err\"; echo $? >\"$1\"; stty raw -echo; printf '\\033[25H\\303\\251\\033[6n'; head -c 7 >\"$2\"; "
      "exec sleep 120",
      zel,
      status_file,
      charset_file};
}

std::optional<int> StatusIn(const std::string& status_file) {
  const std::string text = ReadFile(status_file);
  if (text.empty() || text.back() != '\n') return std::nullopt;
  return std::atoi(text.c_str());
}

// A test in one terminal emulator: each program it `Needs` installed (a
// missing one fails the test, naming its Debian package, which
// scripts/packages.txt lists and ./scripts/test installs), and the built zel
// found as `zel`.
class InEmulator : public testing::Test {
 protected:
  struct Program {
    const char* name;
    const char* package;
  };
  virtual std::vector<Program> Needs() const = 0;

  void SetUp() override {
    for (const Program& program : Needs()) {
      ASSERT_FALSE(Which(program.name).empty())
          << program.name << " is not installed: the Debian package " << program.package
          << " is listed in scripts/packages.txt, which ./scripts/test installs";
    }
    const auto found = FindProgram(ZEL_BUILT_BINARY);
    ASSERT_TRUE(found) << "no zel at " << ZEL_BUILT_BINARY;
    zel = *found;
  }

  std::string zel;
};

class InTmux : public InEmulator {
  std::vector<Program> Needs() const override { return {{"tmux", "tmux"}}; }
};

class InGnuScreen : public InEmulator {
  std::vector<Program> Needs() const override { return {{"screen", "screen"}}; }
};

// ---- tmux ----

struct Tmux final : TerminalUnderTest {
  TempDir dir{"zel-terminals"};
  std::string socket = dir.path + "/tmux";
  std::string status_file = dir.path + "/status";

  std::vector<std::string> Command(std::vector<std::string> args) const {
    args.insert(args.begin(), {"tmux", "-u", "-S", socket, "-f", "/dev/null"});
    return args;
  }
  Result Tell(std::vector<std::string> args) const { return Run(Command(std::move(args)), kUtf8Locale); }

  bool Start(const std::string& zel) {
    std::vector<std::string> args = {"new-session", "-d", "-x", "80", "-y", "25", "-s", "zel"};
    for (const std::string& a : ZelThenWait(zel, status_file)) args.push_back(a);
    const Result r = Tell(args);
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
  }
  ~Tmux() override { Tell({"kill-server"}); }

  void Press(const Stroke& key) override {
    if (key.kind == Stroke::Text) Tell({"send-keys", "-t", "zel", "-l", std::string(key.text)});
    else Tell({"send-keys", "-t", "zel", std::string(NamesOf(key).tmux)});
  }
  std::string Differences(const Shot& want) override {
    const Result capture = Tell({"capture-pane", "-p", "-e", "-N", "-t", "zel"});
    const Result cursor = Tell({"display-message", "-p", "-t", "zel", "#{cursor_x} #{cursor_y}"});
    if (capture.status != 0 || cursor.status != 0) return "  tmux failed: " + capture.out + cursor.out;
    SeenScreen seen = test::ReadSgrScreen(capture.out);
    std::istringstream(cursor.out) >> seen.cursor.col >> seen.cursor.row;
    ++seen.cursor.col;
    ++seen.cursor.row;
    return test::Differences(seen, want.cells, CursorOf(want));
  }
  std::optional<int> ExitStatus() override { return StatusIn(status_file); }
};

// ---- GNU screen ----

// screen inside an 80x25 pty whose emulator (libvterm) stands for the user's
// terminal; keys are typed into that terminal, as a user types them.
struct GnuScreen final : TerminalUnderTest {
  TempDir dir{"zel-terminals"};
  std::string screendir = dir.path + "/sockets";
  std::string status_file = dir.path + "/status";
  std::unique_ptr<PtySession> pty;
  int hardcopies = 0;

  std::vector<std::string> Env() const { return Joined(kUtf8Locale, {"SCREENDIR=" + screendir}); }

  // With no `locale`, screen in UTF-8 (-U) in a UTF-8 locale; with one,
  // screen without -U in it. `redirect`: zel's, as a shell writes it.
  bool Start(const std::string& zel, const std::vector<std::string>& locale = {}, const std::string& redirect = "") {
    mkdir(screendir.c_str(), 0700);
    const std::string rc = dir.path + "/screenrc";
    std::ofstream(rc) << "startup_message off\n";
    std::vector<std::string> args = {"-c", rc, "-S", "zel"};
    if (locale.empty()) args.insert(args.begin(), "-U");
    if (redirect.empty()) {
      for (const std::string& a : ZelThenWait(zel, status_file)) args.push_back(a);
    } else {
      args.insert(args.end(),
                  {"/bin/sh", "-c", "\"$0\" " + redirect + "; echo $? >\"$1\"; exec sleep 120", zel, status_file});
    }
    PtyOptions options;
    options.environment = test::Joined(Env(), locale);
    pty = std::make_unique<PtySession>("screen", args, options);
    return true;
  }
  ~GnuScreen() override {
    if (pty) Run({"screen", "-S", "zel", "-X", "quit"}, Env());
  }

  // The bytes xterm sends in application mode, as screen's outer terminal is.
  void Press(const Stroke& key) override { pty->Send(KeyBytes(key, CursorKeys::Application)); }

  // screen's own copy of the window, checked row by row. It holds one byte
  // a cell, the low byte of the code point (U+2584 comes out as 0x84), and
  // drops trailing blanks; it has no colors.
  std::string Hardcopy(const Shot& want) {
    const std::string file = dir.path + "/hardcopy" + std::to_string(++hardcopies);
    const Result r = Run({"screen", "-S", "zel", "-X", "hardcopy", file}, Env());
    if (r.status != 0) return "  screen -X hardcopy failed: " + r.out;
    std::string copy;
    WaitUntil(
        [&] {
          copy = ReadFile(file);
          return std::count(copy.begin(), copy.end(), '\n') >= kScreenHeight;
        },
        5000, 20);
    std::istringstream lines(copy);
    std::string out;
    for (int row = 1; row <= kScreenHeight; ++row) {
      std::string line, expected;
      std::getline(lines, line);
      for (const Cell cell : want.cells[row - 1]) {
        expected += IsBlankGlyph(cell.glyph) ? ' ' : static_cast<char>(kCp437ToUnicode[cell.glyph] & 0xFF);
      }
      expected.erase(expected.find_last_not_of(' ') + 1);
      if (line != expected) out += "  hardcopy row " + std::to_string(row) + " differs from the virtual console\n";
    }
    return out;
  }

  std::string Differences(const Shot& want) override {
    pty->Pump(30);
    SeenScreen seen;
    for (int row = 1; row <= kScreenHeight; ++row) {
      for (int col = 1; col <= kScreenWidth; ++col) {
        seen.At(col, row) = {pty->Glyph(col, row), pty->Fg(col, row), pty->Bg(col, row), pty->Blink(col, row)};
      }
    }
    seen.cursor = {pty->Cursor().col, pty->Cursor().row};
    const std::string differences = test::Differences(seen, want.cells, CursorOf(want));
    return differences.empty() ? Hardcopy(want) : differences;
  }
  std::optional<int> ExitStatus() override { return StatusIn(status_file); }
};

// ---- xterm under Xvfb ----

// An X server of our own, on a display it picks. It does not reset when its
// last client leaves: each `xdotool search` that polls for the xterm window
// is a client that comes and goes, and a reset drops the connection of an
// xterm that arrives during it ("Can't open display").
struct XServer {
  TempDir dir{"zel-terminals"};
  std::string display;
  Child xvfb;
  std::string log = dir.path + "/xvfb.log";

  // Whether the server still runs, and what it said: for a client that found no server.
  std::string State() {
    return "; Xvfb on " + display + (xvfb.Running() ? " runs" : " has ended") + ", its log: " + ReadFile(log);
  }

  std::vector<std::string> Env() const { return Joined(kUtf8Locale, {"DISPLAY=" + display}); }

  // False with the reason in `why` when no display comes up.
  bool Start(std::string& why) {
    int fds[2];
    if (dir.path.empty() || pipe(fds) != 0) {
      why = "no temporary directory or pipe";
      return false;
    }
    const bool started = xvfb.Start(
        {"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp", "-noreset"}, {}, fds[1], log);
    close(fds[1]);
    std::string number;
    if (started) {
      pollfd p{fds[0], POLLIN, 0};
      char buffer[16];
      while (number.find('\n') == std::string::npos && poll(&p, 1, 10000) > 0) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        number.append(buffer, static_cast<std::size_t>(n));
      }
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos) {
      why = "Xvfb gave no display within 10 s: " + ReadFile(log);
      return false;
    }
    display = ":" + number.substr(0, number.find('\n'));
    return true;
  }
};

// xterm on that server, 80x25 with no border or scroll bar at the top left,
// its 16 colors those of a VGA; keys come from xdotool (XTEST), the screen
// from xwd through netpbm's xwdtopnm.
struct Xterm final : TerminalUnderTest {
  XServer& x;
  TempDir dir{"zel-terminals"};
  std::string status_file = dir.path + "/status";
  std::string title;
  std::string window;
  Child xterm;

  Xterm(XServer& server, int n) : x(server), title("zel-terminals-test-" + std::to_string(n)) {}

  // `command`: what xterm runs, ZelThenWait's unless given; `env`: over the
  // server's environment.
  bool Start(const std::string& zel, const std::vector<std::string>& font, const std::string& left = "",
             std::vector<std::string> command = {}, const std::vector<std::string>& env = {}) {
    // clang-format off
    std::vector<std::string> args = {"xterm", "-u8", "-geometry", "80x25+0+0", "-b", "0", "-bw", "0", "+sb",
                                     "-T", title, "-bg", "black", "-fg", "gray", "-xrm", "XTerm*cursorBlink: false"};
    // clang-format on
    args.insert(args.end(), font.begin(), font.end());
    for (int i = 0; i < 16; ++i) {
      char resource[40];
      std::snprintf(resource, sizeof resource, "XTerm*color%d: #%06X", i,
                    kVgaPalette[static_cast<std::size_t>(test::PcFromAnsi(i))]);
      args.insert(args.end(), {"-xrm", resource});
    }
    args.push_back("-e");
    if (command.empty()) command = ZelThenWait(zel, status_file, left);
    args.insert(args.end(), command.begin(), command.end());
    const std::string log = dir.path + "/xterm.log";
    EXPECT_TRUE(xterm.Start(args, test::Joined(x.Env(), env), -1, log)) << "xterm did not start";
    const bool found = WaitUntil(
        [&] {
          const Result r = Run({"xdotool", "search", "--name", "^" + title + "$"}, x.Env());
          window = r.out.substr(0, r.out.find('\n'));
          return r.status == 0 && !window.empty();
        },
        20000, 100);
    EXPECT_TRUE(found) << "no xterm window came up: " << ReadFile(log) << x.State();
    if (!found) return false;
    // The pointer over the window gives it the keyboard (there is no window manager).
    const Result r = Run({"xdotool", "mousemove", "--window", window, "20", "20"}, x.Env());
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
  }

  void Press(const Stroke& key) override {
    const Result r = key.kind == Stroke::Text ? Run({"xdotool", "type", std::string(key.text)}, x.Env())
                                              : Run({"xdotool", "key", std::string(NamesOf(key).xdotool)}, x.Env());
    EXPECT_EQ(r.status, 0) << r.out;
  }
  std::string Differences(const Shot& want) override {
    const Result shot = Run({"sh", "-c", "xwd -silent -id \"$0\" | xwdtopnm -quiet", window}, x.Env());
    if (shot.status != 0) return "  xwd | xwdtopnm failed: " + shot.out.substr(0, 200);
    std::string error;
    const auto image = test::ReadPpm(shot.out, error);
    if (!image) return "  " + error;
    return test::PixelDifferences(*image, want.cells, CursorOf(want), kVgaPalette);
  }
  std::optional<int> ExitStatus() override { return StatusIn(status_file); }
};

// ---- The cases ----

TEST_F(InTmux, ShowsTheVirtualConsole) {
  std::cout << "tmux: " << VersionOf({"tmux", "-V"}) << "\n";
  Tmux tmux;
  ASSERT_FALSE(tmux.dir.path.empty());
  ASSERT_TRUE(tmux.Start(zel));
  Walk(tmux);
}

TEST_F(InGnuScreen, ShowsTheVirtualConsole) {
  std::cout << "screen: " << VersionOf({"screen", "-v"}) << "\n";
  GnuScreen screen;
  ASSERT_FALSE(screen.dir.path.empty());
  ASSERT_TRUE(screen.Start(zel));
  Walk(screen);
}

// The bitmap font xterm uses unless told otherwise, and a TrueType font, a font a line.
const struct {
  const char* what;
  std::vector<std::string> args;
} kXtermFonts[] = {
    {"xterm's default font, fixed (xfonts-base)", {}},
    {"DejaVu Sans Mono at 12 points through Xft", {"-fa", "DejaVu Sans Mono:antialias=false", "-fs", "12"}},
};

// xterm under an X server of the test's own, `server` (skipped where none
// starts).
class InXterm : public InEmulator {
 protected:
  std::vector<Program> Needs() const override {
    return {{"Xvfb", "xvfb"}, {"xterm", "xterm"}, {"xdotool", "xdotool"}, {"xwd", "x11-apps"}, {"xwdtopnm", "netpbm"}};
  }

  void SetUp() override {
    InEmulator::SetUp();
    if (HasFatalFailure()) return;
    if (std::string why; !server.Start(why)) GTEST_SKIP() << why;
  }

  XServer server;
};

TEST_F(InXterm, UnderXvfbShowsTheVirtualConsole) {
  std::cout << "xterm: " << VersionOf({"xterm", "-version"}) << "\n";
  for (std::size_t i = 0; i < std::size(kXtermFonts); ++i) {
    SCOPED_TRACE(kXtermFonts[i].what);
    Xterm xterm(server, static_cast<int>(i));
    ASSERT_FALSE(xterm.dir.path.empty());
    ASSERT_TRUE(xterm.Start(zel, kXtermFonts[i].args));
    Walk(xterm, 20000);
  }
}

// Modes an earlier program left that libvterm does not model, in xterm:
// the 8-bit character set (an xterm whose UTF-8 mode control sequences may
// change, +u8, started in it; a font with the block elements in every
// mode), where every block glyph would show as three
// Latin-1 letters, and left and right margins, where bars would end at
// column 70. The walkthrough is exact.
TEST_F(InXterm, ShowsTheVirtualConsoleWhateverAnEarlierProgramLeft) {
  const struct {
    const char* what;
    std::vector<std::string> args;
    std::string left;  // printf %b escapes
  } cases[] = {
      {"the 8-bit character set",
       {"+u8", "-xrm", "XTerm*wideChars: true", "-fa", "DejaVu Sans Mono:antialias=false", "-fs", "12"},
       "\\033%@"},
      {"left and right margins", {}, "\\033[?69h\\033[10;70s"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    Xterm xterm(server, static_cast<int>(100 + i));
    ASSERT_FALSE(xterm.dir.path.empty());
    ASSERT_TRUE(xterm.Start(zel, cases[i].args, cases[i].left));
    Walk(xterm, 20000);
  }
}

// xterm in the C locale takes single bytes (+u8): zel switches it to UTF-8
// and gives it its own set back at the end, as the cursor's place after a
// two-byte "é" shows then (two cells). With -u8 in the C locale xterm 379
// takes single bytes all the same and does not switch on ESC % G: zel is
// refused, with its message. (In the C locale xterm draws the block
// glyphs with other shapes, so the screens are not held against the
// virtual console here.)
TEST_F(InXterm, InTheCLocaleIsSwitchedToUtf8AndGivenItsSetBackOrWithU8Refused) {
  const struct {
    const char* what;
    const char* mode;
    int status;
    std::string answer;  // the cursor position after zel's end, at row 25
  } cases[] = {
      {"+u8", "+u8", 0, "\x1b[25;3R"},
      {"-u8", "-u8", 1, "\x1b[25;3R"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    Xterm xterm(server, static_cast<int>(200 + i));
    ASSERT_FALSE(xterm.dir.path.empty());
    const std::string charset_file = xterm.dir.path + "/charset";
    ASSERT_TRUE(xterm.Start(
        zel, {cases[i].mode, "-xrm", "XTerm*wideChars: true", "-fa", "DejaVu Sans Mono:antialias=false", "-fs", "12"},
        "", ZelThenCharset(zel, xterm.status_file, charset_file), {"LC_ALL=C", "LANG=C"}));
    xterm.Press(test::kEsc);
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = xterm.ExitStatus()).has_value(); }, 20000, 50));
    const std::string message = ReadFile(charset_file + ".err");
    EXPECT_EQ(status, cases[i].status) << message;
    if (cases[i].status == 1) {
      EXPECT_NE(message.find("luit"), std::string::npos) << message;
    }
    std::string answer;
    EXPECT_TRUE(WaitUntil([&] { return (answer = ReadFile(charset_file)).size() == 7; }, 10000, 50));
    EXPECT_EQ(answer, cases[i].answer) << "a single-byte set after zel";
  }
}

// GNU screen without -U, in the C locale, takes single bytes in its window
// and does not switch: zel is refused with a message that names -U.
TEST_F(InGnuScreen, WithoutUtf8RefusesWithAMessage) {
  GnuScreen screen;
  ASSERT_FALSE(screen.dir.path.empty());
  ASSERT_TRUE(screen.Start(zel, {"LC_ALL=C", "LANG=C"}, "2>&1"));
  EXPECT_TRUE(WaitUntil([&] { return screen.ExitStatus().has_value(); }, 10000, 50)) << screen.pty->ScreenText();
  EXPECT_EQ(screen.ExitStatus(), 1);
  EXPECT_TRUE(screen.pty->WaitForText("screen with -U")) << screen.pty->ScreenText();
}

}  // namespace
}  // namespace zel::e2e
