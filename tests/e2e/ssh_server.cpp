/*
 * Runs a real sshd on a loopback port for end-to-end tests, with an account whose shell is a copy
 * of the zel binary under test. Start calls Setup, which fills a temporary directory with the
 * binary, drop-ins, host key and account, and then Launch, which picks a port, writes the configs
 * and forks the listener; the destructor takes it down again. Where a mount namespace can be made,
 * the account exists only in files bound over /etc for the server, otherwise it is created on the
 * machine itself. Commands run with their output captured, either on the host or inside the
 * server's namespace. The process lookups read /proc and take listener_ as the root of all
 * sessions, so they need a launched server.
 */
#include "e2e/ssh_server.hpp"

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "support/environment.hpp"
#include "support/harness.hpp"

namespace zel::e2e {
namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;
using test::ReadFile;

constexpr const char* kSshd = "/usr/sbin/sshd";
constexpr const char* kSsh = "/usr/bin/ssh";
constexpr const char* kKeygen = "/usr/bin/ssh-keygen";
constexpr const char* kAccount = "zel";
// The path the shipped drop-in names; Setup swaps it for the copy in the test's own directory.
constexpr std::string_view kShippedZel = "/usr/bin/zel";

// The mode is set by chmod after the write, so the file ends up with exactly `mode` whatever the
// umask is.
bool WriteFile(const std::string& path, std::string_view text, mode_t mode = 0644) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) return false;
  }
  return chmod(path.c_str(), mode) == 0;
}

bool Executable(const char* path) { return access(path, X_OK) == 0; }

// In a forked child: into the mount namespace of process `of`, and under
// its root, which joining the namespace alone would leave for the
// namespace's own (as where the tests run in a chroot).
bool JoinNamespace(pid_t of) {
  const std::string proc = "/proc/" + std::to_string(of);
  // Both descriptors are opened before setns, because afterwards a /proc path would be looked up
  // in the namespace just joined.
  const int root = open((proc + "/root").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int fd = open((proc + "/ns/mnt").c_str(), O_RDONLY | O_CLOEXEC);
  // setns moves the root and working directory to the namespace's own root, so the saved root
  // descriptor is entered again and made the root with chroot.
  return root >= 0 && fd >= 0 && setns(fd, CLONE_NEWNS) == 0 && fchdir(root) == 0 && chroot(".") == 0;
}

}  // namespace

// Binding to port 0 lets the kernel choose a port, and getsockname tells which one; 0 is returned
// when either fails. Nothing holds the port once the socket is closed, so another process may take
// it first, which is why Launch tries several times.
int FreeLoopbackPort() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    port = ntohs(address.sin_port);
  }
  close(fd);
  return port;
}

namespace {

// A uid and gid free in the host's passwd and group files.
unsigned FreeId() {
  const std::string passwd = ReadFile("/etc/passwd"), group = ReadFile("/etc/group");
  // Counts down from 64990 to 60001, and 0 means that none is free. The colons on both sides make
  // the match cover a whole field: ":64990:" is not found in ":164990:". An id used as either a
  // uid or a gid is passed over, since the account takes the same number for both.
  for (unsigned id = 64990; id > 60000; --id) {
    std::string field(1, ':');
    field.append(std::to_string(id)).push_back(':');
    if (passwd.find(field) == std::string::npos && group.find(field) == std::string::npos) {
      return id;
    }
  }
  return 0;
}

// `file`'s lines without those of `account`, then `line`.
std::string WithAccount(const std::string& file, const std::string& line) {
  std::istringstream in(ReadFile(file));
  std::string out;
  for (std::string l; std::getline(in, l);) {
    // The colon belongs to the prefix, so only the account called exactly zel is dropped and one
    // called zelda would stay.
    if (l.rfind(std::string(kAccount) + ":", 0) != 0) out += l + "\n";
  }
  return out + line + "\n";
}

// Whether this process may make a mount namespace of its own.
bool CanUnshareMounts() {
  // The attempt is made in a child because unshare changes the process that calls it; the trial
  // namespace goes away when the child exits.
  const pid_t child = fork();
  if (child == 0) _exit(unshare(CLONE_NEWNS) == 0 ? 0 : 1);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In the forked child that becomes sshd: a private view of the host in which
// only the server's own files change, so nothing it does reaches the host's
// accounts, login records or /run. Async-signal-safe calls only.
bool EnterOwnNamespace(const char* dir, const char* pam_sshd) {
  char path[4096];
  if (unshare(CLONE_NEWNS) != 0) return false;
  // Without this, mounts made below could propagate back to the host where its root is a shared
  // mount. It has to come before the first of them.
  if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  if (mount("zel-run", "/run", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) return false;
  // The fresh tmpfs hides the host's /run, so the directory sshd needs there has to be made anew.
  if (mkdir("/run/sshd", 0755) != 0) return false;
  if (mount("zel-log", "/var/log", "tmpfs", MS_NOSUID | MS_NODEV, "mode=0755") != 0) return false;
  for (const char* log : {"/var/log/wtmp", "/var/log/btmp", "/var/log/lastlog"}) {
    const int fd = open(log, O_CREAT | O_WRONLY | O_CLOEXEC, 0664);
    if (fd < 0) return false;
    close(fd);
  }
  for (const char* file : {"passwd", "shadow", "group"}) {
    snprintf(path, sizeof path, "%s/%s", dir, file);
    char target[64];
    snprintf(target, sizeof target, "/etc/%s", file);
    // A bind mount shows the file itself and not its name, so `dir`'s copy has to exist already,
    // and a later write into it is seen under /etc at once.
    if (mount(path, target, nullptr, MS_BIND, nullptr) != 0) return false;
  }
  // With an empty path the host's own PAM stack for sshd stays in place.
  return *pam_sshd == '\0' || mount(pam_sshd, "/etc/pam.d/sshd", nullptr, MS_BIND, nullptr) == 0;
}

// The socket inodes a process holds open.
std::vector<std::string> SocketInodes(pid_t pid) {
  std::vector<std::string> inodes;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    const std::string target = fs::read_symlink(entry.path(), error).string();
    // A link reads like "socket:[12345]": 14 characters, of which the 8 before the number and the
    // closing bracket are cut, leaving 14 - 9 = 5. Other kinds of descriptor are skipped, and a
    // process whose fd directory cannot be opened gives an empty list.
    if (target.rfind("socket:[", 0) == 0) inodes.push_back(target.substr(8, target.size() - 9));
  }
  return inodes;
}

}  // namespace

// Feeds `input` to the child and collects its output in one poll loop, with stdout and stderr in
// the same pipe, so they come back in the order written. result.status is set only if the child
// was started and the deadline did not pass; otherwise it keeps its default, and a failed start
// leaves the reason in result.out.
CommandResult RunCommand(const std::vector<std::string>& argv_in, std::string_view input, int timeout_ms,
                         const std::vector<std::string>& environment) {
  CommandResult result;
  int out[2], in[2];
  if (pipe2(out, O_CLOEXEC) != 0) return result;
  if (pipe2(in, O_CLOEXEC) != 0) {
    close(out[0]);
    close(out[1]);
    return result;
  }
  std::vector<std::string> argv = argv_in;
  std::vector<std::string> env = test::EnvironmentWith(environment);
  const std::vector<char*> args = test::PointersTo(argv), envp = test::PointersTo(env);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The copies made by dup2 stay open across exec while the O_CLOEXEC originals close, so the
  // child holds no spare pipe ends that would keep an end of file from arriving.
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);  // no controlling terminal: ssh and sftp see none
  pid_t pid = -1;
  const int error = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  // The parent gives up the child's ends; with its own copy of out[1] open, the read below would
  // never see the end of the output.
  close(out[1]);
  close(in[0]);
  if (error != 0) {
    close(out[0]);
    close(in[1]);
    result.out = argv[0] + ": " + std::strerror(error);
    return result;
  }
  // A child may fill its output pipe before it reads its input. A blocking write here would then
  // leave both sides waiting for each other.
  fcntl(in[1], F_SETFL, O_NONBLOCK);
  std::size_t written = 0;
  // With nothing to send, the child sees the end of its input at once.
  if (input.empty()) {
    close(in[1]);
    in[1] = -1;
  }
  // One fixed deadline covers the whole run, and each poll waits only for what is left of it, so a
  // child that keeps printing cannot extend its time.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  char buffer[65536];
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) {
      timed_out = true;
      kill(pid, SIGKILL);
      break;
    }
    pollfd p[2] = {{out[0], POLLIN, 0}, {in[1], POLLOUT, 0}};
    // After an interrupted poll the revents are still zero from the initialisation, so both
    // branches are passed over and the loop goes round again.
    if (poll(p, in[1] >= 0 ? 2 : 1, static_cast<int>(left)) < 0 && errno != EINTR) break;
    if (in[1] >= 0 && (p[1].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = write(in[1], input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<std::size_t>(n);
      // Any error but a full pipe or an interrupt gives up on the remaining input by counting it
      // as written; the output is still collected.
      if (n < 0 && errno != EAGAIN && errno != EINTR) written = input.size();
      if (written == input.size()) {
        close(in[1]);
        in[1] = -1;
      }
    }
    if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      const ssize_t n = read(out[0], buffer, sizeof buffer);
      // Zero means that every holder of the write end has closed it, grandchildren included.
      if (n <= 0) break;
      result.out.append(buffer, static_cast<std::size_t>(n));
    }
  }
  close(out[0]);
  if (in[1] >= 0) close(in[1]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal is reported as a shell would do it: SIGTERM, 15, gives 143.
  if (!timed_out) result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// When Setup or Launch fails, `server` is destroyed on return and its destructor clears away
// whatever had been made by then. So each step must record what it made in a member before the
// next one can fail.
SshServer::Started SshServer::Start(const SshServerOptions& options) {
  Started started;
  std::unique_ptr<SshServer> server(new SshServer);
  if (server->Setup(options, started) && server->Launch(started.why_not)) started.server = std::move(server);
  return started;
}

// Failures come in two kinds: `unavailable` marks a machine that cannot run these tests, while
// `failed` leaves only a reason, for something that should have worked.
bool SshServer::Setup(const SshServerOptions& options, Started& started) {
  auto unavailable = [&](std::string why) {
    started.why_not = std::move(why);
    started.unavailable = true;
    return false;
  };
  auto failed = [&](std::string why) {
    started.why_not = std::move(why);
    return false;
  };
  if (geteuid() != 0) return unavailable("sshd must run as root to log a reader into another account");
  if (!Executable(kSshd) || !Executable(kSsh) || !Executable(kKeygen)) {
    return unavailable("openssh-server and openssh-client are not installed (scripts/packages.txt lists them)");
  }
  // ZEL_SSHD_REAL_ACCOUNT=1 takes the way of a machine without namespaces,
  // to try it inside a container or a namespace of one's own.
  const char* real = std::getenv("ZEL_SSHD_REAL_ACCOUNT");
  own_namespace_ = (real == nullptr || std::string_view(real) != "1") && CanUnshareMounts();
  if (!own_namespace_) {
    // From here on a real account would be added, so the run needs CI to be set; any value will
    // do, even an empty one.
    if (std::getenv("CI") == nullptr) {
      return unavailable(
          "no mount namespace may be made here, and without one the test would add an account "
          "to this machine; set CI=1 on a machine made for the test run to allow that");
    }
    // Checked before anything is made, so an account that was there already is neither altered nor
    // deleted afterwards.
    if (getpwnam(kAccount) != nullptr) return unavailable("an account called zel exists on this machine already");
  }

  char name[] = "/tmp/zel-sshd-XXXXXX";
  if (mkdtemp(name) == nullptr) return failed("mkdtemp failed");
  // From here on the destructor removes the directory with all that is in it. mkdtemp makes it
  // with mode 0700, which would shut the account out.
  dir_ = name;
  chmod(dir_.c_str(), 0755);  // the reading account runs zel from here
  const std::string zel = dir_ + "/zel", home = dir_ + "/home";
  std::error_code error;
  if (!fs::copy_file(options.zel, zel, error) || chmod(zel.c_str(), 0755) != 0) {
    return failed("cannot copy " + options.zel + ": " + error.message());
  }
  // The account's home as the docs set it up: owned by root, empty.
  if (mkdir(home.c_str(), 0755) != 0) return failed("mkdir " + home);

  // The drop-in as shipped, zel's path aside.
  dropin_ = ReadFile(options.dropin);
  // The newline is part of the search, so the line has to end right after the path; a ForceCommand
  // with arguments does not match.
  const std::size_t at = dropin_.find(std::string("ForceCommand ") + std::string(kShippedZel) + "\n");
  if (at == std::string::npos) return failed(options.dropin + " has no line \"ForceCommand /usr/bin/zel\"");
  dropin_.replace(at + std::strlen("ForceCommand "), kShippedZel.size(), zel);
  std::string idle = options.idle.empty() ? "" : ReadFile(options.idle);
  // An empty file is refused in the same way as one that cannot be read.
  if (!options.idle.empty() && idle.empty()) return failed("cannot read " + options.idle);
  // Each pair changes the first matching line, looking through the drop-in before the idle file,
  // and later pairs see what earlier ones changed. A pair that matches nothing ends the setup, so
  // a test cannot run on with a setting it believes it has replaced.
  for (const auto& [from, to] : options.replace) {
    std::string* file = nullptr;
    std::size_t line = std::string::npos;
    for (std::string* f : {&dropin_, &idle}) {
      for (std::size_t i = f->find(from); i != std::string::npos && !file; i = f->find(from, i + 1)) {
        // A match has to begin at the start of a line or after a space, as in an indented line,
        // and run to the line's end: "A 1" is found in "  A 1" but not in "A 10".
        const bool whole = (i == 0 || (*f)[i - 1] == '\n' || (*f)[i - 1] == ' ') &&
                           (i + from.size() == f->size() || (*f)[i + from.size()] == '\n');
        if (whole) {
          file = f;
          line = i;
        }
      }
    }
    if (!file) return failed("no line \"" + from + "\" in the shipped files");
    file->replace(line, from.size(), to);
  }
  if (!WriteFile(dir_ + "/sshd-zel.conf", dropin_)) return failed("cannot write the drop-in");
  idle_ = !options.idle.empty();
  if (idle_ && !WriteFile(dir_ + "/sshd-zel-idle.conf", idle)) return failed("cannot write the idle limit");

  const CommandResult key =
      RunCommand({kKeygen, "-q", "-t", "ed25519", "-N", "", "-C", "zel-test-host", "-f", dir_ + "/host_ed25519_key"});
  if (key.status != 0) return failed("ssh-keygen failed: " + key.out);

  const unsigned id = FreeId();
  if (id == 0) return failed("no free uid");
  const std::string uid = std::to_string(id);
  // As useradd, passwd --delete and chage leave it: empty, never expiring.
  const std::string today = std::to_string(time(nullptr) / 86400);
  if (own_namespace_) {
    // These are full copies of the host's files plus one entry, because the bind mount covers the
    // whole file and sshd still needs the other accounts. With id 64990 the passwd entry begins
    // "zel:x:64990:64990:". The empty second field in the shadow entry is the empty password, and
    // SetPasswordHash looks for exactly that.
    const bool written =
        WriteFile(dir_ + "/passwd", WithAccount("/etc/passwd", std::string(kAccount) + ":x:" + uid + ":" + uid +
                                                                   ":zel reader:" + home + ":" + zel)) &&
        WriteFile(dir_ + "/shadow", WithAccount("/etc/shadow", std::string(kAccount) + "::" + today + ":0:::::"),
                  0640) &&
        WriteFile(dir_ + "/group", WithAccount("/etc/group", std::string(kAccount) + ":x:" + uid + ":"));
    if (!written) return failed("cannot write the account files");
  } else {
    const CommandResult add = RunCommand(
        {"useradd", "--no-create-home", "--home-dir", home, "--shell", zel, "--uid", uid, "--user-group", kAccount});
    if (add.status != 0) return failed("useradd failed: " + add.out);
    // Set before the next commands run, so that the account is deleted again even if one of them
    // fails.
    made_account_ = true;
    const CommandResult empty = RunCommand({"passwd", "--delete", kAccount});
    if (empty.status != 0) return failed("passwd --delete failed: " + empty.out);
    const CommandResult aging =
        RunCommand({"chage", "--mindays", "0", "--maxdays", "-1", "--inactive", "-1", "--expiredate", "-1", kAccount});
    if (aging.status != 0) return failed("chage failed: " + aging.out);
    // True only if the directory was made here; one that existed before is left alone by the
    // destructor.
    made_run_sshd_ = mkdir("/run/sshd", 0755) == 0;
  }
  settings_ = options.settings;
  pam_sshd_ = options.pam_sshd;
  if (!options.own_server.empty()) {
    own_server_ = ReadFile(options.own_server);
    if (own_server_.empty()) return failed("cannot read " + options.own_server);
  }
  // The other stack is put in place by a bind mount in EnterOwnNamespace, which does not run on
  // this path.
  if (!pam_sshd_.empty() && !own_namespace_) return unavailable("another PAM stack needs a mount namespace");
  return true;
}

// Needs port_ to be set and is run again for each port tried. It writes two server configs, one
// with the drop-in and one without, so that EffectiveSettings can show either, and a client config
// with a matching known_hosts file.
void SshServer::WriteConfigs() {
  // Debian reads sshd_config.d/*.conf in order: zel-idle.conf, zel.conf.
  const std::string idle = idle_ ? "Include " + dir_ + "/sshd-zel-idle.conf\n" : "";
  // sshd keeps the first value it reads for a keyword, so the order of the includes and the
  // settings after them matters.
  const std::string top = "# Debian's stock sshd_config (12): the drop-ins first, then its few settings.\n" + idle +
                          "Include " + dir_ + "/sshd-zel.conf\n";
  // clang-format off
  std::string rest =
      "KbdInteractiveAuthentication no\n"
      "UsePAM yes\n"
      "X11Forwarding yes\n"
      "PrintMotd no\n"
      "AcceptEnv LANG LC_*\n"
      "Subsystem sftp /usr/lib/openssh/sftp-server\n"
      "# A loopback port and a host key of its own, everything logged.\n"
      "ListenAddress 127.0.0.1:" + std::to_string(port_) + "\n"
      "HostKey " + dir_ + "/host_ed25519_key\n"
      "PidFile none\n"
      "LogLevel VERBOSE\n"
      "# What the reading account's block has to close, open to every other account.\n"
      "AllowTcpForwarding yes\n"
      "AllowStreamLocalForwarding yes\n"
      "AllowAgentForwarding yes\n"
      "PermitTunnel yes\n"
      "PermitUserRC yes\n";
  // clang-format on
  for (const std::string& setting : settings_) rest += setting + "\n";
  config_ = dir_ + "/sshd_config";
  bare_config_ = dir_ + "/sshd_config.bare";
  if (own_server_.empty()) {
    WriteFile(config_, top + rest);
    WriteFile(bare_config_, idle + rest);
  } else {
    // The account's own sshd as shipped, where it names the machine's
    // files the test's own; logged as the stock one is.
    std::string own = own_server_;
    // clang-format off
    const std::pair<std::string, std::string> own_files[] = {
        {"Port 2222", "ListenAddress 127.0.0.1:" + std::to_string(port_)},
        {"PidFile /run/sshd-zel.pid", "PidFile " + dir_ + "/sshd-zel.pid"},
        {"HostKey /etc/ssh/ssh_host_ed25519_key", "HostKey " + dir_ + "/host_ed25519_key"},
        {"HostKey /etc/ssh/ssh_host_ecdsa_key\n", ""},
        {"HostKey /etc/ssh/ssh_host_rsa_key\n", ""},
        {"Include /etc/ssh/sshd-zel/zel-idle.conf", idle_ ? "Include " + dir_ + "/sshd-zel-idle.conf" : ""},
        {"Include /etc/ssh/sshd-zel/zel.conf", "LogLevel VERBOSE\nInclude " + dir_ + "/sshd-zel.conf"},
    };
    // clang-format on
    for (const auto& [from, to] : own_files) {
      // Only the first occurrence is replaced, and a line that is not there is passed over without
      // an error. The two HostKey entries that end in a newline take their whole line away.
      if (const std::size_t at = own.find(from); at != std::string::npos) own.replace(at, from.size(), to);
    }
    WriteFile(config_, own);
    // The bare config is everything in front of the drop-in's Include, so whatever follows that
    // line is left out as well.
    WriteFile(bare_config_, own.substr(0, own.find("Include " + dir_ + "/sshd-zel.conf")));
  }

  client_config_ = dir_ + "/ssh_config";
  // clang-format off
  WriteFile(client_config_,
            "Host " + std::string(kHost) + "\n"
            "  HostName 127.0.0.1\n"
            "  Port " + std::to_string(port_) + "\n"
            "  User " + kAccount + "\n"
            "  AddressFamily inet\n"
            "  UserKnownHostsFile " + dir_ + "/known_hosts\n"
            "  GlobalKnownHostsFile /dev/null\n"
            "  StrictHostKeyChecking yes\n"
            "  UpdateHostKeys no\n"
            "  CheckHostIP no\n"
            "  BatchMode yes\n"
            "  IdentityAgent none\n"
            "  ControlMaster no\n"
            "  ControlPath none\n"
            "  EscapeChar none\n"
            "  LogLevel ERROR\n"
            "  ConnectTimeout 20\n");
  // clang-format on
  std::string host_key = ReadFile(dir_ + "/host_ed25519_key.pub");
  host_key = host_key.substr(0, host_key.rfind(' '));  // without the comment
  WriteFile(dir_ + "/known_hosts", "[127.0.0.1]:" + std::to_string(port_) + " " + host_key + "\n");
}

// Makes up to five attempts, each with a new port and freshly written configs. Only a port that
// was taken in the meantime leads to another attempt; any other early exit, or ten seconds without
// listening, ends with the log in `why_not`.
bool SshServer::Launch(std::string& why_not) {
  const std::string log = dir_ + "/sshd.log";
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreeLoopbackPort();
    WriteConfigs();
    const int log_fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // With -D sshd stays in the foreground, so the forked pid is the listener itself; with -e it
    // logs to stderr, which is the log file read below. The arguments and paths are built before
    // the fork, so that the child need not allocate memory.
    std::vector<std::string> argv = {kSshd, "-D", "-e", "-f", config_};
    const std::vector<char*> args = test::PointersTo(argv);
    const std::string dir = dir_, pam = pam_sshd_;
    listener_ = fork();
    if (listener_ == 0) {
      dup2(log_fd, 1);
      dup2(log_fd, 2);
      const int null = open("/dev/null", O_RDONLY);
      dup2(null, 0);
      setsid();
      prctl(PR_SET_PDEATHSIG, SIGTERM);  // a test that crashes leaves no server behind
      if (own_namespace_ && !EnterOwnNamespace(dir.c_str(), pam.c_str())) {
        // stderr is the log by now, so this message reaches the caller through `why_not`.
        dprintf(2, "zel test: no private mount namespace: %s\n", strerror(errno));
        _exit(111);
      }
      execv(kSshd, args.data());
      _exit(127);
    }
    close(log_fd);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < deadline) {
      const std::string text = ReadFile(log);
      if (text.find("Server listening on") != std::string::npos) return true;
      int status = 0;
      if (waitpid(listener_, &status, WNOHANG) == listener_) {
        // The pid has been reaped and may be used again for another process, so it must not be
        // signalled later.
        listener_ = -1;
        if (text.find("Address already in use") != std::string::npos) break;  // another port
        why_not = "sshd did not start:\n" + text;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A listener that exited for want of its port is -1 here and the next attempt follows. One
    // still running has used up its ten seconds; its pid is kept so that the destructor stops it.
    if (listener_ > 0) {
      why_not = "sshd did not listen within 10 s:\n" + ReadFile(log);
      return false;
    }
  }
  why_not = "no free port for sshd";
  return false;
}

SshServer::~SshServer() {
  // The test also protects the machine: after a failed start listener_ can be -1, and kill(-1)
  // would signal every process that root may reach.
  if (listener_ > 0) {
    kill(listener_, SIGTERM);                                  // it stops listening; the sessions go on without it...
    for (const Process& p : Sessions()) kill(p.pid, SIGKILL);  // ...until now
    while (waitpid(listener_, nullptr, 0) < 0 && errno == EINTR) {
    }
    // The monitors reap the rest; wait until the account has no process.
    for (int i = 0; i < 200 && !Sessions().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The account goes after its processes, since userdel refuses one that is still in use, and
  // before the directory that holds its home and shell.
  if (made_account_) RunCommand({"userdel", kAccount});
  if (made_run_sshd_) rmdir("/run/sshd");
  std::error_code ignored;
  if (!dir_.empty()) fs::remove_all(dir_, ignored);
}

// The list starts at -F, without a program name. Options have to come before the host, because ssh
// takes what follows the host as the remote command.
std::vector<std::string> SshServer::Ssh(std::vector<std::string> options, std::vector<std::string> command) const {
  std::vector<std::string> args = {"-F", client_config_};
  args.insert(args.end(), options.begin(), options.end());
  args.emplace_back(kHost);
  args.insert(args.end(), command.begin(), command.end());
  return args;
}

std::vector<std::string> SshServer::ClientConfigArgs() const { return {"-F", client_config_}; }

std::string SshServer::Log() const { return ReadFile(dir_ + "/sshd.log"); }

// Returns stdout and stderr together and drops the exit status, so a command that could not be run
// gives empty text. execv does not search PATH, so the first argument has to be a full path. With
// a namespace of its own the listener must be running, as it is joined through that process.
std::string SshServer::RunInNamespace(const std::vector<std::string>& argv_in) const {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return {};
  std::vector<std::string> argv = argv_in;
  const std::vector<char*> args = test::PointersTo(argv);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], 1);
    dup2(out[1], 2);
    if (own_namespace_ && !JoinNamespace(listener_)) _exit(111);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  std::string text;
  char buffer[65536];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n > 0) text.append(buffer, static_cast<std::size_t>(n));
    if (n < 0 && errno != EINTR) break;
  }
  close(out[0]);
  while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
  return text;
}

// With -T sshd prints the settings it would use, and -C describes the connection against which
// Match blocks are tested. It runs in the server's namespace so that `user` is looked up in the
// same account files as at a real login.
std::string SshServer::EffectiveSettings(const std::string& user, bool with_dropin) const {
  const std::string connection =
      "user=" + user + ",host=localhost,addr=127.0.0.1,laddr=127.0.0.1,lport=" + std::to_string(port_);
  return RunInNamespace({kSshd, "-T", "-f", with_dropin ? config_ : bare_config_, "-C", connection});
}

bool SshServer::SetPasswordHash(const std::string& hash) {
  if (!own_namespace_) return RunCommand({"usermod", "--password", hash, kAccount}).status == 0;
  // Written over in place: the server's namespace sees this file, not its name.
  std::string shadow = ReadFile(dir_ + "/shadow");
  // Matches the entry only while its password field is empty, so in a namespace a hash can be set
  // once and a further call returns false. The leading newline keeps an account whose name merely
  // ends in zel from matching.
  const std::string entry = std::string("\n") + kAccount + "::";
  const std::size_t at = shadow.find(entry);
  if (at == std::string::npos) return false;
  // The entry "\nzel::" has 6 characters, so the hash goes in at offset 5, between the two colons.
  shadow.insert(at + entry.size() - 1, hash);
  std::ofstream out(dir_ + "/shadow", std::ios::binary | std::ios::trunc);
  out << shadow;
  return static_cast<bool>(out);
}

// Takes one snapshot of /proc and keeps each process that has the listener among its ancestors, at
// any depth. The listener itself is not part of the result.
std::vector<Process> SshServer::Sessions() const {
  std::map<pid_t, Process> all;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string stat = ReadFile(entry.path().string() + "/stat");
    // The name stands in parentheses and may contain spaces or parentheses itself, so it runs from
    // the first "(" to the last ")". From "42 (a) b) S 7" come the name "a) b" and, two characters
    // past the last ")", the state S and the parent 7. A process that has gone in the meantime
    // gives no text and is skipped.
    const std::size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    Process p;
    p.pid = std::stoi(name);
    p.name = stat.substr(open + 1, close - open - 1);
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    rest >> state >> p.parent;
    all[p.pid] = p;
  }
  std::vector<Process> below;
  for (const auto& [pid, p] : all) {
    // Climbs from parent to parent until it meets the listener; init, or a parent that is not in
    // the snapshot, ends the climb.
    for (pid_t up = p.parent; up > 1; up = all.count(up) ? all[up].parent : 0) {
      if (up == listener_) {
        below.push_back(p);
        break;
      }
    }
  }
  return below;
}

// Finds the client's end of its connection by matching the socket inodes it holds with the inode
// column of the kernel's TCP table. That table lists IPv4 only, which suits a client config that
// asks for inet. Returns 0 when there is no connection to `server_port`.
int ClientPort(pid_t client, int server_port) {
  const std::vector<std::string> inodes = SocketInodes(client);
  std::istringstream table(ReadFile("/proc/net/tcp"));
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    if (std::find(inodes.begin(), inodes.end(), inode) == inodes.end()) continue;
    // Addresses are written in hex as "0100007F:1F90"; the part after the colon is the port, here
    // 8080.
    const int remote_port = std::stoi(remote.substr(remote.find(':') + 1), nullptr, 16);
    if (remote_port == server_port) return std::stoi(local.substr(local.find(':') + 1), nullptr, 16);
  }
  return 0;
}

// The client's port tells apart sessions that run at the same time, and sshd passes it on in
// SSH_CONNECTION. Returns 0 when the client has no connection or no zel process carries its port.
pid_t ZelOfClient(const SshServer& server, pid_t client) {
  const int port = ClientPort(client, server.Port());
  if (port == 0) return 0;
  // The space at the end completes the port field, so port 5000 does not match 50001.
  const std::string connection = "SSH_CONNECTION=127.0.0.1 " + std::to_string(port) + " ";
  for (const Process& p : server.Sessions()) {
    if (p.name != "zel") continue;
    for (const std::string& e : EnvironmentOf(p.pid)) {
      if (e.rfind(connection, 0) == 0) return p.pid;
    }
  }
  return 0;
}

// Lists `zel` first and then its ancestors up to, but without, the listener. All steps use one
// snapshot, and a pid that is not in it ends the list, so a process outside the server's sessions
// gives an empty one.
std::vector<pid_t> SessionOf(const SshServer& server, pid_t zel) {
  std::vector<pid_t> session;
  const std::vector<Process> all = server.Sessions();
  for (pid_t at = zel; at > 0 && at != server.Listener();) {
    const auto p = std::find_if(all.begin(), all.end(), [&](const Process& q) { return q.pid == at; });
    if (p == all.end()) break;
    session.push_back(at);
    at = p->parent;
  }
  return session;
}

// Entries end in a NUL byte: "A=1", NUL, "B=2", NUL gives two entries and no empty third, while a
// last entry without its NUL is still kept. The kernel shows the environment given at exec, not
// what setenv changed later.
std::vector<std::string> EnvironmentOf(pid_t pid) {
  const std::string text = ReadFile("/proc/" + std::to_string(pid) + "/environ");
  std::vector<std::string> env;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\0', at);
    env.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return env;
}

// A zombie has already exited and only waits to be reaped, so it does not count as alive.
bool Alive(pid_t pid) {
  const char state = test::ProcState(pid);
  return state != '?' && state != 'Z';
}

}  // namespace zel::e2e
