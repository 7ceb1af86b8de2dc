// The export: the reader's own screens, drawn by DrawTitleScreen and
// ShowPage on a console whose terminal keeps nothing, as ANSI files, and
// their words as text.
#include <algorithm>
#include <array>
#include <optional>

#include "console/console.hpp"
#include "console/cp437.hpp"
#include "content/issue.hpp"
#include "export/export.hpp"
#include "reader/layout.hpp"
#include "reader/pager.hpp"
#include "reader/reader.hpp"

namespace zel {
namespace {

// A terminal that takes every frame and keeps none: the console draws its
// cells as on any other, and nothing reaches a screen. The export never
// waits for a key, so nothing is ever read.
struct BlankTerminal final : Terminal {
  TextAttribute StartAttribute() override { return 0x07; }  // light gray on black, as a terminal's default
  TerminalSize Size() override { return {kScreenWidth, kScreenHeight}; }
  bool Write(std::string_view) override { return true; }
  int Read(char*, int, int) override { return -1; }
  TerminalEvents TakeEvents() override { return {}; }
  long long MonotonicMs() override { return 0; }
};

// Every export of a version is the same: its SAUCE records carry the
// release's date.
constexpr std::string_view kDate = ZEL_EXPORT_DATE;
static_assert(kDate.size() == 8);
constexpr std::string_view kGroup = "Zel";  // the magazine

// The title bar's two texts: the issue's title, and the credit, "Compiled
// by <editor> <year>".
std::string_view IssueTitle() { return kIssue.title_bar_words[0]; }
std::string_view Editor() {
  std::string_view credit = kIssue.title_bar_words[1];
  credit.remove_prefix(std::min(credit.find(" by ") + 4, credit.size()));
  return credit.substr(0, credit.rfind(' '));
}

// The buffers, in static storage: an export draws and formats without the heap.
BlankTerminal terminal;
std::optional<Console> console;
char ansi_buffer[kAnsiCapacity];
char article_buffer[32 * 1024];
char issue_buffer[96 * 1024];

void PutUtf8(ByteSink& out, char32_t c) {
  char bytes[3];
  out.Put(std::string_view(bytes, static_cast<std::size_t>(EncodeUtf8Bmp(c, bytes))));
}

// Row `row` of the screen as text, trailing blanks cut. The reader's text
// rows are ASCII; any other glyph would go as its Unicode character.
void PutRow(ByteSink& out, const Screen& screen, int row, bool trim_left = false) {
  const Cell* cells = screen[row - 1];
  int first = 0, end = kScreenWidth;
  while (end > 0 && IsBlankGlyph(cells[end - 1].glyph)) --end;
  while (trim_left && first < end && IsBlankGlyph(cells[first].glyph)) ++first;
  for (int x = first; x < end; ++x) PutUtf8(out, IsBlankGlyph(cells[x].glyph) ? U' ' : kCp437ToUnicode[cells[x].glyph]);
  out.Put('\n');
}

bool RowIsBlank(const Screen& screen, int row) {
  for (const Cell cell : screen[row - 1]) {
    if (!IsBlankGlyph(cell.glyph)) return false;
  }
  return true;
}

// A page's rows in the page window, down to its last row with text.
void PutPage(ByteSink& out, const Screen& screen) {
  int last = kScreenHeight;
  while (last >= kPageTop && RowIsBlank(screen, last)) --last;
  for (int row = kPageTop; row <= last; ++row) PutRow(out, screen, row);
}

constexpr std::string_view kPageBreak = "\f\n";

void PutDecimal(ByteSink& out, int n) {
  if (n >= 10) PutDecimal(out, n / 10);
  out.Put(static_cast<char>('0' + n % 10));
}

// A short text made in place: a file's name, a page's SAUCE title.
struct ShortText {
  char text[48];
  std::size_t size = 0;
  std::string_view View() const { return {text, size}; }
};

// "<stem>-<n>.ans", or "<stem>.txt" without a page.
ShortText FileName(std::string_view stem, int page, std::string_view extension) {
  ShortText name;
  ByteSink out{name.text};
  out.Put(stem);
  if (page > 0) {
    out.Put('-');
    PutDecimal(out, page);
  }
  out.Put(extension);
  name.size = out.size;
  return name;
}

// "Hacking Internet, page 2 of 6".
ShortText PageTitle(std::string_view name, int page, int pages) {
  ShortText title;
  ByteSink out{title.text};
  out.Put(name);
  out.Put(", page ");
  PutDecimal(out, page);
  out.Put(" of ");
  PutDecimal(out, pages);
  title.size = out.size;
  return title;
}

bool TakeAnsi(ExportSink& sink, std::string_view name, const SauceFields& fields) {
  ByteSink out{ansi_buffer};
  const std::string_view bytes = FormatAnsi(console->cells, fields, out);
  return !out.overflow && sink.Take(name, bytes);
}

}  // namespace

bool ExportIssue(ExportSink& sink) {
  console.emplace(terminal);
  ByteSink issue{issue_buffer};
  DrawTitleScreen(*console);
  PutRow(issue, console->cells, kTitleBarTextRow, true);
  if (!TakeAnsi(sink, "title.ans", {IssueTitle(), Editor(), kGroup, kDate})) return false;
  for (std::size_t a = 0; a < kArticles; ++a) {
    const Article& record = kIssue.articles[a];
    const std::string_view stem = record.stem;
    const std::span<const Page> pages = record.pages;
    ByteSink article{article_buffer};
    for (std::size_t p = 0; p < pages.size(); ++p) {
      ShowPage(*console, pages[p]);
      if (p == 0) {
        PutRow(article, console->cells, kTopBarTextRow, true);
        article.Put('\n');
      } else {
        article.Put(kPageBreak);
      }
      PutPage(article, console->cells);
      const int number = static_cast<int>(p + 1);
      const ShortText title = PageTitle(record.title, number, static_cast<int>(pages.size()));
      if (!TakeAnsi(sink, FileName(stem, number, ".ans").View(), {title.View(), record.author, kGroup, kDate})) {
        return false;
      }
    }
    if (article.overflow || !sink.Take(FileName(stem, 0, ".txt").View(), article.Bytes())) return false;
    issue.Put(a == 0 ? std::string_view("\n") : kPageBreak);
    issue.Put(article.Bytes());
  }
  return !issue.overflow && sink.Take("issue.txt", issue.Bytes());
}

std::string_view IssueText() {
  struct : ExportSink {
    std::string_view text;
    bool Take(std::string_view name, std::string_view bytes) override {
      if (name == "issue.txt") text = bytes;
      return true;
    }
  } keep;
  return ExportIssue(keep) ? keep.text : std::string_view();
}

}  // namespace zel
