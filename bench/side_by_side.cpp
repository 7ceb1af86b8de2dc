// zel next to the programs a user might run instead, each in an 80x25
// pseudo-terminal with its output followed by libvterm: bytes and write
// calls per step against the floor for the cells that changed, latency, CPU,
// idle wake-ups and peak memory, printed side by side.
//
//   zel_side_by_side [--smoke] [--reps N] [--spawns N] [--idle SECONDS]
//
// With the defaults a run takes about a minute and a half, mostly spent
// waiting for each step's output to end and in the idle periods; it says
// what it expects at the start and shows its progress on standard error.
//
// --paced runs only zel on a paced pty (a slow link), at 960 and 120
// characters a second: about three minutes, and part of the full run.
// --smoke runs zel alone, once, with short idle periods, and fails when zel
// does not reach one of its screens or misses a goal that is a byte count.
// $ZEL_BINARY, when set, is run instead of the zel this was built with.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "console/key_decoder.hpp"
#include "content/issue.hpp"
#include "figures.hpp"
#include "screen_floor.hpp"
#include "support/environment.hpp"
#include "support/harness.hpp"
#include "support/pty_session.hpp"
#include "support/vterm_screen.hpp"

namespace zel::bench {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kCols = 80, kRows = 25;
// Esc at the menu ends the reader once its wait for a sequence has run out.
constexpr int kEscExitMs = kEscTimeoutMs + 10;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---------------------------------------------------------------- /proc

struct ProcSample {
  long long cpu_ns = 0;    // user + system, all threads
  long long writes = 0;    // write system calls (syscw)
  long long switches = 0;  // voluntary + involuntary context switches
  long long runs = 0;      // times the scheduler ran it (wake-ups)
  long long peak_kb = 0;   // VmHWM
};

ProcSample Sample(pid_t pid) {
  ProcSample s;
  clockid_t clock;
  timespec ts{};
  if (clock_getcpuclockid(pid, &clock) == 0 && clock_gettime(clock, &ts) == 0) {
    s.cpu_ns = ts.tv_sec * 1000000000LL + ts.tv_nsec;
  }
  const std::string dir = "/proc/" + std::to_string(pid);
  s.writes = test::ProcField(test::ReadFile(dir + "/io"), "syscw");
  const std::string status = test::ReadFile(dir + "/status");
  s.switches =
      test::ProcField(status, "voluntary_ctxt_switches") + test::ProcField(status, "nonvoluntary_ctxt_switches");
  s.peak_kb = test::ProcField(status, "VmHWM");
  long long on_cpu = 0, waited = 0;
  std::istringstream(test::ReadFile(dir + "/schedstat")) >> on_cpu >> waited >> s.runs;
  return s;
}

// ---------------------------------------------------------------- figures

struct StepFigures {
  std::string label;
  long long bytes = 0;
  long long writes = 0;
  long floor = 0;
  int changed = 0;
  double latency_ms = 0;  // key sent to last byte received
  double cpu_us = 0;
};

struct IdleFigures {
  std::string where;
  double seconds = 0;
  double cpu_ms = 0;
  long long switches = 0;
  long long runs = 0;
  long long bytes = 0;
};

struct ProgramFigures {
  ProgramFigures() = default;
  explicit ProgramFigures(std::string n) : name(std::move(n)) {}

  std::string name;
  bool ran = false;
  std::string why_not;
  std::vector<StepFigures> steps;
  std::vector<IdleFigures> idle;
  std::map<std::string, double> times;  // timed figures by name
  long long peak_kb = 0;
  std::optional<int> status;
  std::vector<std::string> problems;  // screens it did not reach
  const StepFigures* Find(const std::string& label) const {
    for (const StepFigures& s : steps) {
      if (s.label == label) return &s;
    }
    return nullptr;
  }
};

struct Program;

struct Options {
  const Program* floor = nullptr;  // typed keys in turn with zel, when given
  bool smoke = false;
  int reps = 5;
  int spawns = 15;
  double idle_s = 5;
  int quiet_ms = 150;       // no output for this long: the step is over
  int key_quiet_ms = 40;    // the same between keys typed one at a time
  int keys = 20;            // keys typed one at a time for CPU per key
  bool paced_only = false;  // only zel on the paced pty
};

// Labels of the steps that several programs share, so the report lines them up.
const std::string kFirstScreen = "first screen";
const std::string kMenuMove = "menu move";
const std::string kNoChange = "key that changes nothing";
// zel's menu writes the bar's 240 cells again for any other key, so that a
// bar something else wrote over is whole again: its floor is that of
// drawing the bar's rows from blank.
const std::string kBarAgain = "key that draws the bar again";
constexpr int kBarRows = 3;
const std::string kPaste = "100 x (arrow pair) pasted";
const std::string kPageTurn1 = "page turn 1";
const std::string kPageTurn2 = "page turn 2";

// ---------------------------------------------------------------- one run

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

std::vector<std::string> Environment() {
  // One locale for all, and nothing from the caller that changes a program's
  // look or timing.
  return {"LANG=C.UTF-8",        "LC_ALL",   "LANGUAGE", "LESS",        "LESSOPEN",
          "LESSCLOSE",           "ESCDELAY", "DIALOGRC", "NEWT_COLORS", "NEWT_COLORS_FILE",
          "NCURSES_NO_UTF8_ACS", "TMUX",     "STY"};
}

struct Program {
  std::string name;
  std::string path;
  std::vector<std::string> args;
  std::function<bool(const Picture&)> ready;  // the first screen is all there
};

bool Shows(const Picture& p, std::string_view text) {
  for (int row = 0; row < p.rows; ++row) {
    if (RowText(p, row).find(text) != std::string::npos) return true;
  }
  return false;
}

// A line that shows a page is on the screen: the page's last line (never
// scrolled away), as much of it as its first row holds, without its blanks.
std::string PageMark(const Page& page) {
  std::string_view text;
  for (const PageItem& item : page.items) {
    if (item.kind == PageItem::Kind::Line) text = item.text;
  }
  text = text.substr(0, kCols);
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

class Run {
 public:
  Run(const Program& program, const Options& options)
      : options_(options),
        start_(Clock::now()),
        session_(program.path, program.args, test::PtyOptions{kCols, kRows, std::nullopt, Environment()}),
        mirror_(kCols, kRows),
        blank_(mirror_.Take()) {}

  test::PtySession& Session() { return session_; }
  Mirror& Screen() { return mirror_; }
  pid_t Pid() const { return session_.Pid(); }

  // Pumps until no output has come for `quiet_ms`; the time of the last byte.
  Clock::time_point Quiet(int quiet_ms, Clock::time_point since) {
    Clock::time_point last = since;
    while (session_.Pump(quiet_ms) > 0) last = Clock::now();
    mirror_.Follow(session_.Output());
    return last;
  }

  // The first screen, from the fork: spawn time, bytes, writes and floor.
  StepFigures First(double* spawn_ms) {
    const Clock::time_point last = Quiet(options_.quiet_ms, start_);
    const ProcSample s = Sample(Pid());
    StepFigures f{kFirstScreen};
    f.bytes = static_cast<long long>(session_.Output().size());
    f.writes = s.writes;
    const Picture after = mirror_.Take();
    f.floor = Floor(blank_, after);
    f.changed = ChangedCells(blank_, after);
    f.latency_ms = Ms(last - start_);
    f.cpu_us = static_cast<double>(s.cpu_ns) / 1000.0;
    if (spawn_ms) *spawn_ms = f.latency_ms;
    return f;
  }

  // `redrawn_rows`: the step draws that many top rows again, whatever they
  // show; the floor counts them from blank.
  StepFigures Step(std::string label, std::string_view keys, int quiet_ms = 0, int redrawn_rows = 0) {
    if (quiet_ms == 0) quiet_ms = options_.quiet_ms;
    Picture before = mirror_.Take();
    for (int row = 0; row < redrawn_rows; ++row) {
      for (int col = 0; col < before.cols; ++col) {
        before.cells[static_cast<std::size_t>(row * before.cols + col)] = blank_.At(col, row);
      }
    }
    const ProcSample s0 = Sample(Pid());
    const std::size_t offset = session_.Output().size();
    const Clock::time_point sent = Clock::now();
    session_.Send(keys);
    const Clock::time_point last = Quiet(quiet_ms, sent);
    const ProcSample s1 = Sample(Pid());
    const Picture after = mirror_.Take();
    StepFigures f{std::move(label)};
    f.bytes = static_cast<long long>(session_.Output().size() - offset);
    f.writes = s1.writes - s0.writes;
    f.floor = Floor(before, after);
    f.changed = ChangedCells(before, after);
    f.latency_ms = f.bytes > 0 ? Ms(last - sent) : 0;
    f.cpu_us = static_cast<double>(s1.cpu_ns - s0.cpu_ns) / 1000.0;
    return f;
  }

  IdleFigures Idle(std::string where, double seconds) {
    const ProcSample s0 = Sample(Pid());
    const std::size_t offset = session_.Output().size();
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(static_cast<long long>(seconds * 1e6));
    while (Clock::now() < end) {
      session_.Pump(static_cast<int>(std::max(1.0, Ms(end - Clock::now()))));
    }
    mirror_.Follow(session_.Output());
    const ProcSample s1 = Sample(Pid());
    return {std::move(where),          seconds,           static_cast<double>(s1.cpu_ns - s0.cpu_ns) / 1e6,
            s1.switches - s0.switches, s1.runs - s0.runs, static_cast<long long>(session_.Output().size() - offset)};
  }

  // CPU for one key, typed on its own and drawn, in us.
  double KeyCpu(const std::string& key) {
    const long long before = Sample(Pid()).cpu_ns;
    session_.Send(key);
    Quiet(options_.key_quiet_ms, Clock::now());
    return static_cast<double>(Sample(Pid()).cpu_ns - before) / 1000.0;
  }

  // CPU per key, the median over keys typed one at a time, each drawn
  // before the next.
  double CpuPerKey(const std::vector<std::string>& cycle, int keys) {
    std::vector<double> us;
    for (int i = 0; i < keys; ++i) us.push_back(KeyCpu(cycle[static_cast<std::size_t>(i) % cycle.size()]));
    return Median(us);
  }

  // Sends the key that ends the program; ms until it has gone.
  double Exit(std::string_view keys, std::optional<int>* status) {
    const Clock::time_point sent = Clock::now();
    session_.Send(keys);
    *status = session_.WaitExit(5000);
    return Ms(Clock::now() - sent);
  }

 private:
  const Options& options_;
  Clock::time_point start_;
  test::PtySession session_;
  Mirror mirror_;
  Picture blank_;
};

// ---------------------------------------------------------------- scenarios

void Expect(ProgramFigures& f, Run& run, bool ok, const std::string& what) {
  if (!ok) f.problems.push_back(what + "; the screen:\n" + run.Session().ScreenText());
}

std::string Repeat(const std::string& keys, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += keys;
  return out;
}

void RunZel(const Program& program, const Options& o, bool idle, ProgramFigures& f) {
  Run run(program, o);
  double spawn = 0;
  f.steps.push_back(run.First(&spawn));
  f.times["spawn"] = spawn;
  Expect(f, run, program.ready(run.Screen().Take()), "no title screen");
  const std::string right = run.Screen().Key(VTERM_KEY_RIGHT), left = run.Screen().Key(VTERM_KEY_LEFT);

  f.steps.push_back(run.Step("Space: highlights News", " "));
  f.steps.push_back(run.Step(kMenuMove, right));
  f.times["menu move latency"] = f.steps.back().latency_ms;
  f.steps.push_back(run.Step(kBarAgain, " ", 0, kBarRows));
  f.steps.push_back(run.Step(kPaste, Repeat(right + left, 100)));
  f.times["cpu per key pasted"] = f.steps.back().cpu_us / 200;
  // From "Hacking Internet" 101 steps left is "News": one frame.
  f.steps.push_back(run.Step("101 x Left pasted", Repeat(left, 101)));
  if (idle) f.idle.push_back(run.Idle("menu", o.idle_s));
  if (o.floor) {
    // zel and the floor program take turns, a key each, so that a change in
    // the machine's load meanwhile weighs on both alike.
    Run echo(*o.floor, o);
    echo.First(nullptr);
    const std::string echo_keys[] = {echo.Screen().Key(VTERM_KEY_RIGHT), echo.Screen().Key(VTERM_KEY_LEFT)};
    std::vector<double> zel_us, floor_us;
    for (int i = 0; i < o.keys; ++i) {
      zel_us.push_back(run.KeyCpu(i % 2 ? left : right));
      floor_us.push_back(echo.KeyCpu(echo_keys[i % 2]));
    }
    f.times["cpu per key"] = Median(zel_us);
    f.times["floor cpu per key"] = Median(floor_us);
    std::optional<int> status;
    echo.Exit("q", &status);
  } else {
    f.times["cpu per key"] = run.CpuPerKey({right, left}, o.keys);
  }

  // "News", every page: each screen known by a line of its own page.
  const std::span<const Page> news = kIssue.articles[0].pages;
  f.steps.push_back(run.Step("Enter: News, page 1", "\r"));
  Expect(f, run, Shows(run.Screen().Take(), PageMark(news[0])), "no first page");
  f.steps.push_back(run.Step("typed line \"hello\"", "hello"));
  for (std::size_t page = 1; page < news.size(); ++page) {
    const bool last = page + 1 == news.size();
    f.steps.push_back(run.Step("page turn " + std::to_string(page), "\r"));
    Expect(f, run, Shows(run.Screen().Take(), PageMark(news[page])),
           last ? "no last page" : "no page " + std::to_string(page + 1));
    if (idle && page == 1 && !last) f.idle.push_back(run.Idle("page break", o.idle_s));
  }
  if (idle) f.idle.push_back(run.Idle("end wait", o.idle_s));
  f.steps.push_back(run.Step("Space at the end: title screen", " "));
  Expect(f, run, program.ready(run.Screen().Take()), "no title screen after the article");

  f.peak_kb = Sample(run.Pid()).peak_kb;
  f.times["exit"] = run.Exit("\x1b", &f.status);
  Expect(f, run, f.status == 0, "Esc did not end it with status 0");
}

// dialog and whiptail: a menu of the reader's items, moved with Down and Up.
void RunMenuPeer(const Program& program, const Options& o, bool idle, ProgramFigures& f) {
  Run run(program, o);
  double spawn = 0;
  f.steps.push_back(run.First(&spawn));
  f.times["spawn"] = spawn;
  Expect(f, run, program.ready(run.Screen().Take()), "no menu");
  const std::string down = run.Screen().Key(VTERM_KEY_DOWN), up = run.Screen().Key(VTERM_KEY_UP);

  f.steps.push_back(run.Step(kMenuMove, down));
  f.times["menu move latency"] = f.steps.back().latency_ms;
  f.steps.push_back(run.Step(kNoChange, "z"));  // no item starts with it
  f.steps.push_back(run.Step(kPaste, Repeat(down + up, 100)));
  f.times["cpu per key pasted"] = f.steps.back().cpu_us / 200;
  if (idle) f.idle.push_back(run.Idle("menu", o.idle_s));
  f.times["cpu per key"] = run.CpuPerKey({down, up}, o.keys);

  f.peak_kb = Sample(run.Pid()).peak_kb;
  f.times["exit"] = run.Exit("\x1b", &f.status);
}

// less on three pages of text, turned with Space.
void RunLess(const Program& program, const Options& o, bool idle, ProgramFigures& f) {
  Run run(program, o);
  double spawn = 0;
  f.steps.push_back(run.First(&spawn));
  f.times["spawn"] = spawn;
  Expect(f, run, program.ready(run.Screen().Take()), "no first page");
  f.steps.push_back(run.Step(kPageTurn1, " "));
  if (idle) f.idle.push_back(run.Idle("page", o.idle_s));
  const std::string down = run.Screen().Key(VTERM_KEY_DOWN), up = run.Screen().Key(VTERM_KEY_UP);
  f.times["cpu per key"] = run.CpuPerKey({down, up}, o.keys);
  f.steps.push_back(run.Step(kPageTurn2, " "));
  f.peak_kb = Sample(run.Pid()).peak_kb;
  f.times["exit"] = run.Exit("q", &f.status);
}

// The floor program: keys echoed as one small frame each.
void RunKeyEcho(const Program& program, const Options& o, bool, ProgramFigures& f) {
  Run run(program, o);
  double spawn = 0;
  run.First(&spawn);
  Expect(f, run, program.ready(run.Screen().Take()), "not ready");
  const std::string right = run.Screen().Key(VTERM_KEY_RIGHT), left = run.Screen().Key(VTERM_KEY_LEFT);
  // Keys as zel gets them, for the peak memory; with zel measured too, the
  // CPU per key that counts is that of the keys taken in turn with zel's.
  f.times["cpu per key"] = run.CpuPerKey({right, left}, o.keys);
  f.peak_kb = Sample(run.Pid()).peak_kb;
  f.times["exit"] = run.Exit("q", &f.status);
}

// Spawn to first complete screen, `n` times.
std::vector<double> Spawns(const Program& program, const Options& o, int n, ProgramFigures& f) {
  std::vector<double> ms;
  for (int i = 0; i < n; ++i) {
    Run run(program, o);
    double spawn = 0;
    run.First(&spawn);
    if (program.ready && !program.ready(run.Screen().Take())) {
      Expect(f, run, false, "spawn " + std::to_string(i + 1) + " did not show its screen");
      break;
    }
    ms.push_back(spawn);
  }
  return ms;
}

// How long a run takes, near enough to plan by: each step (the first screen
// too) ends when no output has come for quiet_ms, each key typed one at a
// time when none has come for key_quiet_ms, idle periods last as asked, and
// dialog and whiptail take 1 s and 0.5 s to act on Esc.
double ExpectedSeconds(const Options& o) {
  struct Cost {
    int steps;      // in each run
    int idles;      // in the first run
    double exit_s;  // from the key that ends it to its end
  };
  const double step = o.quiet_ms / 1000.0, keys = o.keys * o.key_quiet_ms / 1000.0;
  auto runs = [&](Cost c) { return o.reps * (c.steps * step + keys + c.exit_s) + c.idles * o.idle_s; };
  if (o.smoke) return runs({12, 3, 0.05}) + o.spawns * step;  // zel alone
  // zel, with the floor program's keys typed in turn with its own.
  double total = runs({13, 3, 0.05}) + o.reps * keys + o.spawns * step;
  for (const Cost c : {Cost{4, 1, 1.0}, Cost{4, 1, 0.5}, Cost{3, 1, 0}}) {  // dialog, whiptail, less
    total += runs(c) + o.spawns * step;
  }
  // The key echo program, one run of zel for its first screen, printf's spawns.
  return total + runs({1, 0, 0}) + step + std::max(o.spawns, 1) * step;
}

// Runs a scenario `reps` times: bytes from the first run (they must repeat),
// timed figures as medians, idle periods in the first run only. Its runs are
// counted off on standard error as they end.
using Scenario = void (*)(const Program&, const Options&, bool, ProgramFigures&);

ProgramFigures Measure(const Program& program, Scenario scenario, const Options& o) {
  const Clock::time_point started = Clock::now();
  std::fprintf(stderr, "  %-9s runs", program.name.c_str());
  ProgramFigures result(program.name);
  std::map<std::string, std::vector<double>> times;
  std::map<std::string, std::vector<double>> latency, cpu;
  for (int rep = 0; rep < o.reps; ++rep) {
    ProgramFigures f(program.name);
    try {
      scenario(program, o, rep == 0, f);
    } catch (const std::exception& e) {
      std::fprintf(stderr, " - failed: %s\n", e.what());
      result.why_not = e.what();
      return result;
    }
    std::fprintf(stderr, " %d", rep + 1);
    for (const auto& [name, value] : f.times) times[name].push_back(value);
    for (const StepFigures& s : f.steps) {
      latency[s.label].push_back(s.latency_ms);
      cpu[s.label].push_back(s.cpu_us);
    }
    if (rep == 0) {
      result = f;
      continue;
    }
    for (std::size_t i = 0; i < f.steps.size() && i < result.steps.size(); ++i) {
      if (f.steps[i].bytes != result.steps[i].bytes) {
        result.problems.push_back(program.name + ": bytes of \"" + f.steps[i].label + "\" vary: " +
                                  std::to_string(result.steps[i].bytes) + " then " + std::to_string(f.steps[i].bytes));
      }
    }
    result.problems.insert(result.problems.end(), f.problems.begin(), f.problems.end());
  }
  result.ran = true;
  result.times.clear();
  for (const auto& [name, values] : times) result.times[name] = Median(values);
  for (StepFigures& s : result.steps) {
    s.latency_ms = Median(latency[s.label]);
    s.cpu_us = Median(cpu[s.label]);
  }
  if (o.spawns > 0) {
    std::fprintf(stderr, ", %d spawns", o.spawns);
    result.times["spawn"] = Median(Spawns(program, o, o.spawns, result));
  }
  std::fprintf(stderr, " (%.1f s)\n", Seconds(Clock::now() - started));
  return result;
}

// ---------------------------------------------------------------- report

std::string Fixed(double v, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, v);
  return text;
}

std::string BytesAndRatio(const StepFigures* s) {
  if (!s) return "-";
  std::string text = std::to_string(s->bytes) + " / " + std::to_string(s->floor);
  if (s->floor > 0) text += " = " + Fixed(static_cast<double>(s->bytes) / static_cast<double>(s->floor), 2) + "x";
  return text;
}

std::string Time(const ProgramFigures& f, const std::string& name, int decimals = 1) {
  const auto it = f.times.find(name);
  return it == f.times.end() ? "-" : Fixed(it->second, decimals);
}

void PrintRow(const std::string& figure, const std::vector<std::string>& cells, const std::string& goal) {
  std::printf("| %s |", figure.c_str());
  for (const std::string& c : cells) std::printf(" %s |", c.c_str());
  std::printf(" %s |\n", goal.c_str());
}

std::string IdleText(const ProgramFigures& f, const std::string& where) {
  for (const IdleFigures& i : f.idle) {
    if (i.where == where) {
      return Fixed(i.cpu_ms, 2) + " ms, " + std::to_string(i.switches) + " cs, " + std::to_string(i.runs) + " runs";
    }
  }
  return "-";
}

void PrintTable(const std::vector<ProgramFigures>& all, const Options& o) {
  std::vector<const ProgramFigures*> shown;
  for (const ProgramFigures& f : all) {
    if (f.ran) shown.push_back(&f);
  }
  std::printf("| figure |");
  for (const ProgramFigures* f : shown) std::printf(" %s |", f->name.c_str());
  std::printf(" goal for zel |\n|---|");
  for (std::size_t i = 0; i <= shown.size(); ++i) std::printf("---|");
  std::printf("\n");
  auto row = [&](const std::string& figure, auto cell, const std::string& goal) {
    std::vector<std::string> cells;
    for (const ProgramFigures* f : shown) cells.push_back(cell(*f));
    PrintRow(figure, cells, goal);
  };
  auto bytes = [](const std::string& label) {
    return [label](const ProgramFigures& f) { return BytesAndRatio(f.Find(label)); };
  };
  // A step's count, or "-" where the program has no such step.
  auto count = [](const std::string& label, long long StepFigures::*figure) {
    return [label, figure](const ProgramFigures& f) {
      const StepFigures* s = f.Find(label);
      return s ? std::to_string(s->*figure) : std::string("-");
    };
  };
  // One row a line, its lambda inline.
  // clang-format off
  row("first screen: bytes / floor", bytes(kFirstScreen), "<= 1.1x");
  row("menu highlight move: bytes / floor", bytes(kMenuMove), "<= 1.2x");
  row("key that changes nothing: bytes", count(kNoChange, &StepFigures::bytes), "0");
  row("key that draws the bar again (zel): bytes / floor", bytes(kBarAgain), "<= 1.1x");
  row("100 x (arrow pair) pasted: write calls", count(kPaste, &StepFigures::writes), "<= 2");
  row("page turn 1: bytes / floor", bytes(kPageTurn1), "<= 1.1x");
  row("page turn 2: bytes / floor", bytes(kPageTurn2), "<= 1.1x");
  row("Esc to exit (less: q), ms", [](const ProgramFigures& f) { return Time(f, "exit"); },
      "<= " + std::to_string(kEscExitMs));
  row("spawn to first complete screen, ms (median of " + std::to_string(o.spawns) + ")",
      [](const ProgramFigures& f) { return Time(f, "spawn", 2); }, "<= less");
  row("menu move: key to last byte, ms", [](const ProgramFigures& f) { return Time(f, "menu move latency", 3); }, "-");
  row("CPU per key typed one at a time, us", [](const ProgramFigures& f) { return Time(f, "cpu per key"); },
      "<= 1.1x floor");
  row("CPU per key pasted, us", [](const ProgramFigures& f) { return Time(f, "cpu per key pasted"); }, "-");
  for (const char* where : {"menu", "page break", "end wait", "page"}) {
    bool any = false;
    for (const ProgramFigures* f : shown) any = any || IdleText(*f, where) != "-";
    if (!any) continue;
    row(std::string("idle ") + Fixed(o.idle_s, 1) + " s at the " + where + ": CPU, switches, runs",
        [where](const ProgramFigures& f) { return IdleText(f, where); },
        std::string(where) == "page" ? "-" : "0 ms, 0 cs");
  }
  row("peak RSS (VmHWM), KB", [](const ProgramFigures& f) {
    return f.peak_kb > 0 ? std::to_string(f.peak_kb) : std::string("-");
  }, "< less");
  // clang-format on
}

void PrintSteps(const ProgramFigures& f) {
  std::printf("\n%s, step by step (latency and CPU: medians):\n", f.name.c_str());
  std::printf("  %-32s %8s %6s %6s %7s %6s %10s %10s\n", "step", "bytes", "writes", "floor", "ratio", "cells",
              "latency ms", "CPU us");
  for (const StepFigures& s : f.steps) {
    std::printf("  %-32s %8lld %6lld %6ld %7s %6d %10.3f %10.1f\n", s.label.c_str(), s.bytes, s.writes, s.floor,
                s.floor > 0 ? Fixed(static_cast<double>(s.bytes) / static_cast<double>(s.floor), 3).c_str() : "-",
                s.changed, s.latency_ms, s.cpu_us);
  }
  for (const IdleFigures& i : f.idle) {
    std::printf("  idle %.1f s at the %s: CPU %.3f ms, %lld context switches, %lld runs, %lld bytes\n", i.seconds,
                i.where.c_str(), i.cpu_ms, i.switches, i.runs, i.bytes);
  }
  if (f.status) std::printf("  exit status %d\n", *f.status);
}

// Each goal for zel with its figures, met or not.
void PrintGoals(const std::vector<ProgramFigures>& all) {
  auto find = [&](const std::string& name) -> const ProgramFigures* {
    for (const ProgramFigures& f : all) {
      if (f.name == name && f.ran) return &f;
    }
    return nullptr;
  };
  const ProgramFigures& zel = all.front();
  const ProgramFigures* less = find("less");
  const ProgramFigures* whiptail = find("whiptail");
  const ProgramFigures* floor = find("floor");
  auto time = [](const ProgramFigures* f, const std::string& name) {
    const auto it = f ? f->times.find(name) : std::map<std::string, double>::const_iterator{};
    return f && it != f->times.end() ? it->second : -1.0;
  };
  auto goal = [](bool met, const std::string& what) {
    std::printf("  %s  %s\n", met ? "met   " : "MISSED", what.c_str());
  };
  auto ratio = [&](const std::string& label, double most) {
    const StepFigures* s = zel.Find(label);
    goal(s && s->floor > 0 && static_cast<double>(s->bytes) <= most * static_cast<double>(s->floor),
         label + ": " + BytesAndRatio(s) + " (at most " + Fixed(most, 1) + "x)");
  };
  std::printf("\ngoals for zel:\n");
  ratio(kMenuMove, 1.2);
  ratio(kBarAgain, 1.1);
  const StepFigures* again = zel.Find(kBarAgain);
  goal(again && again->bytes >= again->floor,
       kBarAgain + ": " + BytesAndRatio(again) + " (every cell written: at least the floor)");
  const StepFigures* paste = zel.Find(kPaste);
  goal(paste && paste->writes <= 2,
       kPaste + ": " + (paste ? std::to_string(paste->writes) : "-") + " frames (at most 2)");
  ratio(kPageTurn1, 1.1);
  ratio(kPageTurn2, 1.1);
  ratio(kFirstScreen, 1.1);
  goal(time(&zel, "exit") <= kEscExitMs,
       "Esc at the menu to exit: " + Fixed(time(&zel, "exit"), 1) + " ms (at most " + std::to_string(kEscExitMs) + ")");
  if (less) {
    goal(time(&zel, "spawn") <= time(less, "spawn"),
         "spawn to first complete screen: " + Fixed(time(&zel, "spawn"), 2) +
             " ms (less: " + Fixed(time(less, "spawn"), 2) + ")");
    goal(zel.peak_kb < less->peak_kb,
         "peak RSS: " + std::to_string(zel.peak_kb) + " KB (less: " + std::to_string(less->peak_kb) + ")");
  }
  if (floor) {
    // A key typed costs at least the floor's poll, read and write; the
    // tenth on top is for decoding the key and drawing the frame.
    const double z = time(&zel, "cpu per key"), f = time(floor, "cpu per key");
    goal(z <= 1.1 * f, "CPU per key typed one at a time: " + Fixed(z, 1) + " us, " + Fixed(z / f, 2) +
                           "x the floor's " + Fixed(f, 1) + " (at most 1.1x)");
  }
  if (whiptail) {
    const double zp = time(&zel, "cpu per key pasted"), wp = time(whiptail, "cpu per key pasted");
    goal(zp <= wp / 3,
         "CPU per key pasted: " + Fixed(zp, 1) + " us, " + Fixed(zp / wp, 2) + " of whiptail's " + Fixed(wp, 1));
  }
  for (const IdleFigures& i : zel.idle) {
    goal(i.cpu_ms == 0 && i.switches == 0, "idle " + Fixed(i.seconds, 1) + " s at the " + i.where + ": " +
                                               Fixed(i.cpu_ms, 3) + " ms CPU, " + std::to_string(i.switches) +
                                               " context switches (none)");
  }
}

// The goals that are byte counts and frame counts, checked for --smoke.
std::vector<std::string> MissedByteGoals(const ProgramFigures& zel) {
  std::vector<std::string> missed;
  auto ratio = [&](const std::string& label, double most) {
    const StepFigures* s = zel.Find(label);
    if (!s || s->floor <= 0 || static_cast<double>(s->bytes) > most * static_cast<double>(s->floor)) {
      missed.push_back(label + ": " + BytesAndRatio(s) + ", goal " + Fixed(most, 1) + "x");
    }
  };
  ratio(kFirstScreen, 1.1);
  ratio(kMenuMove, 1.2);
  ratio(kPageTurn1, 1.1);
  ratio(kPageTurn2, 1.1);
  ratio(kBarAgain, 1.1);
  const StepFigures* again = zel.Find(kBarAgain);
  if (!again || again->bytes < again->floor) missed.push_back(kBarAgain + ": not every cell written");
  return missed;
}

// ---------------------------------------------------------------- paced pty

// zel behind a slow link: a relay takes its output from the pty at `cps`
// characters a second (960: a 9600 baud line; 120: 1200 baud) into a
// terminal that answers at once, as a serial line or a slow connection
// would. What a user sees: the first screen's time, one page turn typed on
// its own, and four Enters typed 0.12 s apart at a page break, until the
// fourth one's page is all there.
struct PacedFigures {
  int cps = 0;
  bool ran = false;
  std::string problem;
  double title_s = 0;       // start to the whole title screen
  double first_page_s = 0;  // Enter at the menu to the whole first page
  double turn_s = 0;        // one page turn on its own
  long long turn_bytes = 0;
  double four_s = 0;  // the first of four Enters to the fourth one's page
  long long four_bytes = 0;
};

class PacedRelay {
 public:
  PacedRelay(const std::string& zel, int cps) : cps_(cps), screen_(kCols, kRows) {
    struct winsize size = {static_cast<unsigned short>(kRows), static_cast<unsigned short>(kCols), 0, 0};
    std::vector<std::string> env = test::EnvironmentWith(test::Joined(test::kPtyTerminal, {"LANG=C.UTF-8"}));
    std::vector<char*> envp = test::PointersTo(env);
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ == 0) {
      char* argv[] = {const_cast<char*>(zel.c_str()), nullptr};
      execve(argv[0], argv, envp.data());
      _exit(127);
    }
    if (master_ >= 0) fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    screen_.OnReply([this](std::string_view reply) { Type(reply); });
    last_ = Clock::now();
  }
  ~PacedRelay() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }
  PacedRelay(const PacedRelay&) = delete;
  PacedRelay& operator=(const PacedRelay&) = delete;

  bool Started() const { return pid_ > 0 && master_ >= 0; }
  void Type(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Relays for `ms` at the link's pace.
  void Relay(double ms) {
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(static_cast<long long>(ms * 1000));
    while (Clock::now() < end) Tick();
  }
  // Relays until `shown` holds and nothing more is on its way for 300 ms
  // (the pty empty); false after `timeout_s`.
  bool RelayUntil(const std::function<bool(const test::VtermScreen&)>& shown, double timeout_s) {
    const Clock::time_point end = Clock::now() + std::chrono::microseconds(static_cast<long long>(timeout_s * 1e6));
    while (Clock::now() < end) {
      Tick();
      if (shown(screen_) && Clock::now() - last_byte_ > std::chrono::milliseconds(300)) return true;
    }
    return false;
  }
  // When the last byte that changed the screen went through.
  Clock::time_point LastByte() const { return last_byte_; }
  long long Bytes() const { return bytes_; }
  const test::VtermScreen& Screen() const { return screen_; }

 private:
  // One 10 ms step of the link: the bytes its pace allows since the last.
  void Tick() {
    struct pollfd in = {master_, POLLIN, 0};
    poll(&in, 1, 10);
    const Clock::time_point now = Clock::now();
    allowance_ += std::chrono::duration<double>(now - last_).count() * cps_;
    last_ = now;
    allowance_ = std::min(allowance_, static_cast<double>(cps_) / 50);  // no burst after an idle time
    char buffer[512];
    const auto want = std::min(sizeof buffer, static_cast<std::size_t>(allowance_));
    if (want == 0) return;
    const ssize_t n = read(master_, buffer, want);
    if (n <= 0) return;
    allowance_ -= static_cast<double>(n);
    bytes_ += n;
    last_byte_ = now;
    screen_.Feed(std::string_view(buffer, static_cast<std::size_t>(n)));
  }

  int cps_;
  test::VtermScreen screen_;
  int master_ = -1;
  pid_t pid_ = -1;
  double allowance_ = 0;
  long long bytes_ = 0;
  Clock::time_point last_, last_byte_;
};

bool ScreenShows(const test::VtermScreen& s, std::string_view text) {
  for (int row = 1; row <= s.Rows(); ++row) {
    if (s.RowText(row).find(text) != std::string::npos) return true;
  }
  return false;
}

PacedFigures MeasurePaced(const std::string& zel, int cps) {
  PacedFigures f;
  f.cps = cps;
  PacedRelay relay(zel, cps);
  if (!relay.Started()) {
    f.problem = "no pty";
    return f;
  }
  f.ran = true;
  // Long enough for the slowest screen, twice over.
  const double limit_s = 2.0 * kCols * kRows * 4 / cps + 10;
  const Clock::time_point start = Clock::now();
  if (!relay.RelayUntil([](const test::VtermScreen& s) { return ScreenShows(s, "Compiled by Nimbrel 1996"); },
                        limit_s)) {
    f.problem = "no title screen";
    return f;
  }
  f.title_s = Seconds(relay.LastByte() - start);
  // "Hacking Internet": Right highlights it, Enter opens it.
  const std::span<const Page> pages = kIssue.articles[1].pages;
  auto page_shown = [&](std::size_t page) {
    const std::string mark = PageMark(pages[page]);
    return [mark](const test::VtermScreen& s) { return ScreenShows(s, mark); };
  };
  relay.Type("\x1b[C");
  relay.Relay(200);
  Clock::time_point sent = Clock::now();
  relay.Type("\r");
  if (!relay.RelayUntil(page_shown(0), limit_s)) {
    f.problem = "no first page";
    return f;
  }
  f.first_page_s = Seconds(relay.LastByte() - sent);
  // Four Enters at a page break, 0.12 s apart: pages 2 to 5.
  long long bytes = relay.Bytes();
  sent = Clock::now();
  for (int i = 0; i < 4; ++i) {
    relay.Type("\r");
    if (i < 3) relay.Relay(120);
  }
  if (!relay.RelayUntil(page_shown(4), limit_s * 4)) {
    f.problem = "no fifth page after four Enters";
    return f;
  }
  f.four_s = Seconds(relay.LastByte() - sent);
  f.four_bytes = relay.Bytes() - bytes;
  // One page turn on its own: page 5 to 6.
  bytes = relay.Bytes();
  sent = Clock::now();
  relay.Type("\r");
  if (!relay.RelayUntil(page_shown(5), limit_s)) {
    f.problem = "no sixth page";
    return f;
  }
  f.turn_s = Seconds(relay.LastByte() - sent);
  f.turn_bytes = relay.Bytes() - bytes;
  return f;
}

void PrintPaced(const std::vector<PacedFigures>& paced) {
  std::printf("\nzel on a paced pty (a relay at N characters a second into libvterm):\n");
  std::printf("| figure |");
  for (const PacedFigures& p : paced) std::printf(" %d cps |", p.cps);
  std::printf(" goal |\n|---|");
  for (std::size_t i = 0; i <= paced.size(); ++i) std::printf("---|");
  std::printf("\n");
  auto row = [&](const char* figure, auto cell, const char* goal) {
    std::printf("| %s |", figure);
    for (const PacedFigures& p : paced) std::printf(" %s |", p.ran && p.problem.empty() ? cell(p).c_str() : "-");
    std::printf(" %s |\n", goal);
  };
  row(
      "title screen, s", [](const PacedFigures& p) { return Fixed(p.title_s, 2); }, "-");
  row(
      "Enter at the menu to the first page, s", [](const PacedFigures& p) { return Fixed(p.first_page_s, 2); }, "-");
  row(
      "one page turn on its own: s (bytes)",
      [](const PacedFigures& p) { return Fixed(p.turn_s, 2) + " (" + std::to_string(p.turn_bytes) + ")"; }, "-");
  row(
      "four Enters 0.12 s apart to the fourth page: s (bytes)",
      [](const PacedFigures& p) { return Fixed(p.four_s, 2) + " (" + std::to_string(p.four_bytes) + ")"; },
      "<= 2 page turns + 0.36 s");
  for (const PacedFigures& p : paced) {
    if (!p.problem.empty()) std::printf("  PROBLEM at %d cps: %s\n", p.cps, p.problem.c_str());
    if (p.ran && p.problem.empty()) {
      const bool met = p.four_s <= 2 * p.turn_s + 0.36;
      std::printf("  %s  four Enters at %d cps: %.2f s (one turn %.2f s; at most %.2f s)\n", met ? "met   " : "MISSED",
                  p.cps, p.four_s, p.turn_s, 2 * p.turn_s + 0.36);
    }
  }
}

// ---------------------------------------------------------------- main

std::optional<std::string> InPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "/usr/bin:/bin");
  for (std::string dir; std::getline(dirs, dir, ':');) {
    const std::string candidate = dir + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

// Three pages of text for less: the issue's own article lines.
std::string WriteLessText() {
  std::string text;
  int lines = 0;
  for (const Article& article : kIssue.articles) {
    for (const Page& page : article.pages) {
      for (const PageItem& item : page.items) {
        if (item.kind == PageItem::Kind::StartRow) continue;
        text += std::string(item.text.substr(0, kCols - 1)) + "\n";
        if (++lines == 3 * (kRows - 1)) break;
      }
      if (lines == 3 * (kRows - 1)) break;
    }
    if (lines == 3 * (kRows - 1)) break;
  }
  char path[] = "/tmp/zel-bench-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return {};
  const ssize_t n = write(fd, text.data(), text.size());
  close(fd);
  return n == static_cast<ssize_t>(text.size()) ? path : std::string();
}

bool MenuReady(const Picture& p) { return Shows(p, std::string(kIssue.menu_items.back())) && Shows(p, "Cancel"); }

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto next = [&]() -> double { return i + 1 < argc ? std::atof(argv[++i]) : 0; };
    if (arg == "--smoke") {
      o.smoke = true;
    } else if (arg == "--paced") {
      o.paced_only = true;
    } else if (arg == "--reps") {
      o.reps = std::max(1, static_cast<int>(next()));
    } else if (arg == "--spawns") {
      o.spawns = std::max(0, static_cast<int>(next()));
    } else if (arg == "--idle") {
      o.idle_s = next();
    } else {
      std::fprintf(stderr, "usage: %s [--smoke] [--paced] [--reps N] [--spawns N] [--idle SECONDS]\n", argv[0]);
      return 2;
    }
  }
  if (o.smoke) {
    o.reps = 1;
    o.spawns = 3;
    o.idle_s = 0.2;
  }
  const std::optional<std::string> zel = test::FindProgram(ZEL_BUILT_BINARY);
  if (!zel) {
    std::fprintf(stderr, "zel is not built at %s (or $ZEL_BINARY)\n", ZEL_BUILT_BINARY);
    return 1;
  }
  if (o.paced_only) {
    std::fprintf(stderr, "zel on a paced pty at 960 and 120 characters a second; about 3 minutes\n");
    PrintPaced({MeasurePaced(*zel, 960), MeasurePaced(*zel, 120)});
    return 0;
  }
  // dialog's and whiptail's menu: the reader's items, the articles by their titles.
  std::vector<std::string> menu = {"--menu", std::string(kIssue.title_bar_words[0]), "0", "0",
                                   std::to_string(kMenuItems)};
  for (std::size_t i = 0; i < kMenuItems; ++i) {
    menu.push_back(std::to_string(i + 1));
    menu.emplace_back(i < kArticles ? kIssue.articles[i].title : kIssue.menu_items[i]);
  }
  std::vector<std::string> whiptail_menu = menu;
  whiptail_menu[2] = "14";  // whiptail wants a size
  whiptail_menu[3] = "40";

  const Clock::time_point started = Clock::now();
  std::fprintf(stderr, "zel side by side: %s, %d run(s) each, %.1f s idle periods; about %.0f s\n",
               o.smoke ? "zel alone" : "zel, dialog, whiptail, less and the floor", o.reps, o.idle_s,
               ExpectedSeconds(o));
  // The floor for CPU per key and peak memory: a program that answers each
  // key with one small write.
  const Program echo{"key echo", ZEL_KEY_ECHO, {}, [](const Picture& p) { return Shows(p, "key echo: ready"); }};
  if (!o.smoke) o.floor = &echo;
  std::vector<ProgramFigures> all;
  const Program zel_program{"zel", *zel, {}, [](const Picture& p) {
                              return Shows(p, std::string(kIssue.title_bar_words[1])) &&
                                     RowText(p, 1).find(kIssue.menu_items.back()) != std::string::npos;
                            }};
  all.push_back(Measure(zel_program, RunZel, o));

  std::string less_text;
  if (!o.smoke) {
    struct Peer {
      const char* name;
      std::vector<std::string> args;
      Scenario scenario;
    };
    less_text = WriteLessText();
    const std::vector<Peer> peers = {
        {"dialog", menu, RunMenuPeer}, {"whiptail", whiptail_menu, RunMenuPeer}, {"less", {less_text}, RunLess}};
    for (const Peer& peer : peers) {
      const std::optional<std::string> path = InPath(peer.name);
      if (!path) {
        all.emplace_back(peer.name).why_not = "not installed";
        continue;
      }
      Program program{peer.name, *path, peer.args, MenuReady};
      if (std::string(peer.name) == "less") {
        const std::string first_line(kIssue.articles[0].pages[0].items[0].text);
        program.ready = [first_line](const Picture& p) { return Shows(p, first_line); };
      }
      all.push_back(Measure(program, peer.scenario, o));
    }
    // The floors: the key echo program on its own for peak memory, its CPU
    // per key from the keys it took in turn with zel, and a shell's printf
    // of zel's first screen for the spawn time.
    Options floor_options = o;
    floor_options.spawns = 0;
    ProgramFigures floor = Measure(echo, RunKeyEcho, floor_options);
    floor.name = "floor";
    floor.times.erase("exit");
    floor.times["cpu per key"] = all.front().times["floor cpu per key"];
    Run probe(zel_program, o);
    probe.First(nullptr);
    const Program printf_program{
        "printf", "/bin/sh", {"-c", "printf '%s' \"$1\"", "sh", probe.Session().Output()}, nullptr};
    const Clock::time_point spawns_started = Clock::now();
    floor.times["spawn"] = Median(Spawns(printf_program, o, std::max(o.spawns, 1), floor));
    std::fprintf(stderr, "  %-9s %d spawns (%.1f s)\n", "printf", std::max(o.spawns, 1),
                 Seconds(Clock::now() - spawns_started));
    all.push_back(floor);
  }
  std::vector<PacedFigures> paced;
  if (!o.smoke) {
    for (const int cps : {960, 120}) {
      const Clock::time_point paced_started = Clock::now();
      paced.push_back(MeasurePaced(*zel, cps));
      std::fprintf(stderr, "  paced pty at %d cps (%.1f s)\n", cps, Seconds(Clock::now() - paced_started));
    }
  }
  const double took = Seconds(Clock::now() - started);
  std::fprintf(stderr, "measured in %.1f s\n", took);

  char date[32];
  const time_t now = time(nullptr);
  strftime(date, sizeof date, "%Y-%m-%d", localtime(&now));
  std::printf(
      "zel side by side, %s, %dx%d pty, libvterm; %d run(s) per program, medians of timed figures; "
      "measured in %.0f s\n\n",
      date, kCols, kRows, o.reps, took);
  PrintTable(all, o);
  std::printf(
      "\nbytes / floor: bytes the program wrote for the step, and the fewest that draw the cells that "
      "changed (cursor moves, SGR changes, UTF-8 glyphs).\ncs: context switches; runs: times the scheduler "
      "ran the process.\nfloor: spawn is a shell's printf of zel's first screen; CPU per key and peak RSS "
      "are those of a program that answers each key with one write of zel's menu-move frame, its keys typed "
      "in turn with zel's.\n");
  if (all.front().ran) PrintGoals(all);
  if (!paced.empty()) PrintPaced(paced);
  int problems = 0;
  for (const ProgramFigures& f : all) {
    if (!f.ran) {
      std::printf("\n%s: not measured (%s)\n", f.name.c_str(), f.why_not.c_str());
      continue;
    }
    if (!f.steps.empty()) PrintSteps(f);
    for (const std::string& p : f.problems) {
      std::printf("  PROBLEM: %s\n", p.c_str());
      if (f.name == "zel") ++problems;
    }
  }
  if (!less_text.empty()) unlink(less_text.c_str());
  if (o.smoke) {
    for (const std::string& missed : MissedByteGoals(all.front())) {
      std::printf("MISSED: %s\n", missed.c_str());
      ++problems;
    }
  }
  return problems == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zel::bench

int main(int argc, char** argv) { return zel::bench::Main(argc, argv); }
