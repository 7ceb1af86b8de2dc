// A program run in a pseudo-terminal, its output fed to libvterm
// (VtermScreen), so a test reads back what a terminal emulator would show:
// glyphs, PC colors, blink, the cursor, and the pty's modes after the
// program has gone. The one launcher of the end-to-end tests and benchmarks.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/seen_screen.hpp"
#include "support/utf8.hpp"
#include "support/vterm_screen.hpp"

namespace zel::test {

struct PtyOptions {
  int cols = kScreenWidth;
  int rows = kScreenHeight;
  // Every member has an initializer, so PtyOptions{.cols = 79} draws no warning.
  std::optional<termios> modes{};          // the slave's termios; the kernel's defaults otherwise
  std::vector<std::string> environment{};  // after kPtyTerminal: "NAME=value" sets, a bare "NAME" unsets
  Charset charset = Charset::Utf8;         // what the emulator takes text in
  bool answers = true;                     // false: the emulator answers no query (DA, DSR)
  // Another emulator's ways, where libvterm's are not those under test:
  std::optional<CharsetSwitch> switching{};  // how it takes ESC % G and ESC % @, if not as `charset` says
  bool answers_in_8_bits = false;            // CSI as 0x9B, as after S8C1T
  int answer_delay_ms = 0;                   // each answer held back this long (a slow link)
  int answer_byte_gap_ms = 0;                // and then sent a byte at a time, this far apart
  std::string shown_before{};                // what it shows at the start, as an earlier program left it
};

// The program under test: $<override_variable> when set, else `built_path`
// (the path the build compiled into the test). Nullopt when the chosen path is
// not an executable file, so the caller can skip.
std::optional<std::string> FindProgram(std::string_view built_path, const char* override_variable = "ZEL_BINARY");

// termios as one comparable string, like `stty -g`: iflag, oflag, cflag,
// lflag, then every c_cc, in hex, separated by ':'.
std::string FormatModes(const termios& modes);

class PtySession {
 public:
  using Predicate = std::function<bool(const PtySession&)>;

  // Runs `path` (searched in $PATH when it has no '/') with `args` after
  // argv[0], no shell, on the slave of a new pty as its controlling
  // terminal, in our environment with kPtyTerminal (environment.hpp).
  // Returns once the program has been exec'd; throws std::system_error when
  // it cannot be.
  PtySession(std::string path, std::vector<std::string> args, PtyOptions options = {});
  // `/bin/sh -c command`.
  static std::unique_ptr<PtySession> Shell(std::string command, PtyOptions options = {});
  // Kills (SIGKILL) and reaps a program still running; closes every fd.
  ~PtySession();

  PtySession(const PtySession&) = delete;
  PtySession& operator=(const PtySession&) = delete;

  // Input, as if typed: writes all of `bytes`, reading output meanwhile so a
  // program that echoes cannot deadlock against us. False if the pty did not
  // take it all within `timeout_ms` (the rest goes out with later pumps) or
  // is closed.
  bool Send(std::string_view bytes, int timeout_ms = 5000);

  // Waits up to `timeout_ms` for output, then takes all that is there.
  // Returns the number of bytes read (0 on timeout or once closed).
  size_t Pump(int timeout_ms = 0);
  // Pumps until no output has come for `quiet_ms`; false if output still
  // flowed at `timeout_ms`.
  bool Settle(int quiet_ms = 150, int timeout_ms = 5000);
  // Pumps until `done` holds over the screen; false on timeout.
  bool WaitFor(const Predicate& done, int timeout_ms = 5000);
  // WaitFor the screen to show `text` within one row.
  bool WaitForText(std::string_view text, int timeout_ms = 5000);

  // The exit status, or 128 + signal when a signal ended the program; nullopt
  // if it is still running at `timeout_ms`. Output is pumped meanwhile and
  // drained once the program has gone.
  std::optional<int> WaitExit(int timeout_ms = 5000);
  // kill(2) on the program while it has not been reaped.
  void Signal(int sig);
  pid_t Pid() const { return pid_; }

  // TIOCSWINSZ on the master (the kernel sends SIGWINCH to the program's
  // foreground process group) and the emulator follows.
  void Resize(int cols, int rows);
  // The terminal goes away: the program sees a hangup.
  void CloseMaster();
  // Writes `bytes` to the terminal as a program run after this one would
  // (through the slave, in the modes the pty has then), and takes them in.
  bool WriteAfter(std::string_view bytes);

  // The pty's termios now, read through the master (the parent keeps a slave
  // open, so this still works after the program has exited). Nullopt/"" once
  // the master is closed.
  std::optional<termios> Termios() const;
  std::string Modes() const;
  // Modes() as they were before the program ran: taken before the fork, since
  // by the time the constructor returns the program may have changed them.
  const std::string& ModesAtStart() const { return modes_at_start_; }

  // What the emulator shows: every cell and the cursor, to hold against the
  // virtual console (Shows in seen_screen.hpp).
  SeenScreen Seen() const { return vt_.Seen(); }
  const VtermScreen& Emulator() const { return vt_; }
  bool InUtf8() const { return vt_.InUtf8(); }
  // The screen, 1-based. An empty cell reads as U+0020; the right half of a
  // wide glyph reads as 0.
  char32_t Glyph(int col, int row) const { return vt_.At(col, row).glyph; }
  std::string RowText(int row) const { return vt_.RowText(row); }  // every column, as UTF-8
  int Fg(int col, int row) const { return vt_.At(col, row).fg; }   // PC color 0-15, kDefaultColor, kOtherColor
  int Bg(int col, int row) const { return vt_.At(col, row).bg; }
  bool Blink(int col, int row) const { return vt_.At(col, row).blink.value_or(false); }
  CellPos Cursor() const { return vt_.Cursor(); }
  bool CursorVisible() const { return vt_.CursorVisible(); }
  // True while a mouse click or move would be reported to the program.
  bool MouseReports() const { return vt_.MouseReports(); }
  // Every row closed by '|', one per line: for failure messages.
  std::string ScreenText() const;
  int Cols() const { return vt_.Cols(); }
  int Rows() const { return vt_.Rows(); }

  // Every byte the program wrote, and the number of read()s that took them.
  const std::string& Output() const { return output_; }
  size_t ReadChunks() const { return read_chunks_; }

 private:
  struct Fd {
    int fd = -1;
    Fd() = default;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() { Close(); }
    void Close();
    void Reset(int f) {
      Close();
      fd = f;
    }
  };
  void Start(const std::string& path, const std::vector<std::string>& args, const PtyOptions& options);
  size_t Exchange(int timeout_ms, bool watch_exit);
  size_t ReadAvailable();
  void WriteQueued();
  // The answers due by now join the input; the milliseconds until the next.
  int ReleaseAnswers(int timeout_ms);
  bool TryReap();

  VtermScreen vt_;
  Fd master_;
  Fd slave_;  // kept open so the pty and its modes outlive the program
  Fd pidfd_;  // readable once the program has exited; -1 where unsupported
  pid_t pid_ = -1;
  std::optional<int> exit_status_;
  std::string modes_at_start_;
  std::string output_;
  size_t read_chunks_ = 0;
  std::string to_master_;  // typed input and the emulator's replies, not yet written
  struct Due {
    std::chrono::steady_clock::time_point at;
    char byte;
  };
  std::vector<Due> due_;  // replies held back (PtyOptions::answer_delay_ms), in order
};

// A second pty, 80x25, that no session has as its controlling terminal:
// for a program's input or output alone. Its fds are not inherited unless
// passed on purpose.
struct SecondPty {
  int master = -1, slave = -1;
  std::string slave_path;  // empty when no pty could be made
  SecondPty();
  ~SecondPty();
  SecondPty(const SecondPty&) = delete;
  SecondPty& operator=(const SecondPty&) = delete;
  static void Close(int& fd);
  static bool Type(std::string_view bytes, int fd);
  // Reads what is there until nothing came for `quiet_ms`.
  std::string Drain(int quiet_ms = 200) const;
};

}  // namespace zel::test

// The end-to-end tests' own namespace sees the launcher as its own.
namespace zel::e2e {
using test::CellPos;
using test::Charset;
using test::FindProgram;
using test::FormatModes;
using test::kDefaultColor;
using test::kOtherColor;
using test::PtyOptions;
using test::PtySession;
using test::SecondPty;
}  // namespace zel::e2e
