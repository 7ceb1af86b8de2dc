// The least a full-screen program can do for a key: raw mode, wait in poll,
// read the key, write one small frame. The side-by-side run measures it as
// the floor of CPU time per key and of peak memory on the machine at hand.
// 'q' ends it.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kReady[] = "\x1b[2J\x1b[Hkey echo: ready\r\n";
// What zel sends for a highlight move on its menu bar.
constexpr char kFrame[] = "\x1b[2;6H\x1b[30mNews\x1b[8C\x1b[31mHacking Internet\r\n\n";

bool Put(const char* bytes, unsigned long n) { return write(STDOUT_FILENO, bytes, n) == static_cast<long>(n); }

}  // namespace

int main() {
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return 1;
  termios raw = saved;
  cfmakeraw(&raw);
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  int status = Put(kReady, sizeof kReady - 1) ? 0 : 1;
  for (char keys[128]; status == 0;) {
    pollfd in{STDIN_FILENO, POLLIN, 0};
    if (poll(&in, 1, -1) < 0) continue;
    const long n = read(STDIN_FILENO, keys, sizeof keys);
    if (n <= 0) status = 1;
    if (n <= 0 || keys[0] == 'q') break;
    if (!Put(kFrame, sizeof kFrame - 1)) status = 1;
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return status;
}
