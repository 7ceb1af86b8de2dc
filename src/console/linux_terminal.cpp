#include "console/linux_terminal.hpp"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <exception>

namespace zel {
namespace {

// Autowrap off while running, so a write to the last column never scrolls.
constexpr std::string_view kEnter = "\x1b[?7l";
// Colours reset, autowrap and cursor back; cells and cursor stay as drawn.
constexpr std::string_view kLeave = "\x1b[0m\x1b[?7h\x1b[?25h";

struct termios saved_modes;
volatile sig_atomic_t modes_changed = 0;
volatile sig_atomic_t got_interrupt = 0;
volatile sig_atomic_t got_resize = 0;
volatile sig_atomic_t got_stop = 0;
volatile sig_atomic_t got_continue = 0;
volatile sig_atomic_t got_terminate = 0;
int wake_pipe[2] = {-1, -1};
TerminalSize size{0, 0};

// Writes every byte to standard output. A terminal that takes nothing for
// `stall_ms` (-1: no limit) is given up on; so is the write, when
// `end_on_terminate`, once a signal that ends the program has come.
// Safe in a signal handler.
bool WriteAll(std::string_view bytes, int stall_ms, bool end_on_terminate) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      if (end_on_terminate && got_terminate) return false;
    } else if (n < 0 && errno == EAGAIN) {
      struct pollfd out {STDOUT_FILENO, POLLOUT, 0};
      const int ready = poll(&out, 1, stall_ms);
      if (ready == 0 || (ready < 0 && end_on_terminate && got_terminate)) return false;
    } else {
      return false;
    }
  }
  return true;
}

// Giving the terminal back waits at most a second for it.
void WriteMode(std::string_view bytes) { WriteAll(bytes, 1000, false); }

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
  LinuxTerminal::Restore();
  signal(sig, SIG_DFL);
  raise(sig);
}

void Handle(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocked poll or write returns
  sigaction(sig, &action, nullptr);
}

TerminalSize QuerySize() {
  struct winsize ws {};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0) return {0, 0};
  return {ws.ws_col, ws.ws_row};
}

bool EnterRawMode() {
  struct termios raw = saved_modes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON);
  raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag = (raw.c_cflag & ~static_cast<tcflag_t>(CSIZE | PARENB)) | CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(STDIN_FILENO, TCSAFLUSH, &raw) != 0) return false;
  modes_changed = 1;
  WriteMode(kEnter);
  return true;
}

// Stopped by Ctrl-Z or SIGTSTP: the terminal goes back to the shell while
// stopped, and raw mode comes back with the process.
void Suspend() {
  got_stop = 0;
  LinuxTerminal::Restore();
  signal(SIGTSTP, SIG_DFL);
  raise(SIGTSTP);
  Handle(SIGTSTP, OnSignal);
  EnterRawMode();
  got_resize = 1;
}

long long NowMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

void Drain(int fd) {
  char sink[64];
  while (read(fd, sink, sizeof sink) > 0) {
  }
}

bool EventPending() {
  return got_interrupt || got_resize || got_continue || got_terminate;
}

}  // namespace

const char* LinuxTerminal::Open() {
  static char message[160];
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    return "zel: standard input and output must be a terminal";
  }
  size = QuerySize();
  if (size.columns < kScreenWidth || size.rows < kScreenHeight) {
    snprintf(message, sizeof message,
             "zel: the terminal must be at least %dx%d (columns x rows); this one is %dx%d",
             kScreenWidth, kScreenHeight, size.columns, size.rows);
    return message;
  }
  if (tcgetattr(STDIN_FILENO, &saved_modes) != 0) return "zel: cannot read the terminal's modes";
  if (pipe2(wake_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return "zel: cannot create a pipe";

  for (int sig : {SIGINT, SIGWINCH, SIGTSTP, SIGCONT, SIGTERM, SIGHUP, SIGQUIT}) Handle(sig, OnSignal);
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) Handle(sig, OnFatal);
  signal(SIGPIPE, SIG_IGN);
  std::set_terminate([] {
    Restore();
    signal(SIGABRT, SIG_DFL);
    abort();
  });
  if (!EnterRawMode()) return "zel: cannot set the terminal's modes";
  return nullptr;
}

void LinuxTerminal::Restore() {
  if (!modes_changed) return;
  WriteMode(kLeave);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved_modes);
  modes_changed = 0;
}

TerminalSize LinuxTerminal::Size() { return size; }

bool LinuxTerminal::Write(std::string_view bytes) { return WriteAll(bytes, -1, true); }

int LinuxTerminal::Read(char* buffer, int capacity, int timeout_ms) {
  const long long deadline = timeout_ms > 0 ? NowMs() + timeout_ms : 0;
  for (;;) {
    if (got_stop) Suspend();
    if (EventPending()) return 0;
    int wait = timeout_ms;
    if (timeout_ms > 0) {
      const long long left = deadline - NowMs();
      wait = left > 0 ? static_cast<int>(left) : 0;
    }
    struct pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {wake_pipe[0], POLLIN, 0}};
    const int ready = poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return -1;
    }
    if (fds[1].revents & POLLIN) Drain(wake_pipe[0]);
    if (fds[0].revents & POLLIN) {
      const ssize_t n = read(STDIN_FILENO, buffer, static_cast<std::size_t>(capacity));
      if (n > 0) return static_cast<int>(n);
      if (n == 0) return -1;  // end of file
      if (errno != EINTR && errno != EAGAIN) return -1;
      continue;
    }
    if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return -1;
    if (ready == 0) return 0;  // the time ran out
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
    EnterRawMode();  // the shell may have changed the modes while stopped
  }
  if (got_resize) {
    got_resize = 0;
    events.repaint = true;
  }
  if (events.repaint) size = QuerySize();
  events.terminate = got_terminate;
  return events;
}

}  // namespace zel
