// The console's hot paths, on a terminal that counts the bytes it is given
// and serves input from a buffer.
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <string>

#include "console/console.hpp"
#include "console/console_internal.hpp"
#include "console/key_decoder.hpp"
#include "console/renderer.hpp"
#include "content/issue.hpp"
#include "reader/menu.hpp"
#include "reader/pager.hpp"
#include "reader/reader.hpp"

namespace zel {
namespace {

struct CountingTerminal final : Terminal {
  std::string_view input;
  long long written = 0;
  long long writes = 0;
  struct Exhausted {};

  TextAttribute StartAttribute() override { return 0x07; }
  TerminalSize Size() override { return {kScreenWidth, kScreenHeight}; }
  bool Write(std::string_view bytes) override {
    benchmark::DoNotOptimize(bytes.data());
    written += static_cast<long long>(bytes.size());
    ++writes;
    return true;
  }
  int Read(char* buffer, int size, int timeout_ms) override {
    if (input.empty()) {
      if (timeout_ms < 0) throw Exhausted{};
      clock_ms += timeout_ms;  // the wait runs out
      return 0;
    }
    const int n = std::min(size, static_cast<int>(input.size()));
    std::copy_n(input.data(), n, buffer);
    input.remove_prefix(static_cast<std::size_t>(n));
    return n;
  }
  TerminalEvents TakeEvents() override { return {}; }
  long long MonotonicMs() override { return clock_ms; }
  long long clock_ms = 0;
};

// A console with its own terminal, both static in size: no heap in the loop.
struct Rig {
  CountingTerminal terminal;
  std::unique_ptr<Console> console = std::make_unique<Console>(terminal);
};

// The title screen and the first page of an article: every row changes.
void BM_RenderFullScreenChange(benchmark::State& state) {
  Rig title, page;
  DrawTitleScreen(*title.console);
  ShowPage(*page.console, kIssue.articles[1].pages[0]);
  auto renderer = std::make_unique<Renderer>();
  long long bytes = 0;
  for (auto _ : state) {
    bytes += static_cast<long long>(RenderFrame(*renderer, title.console->cells, 1, 4, {80, 25}, false).size());
    bytes += static_cast<long long>(RenderFrame(*renderer, page.console->cells, 1, 25, {80, 25}, false).size());
  }
  state.SetItemsProcessed(state.iterations() * 2);
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(bytes) / (2.0 * static_cast<double>(state.iterations())));
}
BENCHMARK(BM_RenderFullScreenChange);

// A repaint of random cells in random attributes, all 2000 of them.
void BM_RenderRandomRepaint(benchmark::State& state) {
  Screen screen;
  std::mt19937 random(1);
  for (auto& row : screen) {
    for (Cell& cell : row) cell = {static_cast<std::uint8_t>(random()), static_cast<TextAttribute>(random())};
  }
  auto renderer = std::make_unique<Renderer>();
  long long bytes = 0;
  for (auto _ : state) {
    Invalidate(*renderer);
    bytes += static_cast<long long>(RenderFrame(*renderer, screen, 1, 1, {80, 25}, false).size());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(bytes) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_RenderRandomRepaint);

// One highlight move: the whole bar drawn again, then the frame shown.
void BM_MenuRedrawPresent(benchmark::State& state) {
  Rig rig;
  DrawTitleScreen(*rig.console);
  Present(*rig.console, WaitSite::KeyWaiting);
  const long long before = rig.terminal.written;
  bool second = false;
  for (auto _ : state) {
    DrawMenuBar(*rig.console, second ? MenuHighlight::Item2 : MenuHighlight::Item1);
    Present(*rig.console, WaitSite::KeyWaiting);
    second = !second;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["bytes/frame"] =
      benchmark::Counter(static_cast<double>(rig.terminal.written - before) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_MenuRedrawPresent);

// The same bar drawn again unchanged: the diff finds nothing to send.
void BM_MenuRedrawUnchanged(benchmark::State& state) {
  Rig rig;
  DrawTitleScreen(*rig.console);
  DrawMenuBar(*rig.console, MenuHighlight::Item2);
  Present(*rig.console, WaitSite::KeyWaiting);
  for (auto _ : state) {
    DrawMenuBar(*rig.console, MenuHighlight::Item2);
    Present(*rig.console, WaitSite::KeyWaiting);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["writes"] = benchmark::Counter(static_cast<double>(rig.terminal.writes - 1));
}
BENCHMARK(BM_MenuRedrawUnchanged);

constexpr std::size_t kMiB = 1 << 20;

// 1 MiB of what a terminal sends: text, UTF-8, cursor and function keys in
// CSI and SS3 form, control codes, Esc before a letter, unknown sequences.
std::string MixedInput() {
  // clang-format off
  static const char* const kPieces[] = {
      "hello world ", "\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1bOA", "\x1bOH", "\x1b[15~", "\x1b[1;5C",
      "\xc3\xa9", "\xe2\x96\x84", "\xe2\x82\xac", "\r", "\x08", "\x01", "\x1b" "x", "\x1b[?1;2c", "\x1b[200~",
      "\xff", "Zel 6 ",
  };
  // clang-format on
  std::mt19937 random(7);
  std::string input;
  input.reserve(kMiB + 16);
  while (input.size() < kMiB) input += kPieces[random() % std::size(kPieces)];
  input.resize(kMiB);
  return input;
}

void BM_KeyDecoderMixedMiB(benchmark::State& state) {
  const std::string input = MixedInput();
  long long entries = 0;
  for (auto _ : state) {
    KeyDecoder decoder;
    KeyEntry out[KeyDecoder::kMaxEntries];
    for (const char byte : input) entries += decoder.Feed(static_cast<std::uint8_t>(byte), out);
    entries += decoder.Tick(kEscTimeoutMs, out);
    benchmark::DoNotOptimize(out);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(input.size()));
  state.counters["keys"] = benchmark::Counter(static_cast<double>(entries) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_KeyDecoderMixedMiB)->Unit(benchmark::kMillisecond);

// 1 MiB pasted at a page break: lines of up to 200 characters (longer than
// the editor holds), edits among them, each line ended by Enter, echoed,
// scrolled; one frame at the end.
std::string Paste() {
  std::mt19937 random(3);
  std::string paste;
  paste.reserve(kMiB + 256);
  while (paste.size() < kMiB) {
    const int length = static_cast<int>(random() % 200);
    for (int i = 0; i < length; ++i) {
      const auto r = random() % 100;
      paste += r == 0 ? '\x08' : r == 1 ? '\x04' : r == 2 ? '\x06' : static_cast<char>(' ' + random() % 95);
    }
    paste += '\r';
  }
  return paste;
}

void BM_LineEditorPasteMiB(benchmark::State& state) {
  const std::string paste = Paste();
  Rig rig;
  SetWindow(*rig.console, 1, 4, kScreenWidth, kScreenHeight);
  ClearWindow(*rig.console);
  long long frames = 0;
  for (auto _ : state) {
    rig.terminal.input = paste;
    const long long writes = rig.terminal.writes;
    try {
      for (;;) ReadLine(*rig.console);
    } catch (const CountingTerminal::Exhausted&) {
    }
    frames += rig.terminal.writes - writes;
  }
  state.SetBytesProcessed(state.iterations() * static_cast<long long>(paste.size()));
  state.counters["frames"] = benchmark::Counter(static_cast<double>(frames) / static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LineEditorPasteMiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zel

BENCHMARK_MAIN();
