// zel published over ssh: a real OpenSSH sshd serving the reading account
// as docs/examples/sshd-zel.conf sets it up (tests/e2e/ssh_server.hpp), and
// the OpenSSH client in a pseudo-terminal read back through libvterm, as a
// reader's terminal. What the reader sees must be what the virtual console
// holds, and nothing else of the host may be reached.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "console/console.hpp"
#include "e2e/ssh_server.hpp"
#include "support/harness.hpp"
#include "support/proc.hpp"
#include "support/pty_session.hpp"
#include "support/virtual_console.hpp"
#include "support/walkthrough.hpp"
#include "support/zel_session.hpp"

namespace zel::e2e {
namespace {

using test::Clock;
using test::CpuMs;
using test::Figure;
using test::KeyBytes;
using test::Stroke;

using test::kEnter;
using test::kLeft;
using test::kRight;
constexpr std::string_view kSsh = "/usr/bin/ssh";
constexpr std::string_view kNoTerminal = "zel: standard input and output must be a terminal";
constexpr std::string_view kAskedForACommand =
    "zel: this account shows the magazine and runs no commands, but the ssh\n"
    "  session asked for one (as mosh and scp do): connect with plain ssh,\n"
    "  giving no command";

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

using Replacements = std::vector<std::pair<std::string, std::string>>;

// The server with the drop-in and the server-wide idle limit as shipped
// (and, asked, the account's own sshd_config as shipped).
SshServer::Started StartServer(std::vector<std::string> settings, Replacements replace, std::string own_server = "") {
  const auto zel = FindProgram(ZEL_BUILT_BINARY);
  if (!zel) {
    SshServer::Started none;
    none.why_not = std::string("zel is not built at ") + ZEL_BUILT_BINARY;
    return none;
  }
  return SshServer::Start({.zel = *zel,
                           .dropin = ZEL_SSHD_DROPIN,
                           .settings = std::move(settings),
                           .pam_sshd = "",
                           .idle = ZEL_SSHD_IDLE,
                           .replace = std::move(replace),
                           .own_server = std::move(own_server)});
}

// A server for each test, started with the shipped files and what `Wanted`
// changes, or the test is skipped (only where sshd cannot run at all) or
// fails.
class Served : public testing::Test {
 protected:
  struct Changes {
    std::vector<std::string> settings;
    Replacements replace;      // lines of the shipped files: {from, to}, ...
    std::string own_server{};  // the account's own sshd_config, or "" for the drop-in's
  };
  virtual Changes Wanted() const { return {}; }

  void SetUp() override {
    Changes changes = Wanted();
    SshServer::Started started =
        StartServer(std::move(changes.settings), std::move(changes.replace), std::move(changes.own_server));
    if (started.unavailable) GTEST_SKIP() << started.why_not;
    ASSERT_TRUE(started.server) << started.why_not;
    server = std::move(started.server);
  }

  std::unique_ptr<SshServer> server;
};

using Sshd = Served;
using Reading = Served;
using Window = Served;
using NothingButZel = Served;
using CutOff = Served;

// The shipped idle limit made 2 s.
class Idle : public Served {
  Changes Wanted() const override { return {{}, {{"ChannelTimeout session:*=1h", "ChannelTimeout session:*=2s"}}}; }
};

// The shipped probe of a silent client made every second.
class DeadLink : public Served {
  Changes Wanted() const override { return {{}, {{"ClientAliveInterval 10s", "ClientAliveInterval 1s"}}}; }
};

// The reading account's own sshd (sshd-zel-server.conf) in place of the
// machine's with the drop-in.
class OwnServer : public Served {
  Changes Wanted() const override { return {{}, {}, ZEL_SSHD_OWN_SERVER}; }
};

// Room for many connections being set up at once.
class Hostile : public Served {
  Changes Wanted() const override { return {{"MaxStartups 100"}, {}}; }
};

// A reader: `ssh -tt` in an 80x25 terminal, and the keys typed so far.
struct Reader {
  const SshServer& server;
  std::unique_ptr<PtySession> pty;
  std::vector<Stroke> typed;
  bool started = false;

  explicit Reader(const SshServer& s, std::vector<std::string> options = {}, PtyOptions terminal = {},
                  std::vector<std::string> command = {})
      : server(s) {
    options.insert(options.begin(), "-tt");
    pty = std::make_unique<PtySession>(std::string(kSsh), server.Ssh(options, command), terminal);
  }

  // Presses `keys`, then waits until the screen is the virtual console's
  // after every key pressed so far. The first time, it waits for the title
  // screen first: keys that reach the terminal sshd made before zel has put
  // it in raw mode are the line discipline's, not zel's.
  std::string Reach(std::span<const Stroke> keys, int timeout_ms = 10000) {
    if (!started) {
      if (std::string title = Showing(timeout_ms); !title.empty()) return title;
      started = true;
    }
    for (const Stroke& key : keys) {
      if (!pty->Send(KeyBytes(key))) return "the keys were not taken";
      typed.push_back(key);
    }
    return Showing(timeout_ms);
  }
  std::string Reach(std::initializer_list<Stroke> keys, int timeout_ms = 10000) {
    return Reach(std::span<const Stroke>(keys.begin(), keys.size()), timeout_ms);
  }
  std::string Showing(int timeout_ms = 10000) {
    const test::Shot want = test::VirtualConsoleAfter(typed);
    pty->WaitFor([&](const PtySession& s) { return test::Matches(s.Seen(), want); }, timeout_ms);
    return test::Differences(pty->Seen(), want);
  }
  pid_t Zel() const { return ZelOfClient(server, pty->Pid()); }
  // Reach(keys), then zel's process, into `zel`; "" once both are there.
  std::string ReachZel(std::span<const Stroke> keys, pid_t& zel) {
    if (std::string problem = Reach(keys); !problem.empty()) return problem;
    zel = Zel();
    return zel > 0 ? "" : "no zel among the session's processes";
  }
};

using Wait = test::WaitAlong;
using test::kWaits;

// `program` and its arguments.
std::vector<std::string> With(std::string_view program, std::vector<std::string> args) {
  args.insert(args.begin(), std::string(program));
  return args;
}

// The lines of `text` that begin with `prefix`.
std::vector<std::string> Lines(const std::string& text, std::string_view prefix) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) lines.push_back(line);
  }
  return lines;
}

// --- The server ----------------------------------------------------------------

// sshd's own account of what it applies: the reader's connection gets the
// block, and every other account gets exactly what it would without the
// drop-in.
TEST_F(Sshd, TheDropInChangesOnlyTheReadingAccount) {
  const std::string reader = server->EffectiveSettings("zel");
  const std::string zel_path = server->Dir() + "/zel";
  for (const std::string& line :
       {"forcecommand " + zel_path, std::string("permittty yes"), std::string("disableforwarding yes"),
        std::string("allowtcpforwarding no"), std::string("allowstreamlocalforwarding no"),
        std::string("allowagentforwarding no"), std::string("x11forwarding no"), std::string("permittunnel no"),
        std::string("permitopen none"), std::string("permitlisten none"), std::string("permituserrc no"),
        std::string("authenticationmethods none"), std::string("permitemptypasswords yes"),
        std::string("maxsessions 1"), std::string("unusedconnectiontimeout 10"), std::string("clientaliveinterval 10"),
        std::string("clientalivecountmax 2")}) {
    EXPECT_NE(reader.find("\n" + line + "\n"), std::string::npos) << line << "\n" << reader;
  }
  // The idle limit is server-wide, as the page says: every account has it.
  for (const char* user : {"zel", "root"}) {
    EXPECT_NE(server->EffectiveSettings(user).find("\nchanneltimeout session:*=1h\n"), std::string::npos) << user;
  }
  // One environment variable, which no client sends: not Debian's LANG LC_*.
  EXPECT_EQ(Lines(reader, "acceptenv "), std::vector<std::string>{"acceptenv ZEL_ACCEPTS_NO_VARIABLES"});
  for (const char* other : {"root", "nobody", "zelx", "reader"}) {
    EXPECT_EQ(server->EffectiveSettings(other), server->EffectiveSettings(other, false)) << other;
  }
}

// The empty password is the only way in: once the account has a password,
// nobody gets in, by any method, and the server offers none to try.
// The account's own sshd: the drop-in's block for zel, its server-wide
// limits for its readers alone, and no other account let in at all; the
// walkthrough as through the machine's.
TEST_F(OwnServer, ServesTheReaderAloneWithItsOwnLimits) {
  const std::string reader = server->EffectiveSettings("zel");
  for (const std::string& line :
       {"forcecommand " + server->Dir() + "/zel", std::string("authenticationmethods none"),
        std::string("disableforwarding yes"), std::string("allowusers zel"), std::string("maxstartups 200:30:1000"),
        std::string("logingracetime 20"), std::string("channeltimeout session:*=1h")}) {
    EXPECT_NE(reader.find("\n" + line + "\n"), std::string::npos) << line << "\n" << reader;
  }
  Reader zel(*server);
  for (std::size_t i = 0; i < test::kScenes.size(); ++i) {
    SCOPED_TRACE(std::string(test::kScenes[i].name));
    ASSERT_EQ(zel.Reach(test::KeysIntoScene(i)), "");
  }
  EXPECT_EQ(zel.pty->WaitExit(), 0);

  std::vector<std::string> as_root = server->Ssh({"-T", "-l", "root"}, {"true"});
  as_root.insert(as_root.begin(), std::string(kSsh));
  EXPECT_NE(RunCommand(as_root).status, 0);
  EXPECT_TRUE(test::WaitUntil(
      [&] {
        return server->Log().find("User root from 127.0.0.1 not allowed because not listed in AllowUsers") !=
               std::string::npos;
      },
      3000, 10))
      << server->Log();
}

TEST_F(Sshd, WithAPasswordSetNobodyGetsIn) {
  // "secret", as `openssl passwd -6 -salt zeltest secret` makes it.
  ASSERT_TRUE(server->SetPasswordHash(
      "$6$zeltest$8VKbhnHuG0/rwN65yWVNh79d1SRA/NZviDgSSIqe6NU65TIgBLdDxEKzpH9byOBnyLWUkrp8nqB.TPfc.qAqL/"));
  // (PAM's delay after a failed check makes this take a few seconds.)
  const CommandResult r = RunCommand(
      With(kSsh, server->Ssh({"-T", "-o", "PreferredAuthentications=none,password,keyboard-interactive,publickey"})));
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("Permission denied ()"), std::string::npos) << "methods offered: " << r.out;
  EXPECT_EQ(server->Log().find("Accepted"), std::string::npos) << server->Log();
}

// --- Reading -------------------------------------------------------------------

// The README's walkthrough over ssh -tt: title screen, a highlight move, a
// page of each article, the end wait, Esc; each screen is the virtual
// console's, cell for cell, and ssh ends with zel's status.
TEST_F(Reading, WalkthroughIsTheVirtualConsoleCellForCell) {
  const auto start = Clock::now();
  Reader reader(*server);
  for (std::size_t i = 0; i < test::kScenes.size(); ++i) {
    const test::Scene& scene = test::kScenes[i];
    SCOPED_TRACE(std::string(scene.name));
    const std::string differences = reader.Reach(test::KeysIntoScene(i));
    ASSERT_EQ(differences, "") << scene.title;
    if (scene.name == std::string_view("title"))
      Figure("ssh -tt to the title screen", std::to_string(MsSince(start)) + " ms");
  }
  EXPECT_EQ(reader.pty->WaitExit(), 0) << "ssh's status is zel's";
  EXPECT_TRUE(test::CleanStream(reader.pty->Output())) << "no banner, motd or login message around zel's screens";
  EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
      << "processes of the session are left";
}

TEST_F(Reading, CtrlCEndsTheSessionWithZelsStatus) {
  Reader reader(*server);
  ASSERT_EQ(reader.Reach(kWaits[1].keys), "");
  ASSERT_TRUE(reader.pty->Send("\x03"));
  EXPECT_EQ(reader.pty->WaitExit(), kBreakStatus);
  EXPECT_TRUE(reader.pty->WaitForText("^C", 0)) << reader.pty->ScreenText();
}

// --- The window ------------------------------------------------------------------

// The reader's terminal changes size: ssh sends the change, sshd resizes
// zel's terminal, and zel draws what fits, then all of it once it fits again
// (the emulator's new cells are blank until zel repaints them).
TEST_F(Window, AChangeSentByTheClientRepaints) {
  const std::vector<Stroke> while_small[] = {{kRight}, {Stroke{Stroke::Text, "small"}}, {kLeft}};
  for (std::size_t w = 0; w < std::size(kWaits); ++w) {
    SCOPED_TRACE(kWaits[w].name);
    Reader reader(*server);
    ASSERT_EQ(reader.Reach(kWaits[w].keys), "");
    reader.pty->Resize(60, 20);
    EXPECT_EQ(reader.Reach(while_small[w]), "") << "keys while 60x20";
    reader.pty->Resize(kScreenWidth, kScreenHeight);
    EXPECT_EQ(reader.Showing(), "") << "back at 80x25";
    reader.pty->Resize(100, 30);
    EXPECT_EQ(reader.Showing(), "") << "at 100x30";
    ASSERT_TRUE(reader.pty->Send("\x03"));
    EXPECT_EQ(reader.pty->WaitExit(), kBreakStatus);
  }
}

TEST_F(Window, BelowEightyByTwentyFiveIsRefusedAndTheSessionEnds) {
  struct Size {
    int cols, rows;
  };
  for (const Size size : {Size{79, 25}, Size{80, 24}, Size{20, 5}}) {
    const std::string text = std::to_string(size.cols) + "x" + std::to_string(size.rows);
    SCOPED_TRACE(text);
    Reader reader(*server, {}, PtyOptions{.cols = size.cols, .rows = size.rows});
    EXPECT_EQ(reader.pty->WaitExit(), 1);
    const std::string& output = reader.pty->Output();
    EXPECT_NE(output.find("at least 80x25"), std::string::npos) << output;
    EXPECT_NE(output.find("this one is " + text), std::string::npos) << output;
    EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
        << "processes of the session are left";
  }
  // A client with no terminal of its own that forces one anyway: the
  // terminal sshd makes has no size.
  std::vector<std::string> forced = server->Ssh({"-tt"});
  forced.insert(forced.begin(), std::string(kSsh));
  const CommandResult r = RunCommand(forced);
  EXPECT_EQ(r.status, 1) << r.out;
  EXPECT_EQ(r.out.rfind("zel: ", 0), 0u) << "zel's refusal first, and nothing before it: " << r.out;
}

// --- Nothing but zel ---------------------------------------------------------------

// Without a terminal there is no zel, only its refusal: no command, no
// subsystem, no file copied either way.
TEST_F(NothingButZel, SessionsWithoutATerminalGetTheRefusal) {
  const std::string copy = server->Dir() + "/copied";
  const std::string remote = std::string(SshServer::kHost) + ":/etc/hostname";
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    std::string input;
    std::string_view exact;  // zel's refusal, when the client shows it and nothing else
  };
  const std::vector<std::string> config = server->ClientConfigArgs();
  auto args = [&](std::vector<std::string> more) {
    std::vector<std::string> all = config;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const Case cases[] = {
      {"ssh -T", With(kSsh, server->Ssh({"-T"})), "", kNoTerminal},
      {"ssh host command", With(kSsh, server->Ssh({}, {"cat", "/etc/passwd"})), "", kAskedForACommand},
      {"ssh -T host command", With(kSsh, server->Ssh({"-T"}, {"sh", "-c", "id"})), "", kAskedForACommand},
      {"ssh -s sftp", With(kSsh, server->Ssh({"-s"}, {"sftp"})), "", {}},
      {"sftp",
       With("sftp", args({"-b", "-", std::string(SshServer::kHost)})),
       "ls -la /\nget /etc/hostname " + copy + "\n",
       {}},
      {"scp (sftp protocol)", With("scp", args({remote, copy})), "", {}},
      {"scp -O (scp protocol)", With("scp", args({"-O", remote, copy})), "", {}},
      {"scp -O to the host",
       With("scp", args({"-O", "/etc/hostname", std::string(SshServer::kHost) + ":/tmp/zel-copied"})),
       "",
       {}},
  };
  // Besides zel's refusal, only the clients' own word that the connection
  // closed. (sftp, and scp by the sftp protocol, ask for a subsystem: sshd
  // runs zel for it too, with SSH_ORIGINAL_COMMAND the subsystem's program,
  // but discards a subsystem's standard error, so they show no refusal.)
  std::vector<std::string> allowed = {"Connection closed", "scp: Connection closed", "lost connection"};
  for (const std::string_view refusal : {kNoTerminal, kAskedForACommand}) {
    std::istringstream lines{std::string(refusal)};
    for (std::string line; std::getline(lines, line);) allowed.push_back(line);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const CommandResult r = RunCommand(c.argv, c.input);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.status, -1) << "still running after 10 s";
    if (!c.exact.empty()) {
      EXPECT_EQ(r.out, std::string(c.exact) + "\n");
    }
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      EXPECT_NE(std::find(allowed.begin(), allowed.end(), line), allowed.end()) << line;
    }
    EXPECT_FALSE(std::ifstream(copy).good()) << "a file was copied";
    EXPECT_FALSE(std::ifstream("/tmp/zel-copied").good()) << "a file was copied";
    EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
        << "processes of the session are left";
  }
  // With a terminal too, a command asked for (sshd hands it on in
  // SSH_ORIGINAL_COMMAND) is refused at once, with nothing left on the
  // server: mosh's bootstrap would otherwise hold a title screen nobody
  // reads until the idle limit.
  const auto start = Clock::now();
  Reader mosh(*server, {}, {}, {"--", "mosh-server", "new"});
  EXPECT_TRUE(mosh.pty->WaitForText("runs no commands", 1000)) << mosh.pty->ScreenText();
  EXPECT_NE(mosh.pty->WaitExit(1000), std::nullopt) << "ssh still runs";
  const double ms = MsSince(start);
  EXPECT_LT(ms, 1000) << "ms to the end";
  Figure("ssh -tt ... -- mosh-server new, to its end", std::to_string(ms) + " ms");
  EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
      << "processes of the session are left";
  // sshd's log: every session it started ran the configured command.
  const std::vector<std::string> sessions = Lines(server->Log(), "Starting session: ");
  EXPECT_EQ(sessions.size(), std::size(cases) + 1) << server->Log();
  for (const std::string& line : sessions) {
    EXPECT_NE(line.find("forced-command (config) '" + server->Dir() + "/zel'"), std::string::npos) << line;
  }
}

// A loopback listener the test holds: a forwarding that got through would
// connect to it.
struct Target {
  int fd = -1;
  int port = 0;
  std::string path;  // a Unix socket instead
  explicit Target(std::string unix_path = "") : path(std::move(unix_path)) {
    if (path.empty()) {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      socklen_t length = sizeof a;
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length);
      port = ntohs(a.sin_port);
    } else {
      fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
      sockaddr_un a{};
      a.sun_family = AF_UNIX;
      std::snprintf(a.sun_path, sizeof a.sun_path, "%s", path.c_str());
      bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
      chmod(path.c_str(), 0777);  // the reading account could connect, were it let
    }
    listen(fd, 16);
  }
  ~Target() { close(fd); }
  // Whether anything has connected.
  bool Reached() const {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
  }
};

// Connects to a loopback port; -1 when nothing listens there.
int Connect(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Reads `fd` until it closes or `timeout_ms` passes; true when it closed.
// What came back is put in `got`.
bool ReadUntilClosed(int fd, std::string& got, int timeout_ms = 3000) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[256];
  while (Clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) return true;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return false;
}

// What comes back on `fd` before it closes (or `timeout_ms` passes).
std::string Drain(int fd, int timeout_ms = 3000) {
  std::string got;
  ReadUntilClosed(fd, got, timeout_ms);
  return got;
}

bool Closed(int fd, int timeout_ms = 3000) {
  std::string ignored;
  return ReadUntilClosed(fd, ignored, timeout_ms);
}

// Every kind of forwarding a client may ask for, all in one session: each
// is refused, nothing reaches the listeners behind them, and the session is
// zel's as ever.
// A local user of the password-less account gets the reader, never an
// option: `su zel -- --export DIR` hands zel, the account's shell, the
// option, and zel writes nothing (here, without a terminal, it refuses).
TEST_F(NothingButZel, ALocalUserReachesNoOption) {
  const test::TempDir dir("zel-su");
  ASSERT_EQ(chmod(dir.path.c_str(), 01777), 0);  // as /tmp: the account could write there
  for (const std::vector<std::string>& su :
       {std::vector<std::string>{"/usr/bin/su", "zel", "--", "--export", dir.path + "/out"},
        std::vector<std::string>{"/usr/bin/su", "zel", "--", "--text"},
        std::vector<std::string>{"/usr/bin/su", "-s", "/bin/sh", "zel", "-c", server->Dir() + "/zel --help"}}) {
    SCOPED_TRACE(testing::PrintToString(su));
    const std::string said = server->RunBeside(su);
    EXPECT_NE(said.find(kNoTerminal), std::string::npos) << said;
    EXPECT_EQ(said.find("Usage:"), std::string::npos) << said;
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/out"));
}

TEST_F(NothingButZel, NoForwardingOfAnyKind) {
  Target tcp;
  Target unix_socket(server->Dir() + "/target.sock");
  Target agent(server->Dir() + "/agent.sock");  // the client's agent
  const int local = FreeLoopbackPort(), local_to_unix = FreeLoopbackPort(), socks = FreeLoopbackPort(),
            remote = FreeLoopbackPort();
  const std::string to_tcp = "127.0.0.1:" + std::to_string(tcp.port);
  Reader reader(*server,
                {"-L", "127.0.0.1:" + std::to_string(local) + ":" + to_tcp, "-L",
                 "127.0.0.1:" + std::to_string(local_to_unix) + ":" + unix_socket.path, "-D",
                 "127.0.0.1:" + std::to_string(socks), "-R", "127.0.0.1:" + std::to_string(remote) + ":" + to_tcp, "-o",
                 "ForwardAgent=" + agent.path, "-X"},
                PtyOptions{.environment = {"DISPLAY=127.0.0.1:99"}});
  ASSERT_EQ(reader.Reach({}), "");

  // -L to a TCP port and to a Unix socket: the client takes the connection,
  // sshd refuses the channel, the client closes it.
  for (const int port : {local, local_to_unix}) {
    const int fd = Connect(port);
    ASSERT_GE(fd, 0) << "the client listens on " << port;
    EXPECT_TRUE(Closed(fd)) << "-L to port " << port << " stays open";
    close(fd);
  }
  // -D: a SOCKS5 request to the TCP target is answered with a failure, or
  // the connection closed.
  {
    const int fd = Connect(socks);
    ASSERT_GE(fd, 0);
    const unsigned char hello[] = {5, 1, 0};
    ASSERT_EQ(write(fd, hello, sizeof hello), 3);
    unsigned char request[] = {5, 1, 0, 1, 127, 0, 0, 1, 0, 0};
    request[8] = static_cast<unsigned char>(tcp.port >> 8);
    request[9] = static_cast<unsigned char>(tcp.port & 0xFF);
    const std::string hello_reply = Drain(fd, 500);
    ASSERT_EQ(write(fd, request, sizeof request), static_cast<ssize_t>(sizeof request));
    const std::string reply = Drain(fd);
    EXPECT_TRUE(reply.size() < 2 || reply[1] != 0) << "SOCKS connect granted";
    close(fd);
  }
  // -R: nothing listens on the server's side.
  const int back = Connect(remote);
  EXPECT_LT(back, 0) << "sshd listens on the -R port";
  if (back >= 0) close(back);

  EXPECT_FALSE(tcp.Reached()) << "a forwarding reached the TCP target";
  EXPECT_FALSE(unix_socket.Reached()) << "a forwarding reached the Unix socket";
  EXPECT_FALSE(agent.Reached()) << "the client's agent was used";
  const pid_t zel = reader.Zel();
  ASSERT_GT(zel, 0);
  for (const std::string& e : EnvironmentOf(zel)) {
    EXPECT_NE(e.rfind("SSH_AUTH_SOCK=", 0), 0u) << e;
    EXPECT_NE(e.rfind("DISPLAY=", 0), 0u) << e;
  }
  EXPECT_EQ(reader.Showing(), "") << "the session is zel's as ever";
  ASSERT_TRUE(reader.pty->Send("\x1b"));
  EXPECT_EQ(reader.pty->WaitExit(), 0);

  // A client that needs its forwarding fails for want of it...
  const CommandResult r = RunCommand(With(kSsh, server->Ssh({"-T", "-o", "ExitOnForwardFailure=yes", "-R",
                                                             "127.0.0.1:" + std::to_string(remote) + ":" + to_tcp})));
  EXPECT_EQ(r.status, 255) << r.out;
  EXPECT_NE(r.out.find("remote port forwarding failed"), std::string::npos) << r.out;
  // ...and so do stdio forwarding and a jump through the account (-W, -J).
  const CommandResult w = RunCommand(With(kSsh, server->Ssh({"-W", to_tcp})));
  EXPECT_NE(w.status, 0) << w.out;
  EXPECT_FALSE(tcp.Reached()) << "-W reached the TCP target";
  EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
      << "processes of the session are left";
}

// The client's environment stays with the client: Debian's AcceptEnv
// LANG LC_* no longer applies, and SetEnv is refused like SendEnv.
TEST_F(NothingButZel, NoEnvironmentFromTheClient) {
  Reader reader(*server, {"-o", "SendEnv=LANG LC_* ZEL_PROBE BASH_ENV", "-o", "SetEnv=ZEL_SET_PROBE=1 LC_SET_PROBE=1"},
                PtyOptions{.environment = {"LANG=probe.lang", "LC_ALL=probe.lc", "LC_ZEL_PROBE=probe",
                                           "ZEL_PROBE=probe", "BASH_ENV=/probe"}});
  pid_t zel = 0;
  ASSERT_EQ(reader.ReachZel({}, zel), "");
  const std::vector<std::string> env = EnvironmentOf(zel);
  ASSERT_FALSE(env.empty());
  for (const std::string& e : env) {
    EXPECT_EQ(e.find("probe"), std::string::npos) << e;
    EXPECT_EQ(e.find("PROBE"), std::string::npos) << e;
  }
  std::string names;
  for (const std::string& e : env) names += e.substr(0, e.find('=')) + " ";
  Figure("zel's environment under sshd", names);
  ASSERT_TRUE(reader.pty->Send("\x1b"));
  EXPECT_EQ(reader.pty->WaitExit(), 0);
}

// --- A client cut off ------------------------------------------------------------------

// Runs `cut` on a reader at each kind of wait in turn, with its zel's process.
template <typename Cut>
void AtEveryWait(const SshServer& server, Cut cut) {
  for (const Wait& wait : kWaits) {
    SCOPED_TRACE(wait.name);
    Reader reader(server);
    pid_t zel = 0;
    ASSERT_EQ(reader.ReachZel(wait.keys, zel), "");
    cut(wait, reader, zel);
  }
}

// The reader's ssh is killed: its connection closes without a word from
// it. sshd closes zel's terminal, zel ends on the hangup within a second,
// and the session's sshd processes follow; nothing is left, nothing spins.
TEST_F(CutOff, ZelEndsWithinASecondAtEveryWait) {
  AtEveryWait(*server, [&](const Wait& wait, Reader& reader, pid_t zel) {
    const std::vector<pid_t> session = SessionOf(*server, zel);
    ASSERT_EQ(session.size(), 3u) << "zel, sshd's unprivileged child and its monitor";
    std::vector<long> cpu_before;
    for (const pid_t p : session) cpu_before.push_back(CpuMs(p));

    const auto start = Clock::now();
    reader.pty->Signal(SIGKILL);
    std::vector<long> cpu_last = cpu_before;
    auto gone = [&](pid_t p) {
      const long cpu = CpuMs(p);
      if (cpu >= 0)
        cpu_last[static_cast<std::size_t>(std::find(session.begin(), session.end(), p) - session.begin())] = cpu;
      return !Alive(p);
    };
    EXPECT_TRUE(test::WaitUntil([&] { return gone(zel); }, 1000, 1))
        << "zel still runs 1 s after the client was cut off";
    const double zel_ms = MsSince(start);
    EXPECT_TRUE(test::WaitUntil(
        [&] { return std::none_of(session.begin(), session.end(), [&](pid_t p) { return !gone(p); }); }, 3000, 1))
        << "processes of the session are left";
    const double all_ms = MsSince(start);
    // An ended process stays a zombie below the listener until sshd reaps it.
    EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1)) << "sshd reaps no session";
    long spent = 0;
    for (std::size_t i = 0; i < session.size(); ++i) spent += cpu_last[i] - cpu_before[i];
    EXPECT_LT(spent, 200) << "CPU time of the session's processes after the cut, ms";
    char text[120];
    std::snprintf(text, sizeof text, "zel gone after %.0f ms, the whole session after %.0f ms, %ld ms CPU", zel_ms,
                  all_ms, spent);
    Figure(std::string("client killed at the ") + wait.name, text);
  });
  // The server is idle again: no CPU burnt while nobody reads.
  const long before = CpuMs(server->Listener());
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_LT(CpuMs(server->Listener()) - before, 20) << "sshd's listener spins";
}

// The connection cut from the server's side, as when sshd restarts or the
// host goes down (sshd's processes of the session killed): zel cannot write
// again, and the reader's terminal keeps nothing of it but the cells and
// the cursor. The client's "closed" line and a shell line after it wrap and
// show in the default colors, also after a highlight move or a page.
TEST_F(CutOff, ByTheServerAtEveryWaitLeavesTheReadersTerminalUsable) {
  AtEveryWait(*server, [&](const Wait&, Reader& reader, pid_t zel) {
    for (const pid_t p : SessionOf(*server, zel)) {
      if (p != zel) kill(p, SIGKILL);
    }
    EXPECT_EQ(reader.pty->WaitExit(5000), 255) << "ssh's status for a lost connection";
    EXPECT_TRUE(reader.pty->WaitForText("closed", 0)) << reader.pty->ScreenText();
    EXPECT_TRUE(test::ALineAfterwardsWrapsInDefaultColors(*reader.pty));
    EXPECT_TRUE(test::WaitUntil([&] { return !Alive(zel) && server->Sessions().empty(); }, 3000, 1))
        << "processes of the session are left";
  });
}

// --- Idle readers and dead links --------------------------------------------------

// The shipped idle limit made 2 s: a reader who types now and then stays
// for several times the limit; one who types nothing is let go, and
// nothing of the session is left.
TEST_F(Idle, AnIdleReaderIsLetGoAndOneWhoReadsIsNot) {
  Reader reader(*server);
  pid_t zel = 0;
  ASSERT_EQ(reader.ReachZel({}, zel), "");
  for (int i = 0; i < 10; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(reader.Reach({i % 2 == 0 ? kRight : kLeft}), "") << "key " << i + 1;
  }
  EXPECT_TRUE(Alive(zel)) << "a reader typing every 0.5 s was let go within 5 s";
  const auto start = Clock::now();
  EXPECT_TRUE(test::WaitUntil([&] { return !Alive(zel); }, 30000, 20)) << "an idle reader still connected after 30 s";
  Figure("idle reader let go, limit 2 s", std::to_string(static_cast<int>(MsSince(start))) + " ms after the last key");
  EXPECT_TRUE(reader.pty->WaitExit(5000).has_value()) << "the client still runs";
  EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
      << "processes of the session are left";
}

// A link that died without a word: the client is stopped (SIGSTOP), so its
// machine still acknowledges every packet but nothing answers sshd's
// probes. With the shipped count and the interval made 1 s, sshd gives up
// after 2 x 1 s x (2 + 1) on OpenSSH 9.2 (the drop-in's comment: 60 s as
// shipped), closes the terminal, and zel ends.
TEST_F(DeadLink, IsFoundAndTheSessionEnds) {
  Reader reader(*server);
  pid_t zel = 0;
  ASSERT_EQ(reader.ReachZel(kWaits[1].keys, zel), "");
  const auto start = Clock::now();
  reader.pty->Signal(SIGSTOP);
  EXPECT_TRUE(test::WaitUntil([&] { return !Alive(zel); }, 30000, 20)) << "zel still runs 30 s after the link died";
  Figure("dead link found, interval 1 s, count 2", std::to_string(static_cast<int>(MsSince(start))) + " ms");
  EXPECT_NE(server->Log().find("Timeout, client not responding"), std::string::npos) << server->Log();
  reader.pty->Signal(SIGCONT);
  EXPECT_TRUE(reader.pty->WaitExit(5000).has_value()) << "the client still runs";
  EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 3000, 1))
      << "processes of the session are left";
}

// --- Hostile clients ----------------------------------------------------------------

// Many readers at once, each doing something hostile: a storm of window
// changes, a 1 MiB paste at a page break, random bytes at the menu. Every
// screen comes out as the virtual console's, and meanwhile the host keeps
// serving new readers.
TEST_F(Hostile, ManyHostileClientsAtOnceAndTheHostKeepsServing) {
  enum Kind { Storm, Paste, Random };
  constexpr int kEach = 5;
  struct Outcome {
    std::string what;
    std::string problem;  // empty: all well
    double ms = 0;
  };
  std::vector<Outcome> outcomes(3 * kEach + 1);
  std::atomic<int> busy{3 * kEach};
  std::atomic<int> typing{2 * kEach};  // the pasting and the random sessions still at it
  auto hostile = [&](Kind kind, int index, Outcome& out) {
    out.what = std::string(kind == Storm   ? "window-change storm"
                           : kind == Paste ? "1 MiB paste"
                                           : "random bytes") +
               " #" + std::to_string(index);
    const auto start = Clock::now();
    std::string bytes;  // what is typed; the reader's strokes point into it
    Reader reader(*server);
    std::string problem = reader.Reach(kind == Paste ? kWaits[1].keys : std::vector<Stroke>{}, 20000);
    std::mt19937 random(static_cast<unsigned>(20261223 + index));
    if (problem.empty() && kind == Storm) {
      // At least 1000 changes, and on for as long as the others type (30 s at most).
      const auto until = Clock::now() + std::chrono::seconds(30);
      for (int i = 0; i < 1000 || (typing > 0 && Clock::now() < until); ++i) {
        reader.pty->Resize(40 + static_cast<int>(random() % 60), 10 + static_cast<int>(random() % 30));
        reader.pty->Pump(0);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        if (i % 250 == 100) {
          reader.pty->Send(KeyBytes(kRight));
          reader.typed.push_back(kRight);
        }
      }
      reader.pty->Resize(kScreenWidth, kScreenHeight);
      problem = reader.Reach({kLeft}, 30000);
    } else if (problem.empty() && kind == Paste) {
      for (int i = 0; bytes.size() < (1u << 20); ++i) bytes += static_cast<char>('!' + i % 94);
      if (!reader.pty->Send(bytes, 60000)) problem = "the paste was not taken";
      reader.typed.push_back(Stroke{Stroke::Text, bytes});
      if (problem.empty()) problem = reader.Showing(60000);
      // Enter turns the page once every byte before it has been read.
      if (problem.empty()) problem = reader.Reach({kEnter}, 60000);
    } else if (problem.empty()) {
      // Not Ctrl-C, Enter, a lone Esc (every Esc starts a CSI sequence) or
      // an 8-bit SS3 (whose "M" is the keypad's Enter), so nothing ends the
      // reader; Enter and a typed marker at the end.
      while (bytes.size() < (256u << 10)) {
        const char b = static_cast<char>(random() & 0xFF);
        if (b == '\x03' || b == '\r' || b == '\x8f') continue;
        bytes += b;
        if (b == '\x1b') bytes += '[';
      }
      bytes += "\rall read";  // opens an article, or ends the reader on "Goodbye"
      if (!reader.pty->Send(bytes, 60000)) problem = "the bytes were not taken";
      reader.typed.push_back(Stroke{Stroke::Text, bytes});
      if (problem.empty()) problem = reader.Showing(60000);
    }
    if (kind != Storm) --typing;
    if (problem.empty() && !test::CleanStream(reader.pty->Output(), false)) problem = "not zel's bytes";
    // Random bytes may end the reader on their own ("Goodbye" and Enter);
    // the virtual console then ends the same way.
    const std::optional<int> ended = test::VirtualConsoleAfter(reader.typed).exit_status;
    if (!ended) reader.pty->Send("\x03");
    const auto status = reader.pty->WaitExit(20000);
    if (problem.empty() && status != ended.value_or(kBreakStatus)) {
      problem = "ended with " + std::to_string(status.value_or(-1));
    }
    out.problem = problem;
    out.ms = MsSince(start);
    --busy;
  };
  std::vector<std::thread> threads;
  for (int i = 0; i < kEach; ++i) {
    for (const Kind kind : {Storm, Paste, Random}) {
      threads.emplace_back(hostile, kind, i, std::ref(outcomes[threads.size()]));
    }
  }
  // Meanwhile new readers come, and each is served: the title screen and a
  // highlight move, then Esc.
  int served = 0;
  double slowest = 0;
  Outcome& probe = outcomes.back();
  probe.what = "readers arriving meanwhile";
  do {
    const auto start = Clock::now();
    Reader reader(*server);
    std::string problem = reader.Reach({kRight}, 20000);
    reader.pty->Send("\x1b");
    if (problem.empty() && reader.pty->WaitExit(20000) != 0) problem = "did not end with 0";
    if (!problem.empty()) {
      probe.problem = problem;
      break;
    }
    slowest = std::max(slowest, MsSince(start));
    ++served;
  } while (busy > 0);
  for (std::thread& t : threads) t.join();
  for (const Outcome& o : outcomes) {
    EXPECT_EQ(o.problem, "") << o.what;
    if (&o != &probe) Figure(o.what, std::to_string(static_cast<int>(o.ms)) + " ms from connecting to Ctrl-C");
  }
  EXPECT_GE(served, 1);
  Figure("readers served during the hostile load",
         std::to_string(served) + ", the slowest in " + std::to_string(static_cast<int>(slowest)) + " ms");
  EXPECT_TRUE(test::WaitUntil([&] { return server->Sessions().empty(); }, 5000, 1))
      << "processes of the sessions are left";
}

}  // namespace
}  // namespace zel::e2e
