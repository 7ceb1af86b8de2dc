#include "terminal/linux_terminal.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <exception>

#include "console/renderer.hpp"
#include "terminal/charset_probe.hpp"
#include "terminal/terminal_modes.hpp"

namespace zel {
namespace {

// Every signal whose default ends the process, besides SIGINT (Ctrl-Break)
// and the faults: each gives the terminal back and ends the program by
// itself, as if unhandled but without a core file. The real-time signals
// join them in Open. SIGPIPE stays ignored: a failed write is reported.
// clang-format off
constexpr int kEndingSignals[] = {
    SIGTERM, SIGHUP,  SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
    SIGXCPU, SIGXFSZ, SIGIO,   SIGSYS,  SIGTRAP,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
// clang-format on

struct termios saved_modes;
volatile sig_atomic_t modes_changed = 0;
volatile sig_atomic_t got_interrupt = 0;
volatile sig_atomic_t got_resize = 0;
volatile sig_atomic_t got_stop = 0;
volatile sig_atomic_t got_continue = 0;
volatile sig_atomic_t got_terminate = 0;
int wake_pipe[2] = {-1, -1};
TerminalSize size{0, 0};
// The rest of the glyph a frame cut short ended in, written before anything
// else goes out, so the terminal never sees half a UTF-8 character.
char glyph_rest[3];
volatile sig_atomic_t glyph_rest_length = 0;
// Set once zel has switched a single-byte terminal to UTF-8: the terminal's
// own set is selected again (ESC % @) whenever the modes are given back.
volatile sig_atomic_t charset_switched = 0;
// The character set probe, and until when an answer that comes late is
// still its own (0: none is awaited).
CharsetProbe probe;
long long answer_until = 0;
// Set when the probe wrote on its row while zel runs: the next frame draws
// that row again.
bool probe_row_written = false;
// A slow link (the probe's answer took a while): each frame is followed by
// a status question, and until its answer comes back the frame is still on
// its way, so the next one waits (OutputQueued) and shows the newest
// screen. A terminal that stops answering is waited for only so long.
constexpr int kSlowAnswerMs = 15;
constexpr int kStatusWaitMs = 1000, kStatusWaitPerByteMs = 12;  // a link of 83 characters a second at least
bool slow_link = false;
int statuses_out = 0;
long long status_until = 0;
bool output_arrived = false;  // the last answer came: Read returns, for the frame that waited
char frame_and_question[kFrameCapacity + kStatusQuestion.size()];
// Bytes read while an answer of the character set probe was awaited: keys
// typed meanwhile, handed out by Read before anything else, in the order
// typed, and at their end what may be the start of an answer, held back
// since `held_since` for the rest.
char typed_ahead[256];
std::size_t typed_ahead_length = 0;
long long held_since = 0;
// Where the first read held there ends, when a later one joined it (0:
// none), so that the key decoder still sees where a read ended (Esc typed on
// its own, then a key, is not Alt with that key).
std::size_t read_boundary = 0;

// Writes every byte to standard output and returns how many went. A
// terminal that takes nothing for `stall_ms` (-1: no limit) is given up on;
// so is the write, when `end_on_terminate`, once a signal that ends the
// program has come. Safe in a signal handler.
std::size_t WriteAll(std::string_view bytes, int stall_ms, bool end_on_terminate) {
  std::size_t written = 0;
  while (written < bytes.size()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data() + written, bytes.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno == EINTR) {
      if (end_on_terminate && got_terminate) break;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd out = {STDOUT_FILENO, POLLOUT, 0};
      const int ready = poll(&out, 1, stall_ms);
      if (ready == 0 || (ready < 0 && end_on_terminate && got_terminate)) break;
    } else {
      break;
    }
  }
  return written;
}

// Giving the terminal back waits at most a second for it.
void WriteMode(std::string_view bytes) { WriteAll(bytes, 1000, false); }

// After `written` bytes of `frame` went out: keeps the continuation bytes
// of the glyph they end inside, if they do.
void KeepGlyphRest(std::string_view frame, std::size_t written) {
  std::size_t n = 0;
  while (n < sizeof glyph_rest && written + n < frame.size() &&
         (static_cast<unsigned char>(frame[written + n]) & 0xC0) == 0x80) {
    glyph_rest[n] = frame[written + n];
    ++n;
  }
  glyph_rest_length = static_cast<sig_atomic_t>(n);
}

// Gives the terminal its modes back; the screen keeps what it shows. Safe
// more than once, and in a signal handler (the handlers reach it here, with
// no object).
void GiveBack() {
  if (!modes_changed) return;
  // The glyph a frame was cut short in is finished first, then the modes,
  // then the terminal's own character set if zel switched it to UTF-8.
  char leave[sizeof glyph_rest + kModesGivenBack.size() + kSingleByteSet.size()];
  std::size_t length = 0;
  auto put = [&](std::string_view bytes) {
    for (const char c : bytes) leave[length++] = c;
  };
  put(std::string_view(glyph_rest, static_cast<std::size_t>(glyph_rest_length)));
  put(kModesGivenBack);
  if (charset_switched) put(kSingleByteSet);
  glyph_rest_length = 0;
  WriteMode(std::string_view(leave, length));
  // A signal may cut short the wait for output to drain; only a few times.
  for (int tries = 0; tries < 8; ++tries) {
    if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes) == 0 || errno != EINTR) break;
  }
  modes_changed = 0;
}

// Gives the terminal back, then ends the process by `sig` as if it had not
// been handled, but without a core file.
[[noreturn]] void EndBy(int sig) {
  GiveBack();
  const struct rlimit no_core = {0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
  signal(sig, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, sig);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(sig);
  _exit(128 + sig);  // not reached: the signal's default ends the process
}

void Wake() {
  const int saved = errno;
  const char byte = 0;
  [[maybe_unused]] const ssize_t n = write(wake_pipe[1], &byte, 1);
  errno = saved;
}

void OnSignal(int sig) {
  switch (sig) {
    case SIGINT: got_interrupt = 1; break;
    case SIGWINCH: got_resize = 1; break;
    case SIGTSTP: got_stop = 1; break;
    case SIGCONT: got_continue = 1; break;
    default: got_terminate = sig;
  }
  Wake();
}

// A crash still gives the terminal back before the process dies of it.
void OnFatal(int sig) {
  GiveBack();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action = {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll or write returns
  sigaction(sig, &action, nullptr);
}

TerminalSize QuerySize() {
  struct winsize ws = {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {0, 0};
  return {ws.ws_col, ws.ws_row};
}

// Job control as shells and editors do it: started or continued in the
// background, zel stops itself (SIGTTIN, as a read there would) until its
// shell brings it to the foreground. False when it cannot be stopped (an
// orphaned process group, where the kernel drops job control signals, or
// SIGTTIN blocked), when the terminal is not zel's, or when a signal that
// ends the program came meanwhile.
bool WaitForForeground() {
  for (;;) {
    const pid_t foreground = tcgetpgrp(STDIN_FILENO);
    if (foreground == getpgrp()) return true;
    if (foreground < 0 || got_terminate) return false;
    struct sigaction stop = {}, before = {};
    stop.sa_handler = SIG_DFL;
    sigemptyset(&stop.sa_mask);
    sigaction(SIGTTIN, &stop, &before);
    got_continue = 0;
    kill(0, SIGTTIN);  // stops the whole job here; SIGCONT brings it back
    sigaction(SIGTTIN, &before, nullptr);
    const bool stopped = got_continue;
    got_continue = 0;  // the continue is this wait's, not an event
    if (!stopped) return false;
  }
}

// Raw mode, from the modes found at start. TCSANOW, not TCSAFLUSH: keys
// typed while zel was starting or stopped stay to be read.
bool SetRawModes() {
  struct termios raw = saved_modes;
  // Input: a break (Ctrl+Pause on the Linux console, a break on a serial
  // line) is Ctrl-Break, read in line with the keys as the mark 0xFF 0 0
  // (PARMRK, and neither IGNBRK, which drops it, nor BRKINT, which would
  // send SIGINT to the whole foreground job and flush what is queued both
  // ways); without PARMRK it would read as a NUL byte, which is Ctrl-@.
  // A typed 0xFF then reads as 0xFF 0xFF, which the key decoder undoes.
  // All 8 bits (ISTRIP), CR and LF as typed (INLCR, IGNCR, ICRNL), Ctrl-S
  // and Ctrl-Q are keys, not flow control (IXON).
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_iflag |= PARMRK;
  // Output: bytes as written, no LF to CR LF (OPOST).
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  // Local: no echo (ECHO, ECHONL), each byte at once, not lines (ICANON),
  // Ctrl-C, Ctrl-Z and Ctrl-\ are keys, not signals (ISIG), Ctrl-V and
  // Ctrl-O too (IEXTEN).
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // Control: 8-bit characters without parity.
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  // A read returns as soon as one byte is there, with no timer.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  for (;;) {
    if (!WaitForForeground()) return false;
    if (tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0) break;
    // EINTR: stopped by SIGTTOU when moved to the background meanwhile.
    if (errno != EINTR) return false;
  }
  modes_changed = 1;
  return true;
}

// Raw mode and the modes the renderer relies on: the one way in on every
// continue (at start the character set probe comes between the two).
bool EnterRawMode() {
  if (!SetRawModes()) return false;
  WriteMode(kRendererModes);
  return true;
}

// Stopped by Ctrl-Z or SIGTSTP: the terminal goes back to the shell while
// stopped; raw mode and a repaint come back with the continue.
void Suspend() {
  got_stop = 0;
  GiveBack();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Handle(SIGTSTP, OnSignal);
  got_continue = 1;  // also when no stop came (an orphaned process group)
}

long long NowMs() {
  struct timespec ts = {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Drain(int fd) {
  char sink[64];
  while (read(fd, sink, sizeof sink) > 0) {
  }
}

bool EventPending() { return got_interrupt || got_resize || got_continue || got_terminate; }

// A terminal that hangs up (its emulator closed, its connection dropped)
// also sends the session SIGHUP, but a read may see the hangup before the
// signal lands: waits a moment for it, so that zel ends by the signal
// whichever comes first. False when none comes (SIGHUP ignored).
bool HangupSignalArrives() {
  const long long until = NowMs() + 100;
  while (!got_terminate) {
    const long long left = until - NowMs();
    if (left <= 0) return false;
    struct pollfd wake = {wake_pipe[0], POLLIN, 0};
    if (poll(&wake, 1, static_cast<int>(left)) > 0) Drain(wake_pipe[0]);
  }
  return true;
}

// Cuts a report out of what was read, the keys around it kept in order,
// and where the first read held there ends moved with them.
void CutReport(const ReportScan& scan) {
  std::memmove(typed_ahead + scan.start, typed_ahead + scan.start + scan.length,
               typed_ahead_length - scan.start - scan.length);
  typed_ahead_length -= scan.length;
  if (read_boundary > scan.start) {  // the read ended before, inside or after the report
    read_boundary = read_boundary >= scan.start + scan.length ? read_boundary - scan.length : scan.start;
  }
}

// Takes the first whole report out of what was read; its column, 0 if none
// came yet.
int TakeTypedReport() {
  const ReportScan scan = FindReport(std::string_view(typed_ahead, typed_ahead_length));
  if (scan.column == 0) return 0;
  CutReport(scan);
  return scan.column;
}

// Reads what the terminal has into typed_ahead; false when it has failed.
bool ReadTypedAhead() {
  const ssize_t n = read(STDIN_FILENO, typed_ahead + typed_ahead_length, sizeof typed_ahead - typed_ahead_length);
  if (n <= 0) return n < 0 && (errno == EINTR || errno == EAGAIN);
  typed_ahead_length += static_cast<std::size_t>(n);
  held_since = NowMs();
  return true;
}

// Waits for the answer to the question out, keeping what else is typed;
// its column, 0 when none came in time.
int AwaitColumn() {
  const long long until = NowMs() + kProbeTimeoutMs;
  for (;;) {
    if (const int column = TakeTypedReport()) return column;
    const long long left = until - NowMs();
    if (left <= 0 || got_terminate || typed_ahead_length == sizeof typed_ahead) return 0;
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    if (fds[1].revents & POLLIN) Drain(wake_pipe[0]);
    if (!(fds[0].revents & POLLIN)) {
      if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return 0;
      continue;
    }
    if (!ReadTypedAhead()) return 0;  // a failed read is Read's to find again and report
  }
}

// Whether standard input reads the terminal standard output writes to.
bool SameTerminal() {
  struct stat in = {}, out = {};
  return fstat(STDIN_FILENO, &in) == 0 && fstat(STDOUT_FILENO, &out) == 0 && in.st_rdev == out.st_rdev;
}

// Makes sure the terminal shows UTF-8: a single-byte terminal is switched
// (ESC % G) and given its own set back on every way out; one that stays
// single-byte is refused, the probe undone. One that does not answer in
// time goes on with UTF-8 selected with the other modes, and its answer is
// awaited while zel runs. `in_utf8`: the terminal showed UTF-8 from the
// start.
// On the way on, the probe's last step goes out in one write with the
// renderer's modes.
char probe_end[kProbeStepCapacity + kRendererModes.size()];
std::size_t probe_end_length = 0;

const char* SelectUtf8(bool& in_utf8) {
  in_utf8 = false;
  probe_end_length = 0;
  probe = CharsetProbe{};
  // The answer would go to another terminal's reader.
  if (!SameTerminal()) {
    probe.stage = ProbeStage::Done;
    return nullptr;
  }
  char step[kProbeStepCapacity];
  std::string_view next = kProbeAsk;
  while (probe.stage != ProbeStage::Done) {
    const long long asked = NowMs();
    WriteMode(next);
    const int column = AwaitColumn();
    if (NowMs() - asked > kSlowAnswerMs) slow_link = true;
    if (got_terminate) return nullptr;  // Open undoes the probe
    if (column == 0) {
      next = ProbeStopWaiting(probe, step);
      answer_until = NowMs() + kLateAnswerMs;
      break;
    }
    next = ProbeAnswer(probe, column, step);
    charset_switched = probe.switched;
  }
  in_utf8 = probe.in_utf8;
  if (probe.refused) {
    WriteMode(next);
    return kSingleByteRefusal;
  }
  std::memcpy(probe_end, next.data(), next.size());
  probe_end_length = next.size();
  return nullptr;
}

// A late answer of the probe: its next question, or the end of the wait.
// A terminal found to stay single-byte is given back and refused here, the
// first frame's glyphs having come out as it reads them.
void TakeLateAnswer(int column) {
  slow_link = true;
  char step[kProbeStepCapacity];
  const std::string_view next = ProbeAnswer(probe, column, step);
  charset_switched = probe.switched;
  if (probe.refused) {
    WriteMode("\x1b[0m\x1b[H\x1b[2J");  // what it shows is the first frame, smeared
    GiveBack();
    [[maybe_unused]] const ssize_t n = write(STDERR_FILENO, kSingleByteRefusal, std::strlen(kSingleByteRefusal));
    [[maybe_unused]] const ssize_t m = write(STDERR_FILENO, "\n", 1);
    _exit(1);
  }
  if (!next.empty()) WriteMode(next);
  probe_row_written = true;
  answer_until = probe.stage == ProbeStage::Done ? 0 : NowMs() + kLateAnswerMs;
}

// Takes the answers awaited (the probe's late ones, the status reports
// after frames) out of what was read; the bytes that are keys, from the
// start of typed_ahead. What may be an answer's start at the end is held
// back for kAnswerRestMs since its last byte, then counts as keys.
std::size_t AnswersTaken() {
  for (;;) {
    if (answer_until != 0 && NowMs() >= answer_until) answer_until = 0;
    if (answer_until == 0 && statuses_out == 0) return typed_ahead_length;
    const ReportScan scan = FindReport(std::string_view(typed_ahead, typed_ahead_length), answer_until != 0);
    if (scan.column > 0 || scan.status) {
      CutReport(scan);
      if (scan.column > 0) {
        TakeLateAnswer(scan.column);
      } else if (statuses_out > 0 && --statuses_out == 0) {
        output_arrived = true;
      }
      continue;
    }
    if (!scan.cut) return typed_ahead_length;
    return NowMs() - held_since >= kAnswerRestMs ? typed_ahead_length : scan.start;
  }
}

// Whether zel's session has a controlling terminal: /dev/tty is that
// terminal, and opening it fails with ENXIO when there is none.
bool HasControllingTerminal() {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd >= 0 || errno != ENXIO;
}

// How long a terminal too small at the start may take to grow.
constexpr int kGrowGraceMs = 300;

// Also 0x0: a pty not sized yet (qterminal -e zel sizes it some 30 ms after
// the command starts).
bool TooSmall(TerminalSize s) { return s.columns < kScreenWidth || s.rows < kScreenHeight; }

// Why zel cannot run on the terminal it was given, or nullptr: standard
// input and output must be a terminal, its session's own, of at least
// 80x25. Reads the size. The message is a constant or lives in a static
// buffer.
const char* RefuseTerminal() {
  static char message[256];
  // sshd sets SSH_ORIGINAL_COMMAND when a client asked the account for a
  // command in place of its forced one: mosh's bootstrap (mosh-server new),
  // scp, or ssh with a command. Nobody would read the screen, and nothing
  // would end the session until the idle limit.
  if (getenv("SSH_ORIGINAL_COMMAND") != nullptr) {
    return "zel: this account shows the magazine and runs no commands, but the ssh\n"
           "  session asked for one (as mosh and scp do): connect with plain ssh,\n"
           "  giving no command";
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return "zel: standard input and output must be a terminal";
  }
  // Standard input is a terminal, but not the one of zel's session: the
  // shell of that terminal reads it too, and each key would go to one or the
  // other. Either the session has no controlling terminal at all (setsid, and
  // su or runuser with -c, which start the command in a session of its own),
  // or it has another one (zel's input redirected from a second terminal).
  if (tcgetsid(STDIN_FILENO) != getsid(0)) {
    if (!HasControllingTerminal()) {
      return "zel: this session has no controlling terminal of its own (as under setsid\n"
             "  or su -c), so another program would read the keys too; use su --pty,\n"
             "  runuser -u USER zel or su -s /usr/bin/zel USER";
    }
    return "zel: standard input is not the controlling terminal of zel's session, so\n"
           "  another program would read its keys too; run zel on its own terminal";
  }
  size = QuerySize();
  // A terminal emulator that starts zel as its command may make the pty at
  // its default size, or at none, and size it a moment later (foot -W 80x25
  // zel, qterminal -e zel): a small terminal has a short grace to grow
  // before it is refused.
  for (long long until = NowMs() + kGrowGraceMs; TooSmall(size) && NowMs() < until;) {
    const struct timespec step = {0, 10 * 1000 * 1000};
    nanosleep(&step, nullptr);
    size = QuerySize();
  }
  if (size.columns == 0 || size.rows == 0) {
    return "zel: the terminal reports no size; in a window, make it at least 80x25 (the\n"
           "  emulator's geometry, such as -geometry 80x25); on a serial line or a bare\n"
           "  pty, set it with: stty rows 25 cols 80";
  }
  if (size.columns < kScreenWidth || size.rows < kScreenHeight) {
    // The first line is 80 columns at the most: one side is short of 80x25
    // (two digits), the other at most 65535.
    snprintf(message, sizeof message,
             "zel: the terminal must be at least %dx%d (columns x rows); this one is %dx%d:\n"
             "  make its window that large, or start the emulator with that geometry\n"
             "  (such as -geometry %dx%d)",
             kScreenWidth, kScreenHeight, size.columns, size.rows, kScreenWidth, kScreenHeight);
    return message;
  }
  return nullptr;
}

// The handlers: events set a flag and wake the poll, the faults and
// std::terminate give the terminal back on the way down, and a write to a
// closed terminal fails instead of ending the process.
void HandleSignals() {
  for (int sig : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT}) Handle(sig, OnSignal);
  for (int sig : kEndingSignals) Handle(sig, OnSignal);
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig) Handle(sig, OnSignal);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(sig, OnFatal);
  signal(SIGPIPE, SIG_IGN);
  std::set_terminate([] {
    GiveBack();
    signal(SIGABRT, SIG_DFL);
    abort();
  });
}

}  // namespace

const char* LinuxTerminal::Open() {
  if (const char* refusal = RefuseTerminal()) return refusal;
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return "zel: cannot create a pipe";
  HandleSignals();
  // The modes to give back are those the terminal has once it is zel's: a
  // shell sets its own while a job runs in the background.
  if (!WaitForForeground()) {
    if (got_terminate) EndBy(got_terminate);
    return "zel: started in the background, and cannot stop to wait for the terminal;\n"
           "  run it in the foreground";
  }
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) return "zel: cannot read the terminal's modes";
  if (!SetRawModes()) {
    if (got_terminate) EndBy(got_terminate);
    return "zel: cannot set the terminal's modes";
  }
  bool in_utf8 = false;
  const char* refusal = SelectUtf8(in_utf8);
  if (got_terminate) {
    if (probe.stage != ProbeStage::Done) {
      char undo[kProbeStepCapacity];
      WriteMode(ProbeUndo(probe, undo));
      charset_switched = 0;
    }
    EndBy(got_terminate);
  }
  if (refusal) {           // the modes as found, once the probe's undoing is out; nothing typed is flushed
    charset_switched = 0;  // given back with the undoing
    tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_modes);
    modes_changed = 0;
    return refusal;
  }
  const std::string_view modes = in_utf8 ? kRendererModesInUtf8 : kRendererModes;
  std::memcpy(probe_end + probe_end_length, modes.data(), modes.size());
  WriteMode(std::string_view(probe_end, probe_end_length + modes.size()));
  return nullptr;
}

void LinuxTerminal::Restore() { GiveBack(); }

void LinuxTerminal::EndBySignal(int sig) { EndBy(sig); }

TerminalSize LinuxTerminal::Size() { return size; }

bool LinuxTerminal::Write(std::string_view bytes) {
  if (glyph_rest_length > 0) {
    const auto rest = static_cast<std::size_t>(glyph_rest_length);
    glyph_rest_length = 0;
    if (WriteAll(std::string_view(glyph_rest, rest), -1, true) < rest) return false;
  }
  // On a slow link the frame and the question after it, in one write.
  const bool ask = slow_link && !bytes.empty() && bytes.size() <= kFrameCapacity;
  std::string_view out = bytes;
  if (ask) {
    std::memcpy(frame_and_question, bytes.data(), bytes.size());
    std::memcpy(frame_and_question + bytes.size(), kStatusQuestion.data(), kStatusQuestion.size());
    out = std::string_view(frame_and_question, bytes.size() + kStatusQuestion.size());
  }
  const std::size_t written = WriteAll(out, -1, true);
  if (written == out.size()) {
    if (ask) {
      ++statuses_out;
      status_until = NowMs() + kStatusWaitMs + static_cast<long long>(out.size()) * kStatusWaitPerByteMs;
    }
    return true;
  }
  KeepGlyphRest(out, std::min(written, bytes.size()));
  return false;
}

bool LinuxTerminal::OutputQueued() {
  if (statuses_out > 0) {
    if (NowMs() < status_until) return true;
    statuses_out = 0;  // a terminal that stopped answering: no longer waited for
  }
  int queued = 0;  // a serial line's output queue; a pty's reads as empty
  return ioctl(STDOUT_FILENO, TIOCOUTQ, &queued) == 0 && queued > 0;
}

int LinuxTerminal::Read(char* buffer, int capacity, int timeout_ms) {
  const long long deadline = timeout_ms > 0 ? NowMs() + timeout_ms : 0;
  for (;;) {
    if (probe_row_written) return 0;  // an event: the probe's row is drawn again first
    // Keys typed while the probe waited, first; the answers awaited taken out.
    const std::size_t keys = AnswersTaken();
    if (output_arrived && keys == 0) {  // the frame that waited for it goes out
      output_arrived = false;
      return 0;
    }
    if (keys > 0) {
      std::size_t n = std::min(keys, static_cast<std::size_t>(capacity));
      if (read_boundary > 0) n = std::min(n, read_boundary);
      read_boundary = read_boundary > n ? read_boundary - n : 0;
      std::memcpy(buffer, typed_ahead, n);
      std::memmove(typed_ahead, typed_ahead + n, typed_ahead_length - n);
      typed_ahead_length -= n;
      return static_cast<int>(n);
    }
    if (got_stop) Suspend();
    if (EventPending()) return 0;
    int wait = timeout_ms;
    if (timeout_ms > 0) {
      const long long left = deadline - NowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    // What may be an answer's start waits for its rest only so long.
    const bool holding = typed_ahead_length > 0;
    if (holding) {
      const int rest = static_cast<int>(std::max(0LL, held_since + kAnswerRestMs - NowMs()));
      wait = wait < 0 ? rest : std::min(wait, rest);
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (fds[1].revents & POLLIN) Drain(wake_pipe[0]);
    if (fds[0].revents & POLLIN) {
      // While an answer is awaited, what comes joins what was held.
      const bool awaited = (answer_until != 0 || statuses_out > 0) && typed_ahead_length < sizeof typed_ahead;
      const ssize_t n =
          awaited ? read(STDIN_FILENO, typed_ahead + typed_ahead_length, sizeof typed_ahead - typed_ahead_length)
                  : read(STDIN_FILENO, buffer, static_cast<std::size_t>(capacity));
      if (n > 0 && awaited) {
        if (typed_ahead_length > 0 && read_boundary == 0) read_boundary = typed_ahead_length;
        typed_ahead_length += static_cast<std::size_t>(n);
        held_since = NowMs();
        continue;
      }
      if (n > 0) return static_cast<int>(n);
      if (n == 0 || errno == EIO) return HangupSignalArrives() ? 0 : -1;  // hung up
      if (errno != EINTR && errno != EAGAIN) return -1;
      continue;
    }
    if (fds[0].revents & POLLHUP) return HangupSignalArrives() ? 0 : -1;
    if (fds[0].revents & (POLLERR | POLLNVAL)) return -1;
    if (ready == 0) {
      if (holding && NowMs() - held_since >= kAnswerRestMs) continue;  // held bytes are keys now
      return 0;                                                        // the time ran out
    }
  }
}

long long LinuxTerminal::MonotonicMs() { return NowMs(); }

TerminalEvents LinuxTerminal::TakeEvents() {
  // A flag is cleared as soon as it is seen set, before what it stands for
  // is looked at: a signal that lands meanwhile stays for the next call
  // instead of being wiped out with the one before it.
  TerminalEvents events;
  if (got_interrupt) {
    got_interrupt = 0;
    events.interrupt = true;
  }
  if (got_continue) {
    got_continue = 0;
    events.repaint = true;
    // The shell, or a program run meanwhile, may have changed the modes.
    EnterRawMode();
  }
  if (got_resize) {
    got_resize = 0;
    events.repaint = true;
  }
  if (probe_row_written) {
    probe_row_written = false;
    events.forgotten_row = kScreenHeight;
  }
  if (events.repaint) size = QuerySize();
  events.terminate = got_terminate;
  return events;
}

}  // namespace zel
