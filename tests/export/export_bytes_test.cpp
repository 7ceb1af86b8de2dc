// The export's bytes, made in memory as every edition makes them: each .ans
// read back into cells is the reader's screen at the same point of the
// walkthrough, with the SAUCE record its article's; each text holds the
// screens' rows. No file, no process: the fast tests catch an export that
// names or draws the wrong thing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "console/renderer.hpp"
#include "export/export.hpp"
#include "support/export_screens.hpp"

namespace zel::test {
namespace {

// Every file of one export, by name, in the order it came.
struct KeptFiles final : ExportSink {
  std::map<std::string, std::string> files;
  std::vector<std::string> order;
  std::size_t stop_after = 0;  // 0: take them all
  bool Take(std::string_view name, std::string_view bytes) override {
    order.emplace_back(name);
    files.emplace(name, bytes);
    return stop_after == 0 || order.size() < stop_after;
  }
};

const KeptFiles& TheExport() {
  static const KeptFiles* kept = [] {
    auto* k = new KeptFiles;
    if (!ExportIssue(*k)) k->files.clear();
    return k;
  }();
  return *kept;
}

// An .ans file's screen: the cells its pens and glyphs give, until the reset
// before the EOF byte. Nullopt-like empty `error` on success.
struct ReadBack {
  Screen cells{};
  std::string error;
  std::size_t end = 0;  // where the EOF byte stands
};
ReadBack ReadAnsi(std::string_view bytes) {
  ReadBack r;
  TextAttribute pen = 0x07;
  int cell = 0;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != '\x1a') {
    if (bytes.substr(at, 4) == "\x1b[0m" && cell == kScreenWidth * kScreenHeight) {
      at += 4;
      continue;
    }
    if (bytes[at] == '\x1b') {
      const std::size_t m = bytes.find('m', at);
      if (bytes.substr(at, 4) != "\x1b[0;" || m == std::string_view::npos) {
        r.error = "a sequence that is no full pen at byte " + std::to_string(at);
        return r;
      }
      int fg = 0, bg = 0;
      bool bright = false, blink = false;
      std::string params(bytes.substr(at + 4, m - at - 4));
      for (std::size_t p = 0; p < params.size();) {
        const int n = std::atoi(params.c_str() + p);
        if (n == 1) bright = true;
        if (n == 5) blink = true;
        if (n >= 30 && n <= 37) fg = AnsiColor(n - 30);
        if (n >= 40 && n <= 47) bg = AnsiColor(n - 40);
        const std::size_t semi = params.find(';', p);
        p = semi == std::string::npos ? params.size() : semi + 1;
      }
      pen = static_cast<TextAttribute>((blink ? 0x80 : 0) | bg << 4 | (bright ? 8 : 0) | fg);
      at = m + 1;
      continue;
    }
    if (cell >= kScreenWidth * kScreenHeight) {
      r.error = "more than 2000 cells";
      return r;
    }
    r.cells[cell / kScreenWidth][cell % kScreenWidth] = {static_cast<std::uint8_t>(bytes[at]), pen};
    ++cell;
    ++at;
  }
  if (cell != kScreenWidth * kScreenHeight) r.error = std::to_string(cell) + " cells";
  r.end = at;
  return r;
}

// The cells that differ, as "col,row" of the first few; "" when none.
std::string Differences(const Screen& got, const Screen& want) {
  std::string out;
  int count = 0;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const Cell g = got[y][x], w = want[y][x];
      // A blank is a blank in any glyph the reader writes one with.
      const bool same =
          g.attribute == w.attribute && (g.glyph == w.glyph || (IsBlankGlyph(g.glyph) && IsBlankGlyph(w.glyph)));
      if (!same && count++ < 5) out += std::to_string(x + 1) + "," + std::to_string(y + 1) + " ";
    }
  }
  return out;
}

std::string Field(std::string_view record, std::size_t at, std::size_t size) {
  std::string text(record.substr(at, size));
  return text.erase(text.find_last_not_of(' ') + 1);
}

TEST(ExportBytes, EveryFileInOrder) {
  const KeptFiles& e = TheExport();
  ASSERT_FALSE(e.files.empty()) << "the export failed";
  std::vector<std::string> want = {"title.ans"};
  for (std::size_t a = 0; a < kArticles; ++a) {
    for (std::size_t p = 1; p <= kIssue.articles[a].pages.size(); ++p) {
      want.push_back(std::string(kExportStems[a]) + "-" + std::to_string(p) + ".ans");
    }
    want.push_back(std::string(kExportStems[a]) + ".txt");
  }
  want.push_back("issue.txt");
  EXPECT_EQ(e.order, want);
  std::vector<std::string> sorted = want;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, ExpectedFiles());
}

// Each .ans read back is the reader's screen, and its SAUCE record names
// the issue or the article and page, and the author.
TEST(ExportBytes, EachAnsIsItsScreenWithItsRecord) {
  const KeptFiles& e = TheExport();
  EXPECT_EQ(std::count_if(e.order.begin(), e.order.end(), [](const std::string& n) { return n.ends_with(".ans"); }),
            static_cast<std::ptrdiff_t>(ExportScreens().size()))
      << "the walkthrough reaches every screen of the export";
  for (const auto& [stem, shot] : ExportScreens()) {
    SCOPED_TRACE(stem + ".ans");
    const auto file = e.files.find(stem + ".ans");
    ASSERT_NE(file, e.files.end());
    const std::string_view bytes = file->second;
    const ReadBack read = ReadAnsi(bytes);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(Differences(read.cells, shot.cells), "");
    ASSERT_EQ(bytes.size(), read.end + 1 + kSauceSize) << "the EOF byte, then the record";
    const std::string_view record = bytes.substr(read.end + 1);
    EXPECT_EQ(record.substr(0, 7), "SAUCE00");
    EXPECT_EQ(Field(record, 7, 35), ExpectedSauceTitle(stem));
    EXPECT_EQ(Field(record, 42, 20), ExpectedSauceAuthor(stem));
    EXPECT_EQ(Field(record, 62, 20), "Zel");
  }
}

TEST(ExportBytes, TextsHoldTheScreensRows) {
  const KeptFiles& e = TheExport();
  std::string issue = ScreenRow(ExportScreens().at("title").cells, 23, true) + "\n\n";
  for (std::size_t a = 0; a < kArticles; ++a) {
    const std::string name = std::string(kExportStems[a]) + ".txt";
    SCOPED_TRACE(name);
    ASSERT_TRUE(e.files.count(name));
    const std::string& text = e.files.at(name);
    EXPECT_EQ(Lines(text), ExpectedTextLines(a));
    EXPECT_EQ(text.back(), '\n');
    issue += (a > 0 ? "\f\n" : "") + text;
  }
  ASSERT_TRUE(e.files.count("issue.txt"));
  EXPECT_EQ(e.files.at("issue.txt"), issue);
  EXPECT_EQ(IssueText(), issue);
}

TEST(ExportBytes, ASinkThatRefusesStopsIt) {
  KeptFiles refusing;
  refusing.stop_after = 3;
  EXPECT_FALSE(ExportIssue(refusing));
  EXPECT_EQ(refusing.order.size(), 3U) << "nothing offered after the refusal";
}

// What no screen of the reader has: a blinking cell is blink (SGR 5) with
// no iCE flag, and a file that does not fit its buffer says so.
TEST(AnsiFormat, BlinkAndAFullBuffer) {
  Screen screen{};
  for (auto& row : screen) std::fill(std::begin(row), std::end(row), Cell{' ', 0x07});
  screen[0][1] = {'A', 0x8C};  // light red on black, blinking
  char buffer[kAnsiCapacity];
  ByteSink out{buffer};
  const std::string_view bytes = FormatAnsi(screen, {"t", "a", "g", "20261223"}, out);
  EXPECT_EQ(bytes.substr(0, 26), std::string_view("\x1b[0;37;40m \x1b[0;1;5;31;40mA"));
  EXPECT_EQ(bytes[bytes.size() - 128 + 105], '\0') << "no iCE flag";
  char small[64];
  ByteSink cut{small};
  FormatAnsi(screen, {}, cut);
  EXPECT_TRUE(cut.overflow);
  EXPECT_EQ(cut.size, sizeof small);
}

}  // namespace
}  // namespace zel::test
