#include "export/write_files.hpp"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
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

// Every byte to `fd`, through short writes and signals; 0 or the error.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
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
    // A temporary of this name is one that a zel of the same process id
    // left behind, cut short: it is no one else's.
    int fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST && unlink(temporary) == 0) {
      fd = open(temporary, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    }
    if (fd < 0) return Fail("cannot write into", folder, errno);
    int error = WriteAll(fd, bytes);
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && rename(temporary, path) != 0) error = errno;
    if (error != 0) {
      unlink(temporary);
      return Fail("cannot write", path, error);
    }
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
