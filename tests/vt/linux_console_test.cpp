// zel on the Linux console. A Debian kernel boots under qemu on a VGA text
// screen (vgacon, 80x25) from an initramfs that runs the built zel on tty1.
// Keys go in through QMP's send-key, so they come through the emulated PS/2
// keyboard and the kernel's keymap turns them into the bytes the console
// sends. The screen comes back from /dev/vcsa1 over the serial line. At each
// step of the walkthrough (the title screen, a highlight move, a page of each
// article, the end wait, Esc) every cell's font position and attribute byte,
// and the cursor, must be those of the virtual console after the same keys,
// and zel must end with the virtual console's exit status.
//
// Exits with 77 (the test's SKIP_RETURN_CODE) when qemu, the kernel or a
// static busybox is missing, except under CI, where that is a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "support/harness.hpp"
#include "support/key_bytes.hpp"
#include "support/processes.hpp"
#include "support/pty_session.hpp"
#include "support/virtual_console.hpp"
#include "support/walkthrough.hpp"

extern char** environ;

namespace zel::vt {
namespace {

using test::Clock;
using test::kScenes;
using test::ReadFile;
using test::SecondsSince;
using test::Shot;
using test::Stroke;
using test::WaitUntil;
using test::Which;

constexpr int kSkipped = 77;
constexpr int kBootTimeoutMs = 180000;  // TCG on a small, busy machine
constexpr int kKvmBootTimeoutMs = 30000;
constexpr int kFirstScreenTimeoutMs = 20000;
constexpr int kScreenTimeoutMs = 8000;

// ---- Processes, files, sockets ----

struct Fd {
  int fd = -1;
  explicit Fd(int f = -1) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) close(fd);
  }
};

// A unix socket listening at `path`; qemu connects to it as it starts, so
// nothing it sends can come before we are there to read it.
int Listen(const std::string& path) {
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (fd < 0 || path.size() >= sizeof address.sun_path) return -1;
  path.copy(address.sun_path, path.size());
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 1) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int Accept(int listener, int timeout_ms) {
  pollfd p{listener, POLLIN, 0};
  if (poll(&p, 1, timeout_ms) <= 0) return -1;
  return accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
}

// Lines over a stream socket.
class Lines {
 public:
  explicit Lines(int fd) : fd_(fd) {}
  bool Send(std::string_view text) {
    while (!text.empty()) {
      const ssize_t n = send(fd_.fd, text.data(), text.size(), MSG_NOSIGNAL);
      if (n <= 0) return false;
      text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }
  // The next line without its CR and LF; nullopt once `deadline` passes or
  // the other end has gone.
  std::optional<std::string> Next(Clock::time_point deadline) {
    for (;;) {
      const std::size_t end = buffer_.find('\n');
      if (end != std::string::npos) {
        std::string line = buffer_.substr(0, end);
        buffer_.erase(0, end + 1);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        seen_ = seen_.substr(seen_.size() > 4000 ? seen_.size() - 4000 : 0) + line + "\n";
        return line;
      }
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      pollfd p{fd_.fd, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, static_cast<int>(left)) <= 0) return std::nullopt;
      char chunk[16384];
      const ssize_t n = recv(fd_.fd, chunk, sizeof chunk, 0);
      if (n <= 0) return std::nullopt;
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }
  // The last few thousand characters of what came, for failure messages.
  const std::string& Seen() const { return seen_; }
  // Lines up to and including the first that starts with `prefix`.
  std::optional<std::string> Until(std::string_view prefix, Clock::time_point deadline) {
    while (auto line = Next(deadline)) {
      if (line->starts_with(prefix)) return line;
    }
    return std::nullopt;
  }

 private:
  Fd fd_;
  std::string buffer_;
  std::string seen_;
};

Clock::time_point In(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

// ---- The console as /dev/vcsa1 gives it ----

// The header's rows, columns and cursor (0-based there, 1-based here), then
// for every cell its font position and attribute byte.
struct VcsaScreen {
  int rows = 0, cols = 0;
  int cursor_x = 0, cursor_y = 0;
  Screen cells{};
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

std::optional<VcsaScreen> ParseVcsa(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  if (hex.size() % 2 != 0 || bytes.size() < 4) return std::nullopt;
  VcsaScreen s;
  s.rows = bytes[0];
  s.cols = bytes[1];
  s.cursor_x = bytes[2] + 1;
  s.cursor_y = bytes[3] + 1;
  if (s.rows != kScreenHeight || s.cols != kScreenWidth) return s;  // the caller reports the size
  if (bytes.size() != 4 + 2 * static_cast<std::size_t>(kScreenWidth * kScreenHeight)) return std::nullopt;
  for (int i = 0; i < kScreenWidth * kScreenHeight; ++i) {
    s.cells[i / kScreenWidth][i % kScreenWidth] = {bytes[4 + 2 * static_cast<std::size_t>(i)],
                                                   bytes[5 + 2 * static_cast<std::size_t>(i)]};
  }
  return s;
}

// What the console shows. The default VGA font is code page 437, so a
// cell's font position is its byte, and its attribute byte holds the PC
// colors and blink as the virtual console's does.
test::SeenScreen Seen(const VcsaScreen& vcsa) {
  test::SeenScreen seen;
  for (int row = 1; row <= kScreenHeight; ++row) {
    for (int col = 1; col <= kScreenWidth; ++col) {
      const Cell cell = vcsa.cells[row - 1][col - 1];
      seen.At(col, row) = {kCp437ToUnicode[cell.glyph], Foreground(cell.attribute), Background(cell.attribute),
                           Blinks(cell.attribute)};
    }
  }
  seen.cursor = {vcsa.cursor_x, vcsa.cursor_y};
  return seen;
}

// How the console differs from the virtual console; "" when it shows what
// the virtual console holds.
std::string Differences(const VcsaScreen& seen, const Shot& want) {
  if (seen.rows != kScreenHeight || seen.cols != kScreenWidth) {
    return "  the console is " + std::to_string(seen.cols) + "x" + std::to_string(seen.rows) + ", not 80x25\n";
  }
  return test::Differences(Seen(seen), want);
}

// ---- The machine ----

// KVM where the processor virtualizes (vmx or svm): a /dev/kvm without
// them (a KVM that is itself paravirtualized) boots no stock kernel. TCG
// otherwise; ZEL_VT_ACCEL=kvm or tcg chooses.
std::string Accelerator() {
  if (const char* chosen = std::getenv("ZEL_VT_ACCEL"); chosen != nullptr && *chosen != '\0') return chosen;
  if (access("/dev/kvm", R_OK | W_OK) != 0) return "tcg";
  std::istringstream cpuinfo(ReadFile("/proc/cpuinfo"));
  for (std::string line; std::getline(cpuinfo, line);) {
    if (!line.starts_with("flags")) continue;
    std::istringstream flags(line);
    for (std::string flag; flags >> flag;) {
      if (flag == "vmx" || flag == "svm") return "kvm";
    }
    break;
  }
  return "tcg";
}

// The qcodes of a stroke, one key each.
std::optional<std::vector<std::string>> Qcodes(const Stroke& key) {
  switch (key.kind) {
    case Stroke::Right: return std::vector<std::string>{"right"};
    case Stroke::Left: return std::vector<std::string>{"left"};
    case Stroke::Enter: return std::vector<std::string>{"ret"};
    case Stroke::Esc: return std::vector<std::string>{"esc"};
    case Stroke::Text: break;
  }
  std::vector<std::string> codes;
  for (const char c : key.text) {
    if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
      codes.emplace_back(1, c);
    } else if (c == ' ') {
      codes.emplace_back("spc");
    } else {
      return std::nullopt;
    }
  }
  return codes;
}

class Machine {
 public:
  // Boots `kernel` with `initrd`; false with the reason in `why`.
  bool Boot(const std::string& kernel, const std::string& initrd, const std::string& accel, int timeout_ms,
            std::string& why) {
    log_ = dir_.path + "/qemu.log";
    const Fd serial_listener(Listen(dir_.path + "/serial"));
    const Fd qmp_listener(Listen(dir_.path + "/qmp"));
    if (serial_listener.fd < 0 || qmp_listener.fd < 0) {
      why = "cannot listen on unix sockets in " + dir_.path;
      return false;
    }
    std::vector<std::string> argv = {
        "qemu-system-x86_64", "-accel", accel, "-cpu", "max", "-m", "256", "-smp", "1",
        // Nothing but the VGA (text mode, as the BIOS leaves it), the PC's own
        // keyboard controller and our serial line.
        "-nodefaults", "-vga", "std", "-display", "none", "-no-reboot", "-kernel", kernel, "-initrd", initrd,
        // Kernel messages go to the serial line only, and few of them; the
        // screen never blanks; a panic ends qemu.
        "-append", "console=ttyS0 quiet loglevel=1 consoleblank=0 vt.default_utf8=1 panic=-1", "-chardev",
        "socket,id=serial,path=" + dir_.path + "/serial", "-serial", "chardev:serial", "-chardev",
        "socket,id=qmp,path=" + dir_.path + "/qmp", "-mon", "chardev=qmp,mode=control"};
    if (accel == "kvm") argv.insert(argv.begin() + 3, {"-accel", "tcg"});  // should KVM fail to start
    const int serial = qemu_.Start(argv, {}, -1, log_) ? Accept(serial_listener.fd, 20000) : -1;
    const int qmp = serial < 0 ? -1 : Accept(qmp_listener.fd, 20000);
    serial_ = std::make_unique<Lines>(serial);
    qmp_ = std::make_unique<Lines>(qmp);
    if (qmp < 0 || !qmp_->Until("{\"QMP\"", In(20000)) || !Qmp("{\"execute\":\"qmp_capabilities\"}")) {
      why = "qemu did not start: " + ReadFile(log_);
      return false;
    }
    const auto drivers = serial_->Until("console-driver ", In(timeout_ms));
    if (drivers) console_drivers_ = drivers->substr(15);
    if (!drivers || !serial_->Until("ready", In(timeout_ms))) {
      why = "the guest did not come up within " + std::to_string(timeout_ms / 1000) + " s; qemu: " + ReadFile(log_) +
            "\nthe serial line:\n" + serial_->Seen();
      return false;
    }
    return true;
  }

  // Starts zel on tty1 once `left` (printf %b escapes) is written there, as
  // an earlier program would have left it.
  bool StartZel(std::string_view left = "") {
    return serial_->Send("start " + std::string(left) + "\n") && serial_->Until("zel-started", In(10000));
  }

  // Writes `bytes` (printf %b escapes) to tty1, as a program run after zel.
  bool Write(std::string_view bytes) {
    return serial_->Send("write " + std::string(bytes) + "\n") && serial_->Until("written", In(10000));
  }

  // The guest is told to power off; qemu is stopped should it not end.
  ~Machine() {
    if (!qemu_.Running()) return;
    if (serial_) serial_->Send("off\n");
    WaitUntil([&] { return !qemu_.Running(); }, 5000, 20);
  }

  // The kernel's console drivers, as /sys/class/vtconsole names them.
  const std::string& ConsoleDrivers() const { return console_drivers_; }

  // Presses and releases each key in turn; qemu holds each for 100 ms.
  bool Press(const Stroke& key) {
    const auto codes = Qcodes(key);
    if (!codes) return false;
    for (const std::string& code : *codes) {
      if (!Qmp(R"({"execute":"send-key","arguments":{"keys":[{"type":"qcode","data":")" + code + R"("}]}})")) {
        return false;
      }
    }
    // A lone Esc is taken once no more bytes follow it for a while.
    if (key.kind == Stroke::Esc) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return true;
  }

  // Presses the keys together, the first held while the next goes down.
  bool Chord(const std::vector<std::string>& codes) {
    std::string keys;
    for (const std::string& code : codes) {
      keys += (keys.empty() ? "" : ",") + std::string(R"({"type":"qcode","data":")") + code + "\"}";
    }
    return Qmp(R"({"execute":"send-key","arguments":{"keys":[)" + keys + "]}}");
  }

  // Each request is numbered, so the reply to one that ran out of time is
  // never taken for a later one's.
  std::optional<VcsaScreen> ReadScreen() {
    const std::string number = std::to_string(++screens_);
    if (!serial_->Send("screen " + number + "\n") || !serial_->Until("screen-begin " + number, In(10000))) {
      return std::nullopt;
    }
    std::string hex;
    while (auto line = serial_->Next(In(10000))) {
      if (*line == "screen-end") return ParseVcsa(hex);
      hex += *line;
    }
    return std::nullopt;
  }

  // zel's exit status once it has ended.
  std::optional<int> ExitStatus() {
    if (!serial_->Send("status\n")) return std::nullopt;
    const auto line = serial_->Until("zel-", In(10000));
    if (!line || !line->starts_with("zel-exit ")) return std::nullopt;
    return std::atoi(line->c_str() + 9);
  }

 private:
  // A QMP command; true when it returned.
  bool Qmp(const std::string& command) {
    if (!qmp_->Send(command + "\n")) return false;
    while (auto line = qmp_->Next(In(10000))) {
      if (line->starts_with("{\"return\"")) return true;
      if (line->starts_with("{\"error\"")) return false;
    }
    return false;
  }

  test::TempDir dir_{"zel-vt"};
  std::string log_;
  test::Child qemu_;
  std::unique_ptr<Lines> serial_, qmp_;
  int screens_ = 0;
  std::string console_drivers_;
};

// ---- The walkthrough ----

// Boots under KVM where it can run, else TCG; once more under TCG should KVM
// not get the kernel to start zel.
std::unique_ptr<Machine> BootMachine(const std::string& kernel, const std::string& initrd, std::string& why) {
  std::string accel = Accelerator();
  auto machine = std::make_unique<Machine>();
  if (!machine->Boot(kernel, initrd, accel, accel == "kvm" ? kKvmBootTimeoutMs : kBootTimeoutMs, why) &&
      accel == "kvm") {
    std::cout << "KVM did not boot the kernel (" << why << "); TCG now\n";
    accel = "tcg";
    machine = std::make_unique<Machine>();
    why.clear();
    machine->Boot(kernel, initrd, accel, kBootTimeoutMs, why);
  }
  std::cout << "accelerator: " << accel << "\n";
  return why.empty() ? std::move(machine) : nullptr;
}

// The one guest the tests share, booted by the first that asks: a part
// missing (the test skips, or fails under CI) or a failure, or the machine.
struct Guest {
  std::string missing, failed;
  std::unique_ptr<Machine> machine;
};

Guest BootGuest() {
  Guest g;
  const std::string kernel = std::string(ZEL_VT_KERNEL_DIR) + "/vmlinuz";
  if (Which("qemu-system-x86_64").empty()) {
    g.missing = "qemu-system-x86_64 is not installed (the package qemu-system-x86, in scripts/packages.txt)";
    return g;
  }
  if (access(kernel.c_str(), R_OK) != 0) {
    g.missing = "no kernel at " + kernel + ": tests/vt/fetch_kernel.sh " + ZEL_VT_KERNEL_DIR + " fetches it";
    return g;
  }
  const auto zel = test::FindProgram(ZEL_BUILT_BINARY);
  if (!zel) {
    g.failed = std::string("zel is not built at ") + ZEL_BUILT_BINARY;
    return g;
  }
  static test::TempDir dir("zel-vt");
  const std::string initrd = dir.path + "/initramfs.gz";
  const test::Result built = test::Run({ZEL_VT_INITRAMFS_SCRIPT, *zel, initrd}, {}, 120000);
  if (built.status == 2) g.missing = built.out;
  if (built.status != 0) {
    g.failed = built.out;
    return g;
  }
  std::cout << "kernel: " << ReadFile(std::string(ZEL_VT_KERNEL_DIR) + "/vmlinuz.package");
  const auto start = Clock::now();
  g.machine = BootMachine(kernel, initrd, g.failed);
  if (!g.machine) return g;
  std::cout << "booted in " << SecondsSince(start) << " s, console drivers: " << g.machine->ConsoleDrivers() << "\n";
  return g;
}

const Guest& TheGuest() {
  static const Guest guest = BootGuest();
  return guest;
}

// Reads the console until it shows `want` or `timeout_ms` runs out: "" when
// it did, else how it differs.
std::string AwaitScreen(Machine& machine, const Shot& want, int timeout_ms) {
  std::string differences = "  no screen came over the serial line\n";
  WaitUntil(
      [&] {
        const auto seen = machine.ReadScreen();
        if (seen) differences = Differences(*seen, want);
        return seen && differences.empty();
      },
      timeout_ms, 50);
  return differences;
}

bool Strict() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && *ci != '\0' && std::string_view(ci) != "false";
}

// The guest, booted once for the suite, as `machine`. Under CI a missing
// part fails each test; elsewhere it skips it.
class LinuxConsole : public testing::Test {
 protected:
  static void SetUpTestSuite() { guest = &TheGuest(); }

  void SetUp() override {
    if (!guest->missing.empty()) {
      if (Strict()) FAIL() << guest->missing;
      GTEST_SKIP() << guest->missing;
    }
    ASSERT_TRUE(guest->machine) << guest->failed;
    machine = guest->machine.get();
  }

  static inline const Guest* guest = nullptr;
  Machine* machine = nullptr;
};

TEST_F(LinuxConsole, WalkthroughOnTty1ShowsTheVirtualConsole) {
  // vgacon: the VGA's own text mode, as on a PC booted without a framebuffer.
  ASSERT_NE(machine->ConsoleDrivers().find("VGA+"), std::string::npos) << machine->ConsoleDrivers();
  ASSERT_TRUE(machine->StartZel());

  const auto walk = Clock::now();
  std::optional<int> want_status;
  for (std::size_t i = 0; i < kScenes.size(); ++i) {
    const test::Scene& scene = kScenes[i];
    for (const Stroke& key : test::KeysIntoScene(i)) ASSERT_TRUE(machine->Press(key)) << "qemu took no key";
    const Shot want = test::VirtualConsoleAfter(test::KeysToScene(i));
    want_status = want.exit_status;
    const std::string differences = AwaitScreen(*machine, want, i == 0 ? kFirstScreenTimeoutMs : kScreenTimeoutMs);
    // Later steps still run: each shows what the console makes of its screen.
    EXPECT_TRUE(differences.empty()) << "the console does not show " << scene.title << " (" << scene.name << "):\n"
                                     << differences;
  }
  ASSERT_TRUE(want_status) << "the virtual console did not end after the walkthrough";
  std::optional<int> status;
  EXPECT_TRUE(WaitUntil([&] { return (status = machine->ExitStatus()).has_value(); }, 10000, 50))
      << "zel did not end after Esc";
  EXPECT_EQ(status, want_status);
  std::cout << "walkthrough in " << SecondsSince(walk) << " s\n";
}

// Ctrl+Pause, which the console's keymap makes Break (the PC keyboard's
// Ctrl-Break), at each kind of wait, on a console an earlier program left in
// its 8-bit character set (ESC % @, as unicode_stop or a binary cat leaves
// it) or with the application keypad on (ESC =): zel runs afresh for each,
// every screen on the way is exact, and the break ends it as Ctrl-C does.
TEST_F(LinuxConsole, CtrlPauseIsCtrlBreakAtEveryWaitWhateverAnEarlierProgramLeft) {
  using Chords = std::vector<std::vector<std::string>>;
  const struct {
    const char* wait;
    const char* left;  // printf %b escapes
    Chords presses;
    std::vector<Stroke> keys;  // the same keys for the virtual console
  } cases[] = {
      {"the menu", "\\033%@", {}, {}},
      // With NumLock off the keypad's 6 is Right: at the menu it goes on to
      // the second item, at a page break it types nothing.
      // (In UTF-8, as the console was before the case above gave it back its 8-bit set.)
      {"a page break", "\\033%G\\033=", {{"kp_6"}, {"kp_enter"}, {"kp_6"}}, {test::kRight, test::kEnter, test::kRight}},
      {"the end wait",
       "\\033%@\\033=",
       {{"ret"}, {"ret"}, {"ret"}, {"ret"}},
       {test::kEnter, test::kEnter, test::kEnter, test::kEnter}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.wait << ", left " << c.left);
    ASSERT_TRUE(machine->StartZel(c.left));
    // Keys wait for the title screen: before raw mode the console would echo them.
    EXPECT_EQ(AwaitScreen(*machine, test::VirtualConsoleAfter(""), kFirstScreenTimeoutMs), "");
    for (const auto& chord : c.presses) ASSERT_TRUE(machine->Chord(chord)) << "qemu took no key";
    EXPECT_EQ(AwaitScreen(*machine, test::VirtualConsoleAfter(c.keys), kScreenTimeoutMs), "");
    ASSERT_TRUE(machine->Chord({"ctrl", "pause"})) << "qemu took no key";
    std::vector<Stroke> then_break = c.keys;
    then_break.push_back({Stroke::Text, test::kCtrlCBytes});
    const Shot broken = test::VirtualConsoleAfter(then_break);
    ASSERT_EQ(broken.exit_status, kBreakStatus);
    EXPECT_EQ(AwaitScreen(*machine, broken, kScreenTimeoutMs), "");
    std::optional<int> status;
    EXPECT_TRUE(WaitUntil([&] { return (status = machine->ExitStatus()).has_value(); }, 10000, 50))
        << "zel did not end after Ctrl+Pause";
    EXPECT_EQ(status, kBreakStatus);
    // The console's character set as zel found it: a two-byte "é" written at
    // the left edge takes two cells in the 8-bit set, one in UTF-8.
    ASSERT_TRUE(machine->Write("\\r\\0303\\0251"));
    const auto after = machine->ReadScreen();
    ASSERT_TRUE(after);
    const bool eight_bit = std::string_view(c.left).starts_with("\\033%@");
    EXPECT_EQ(after->cursor_x, eight_bit ? 3 : 2) << (eight_bit ? "the 8-bit set given back" : "UTF-8 as found");
  }
}

}  // namespace
}  // namespace zel::vt

// A skipped test exits with the code ctest takes for a skip, not 0.
int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (RUN_ALL_TESTS() != 0) return 1;
  return testing::UnitTest::GetInstance()->skipped_test_count() > 0 ? zel::vt::kSkipped : 0;
}
