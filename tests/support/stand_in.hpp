// A terminal emulator's stand-in for zel in a pseudo-terminal: libvterm,
// with the ways one emulator or another reads ESC % G and ESC % @ and
// answers a cursor position query (late, split, in 8 bits), so that a test
// holds zel against the emulators a user has without starting them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

#include "support/vterm_screen.hpp"

namespace zel::test {

// What ESC % G and ESC % @ do.
enum class CharsetSwitch {
  AtOnce,            // switch from the next byte on (xterm, the Linux console)
  ForLaterReads,     // switch from the next read of the program's output on; ESC % @ selects UTF-8 (konsole)
  IgnoredEatsByte,   // nothing, and the byte after them is lost (mlterm in a single-byte encoding)
  IgnoredPrintsByte  // "ESC %" dropped, the byte after it printed (urxvt)
};

struct StandIn {
  Charset charset = Charset::SingleByte;  // what it shows text in at the start (Utf8 or SingleByte)
  CharsetSwitch switches = CharsetSwitch::AtOnce;
  bool answers_in_8_bits = false;  // CSI as 0x9B, as after S8C1T
  int answer_delay_ms = 0;         // each answer held back this long
  int answer_byte_gap_ms = 0;      // then sent a byte at a time, this far apart
  std::string before{};            // written to the screen first, as an earlier program left it
};

class StandInSession {
 public:
  // `command` run by /bin/sh -c on a new 80x25 pty, in kPtyTerminal's
  // environment with `environment` applied.
  StandInSession(const std::string& command, StandIn stand_in, std::vector<std::string> environment = {});
  ~StandInSession();
  StandInSession(const StandInSession&) = delete;
  StandInSession& operator=(const StandInSession&) = delete;

  // Follows the program's output and sends the answers due, for `ms`.
  void Pump(int ms);
  bool WaitForText(std::string_view text, int timeout_ms = 5000);
  void Type(std::string_view keys);
  // The exit status (128 + signal), or -1 still running at `timeout_ms`.
  int WaitExit(int timeout_ms = 5000);

  const VtermScreen& Screen() const { return screen_; }
  bool InUtf8() const { return utf8_; }
  std::string RowText(int row) const { return screen_.RowText(row); }
  std::string ScreenText() const;
  const std::string& Output() const { return output_; }     // every byte the program wrote
  const std::string& Answers() const { return answered_; }  // every byte the terminal answered

 private:
  using Clock = std::chrono::steady_clock;
  void Take(std::string_view bytes);
  void SetUtf8(bool utf8);
  StandIn stand_in_;
  VtermScreen screen_;
  bool utf8_;
  int master_ = -1;
  pid_t pid_ = -1;
  int status_ = -1;
  std::string output_, answered_;
  struct Due {
    Clock::time_point at;
    char byte;
  };
  std::vector<Due> due_;
};

}  // namespace zel::test
