#include "export/write_files.hpp"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "export/export.hpp"

namespace zel {
namespace {

void Complain(std::string_view what, const char* name, int error) {
  fprintf(stderr, "zel: %.*s %s: %s\n", static_cast<int>(what.size()), what.data(), name, strerror(error));
}

// Every byte to `fd`, through short writes and signals, and waiting where
// `fd` is non-blocking and full (a pipe whose reader is behind); 0 or the
// error.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      struct pollfd out = {fd, POLLOUT, 0};
      if (poll(&out, 1, -1) < 0 && errno != EINTR) return errno;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// "<folder>/<name>" into `path`; false when it does not fit.
bool JoinPath(char (&path)[4096], const char* folder, std::string_view name) {
  const int n = snprintf(path, sizeof path, "%s/%.*s", folder, static_cast<int>(name.size()), name.data());
  return n > 0 && static_cast<std::size_t>(n) < sizeof path;
}

// The temporary being written under a name, removed when a signal ends the
// export (SIGINT, SIGTERM, SIGHUP), which then ends by that signal.
char temporary_path[4096];
volatile sig_atomic_t temporary_named = 0;

void RemoveTemporaryAndEnd(int sig) {
  if (temporary_named) unlink(temporary_path);
  signal(sig, SIG_DFL);
  raise(sig);
}

void RemoveTemporaryOnSignals() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) {
    struct sigaction action = {};
    action.sa_handler = RemoveTemporaryAndEnd;
    sigemptyset(&action.sa_mask);
    sigaction(sig, &action, nullptr);
  }
}

// Names `path` as the temporary that a signal removes, or none (nullptr).
void NameTemporary(const char* path) {
  temporary_named = 0;
  if (path == nullptr) return;
  snprintf(temporary_path, sizeof temporary_path, "%s", path);
  temporary_named = 1;
}

// Removes the temporaries of `name` (".NAME.PID.tmp") that an export killed
// outright left in `folder`: those whose process is gone.
void RemoveStaleTemporaries(const char* folder, std::string_view name) {
  DIR* dir = opendir(folder);
  if (dir == nullptr) return;
  while (const struct dirent* entry = readdir(dir)) {
    const std::string_view found = entry->d_name;
    const std::size_t pid_at = name.size() + 2;
    if (found.size() <= pid_at + 4 || found[0] != '.' || found.substr(1, name.size()) != name ||
        found[name.size() + 1] != '.' || found.substr(found.size() - 4) != ".tmp") {
      continue;
    }
    const std::string_view digits = found.substr(pid_at, found.size() - 4 - pid_at);
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) {
      continue;
    }
    const long pid = strtol(digits.data(), nullptr, 10);
    if (pid == static_cast<long>(getpid()) || kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    char path[4096];
    if (JoinPath(path, folder, found)) unlink(path);
  }
  closedir(dir);
}

struct FolderWriter final : ExportSink {
  const char* folder;
  int status = 0;

  explicit FolderWriter(const char* f) : folder(f) {}

  bool Fail(std::string_view what, const char* name, int error) {
    Complain(what, name, error);
    status = 1;
    return false;
  }

  bool Take(std::string_view name, std::string_view bytes) override {
    char path[4096], temporary[4096];
    char hidden[64];
    snprintf(hidden, sizeof hidden, ".%.*s.%ld.tmp", static_cast<int>(name.size()), name.data(),
             static_cast<long>(getpid()));
    if (!JoinPath(path, folder, name) || !JoinPath(temporary, folder, hidden)) {
      return Fail("cannot write into", folder, ENAMETOOLONG);
    }
    RemoveStaleTemporaries(folder, name);
    // Written with no name at all where the file system can (O_TMPFILE), so
    // that not even SIGKILL leaves a part behind, then linked under the
    // temporary's name and renamed over the file's own.
    int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    const bool unnamed = fd >= 0;
    if (!unnamed) {
      // A temporary of this name is one that a zel of the same process id
      // left behind, cut short: it is no one else's.
      NameTemporary(temporary);
      fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd < 0 && errno == EEXIST && unlink(temporary) == 0) {
        fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      }
      if (fd < 0) {
        NameTemporary(nullptr);
        return Fail("cannot write into", folder, errno);
      }
    }
    int error = WriteAll(fd, bytes);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (error == 0 && unnamed) {
      char proc_path[64];
      snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
      NameTemporary(temporary);
      unlink(temporary);  // one of this process id's, cut short
      if (linkat(AT_FDCWD, proc_path, AT_FDCWD, temporary, AT_SYMLINK_FOLLOW) != 0) error = errno;
    }
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary, path) != 0) error = errno;
    if (error != 0) unlink(temporary);
    NameTemporary(nullptr);
    if (error != 0) return Fail("cannot write", path, error);
    return true;
  }
};

}  // namespace

int WriteExport(const char* folder) {
  if (mkdir(folder, 0777) != 0 && errno != EEXIST) {
    Complain("cannot make the folder", folder, errno);
    return 1;
  }
  struct stat st {};
  if (stat(folder, &st) != 0) {
    Complain("cannot use the folder", folder, errno);
    return 1;
  }
  if (!S_ISDIR(st.st_mode)) {
    Complain("cannot use the folder", folder, ENOTDIR);
    return 1;
  }
  RemoveTemporaryOnSignals();
  FolderWriter writer(folder);
  if (!ExportIssue(writer) && writer.status == 0) {
    fprintf(stderr, "zel: the export did not fit its buffers\n");
    return 1;
  }
  if (writer.status != 0) return writer.status;
  // The renames themselves on the disk too.
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
  return 0;
}

int PrintIssueText() {
  const std::string_view text = IssueText();
  if (text.empty()) {
    fprintf(stderr, "zel: the issue's text did not fit its buffer\n");
    return 1;
  }
  if (const int error = WriteAll(STDOUT_FILENO, text); error != 0) {
    Complain("cannot write", "the standard output", error);
    return 1;
  }
  return 0;
}

}  // namespace zel
