// zel on real terminals. tmux, GNU screen and xterm (under Xvfb) each take the
// walkthrough of the README's pictures (the title screen, a highlight move, a
// page of each article, the end wait, Esc), and at every step what the
// terminal shows is held against the committed picture of that screen:
//   tmux    capture-pane -e and the pane's cursor: every cell's glyph and
//           colours as tmux holds them;
//   screen  the terminal screen draws on (libvterm, through PtySession) for
//           glyphs, colours and cursor, and screen's own hardcopy for glyphs;
//   xterm   a screenshot (xwd) held cell by cell against the picture's
//           rectangles and colours, in xterm's default font and a TrueType one.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "picture.hpp"
#include "pty_session.hpp"

extern char** environ;

namespace zel::e2e {
namespace {

using picture::kWalkthrough;
using picture::PictureCell;
using picture::PictureScreen;
using picture::Stroke;
using Clock = std::chrono::steady_clock;

// ---- Processes ----

// Our environment with `changes` ("NAME=value") put in, and with the
// variables that would tie a child to a tmux or screen we may run inside.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::vector<std::string> env;
  auto name_of = [](std::string_view e) { return e.substr(0, e.find('=')); };
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view name = name_of(*e);
    bool replaced = name == "TMUX" || name == "TMUX_PANE" || name == "STY" || name == "WINDOW";
    for (const std::string& c : changes) replaced = replaced || name_of(c) == name;
    if (!replaced) env.emplace_back(*e);
  }
  env.insert(env.end(), changes.begin(), changes.end());
  return env;
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// A program started in the background; ended (SIGTERM, then SIGKILL) and
// reaped with its object.
struct Child {
  pid_t pid = -1;
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { Stop(); }

  // `output_fd` becomes the child's fd 3 when >= 0; stdout and stderr go to `log`.
  bool Start(std::vector<std::string> argv, const std::vector<std::string>& env_changes, int output_fd = -1,
             const std::string& log = "/dev/null") {
    std::vector<std::string> env = Environment(env_changes);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (output_fd >= 0) posix_spawn_file_actions_adddup2(&actions, output_fd, 3);
    const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(env).data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) pid = -1;
    return error == 0;
  }
  bool Running() {
    if (pid <= 0) return false;
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == 0) return true;
    pid = -1;
    return false;
  }
  void Stop() {
    if (!Running()) return;
    kill(pid, SIGTERM);
    for (int i = 0; i < 100 && Running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (Running()) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    pid = -1;
  }
};

struct Result {
  int status = -1;  // exit status; -1 when it could not run or ran over its time
  std::string out;  // standard output, standard error after it
};

// Runs a short command to its end, killing it after `timeout_ms`.
Result Run(std::vector<std::string> argv, const std::vector<std::string>& env_changes = {}, int timeout_ms = 10000) {
  Result result;
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  std::vector<std::string> env = Environment(env_changes);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, Pointers(argv).data(), Pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (error != 0) {
    close(out[0]);
    result.out = argv[0] + ": " + std::strerror(error);
    return result;
  }
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd p{out[0], POLLIN, 0};
    if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      break;
    }
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    result.out.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.status = WIFEXITED(status) && Clock::now() < deadline ? WEXITSTATUS(status) : -1;
  return result;
}

// The program's path in $PATH, or "".
std::string Which(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return "";
}

// The first line a command prints, for the record of what was tested.
std::string VersionOf(std::vector<std::string> argv) {
  const std::string out = Run(std::move(argv)).out;
  return out.substr(0, out.find('\n'));
}

bool WaitUntil(const std::function<bool()>& done, int timeout_ms, int every_ms = 40) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (done()) return true;
    if (Clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(every_ms));
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// A fresh directory, removed with its contents at the end.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/zel-terminals-XXXXXX";
    if (mkdtemp(name) != nullptr) path = name;
  }
  ~TempDir() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

// ---- What a terminal shows ----

// A cell as read back from a terminal: a code point and PC colours
// (kDefaultColour where no colour was set, kOtherColour outside the 16).
struct SeenCell {
  char32_t glyph = U' ';
  int fg = kDefaultColour;
  int bg = kDefaultColour;
};
using Seen = std::array<std::array<SeenCell, kScreenWidth>, kScreenHeight>;

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

std::string Describe(char32_t glyph, int fg, int bg) {
  std::ostringstream out;
  out << "'" << Utf8(glyph) << "' fg " << fg << " bg " << bg;
  return out.str();
}

// How the terminal differs from the picture: empty when it shows it. A blank
// shows no foreground, so only its background counts.
std::string Differences(const Seen& seen, const PictureScreen& want, std::optional<CellPos> cursor) {
  std::ostringstream out;
  int count = 0;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int col = 1; col <= kScreenWidth; ++col) {
      const SeenCell& s = seen[row - 1][col - 1];
      const PictureCell& w = want.At(col, row);
      const bool blank_seen = s.glyph == U' ' || s.glyph == 0xA0;
      const bool same = w.fg < 0 ? blank_seen && s.bg == w.bg : s.glyph == w.glyph && s.fg == w.fg && s.bg == w.bg;
      if (!same && ++count <= 6) {
        out << "  cell " << col << "," << row << ": " << Describe(s.glyph, s.fg, s.bg) << ", the picture has "
            << Describe(w.glyph, w.fg, w.bg) << "\n";
      }
    }
  }
  if (count > 6) out << "  ... " << count << " cells in all\n";
  if (cursor && (cursor->col != want.cursor_x || cursor->row != want.cursor_y)) {
    out << "  cursor " << *cursor << ", the picture has (" << want.cursor_x << "," << want.cursor_y << ")\n";
  }
  return out.str();
}

std::string Text(const Seen& seen) {
  std::string out;
  for (const auto& row : seen) {
    for (const SeenCell& cell : row) out += Utf8(cell.glyph);
    out += "|\n";
  }
  return out;
}

// ANSI colour order (red = 1) to PC order (blue = 1).
int PcFromAnsi(int ansi) { return (ansi & 0x0A) | ((ansi & 1) << 2) | ((ansi & 4) >> 2); }

// Lines of text with SGR sequences, as tmux's capture-pane -e writes them;
// the colours carry on from one line to the next.
Seen ParseSgrLines(std::string_view text) {
  Seen seen{};
  int fg = kDefaultColour, bg = kDefaultColour;
  int row = 0, col = 0;
  for (std::size_t i = 0; i < text.size() && row < kScreenHeight;) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      ++row;
      col = 0;
      ++i;
    } else if (c == 0x1b && i + 1 < text.size() && text[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < text.size() && (std::isdigit(static_cast<unsigned char>(text[end])) || text[end] == ';')) ++end;
      if (end < text.size() && text[end] == 'm') {
        std::vector<int> params;
        std::stringstream list(std::string(text.substr(i + 2, end - i - 2)));
        for (std::string p; std::getline(list, p, ';');) params.push_back(p.empty() ? 0 : std::stoi(p));
        if (params.empty()) params.push_back(0);
        for (std::size_t k = 0; k < params.size(); ++k) {
          const int p = params[k];
          if (p == 0) fg = bg = kDefaultColour;
          else if (p >= 30 && p <= 37) fg = PcFromAnsi(p - 30);
          else if (p == 39) fg = kDefaultColour;
          else if (p >= 40 && p <= 47) bg = PcFromAnsi(p - 40);
          else if (p == 49) bg = kDefaultColour;
          else if (p >= 90 && p <= 97) fg = PcFromAnsi(p - 90) | 8;
          else if (p >= 100 && p <= 107) bg = PcFromAnsi(p - 100) | 8;
          else if ((p == 38 || p == 48) && k + 2 < params.size() && params[k + 1] == 5) {
            const int n = params[k + 2];
            (p == 38 ? fg : bg) = n < 16 ? PcFromAnsi(n) : kOtherColour;
            k += 2;
          } else if ((p == 38 || p == 48) && k + 4 < params.size() && params[k + 1] == 2) {
            (p == 38 ? fg : bg) = kOtherColour;
            k += 4;
          }
        }
      }
      i = end + 1;
    } else {
      const int length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
      char32_t code = length == 1 ? c : length == 2 ? c & 0x1F : length == 3 ? c & 0x0F : c & 0x07;
      for (int k = 1; k < length && i + static_cast<std::size_t>(k) < text.size(); ++k) {
        code = (code << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
      }
      if (col < kScreenWidth) seen[row][col++] = {code, fg, bg};
      i += static_cast<std::size_t>(length);
    }
  }
  return seen;
}

// ---- The walkthrough ----

// One terminal with zel running in it, behind the same few operations.
struct TerminalUnderTest {
  virtual ~TerminalUnderTest() = default;
  virtual void Press(const Stroke& key) = 0;
  // How the terminal differs from `want`; empty when it shows it.
  virtual std::string Differences(const PictureScreen& want) = 0;
  // zel's exit status, once it has ended.
  virtual std::optional<int> ExitStatus() = 0;
};

std::optional<PictureScreen> LoadPicture(std::string_view name) {
  const std::string path = std::string(ZEL_PICTURES_DIR) + "/" + std::string(name) + ".svg";
  std::string error;
  auto screen = picture::ReadSvg(ReadFile(path), error);
  EXPECT_TRUE(screen) << path << ": " << error;
  return screen;
}

// Each scene's keys, then the terminal must come to show its picture.
void Walk(TerminalUnderTest& terminal, int first_timeout_ms = 10000) {
  for (std::size_t i = 0; i < kWalkthrough.size(); ++i) {
    const picture::Scene& scene = kWalkthrough[i];
    const auto want = LoadPicture(scene.name);
    ASSERT_TRUE(want);
    for (const Stroke& key : scene.keys) terminal.Press(key);
    std::string differences;
    const bool shown = WaitUntil([&] { return (differences = terminal.Differences(*want)).empty(); },
                                 i == 0 ? first_timeout_ms : 10000);
    ASSERT_TRUE(shown) << "the terminal does not show " << scene.name << ".svg (" << scene.title << "):\n"
                       << differences;
  }
  std::optional<int> status;
  EXPECT_TRUE(WaitUntil([&] { return (status = terminal.ExitStatus()).has_value(); }, 10000))
      << "zel did not end after Esc";
  EXPECT_EQ(status, 0);
}

// zel, then its exit status into `status_file`; the shell then waits, so the
// terminal keeps the last screen for us to read.
std::vector<std::string> ZelThenWait(const std::string& zel, const std::string& status_file) {
  return {"/bin/sh", "-c", "\"$0\"; echo $? >\"$1\"; exec sleep 120", zel, status_file};
}

std::optional<int> StatusIn(const std::string& status_file) {
  const std::string text = ReadFile(status_file);
  if (text.empty() || text.back() != '\n') return std::nullopt;
  return std::atoi(text.c_str());
}

std::string Zel() {
  const auto path = FindProgram(ZEL_BUILT_BINARY);
  return path ? *path : "";
}

// A program the test needs, or a failure naming its package.
#define REQUIRE_PROGRAM(name, package)                                                            \
  ASSERT_FALSE(Which(name).empty()) << name << " is not installed: the Debian package " package   \
                                    << " is listed in scripts/packages.txt, which ./scripts/test " \
                                    << "installs"

const std::vector<std::string> kUtf8Locale = {"LC_ALL=C.UTF-8"};

// ---- tmux ----

struct Tmux final : TerminalUnderTest {
  TempDir dir;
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
    switch (key.kind) {
      case Stroke::Right: Tell({"send-keys", "-t", "zel", "Right"}); break;
      case Stroke::Left: Tell({"send-keys", "-t", "zel", "Left"}); break;
      case Stroke::Enter: Tell({"send-keys", "-t", "zel", "Enter"}); break;
      case Stroke::Esc: Tell({"send-keys", "-t", "zel", "Escape"}); break;
      case Stroke::Text: Tell({"send-keys", "-t", "zel", "-l", std::string(key.text)}); break;
    }
  }
  std::string Differences(const PictureScreen& want) override {
    const Result capture = Tell({"capture-pane", "-p", "-e", "-N", "-t", "zel"});
    const Result cursor = Tell({"display-message", "-p", "-t", "zel", "#{cursor_x} #{cursor_y}"});
    if (capture.status != 0 || cursor.status != 0) return "  tmux failed: " + capture.out + cursor.out;
    CellPos at;
    std::istringstream(cursor.out) >> at.col >> at.row;
    ++at.col;
    ++at.row;
    const Seen seen = ParseSgrLines(capture.out);
    const std::string differences = e2e::Differences(seen, want, at);
    return differences.empty() ? "" : differences + Text(seen);
  }
  std::optional<int> ExitStatus() override { return StatusIn(status_file); }
};

TEST(Terminals, TmuxShowsEveryPicture) {
  REQUIRE_PROGRAM("tmux", "tmux");
  const std::string zel = Zel();
  ASSERT_FALSE(zel.empty()) << "no zel at " << ZEL_BUILT_BINARY;
  std::cout << "tmux: " << VersionOf({"tmux", "-V"}) << "\n";
  Tmux tmux;
  ASSERT_FALSE(tmux.dir.path.empty());
  ASSERT_TRUE(tmux.Start(zel));
  Walk(tmux);
}

// ---- GNU screen ----

// screen inside an 80x25 pty whose emulator (libvterm) stands for the user's
// terminal; keys are typed into that terminal, as a user types them.
struct GnuScreen final : TerminalUnderTest {
  TempDir dir;
  std::string screendir = dir.path + "/sockets";
  std::string status_file = dir.path + "/status";
  std::unique_ptr<PtySession> pty;
  int hardcopies = 0;

  std::vector<std::string> Env() const { return {"LC_ALL=C.UTF-8", "SCREENDIR=" + screendir}; }

  bool Start(const std::string& zel) {
    mkdir(screendir.c_str(), 0700);
    const std::string rc = dir.path + "/screenrc";
    std::ofstream(rc) << "startup_message off\n";
    std::vector<std::string> args = {"-U", "-c", rc, "-S", "zel"};
    for (const std::string& a : ZelThenWait(zel, status_file)) args.push_back(a);
    PtyOptions options;
    options.environment = Env();
    pty = std::make_unique<PtySession>("screen", args, options);
    return true;
  }
  ~GnuScreen() override {
    if (pty) Run({"screen", "-S", "zel", "-X", "quit"}, Env());
  }

  void Press(const Stroke& key) override {
    // What xterm sends for each key; screen's outer terminal is in keypad
    // mode, where the arrows are SS3 sequences.
    switch (key.kind) {
      case Stroke::Right: pty->Send("\x1bOC"); break;
      case Stroke::Left: pty->Send("\x1bOD"); break;
      case Stroke::Enter: pty->Send("\r"); break;
      case Stroke::Esc: pty->Send("\x1b"); break;
      case Stroke::Text: pty->Send(key.text); break;
    }
  }

  // screen's own copy of the window, checked row by row. It holds one byte
  // a cell, the low byte of the code point (U+2584 comes out as 0x84), and
  // drops trailing blanks; it has no colours.
  std::string Hardcopy(const PictureScreen& want) {
    const std::string file = dir.path + "/hardcopy" + std::to_string(++hardcopies);
    const Result r = Run({"screen", "-S", "zel", "-X", "hardcopy", file}, Env());
    if (r.status != 0) return "  screen -X hardcopy failed: " + r.out;
    std::string copy;
    WaitUntil([&] {
      copy = ReadFile(file);
      return std::count(copy.begin(), copy.end(), '\n') >= kScreenHeight;
    }, 5000, 20);
    std::istringstream lines(copy);
    std::string out;
    for (int row = 1; row <= kScreenHeight; ++row) {
      std::string line, expected;
      std::getline(lines, line);
      for (int col = 1; col <= kScreenWidth; ++col) expected += static_cast<char>(want.At(col, row).glyph & 0xFF);
      expected.erase(expected.find_last_not_of(' ') + 1);
      if (line != expected) out += "  hardcopy row " + std::to_string(row) + " differs from the picture\n";
    }
    return out;
  }

  std::string Differences(const PictureScreen& want) override {
    pty->Pump(30);
    Seen seen{};
    for (int row = 1; row <= kScreenHeight; ++row) {
      for (int col = 1; col <= kScreenWidth; ++col) {
        seen[row - 1][col - 1] = {pty->Glyph(col, row), pty->Fg(col, row), pty->Bg(col, row)};
      }
    }
    const std::string differences = e2e::Differences(seen, want, pty->Cursor());
    if (!differences.empty()) return differences + Text(seen);
    return Hardcopy(want);
  }
  std::optional<int> ExitStatus() override { return StatusIn(status_file); }
};

TEST(Terminals, GnuScreenShowsEveryPicture) {
  REQUIRE_PROGRAM("screen", "screen");
  const std::string zel = Zel();
  ASSERT_FALSE(zel.empty()) << "no zel at " << ZEL_BUILT_BINARY;
  std::cout << "screen: " << VersionOf({"screen", "-v"}) << "\n";
  GnuScreen screen;
  ASSERT_FALSE(screen.dir.path.empty());
  ASSERT_TRUE(screen.Start(zel));
  Walk(screen);
}

// ---- xterm under Xvfb ----

// A screenshot as xwd writes it of a 24-bit TrueColor screen (ZPixmap, 32 bits a pixel).
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::optional<Image> ReadXwd(const std::string& data, std::string& error) {
  auto field = [&](int i) {
    const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + 4 * i;
    return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
  };
  if (data.size() < 100) {
    error = "xwd wrote " + std::to_string(data.size()) + " bytes";
    return std::nullopt;
  }
  const std::uint32_t header_size = field(0), format = field(2), width = field(4), height = field(5),
                      byte_order = field(7), bits_per_pixel = field(11), bytes_per_line = field(12),
                      visual_class = field(13), red_mask = field(14), green_mask = field(15), blue_mask = field(16),
                      colours = field(19);
  const std::size_t offset = header_size + 12 * static_cast<std::size_t>(colours);
  if (format != 2 || bits_per_pixel != 32 || (visual_class != 4 && visual_class != 5) ||
      data.size() < offset + static_cast<std::size_t>(bytes_per_line) * height || width > 10000 ||
      height > 10000) {
    error = "not a 32-bit TrueColor screenshot";
    return std::nullopt;
  }
  auto shift_of = [](std::uint32_t mask) {
    int s = 0;
    while (mask != 0 && (mask & 1) == 0) {
      mask >>= 1;
      ++s;
    }
    return s;
  };
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const auto* p = reinterpret_cast<const unsigned char*>(data.data()) + offset + y * bytes_per_line + 4 * x;
      const std::uint32_t v = byte_order == 0 ? (p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24)
                                              : (static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
      const std::uint32_t r = (v & red_mask) >> shift_of(red_mask), g = (v & green_mask) >> shift_of(green_mask),
                          b = (v & blue_mask) >> shift_of(blue_mask);
      image.pixels[static_cast<std::size_t>(y) * width + x] = r << 16 | g << 8 | b;
    }
  }
  return image;
}

// Holds a screenshot of the 80x25 window against the picture, cell by cell:
// a blank is all background; a block is the picture's rectangle in the
// foreground on the background, every pixel but those next to the split
// (where fonts round); a shade or a text glyph uses both colours and no
// other (the fonts are drawn without antialiasing). The cursor's cell is
// left out: xterm draws its own cursor there.
std::string ScreenshotDifferences(const Image& image, const PictureScreen& want) {
  if (image.width % kScreenWidth != 0 || image.height % kScreenHeight != 0) {
    return "  the window is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
           " pixels, not a whole number of cells\n";
  }
  const int cw = image.width / kScreenWidth, ch = image.height / kScreenHeight;
  std::ostringstream out;
  int count = 0;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int col = 1; col <= kScreenWidth; ++col) {
      if (col == want.cursor_x && row == want.cursor_y) continue;
      const PictureCell& w = want.At(col, row);
      const std::uint32_t bg = picture::kVgaPalette[static_cast<std::size_t>(w.bg)];
      const std::uint32_t fg = w.fg >= 0 ? picture::kVgaPalette[static_cast<std::size_t>(w.fg)] : bg;
      const int x0 = (col - 1) * cw, y0 = (row - 1) * ch;
      // For the blocks: is a point in the foreground part of the cell, and
      // is it too near the split for the font's rounding?
      std::function<bool(int, int)> lit;
      std::function<bool(int, int)> near_split = [](int, int) { return false; };
      switch (w.glyph) {
        case U'\u2588': lit = [](int, int) { return true; }; break;
        case U'\u2584': lit = [ch](int, int y) { return y >= ch / 2; }; break;
        case U'\u2580': lit = [ch](int, int y) { return y < ch / 2; }; break;
        case U'\u258C': lit = [cw](int x, int) { return x < cw / 2; }; break;
        case U'\u2590': lit = [cw](int x, int) { return x >= cw / 2; }; break;
        default: break;
      }
      if (w.glyph == U'\u2584' || w.glyph == U'\u2580') near_split = [ch](int, int y) { return std::abs(2 * y + 1 - ch) <= 3; };
      if (w.glyph == U'\u258C' || w.glyph == U'\u2590') near_split = [cw](int x, int) { return std::abs(2 * x + 1 - cw) <= 3; };
      std::string fault;
      if (w.fg < 0 || lit) {
        for (int y = 0; y < ch && fault.empty(); ++y) {
          for (int x = 0; x < cw && fault.empty(); ++x) {
            if (near_split(x, y)) continue;
            const std::uint32_t expected = lit && lit(x, y) ? fg : bg;
            if (image.At(x0 + x, y0 + y) != expected) {
              fault = "pixel " + std::to_string(x) + "," + std::to_string(y) + " of the cell is of the wrong colour";
            }
          }
        }
      } else {
        std::set<std::uint32_t> colours;
        for (int y = 0; y < ch; ++y) {
          for (int x = 0; x < cw; ++x) colours.insert(image.At(x0 + x, y0 + y));
        }
        if (!colours.contains(fg)) fault = "no pixel in the foreground colour";
        for (const std::uint32_t c : colours) {
          if (c != fg && c != bg && fault.empty()) fault = "a pixel neither foreground nor background";
        }
      }
      if (!fault.empty() && ++count <= 6) {
        char centre[16];
        std::snprintf(centre, sizeof centre, "#%06X", image.At(x0 + cw / 2, y0 + ch / 2));
        out << "  cell " << col << "," << row << " (the picture has " << Describe(w.glyph, w.fg, w.bg)
            << "): " << fault << ", centre " << centre << "\n";
      }
    }
  }
  if (count > 6) out << "  ... " << count << " cells in all\n";
  return out.str();
}

// An X server of our own, on a display it picks.
struct XServer {
  TempDir dir;
  std::string display;
  Child xvfb;

  std::vector<std::string> Env() const { return {"LC_ALL=C.UTF-8", "DISPLAY=" + display}; }

  // False with the reason in `why` when no display comes up.
  bool Start(std::string& why) {
    int fds[2];
    if (dir.path.empty() || pipe(fds) != 0) {
      why = "no temporary directory or pipe";
      return false;
    }
    const std::string log = dir.path + "/xvfb.log";
    const bool started = xvfb.Start({"Xvfb", "-displayfd", "3", "-screen", "0", "800x600x24", "-nolisten", "tcp"},
                                    {}, fds[1], log);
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

// xterm on that server, 80x25 with no border or scroll bar at the top left;
// keys come from xdotool (XTEST), the screen from xwd.
struct Xterm final : TerminalUnderTest {
  const XServer& x;
  TempDir dir;
  std::string status_file = dir.path + "/status";
  std::string title;
  std::string window;
  Child xterm;

  Xterm(const XServer& server, int n) : x(server), title("zel-terminals-test-" + std::to_string(n)) {}

  bool Start(const std::string& zel, const std::vector<std::string>& font) {
    std::vector<std::string> args = {"xterm", "-u8", "-geometry", "80x25+0+0", "-b", "0", "-bw", "0", "+sb",
                                     "-T", title, "-bg", "black", "-fg", "gray", "-xrm", "XTerm*cursorBlink: false"};
    args.insert(args.end(), font.begin(), font.end());
    // The 16 colours as a VGA shows them, the palette of the pictures.
    for (int i = 0; i < 16; ++i) {
      char resource[40];
      std::snprintf(resource, sizeof resource, "XTerm*color%d: #%06X", i,
                    picture::kVgaPalette[static_cast<std::size_t>(PcFromAnsi(i))]);
      args.insert(args.end(), {"-xrm", resource});
    }
    args.push_back("-e");
    for (const std::string& a : ZelThenWait(zel, status_file)) args.push_back(a);
    const std::string log = dir.path + "/xterm.log";
    EXPECT_TRUE(xterm.Start(args, x.Env(), -1, log)) << "xterm did not start";
    const bool found = WaitUntil([&] {
      const Result r = Run({"xdotool", "search", "--name", "^" + title + "$"}, x.Env());
      window = r.out.substr(0, r.out.find('\n'));
      return r.status == 0 && !window.empty();
    }, 20000, 100);
    EXPECT_TRUE(found) << "no xterm window came up: " << ReadFile(log);
    if (!found) return false;
    // The pointer over the window gives it the keyboard (there is no window manager).
    const Result r = Run({"xdotool", "mousemove", "--window", window, "20", "20"}, x.Env());
    EXPECT_EQ(r.status, 0) << r.out;
    return r.status == 0;
  }

  void Press(const Stroke& key) override {
    Result r;
    switch (key.kind) {
      case Stroke::Right: r = Run({"xdotool", "key", "Right"}, x.Env()); break;
      case Stroke::Left: r = Run({"xdotool", "key", "Left"}, x.Env()); break;
      case Stroke::Enter: r = Run({"xdotool", "key", "Return"}, x.Env()); break;
      case Stroke::Esc: r = Run({"xdotool", "key", "Escape"}, x.Env()); break;
      case Stroke::Text: r = Run({"xdotool", "type", std::string(key.text)}, x.Env()); break;
    }
    EXPECT_EQ(r.status, 0) << r.out;
  }
  std::string Differences(const PictureScreen& want) override {
    const Result shot = Run({"xwd", "-silent", "-id", window}, x.Env());
    if (shot.status != 0) return "  xwd failed: " + shot.out.substr(0, 200);
    std::string error;
    const auto image = ReadXwd(shot.out, error);
    if (!image) return "  " + error;
    return ScreenshotDifferences(*image, want);
  }
  std::optional<int> ExitStatus() override { return StatusIn(status_file); }
};

TEST(Terminals, XtermUnderXvfbShowsEveryPicture) {
  REQUIRE_PROGRAM("Xvfb", "xvfb");
  REQUIRE_PROGRAM("xterm", "xterm");
  REQUIRE_PROGRAM("xdotool", "xdotool");
  REQUIRE_PROGRAM("xwd", "x11-apps");
  const std::string zel = Zel();
  ASSERT_FALSE(zel.empty()) << "no zel at " << ZEL_BUILT_BINARY;
  std::cout << "xterm: " << VersionOf({"xterm", "-version"}) << "\n";
  XServer server;
  std::string why;
  if (!server.Start(why)) GTEST_SKIP() << why;
  // The bitmap font xterm uses unless told otherwise, and a TrueType font.
  const struct {
    const char* what;
    std::vector<std::string> args;
  } fonts[] = {
      {"xterm's default font, fixed (xfonts-base)", {}},
      {"DejaVu Sans Mono at 12 points through Xft", {"-fa", "DejaVu Sans Mono:antialias=false", "-fs", "12"}},
  };
  for (std::size_t i = 0; i < std::size(fonts); ++i) {
    SCOPED_TRACE(fonts[i].what);
    Xterm xterm(server, static_cast<int>(i));
    ASSERT_FALSE(xterm.dir.path.empty());
    ASSERT_TRUE(xterm.Start(zel, fonts[i].args));
    Walk(xterm, 20000);
  }
}

}  // namespace
}  // namespace zel::e2e
