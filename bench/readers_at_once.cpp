// Many readers at once over ssh: N OpenSSH clients (`ssh -tt`, each in an
// 80x25 pseudo-terminal followed by libvterm) connect to a real sshd serving
// the reading account as docs/examples/sshd-zel.conf sets it up, all reach
// the title screen, and then each reads through the issue at once with
// human-like pauses and a burst of typed-ahead keys. Every screen is held
// against the virtual console's. Per N it prints the highlight-move latency
// (key written by the client's terminal to the last byte of the redraw back)
// and other latencies, zel's and sshd's peak memory and CPU per reader, and
// the wrong screens and failed sessions.
//
//   zel_readers_at_once [--readers 1,50,200,500] [--pause-scale F] [--connect-rate R]
//                       [--stock-startups] [--without-motd] [--client-kex ALGORITHM] [--smoke]
//
// --pause-scale multiplies the pauses (1 = human-like: 0.15-0.45 s between
// arrow keys, 0.8-2 s reading a page). --connect-rate is new connections a
// second while readers arrive. --stock-startups leaves sshd's MaxStartups at
// its default of 10:30:100 instead of the 200:30:1000 docs/publishing.md
// recommends. --smoke: 2 readers, short pauses; fails on any wrong screen
// or failed session, and skips (exit 77) where sshd cannot run.
// Needs root, as the tests do (tests/e2e/ssh_server.hpp).
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "content/issue.hpp"
#include "e2e/ssh_server.hpp"
#include "figures.hpp"
#include "support/harness.hpp"
#include "support/proc.hpp"
#include "support/pty_session.hpp"
#include "support/screen_shot.hpp"
#include "support/terminal_stream.hpp"
#include "support/virtual_console.hpp"

namespace zel::bench {
namespace {

using Clock = std::chrono::steady_clock;
using test::PtySession;
using test::Stroke;

using test::kEnter;
using test::kEsc;
using test::kLeft;
using test::kRight;
constexpr int kSkip = 77;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// ---------------------------------------------------------------- the reading

enum class Kind { Move, Open, Burst, Page, Leave };

// One step of the walkthrough: the keys, typed in one write, and the pause
// before them (ms, drawn evenly between the two).
struct Step {
  std::vector<Stroke> keys;
  Kind kind;
  int pause_min, pause_max;
};

constexpr int kArrow[] = {150, 450};  // between two arrow keys
constexpr int kRead[] = {800, 2000};  // reading a page

Step S(std::vector<Stroke> keys, Kind kind, const int (&pause)[2]) {
  return {std::move(keys), kind, pause[0], pause[1]};
}

int Pages(int article) { return kArticlePages[static_cast<std::size_t>(article - 1)]; }

// Title screen to Esc: highlight moves, every page of each article from the
// second on (the way through all but the last typed ahead in bursts, each
// ending on the next article's first page), "News" with a typed line, its end
// wait, Esc. The steps follow from the article and page counts.
std::vector<Step> Walkthrough() {
  std::vector<Step> steps = {
      S({kRight}, Kind::Move, kArrow),  // "News", then at once "Hacking Internet"
      S({kLeft}, Kind::Move, kArrow),  S({kRight}, Kind::Move, kArrow), S({kLeft}, Kind::Move, kArrow),
      S({kRight}, Kind::Move, kArrow), S({kEnter}, Kind::Open, kArrow),  // "Hacking Internet", page 1
  };
  // Its pages turned, the end wait's key (the next menu's first, to the
  // second item), the moves on to the next article and Enter, typed ahead.
  for (int article = 2; article < kArticles; ++article) {
    std::vector<Stroke> keys(static_cast<std::size_t>(Pages(article) - 1), kEnter);
    keys.insert(keys.end(), static_cast<std::size_t>(article), kRight);
    keys.push_back(kEnter);
    steps.push_back(S(std::move(keys), Kind::Burst, kRead));
  }
  // The last article's pages one by one, to its end wait.
  for (int page = 1; page < Pages(kArticles); ++page) steps.push_back(S({kEnter}, Kind::Page, kRead));
  steps.push_back(S({kLeft}, Kind::Open, kRead));  // the title screen, "Goodbye"
  for (int item = kMenuItems - 1; item >= 1; --item) steps.push_back(S({kLeft}, Kind::Move, kArrow));  // to "News"
  steps.push_back(S({kEnter}, Kind::Open, kArrow));
  // Its first page turned by a typed line, the others by Enter, to the end
  // wait.
  for (int page = 1; page < Pages(1); ++page) {
    steps.push_back(page == 1 ? S({Stroke{Stroke::Text, "zel"}, kEnter}, Kind::Burst, kRead)
                              : S({kEnter}, Kind::Page, kRead));
  }
  steps.push_back(S({kEsc}, Kind::Leave, kRead));  // the title screen again, and the end
  return steps;
}

// ---------------------------------------------------------------- /proc

struct ProcFigures {
  long peak_kb = 0;      // VmHWM
  long pss_kb = 0;       // Pss now, shared pages divided among their users
  double cpu_ms = 0;     // on the CPU itself...
  double reaped_ms = 0;  // ...and its children that have ended (with `with_children`)
  double Cpu() const { return cpu_ms + reaped_ms; }
};

ProcFigures Sample(pid_t pid, bool with_children = false) {
  ProcFigures f;
  const std::string dir = "/proc/" + std::to_string(pid);
  f.peak_kb = test::ProcField(test::ReadFile(dir + "/status"), "VmHWM");
  f.pss_kb = test::ProcField(test::ReadFile(dir + "/smaps_rollup"), "Pss");
  long long on_cpu_ns = 0;
  std::istringstream(test::ReadFile(dir + "/schedstat")) >> on_cpu_ns;
  f.cpu_ms = static_cast<double>(on_cpu_ns) / 1e6;
  if (with_children) f.reaped_ms = static_cast<double>(test::ReapedCpuMs(pid));
  return f;
}

// zel's processes by the client port its SSH_CONNECTION names, kept up to
// date from one look at /proc every 200 ms.
class Census {
 public:
  explicit Census(const e2e::SshServer& server)
      : server_(server), thread_([this] { Loop(); }), startups_thread_([this] { WatchStartups(); }) {}
  ~Census() {
    stop_ = true;
    thread_.join();
    startups_thread_.join();
  }
  // zel, the sshd above it, and the monitor above that; empty if not seen yet.
  std::vector<pid_t> Session(int client_port) {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto at = sessions_.find(client_port);
    return at == sessions_.end() ? std::vector<pid_t>{} : at->second;
  }
  int MostAtOnce() const { return most_; }
  int MostStartups() const { return startups_; }  // connections not yet logged in, at most

 private:
  // The listener's title says how many connections are logging in:
  // "... [listener] 12 of 200-1000 startups". Read every 10 ms.
  void WatchStartups() {
    const std::string path = "/proc/" + std::to_string(server_.Listener()) + "/cmdline";
    while (!stop_) {
      const std::string title = test::ReadFile(path);
      const std::size_t at = title.find("[listener] ");
      if (at != std::string::npos) startups_ = std::max(startups_.load(), std::atoi(title.c_str() + at + 11));
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  void Loop() {
    while (!stop_) {
      const std::vector<e2e::Process> all = server_.Sessions();
      std::map<pid_t, pid_t> parent;
      for (const e2e::Process& p : all) parent[p.pid] = p.parent;
      int zels = 0;
      for (const e2e::Process& p : all) {
        if (p.name != "zel") continue;
        ++zels;
        if (!seen_.insert(p.pid).second) continue;
        const pid_t child = parent[p.pid];
        const std::vector<pid_t> chain = {p.pid, child, parent.count(child) ? parent[child] : 0};
        for (const std::string& e : e2e::EnvironmentOf(p.pid)) {
          if (e.rfind("SSH_CONNECTION=", 0) != 0) continue;
          std::istringstream fields(e.substr(15));
          std::string address;
          int port = 0;
          fields >> address >> port;
          std::lock_guard<std::mutex> lock(mutex_);
          sessions_[port] = chain;
        }
      }
      most_ = std::max(most_.load(), zels);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
  }
  const e2e::SshServer& server_;
  std::mutex mutex_;
  std::map<int, std::vector<pid_t>> sessions_;
  std::set<pid_t> seen_;
  std::atomic<bool> stop_{false};
  std::atomic<int> most_{0};
  std::atomic<int> startups_{0};
  std::thread thread_;
  std::thread startups_thread_;
};

// ---------------------------------------------------------------- one reader

struct ReaderFigures {
  std::string problem;  // empty: the session went as it should
  bool wrong_screen = false;
  double connect_ms = 0;  // ssh started to the title screen complete
  double spawn_ms = 0;    // of that, starting ssh here (fork and exec) and handing it over
  double late_ms = 0;     // ssh started this much after its turn
  std::vector<double> moves, bursts, pages, opens;
  ProcFigures zel, sshd_child, sshd_monitor, client;
  bool sampled = false;
};

struct Run {
  const e2e::SshServer& server;
  Census& census;
  const std::vector<Step>& steps;
  std::vector<std::string> ssh_options;
  const std::vector<test::Shot>& shots;  // after each step; [0] the title screen
  double pause_scale;
  int readers;
  // All readers wait at the title screen until every one is there.
  std::mutex mutex;
  std::condition_variable arrived_cv;
  int arrived = 0;
};

void Arrive(Run& run) {
  std::unique_lock<std::mutex> lock(run.mutex);
  ++run.arrived;
  run.arrived_cv.notify_all();
  const auto limit = std::chrono::milliseconds(std::max(120000, run.readers * 150));
  run.arrived_cv.wait_for(lock, limit, [&] { return run.arrived >= run.readers; });
}

// A reader's ssh, started by the one thread that starts them all, in turn:
// fork from many threads at once would make starting ssh here the slowest
// part of a login.
struct Arrival {
  Clock::time_point due, started;
  std::promise<std::unique_ptr<PtySession>> session;
};

void Read(Run& run, int index, Arrival& arrival, ReaderFigures& f) {
  std::mt19937 random(static_cast<unsigned>(1223 + index));
  bool arrived = false;
  try {
    std::unique_ptr<PtySession> session = arrival.session.get_future().get();
    PtySession& pty = *session;
    const auto start = arrival.started;
    f.spawn_ms = Ms(Clock::now() - start);
    f.late_ms = Ms(start - arrival.due);
    const int title_ms = std::max(60000, run.readers * 100);
    const auto title_by = start + std::chrono::milliseconds(title_ms);
    while (!test::Matches(pty.Seen(), run.shots[0]) && Clock::now() < title_by && !pty.WaitExit(0)) pty.Pump(50);
    if (!test::Matches(pty.Seen(), run.shots[0])) {
      const std::optional<int> status = pty.WaitExit(0);
      f.problem = status ? "ssh ended with " + std::to_string(*status) + " before the title screen: " + pty.Output()
                         : "no title screen within " + std::to_string(title_ms / 1000) + " s:\n" +
                               test::Differences(pty.Seen(), run.shots[0]);
      f.wrong_screen = pty.Output().find('\x1b') != std::string::npos;  // zel had begun to draw
      Arrive(run);
      return;
    }
    f.connect_ms = Ms(Clock::now() - start);
    const int port = e2e::ClientPort(pty.Pid(), run.server.Port());
    Arrive(run);
    arrived = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 1000));  // not all in step

    for (std::size_t i = 0; i < run.steps.size(); ++i) {
      const Step& step = run.steps[i];
      const int pause =
          step.pause_min + static_cast<int>(random() % static_cast<unsigned>(step.pause_max - step.pause_min + 1));
      std::this_thread::sleep_for(std::chrono::microseconds(static_cast<long>(pause * 1000 * run.pause_scale)));
      if (step.kind == Kind::Leave) {
        // The last page is on the screen: what the session has cost so far.
        const std::vector<pid_t> processes = run.census.Session(port);
        if (processes.size() == 3) {
          f.zel = Sample(processes[0]);
          f.sshd_child = Sample(processes[1]);
          f.sshd_monitor = Sample(processes[2], true);
          f.client = Sample(pty.Pid());
          f.sampled = true;
        }
      }
      const test::Shot& want = run.shots[i + 1];
      const auto sent = Clock::now();
      if (!pty.Send(test::KeyBytes(step.keys))) {
        f.problem = "keys not taken at step " + std::to_string(i + 1);
        return;
      }
      if (!pty.WaitFor([&](const PtySession& s) { return test::Matches(s.Seen(), want); }, 20000)) {
        f.problem = "step " + std::to_string(i + 1) + " did not show its screen within 20 s:\n" +
                    test::Differences(pty.Seen(), want);
        f.wrong_screen = true;
        return;
      }
      const double ms = Ms(Clock::now() - sent);
      switch (step.kind) {
        case Kind::Move: f.moves.push_back(ms); break;
        case Kind::Burst: f.bursts.push_back(ms); break;
        case Kind::Page: f.pages.push_back(ms); break;
        case Kind::Open: f.opens.push_back(ms); break;
        case Kind::Leave: break;
      }
    }
    const std::optional<int> status = pty.WaitExit(20000);
    if (status != 0) f.problem = "ended with status " + std::to_string(status.value_or(-1));
    test::TerminalStream stream;
    if (!stream.Feed(pty.Output())) {
      f.problem = "not zel's bytes: " + stream.Fault();
      f.wrong_screen = true;
    }
  } catch (const std::exception& e) {
    f.problem = e.what();
    if (!arrived) Arrive(run);
  }
}

// ---------------------------------------------------------------- figures

struct Summary {
  int readers = 0, failed = 0, wrong = 0, sampled = 0, most_at_once = 0, most_startups = 0;
  std::vector<double> connect, spawn, late, moves, bursts, pages, opens;
  std::vector<double> zel_peak, zel_pss, zel_cpu, sshd_peak, sshd_pss, sshd_cpu;
  std::vector<double> monitor_cpu, monitor_reaped_cpu, child_cpu, client_cpu, monitor_peak, child_peak;
  double seconds = 0;
  double listener_cpu_ms = 0;
  std::string first_problem;
};

Summary Summarize(const std::vector<ReaderFigures>& all) {
  Summary s;
  s.readers = static_cast<int>(all.size());
  for (const ReaderFigures& f : all) {
    if (!f.problem.empty()) {
      ++s.failed;
      if (s.first_problem.empty()) s.first_problem = f.problem;
    }
    if (f.wrong_screen) ++s.wrong;
    if (f.connect_ms > 0) s.connect.push_back(f.connect_ms);
    s.spawn.push_back(f.spawn_ms);
    s.late.push_back(f.late_ms);
    s.moves.insert(s.moves.end(), f.moves.begin(), f.moves.end());
    s.bursts.insert(s.bursts.end(), f.bursts.begin(), f.bursts.end());
    s.pages.insert(s.pages.end(), f.pages.begin(), f.pages.end());
    s.opens.insert(s.opens.end(), f.opens.begin(), f.opens.end());
    if (!f.sampled) continue;
    ++s.sampled;
    s.zel_peak.push_back(static_cast<double>(f.zel.peak_kb));
    s.zel_pss.push_back(static_cast<double>(f.zel.pss_kb));
    s.zel_cpu.push_back(f.zel.cpu_ms);
    s.sshd_peak.push_back(static_cast<double>(f.sshd_child.peak_kb + f.sshd_monitor.peak_kb));
    s.sshd_pss.push_back(static_cast<double>(f.sshd_child.pss_kb + f.sshd_monitor.pss_kb));
    s.sshd_cpu.push_back(f.sshd_child.Cpu() + f.sshd_monitor.Cpu());
    s.monitor_cpu.push_back(f.sshd_monitor.cpu_ms);
    s.monitor_reaped_cpu.push_back(f.sshd_monitor.reaped_ms);
    s.child_cpu.push_back(f.sshd_child.cpu_ms);
    s.client_cpu.push_back(f.client.cpu_ms);
    s.monitor_peak.push_back(static_cast<double>(f.sshd_monitor.peak_kb));
    s.child_peak.push_back(static_cast<double>(f.sshd_child.peak_kb));
  }
  return s;
}

void Print(const Summary& s, const std::string& label) {
  std::printf("\n== %s: %d readers, %d at once at most, %.1f s ==\n", label.c_str(), s.readers, s.most_at_once,
              s.seconds);
  std::printf("  failed sessions %d, wrong screens %d, sampled %d; at most %d connections logging in at once\n",
              s.failed, s.wrong, s.sampled, s.most_startups);
  auto line = [](const char* name, const std::vector<double>& v) {
    std::printf("  %-36s p50 %7.2f  p99 %7.2f  max %7.2f ms  (%zu)\n", name, Percentile(v, 50), Percentile(v, 99),
                v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()), v.size());
  };
  line("ssh started -> title screen", s.connect);
  line("  of which starting ssh here", s.spawn);  // fork and exec in this process
  line("ssh started after its turn by", s.late);
  line("highlight move (key -> last byte)", s.moves);
  line("page turn", s.pages);
  line("article or title screen drawn", s.opens);
  line("typed-ahead burst -> its last screen", s.bursts);
  std::printf("  per reader, mean (max):\n");
  auto both = [](const char* name, const std::vector<double>& v, const char* unit) {
    std::printf("    %-30s %8.0f (%.0f) %s\n", name, Mean(v), v.empty() ? 0.0 : *std::max_element(v.begin(), v.end()),
                unit);
  };
  both("zel peak RSS", s.zel_peak, "kB");
  both("sshd's two processes, peak RSS", s.sshd_peak, "kB");
  both("zel PSS", s.zel_pss, "kB");
  both("sshd's two processes, PSS", s.sshd_pss, "kB");
  std::printf("    %-30s %8.2f (%.2f) ms\n", "zel CPU per walkthrough", Mean(s.zel_cpu),
              s.zel_cpu.empty() ? 0.0 : *std::max_element(s.zel_cpu.begin(), s.zel_cpu.end()));
  std::printf("    %-30s %8.2f (%.2f) ms\n", "sshd CPU per walkthrough", Mean(s.sshd_cpu),
              s.sshd_cpu.empty() ? 0.0 : *std::max_element(s.sshd_cpu.begin(), s.sshd_cpu.end()));
  both("  the monitor (root)", s.monitor_peak, "kB peak RSS");
  both("  the session's sshd (zel)", s.child_peak, "kB peak RSS");
  std::printf("    %-30s %8.2f ms\n", "  the monitor itself", Mean(s.monitor_cpu));
  std::printf("    %-30s %8.2f ms\n", "  its ended children", Mean(s.monitor_reaped_cpu));
  std::printf("    %-30s %8.2f ms\n", "  the session's sshd", Mean(s.child_cpu));
  std::printf("    %-30s %8.2f ms\n", "sshd listener CPU per reader", s.listener_cpu_ms / std::max(1, s.readers));
  std::printf("    %-30s %8.2f ms\n", "the reader's ssh client CPU", Mean(s.client_cpu));
  if (!s.first_problem.empty()) std::printf("  first problem: %s\n", s.first_problem.c_str());
  std::fflush(stdout);
}

void PrintRow(const Summary& s) {
  std::printf("| %d | %.1f / %.1f | %.1f / %.1f | %.0f | %.0f | %.0f | %.0f | %.1f | %.1f | %.0f | %d | %d |\n",
              s.readers, Percentile(s.moves, 50), Percentile(s.moves, 99), Percentile(s.connect, 50),
              Percentile(s.connect, 99), Mean(s.zel_peak), Mean(s.sshd_peak), Mean(s.zel_pss), Mean(s.sshd_pss),
              Mean(s.zel_cpu), Mean(s.sshd_cpu), s.seconds, s.wrong, s.failed);
}

// ---------------------------------------------------------------- main

struct Options {
  std::vector<int> readers = {1, 50, 200, 500};
  double pause_scale = 1;
  double connect_rate = 200;  // a second
  bool stock_startups = false;
  bool without_motd = false;  // Debian's PAM stack for sshd without pam_motd
  std::string client_kex;     // the clients' KexAlgorithms; "" for their default
  bool smoke = false;
};

Summary RunReaders(int readers, const Options& o, const std::string& zel, std::string& why_not, bool& unavailable) {
  std::vector<std::string> settings = {"LogLevel INFO"};
  if (!o.stock_startups) settings.push_back("MaxStartups 200:30:1000");
  std::string pam;
  if (o.without_motd) {
    pam = "/tmp/zel-bench-pam-sshd";
    std::istringstream in(test::ReadFile("/etc/pam.d/sshd"));
    std::ofstream out(pam);
    for (std::string line; std::getline(in, line);) {
      if (line.find("pam_motd") == std::string::npos) out << line << "\n";
    }
  }
  e2e::SshServer::Started started = e2e::SshServer::Start({zel, ZEL_SSHD_DROPIN, settings, pam});
  Summary summary;
  if (!started.server) {
    why_not = started.why_not;
    unavailable = started.unavailable;
    return summary;
  }
  e2e::SshServer& server = *started.server;
  const std::vector<Step> steps = Walkthrough();
  std::vector<test::Shot> shots = {test::VirtualConsoleAfter(std::span<const test::Stroke>())};
  std::vector<Stroke> typed;
  for (const Step& step : steps) {
    typed.insert(typed.end(), step.keys.begin(), step.keys.end());
    shots.push_back(test::VirtualConsoleAfter(typed));
  }
  std::vector<ReaderFigures> figures(static_cast<std::size_t>(readers));
  const auto start = Clock::now();
  {
    Census census(server);
    std::vector<std::string> ssh_options = {"-tt"};
    if (!o.client_kex.empty()) ssh_options.insert(ssh_options.end(), {"-o", "KexAlgorithms=" + o.client_kex});
    Run run{server, census, steps, ssh_options, shots, o.pause_scale, readers, {}, {}, 0};
    std::vector<Arrival> arrivals(static_cast<std::size_t>(readers));
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i) {
      Arrival& a = arrivals[static_cast<std::size_t>(i)];
      a.due = start + std::chrono::microseconds(static_cast<long>(i * 1e6 / o.connect_rate));
      threads.emplace_back(Read, std::ref(run), i, std::ref(a), std::ref(figures[static_cast<std::size_t>(i)]));
    }
    for (Arrival& a : arrivals) {
      std::this_thread::sleep_until(a.due);
      a.started = Clock::now();
      try {
        a.session.set_value(std::make_unique<PtySession>("/usr/bin/ssh", server.Ssh(ssh_options)));
      } catch (...) {
        a.session.set_exception(std::current_exception());
      }
    }
    for (std::thread& t : threads) t.join();
    summary = Summarize(figures);
    summary.most_at_once = census.MostAtOnce();
    summary.most_startups = census.MostStartups();
  }
  summary.seconds = Ms(Clock::now() - start) / 1000;
  // All sessions over: the listener has reaped them. What it spent itself
  // (accepting, forking) is its own time; the rest is counted above.
  for (int i = 0; i < 500 && !server.Sessions().empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  long long own_ns = 0;
  std::istringstream(test::ReadFile("/proc/" + std::to_string(server.Listener()) + "/schedstat")) >> own_ns;
  summary.listener_cpu_ms = static_cast<double>(own_ns) / 1e6;
  return summary;
}

std::vector<int> ParseList(const char* text) {
  std::vector<int> out;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) out.push_back(std::atoi(item.c_str()));
  return out;
}

int Main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool more = i + 1 < argc;
    if (arg == "--readers" && more) o.readers = ParseList(argv[++i]);
    else if (arg == "--pause-scale" && more) o.pause_scale = std::atof(argv[++i]);
    else if (arg == "--connect-rate" && more) o.connect_rate = std::atof(argv[++i]);
    else if (arg == "--stock-startups") o.stock_startups = true;
    else if (arg == "--without-motd") o.without_motd = true;
    else if (arg == "--client-kex" && more) o.client_kex = argv[++i];
    else if (arg == "--smoke") o.smoke = true;
    else {
      std::fprintf(stderr,
                   "usage: %s [--readers N,...] [--pause-scale F] [--connect-rate R] [--stock-startups]\n"
                   "          [--without-motd] [--client-kex ALGORITHM] [--smoke]\n",
                   argv[0]);
      return 2;
    }
  }
  if (o.smoke) {
    o.readers = {2};
    o.pause_scale = 0.05;
  }
  const auto zel = test::FindProgram(ZEL_BUILT_BINARY);
  if (!zel) {
    std::fprintf(stderr, "no zel at %s\n", ZEL_BUILT_BINARY);
    return 1;
  }
  // Three descriptors a reader here (the pty's two ends, a pidfd), more in sshd.
  rlimit files{};
  getrlimit(RLIMIT_NOFILE, &files);
  files.rlim_cur = files.rlim_max;
  setrlimit(RLIMIT_NOFILE, &files);
  std::printf(
      "zel_readers_at_once: %s, pause scale %.2f, %.0f connections/s, MaxStartups %s, %s, client kex %s, "
      "%ld CPUs, fd limit %lu\n",
      zel->c_str(), o.pause_scale, o.connect_rate, o.stock_startups ? "10:30:100 (stock)" : "200:30:1000",
      o.without_motd ? "PAM without pam_motd" : "Debian's PAM stack",
      o.client_kex.empty() ? "default" : o.client_kex.c_str(), sysconf(_SC_NPROCESSORS_ONLN),
      static_cast<unsigned long>(files.rlim_cur));
  std::vector<Summary> summaries;
  for (const int n : o.readers) {
    std::string why_not;
    bool unavailable = false;
    Summary s = RunReaders(n, o, *zel, why_not, unavailable);
    if (!why_not.empty()) {
      std::fprintf(stderr, "sshd cannot run: %s\n", why_not.c_str());
      return unavailable ? kSkip : 1;
    }
    Print(s, std::to_string(n) + " readers");
    summaries.push_back(s);
  }
  std::printf(
      "\n| readers | move p50 / p99 ms | connect p50 / p99 ms | zel peak RSS kB | sshd peak RSS kB "
      "| zel PSS kB | sshd PSS kB | zel CPU ms | sshd CPU ms | run s | wrong screens | failed |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  for (const Summary& s : summaries) PrintRow(s);
  int bad = 0;
  for (const Summary& s : summaries) bad += s.failed + s.wrong;
  return bad == 0 ? 0 : 1;
}

}  // namespace
}  // namespace zel::bench

int main(int argc, char** argv) { return zel::bench::Main(argc, argv); }
