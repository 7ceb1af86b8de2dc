// A real OpenSSH sshd on a loopback port of its own, serving zel to the
// reading account exactly as docs/examples/sshd-zel.conf sets it up, for
// the tests and the readers-at-once benchmark. A reader's screen, seen
// through `ssh -tt`, is held against the virtual console with
// tests/support (virtual_console.hpp).
//
// The machine's own sshd, accounts and login records are left alone: the
// server runs in a private mount namespace in which /etc/passwd, shadow and
// group are copies holding one more account, `zel` (empty password, zel as
// its login shell, a home owned by root), /run is a fresh tmpfs with sshd's
// privilege separation directory, and wtmp, btmp and lastlog are files of
// the server's own. That needs root (CAP_SYS_ADMIN). Where it is root but
// may not make a mount namespace (a container), and $CI says the machine
// was made for this run, the account is made for real with useradd and
// removed at the end (ZEL_SSHD_REAL_ACCOUNT=1 chooses that way anyway).
#pragma once

#include <sys/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/pty_session.hpp"

namespace zel::e2e {

struct SshServerOptions {
  std::string zel;     // the zel to serve
  std::string dropin;  // the drop-in as shipped
  // Server-wide settings after those of a stock Debian sshd_config, e.g.
  // "MaxStartups 1000" for many readers at once.
  std::vector<std::string> settings{};
  // A PAM service file to put over /etc/pam.d/sshd inside the server's
  // namespace, for trying another PAM stack; "" keeps the host's.
  std::string pam_sshd{};
  // The server-wide idle limit as shipped (sshd-zel-idle.conf), included
  // before the drop-in as Debian's sshd_config.d order has it; "" leaves it
  // out.
  std::string idle{};
  // Lines of those files and what they become here, e.g. a limit made
  // short for a test; each line must be in one of them, as shipped.
  std::vector<std::pair<std::string, std::string>> replace{};
  // The reading account's own sshd as shipped (sshd-zel-server.conf), in
  // place of a stock Debian sshd_config: its port, pid file, host keys and
  // includes made the test's own, everything else as written. "" for the
  // stock one with the drop-ins.
  std::string own_server{};
};

// One process on the host.
struct Process {
  pid_t pid = 0;
  pid_t parent = 0;
  std::string name;  // /proc/<pid>/comm
};

class SshServer {
 public:
  // The server, listening; or nullptr and why not. `unavailable` when sshd
  // cannot run here at all (not root, no openssh-server, neither a mount
  // namespace nor $CI), as against a server that failed to start.
  struct Started {
    std::unique_ptr<SshServer> server;
    std::string why_not;
    bool unavailable = false;
  };
  static Started Start(const SshServerOptions& options);
  // Ends the server and every session left (SIGKILL), removes its files.
  ~SshServer();
  SshServer(const SshServer&) = delete;
  SshServer& operator=(const SshServer&) = delete;

  // ssh's arguments for a session: the client's configuration, `options`,
  // the host, then `command` (which ForceCommand replaces).
  std::vector<std::string> Ssh(std::vector<std::string> options = {}, std::vector<std::string> command = {}) const;
  // The same client configuration for sftp and scp: "-F", file.
  std::vector<std::string> ClientConfigArgs() const;
  // The host alias the client configuration names (for scp's "host:path").
  static constexpr std::string_view kHost = "zel-test";

  int Port() const { return port_; }
  pid_t Listener() const { return listener_; }
  const std::string& Dir() const { return dir_; }
  // The drop-in as this server reads it: as shipped but for zel's path
  // (and the lines replaced).
  const std::string& Dropin() const { return dropin_; }
  // Everything sshd has logged (LogLevel VERBOSE).
  std::string Log() const;
  // `sshd -T -C user=<user>,...`: the settings sshd applies to that user's
  // connection from loopback, one "keyword value" a line. With
  // `with_dropin` false, the same configuration without the drop-in (but
  // with the server-wide idle limit, which is no part of the drop-in).
  std::string EffectiveSettings(const std::string& user, bool with_dropin = true) const;

  // `argv` run as root where the server runs (in its mount namespace,
  // where the account is); its standard output and error together.
  std::string RunBeside(const std::vector<std::string>& argv) const { return RunInNamespace(argv); }

  // Gives the reading account a password (a crypt(3) hash), as a mistaken
  // `passwd zel` would; false if it could not.
  bool SetPasswordHash(const std::string& hash);

  // The processes below the listener: per connection sshd's monitor
  // (root), its unprivileged child and, in a session, zel.
  std::vector<Process> Sessions() const;

 private:
  SshServer() = default;
  bool Setup(const SshServerOptions& options, Started& started);
  void WriteConfigs();
  bool Launch(std::string& why_not);
  std::string RunInNamespace(const std::vector<std::string>& argv) const;

  std::string dir_;
  std::string dropin_;
  bool idle_ = false;        // the server-wide idle limit included
  std::string config_;       // sshd_config
  std::string bare_config_;  // the same without the drop-in (the idle limit kept)
  std::string client_config_;
  std::vector<std::string> settings_;
  std::string pam_sshd_;
  std::string own_server_;  // the account's own sshd_config as shipped, or ""
  int port_ = 0;
  pid_t listener_ = -1;
  bool own_namespace_ = true;  // false: a real account made with useradd
  bool made_account_ = false;
  bool made_run_sshd_ = false;
};

// A loopback port nobody listens on at the moment.
int FreeLoopbackPort();

// The local port of the TCP connection from `client` (an ssh process) to
// the server's port; 0 when it has none. zel's SSH_CONNECTION names it.
int ClientPort(pid_t client, int server_port);
// The zel of the session that `client` (an ssh process) opened: found by
// the client's source port in zel's SSH_CONNECTION. 0 when there is none.
pid_t ZelOfClient(const SshServer& server, pid_t client);
// The processes of the session whose zel is `zel`: zel, the unprivileged
// sshd above it and the monitor above that (missing ones are left out).
std::vector<pid_t> SessionOf(const SshServer& server, pid_t zel);
// /proc/<pid>/environ, one "NAME=value" each; empty once it has gone.
std::vector<std::string> EnvironmentOf(pid_t pid);
bool Alive(pid_t pid);  // running, not a zombie

// A program run to its end without a terminal: `input` on its standard
// input, standard output and error together in `out`. Killed after
// `timeout_ms`, when `status` is -1.
struct CommandResult {
  int status = -1;
  std::string out;
};
CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input = {}, int timeout_ms = 10000,
                         const std::vector<std::string>& environment = {});

}  // namespace zel::e2e
