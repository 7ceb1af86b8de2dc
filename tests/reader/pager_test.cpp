#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "content/issue.hpp"
#include "reader/pager.hpp"
#include "support/console_fixture.hpp"

namespace zel::test {
namespace {

// The layout of one page, in a compact form of the page tables:
//   L8      a Line indented 8          B    a BlankLine
//   L8x10   ten Lines indented 8       S4   StartRow 4
//   R9/1x5  a run of 5 Lines, the first indented 9, the others 1
// Widths are under 80 but where `wide` names an item (1-based) and width.
// The layouts stand in the issue's order, article by article and page by
// page, and each is held against the page in its place.
struct PageLayout {
  const char* items;
  std::vector<std::pair<int, int>> wide;
  int first_row, last_row, cursor_row, scrolls;
};

const PageLayout kLayouts[] = {
    // "News"
    {"L8 B L8x10", {}, 4, 15, 16, 0},
    {"L8 B L8x7 B L8x4", {}, 4, 17, 18, 0},
    {"L8 B L8x17 B L48", {}, 4, 24, 25, 0},
    // "Hacking Internet"
    {"L28 B L35 B L25 B L34 B R8/1x8 B L9 B", {}, 4, 22, 23, 0},
    {"B R9/1x5 B R9/1x10 B", {}, 4, 21, 22, 0},
    {"B R9/1x6 B R9/1x9", {}, 4, 20, 21, 0},
    {"B B B R8/1x7 B R9/1x4 B L9 B", {}, 4, 21, 22, 0},
    {"R9/1x9 B R8/1x8", {}, 4, 21, 22, 0},
    {"R8/1x3 B R8/1x9 B R8/1x3 B L1", {}, 4, 22, 23, 0},
    // "Beating CallBack"
    {"L12 L29 B R2/0x7 B R1/0x11", {}, 4, 25, 25, 1},
    {"S4 R2/0x17", {{3, 80}}, 7, 24, 25, 0},
    {"S5 R2/0x12 B", {{3, 83}, {5, 80}}, 8, 22, 23, 0},
    {"R2/0x12 B R3/0x5", {}, 4, 21, 22, 0},
};

struct Expected {
  PageItem::Kind kind;
  int indent;  // or the row of a StartRow
};

std::vector<Expected> Parse(const char* items) {
  std::vector<Expected> out;
  std::istringstream in(items);
  std::string token;
  while (in >> token) {
    const char kind = token[0];
    int first = 0, others = 0, count = 1;
    if (kind == 'R') {
      std::sscanf(token.c_str() + 1, "%d/%dx%d", &first, &others, &count);
    } else {
      std::sscanf(token.c_str() + 1, "%dx%d", &first, &count);
      others = first;
    }
    for (int i = 0; i < count; ++i) {
      const PageItem::Kind k = kind == 'B'   ? PageItem::Kind::BlankLine
                               : kind == 'S' ? PageItem::Kind::StartRow
                                             : PageItem::Kind::Line;
      out.push_back({k, i == 0 ? first : others});
    }
  }
  return out;
}

const Page& PageOf(int article, int page) {
  return kIssue.articles[static_cast<std::size_t>(article - 1)].pages[static_cast<std::size_t>(page - 1)];
}

// Every page of the issue with the layout in its place.
struct PlacedPage {
  std::size_t article, page;  // from 1
  const Page& content;
};
std::vector<PlacedPage> EveryPage() {
  std::vector<PlacedPage> pages;
  for (std::size_t a = 0; a < kIssue.articles.size(); ++a) {
    for (std::size_t p = 0; p < kIssue.articles[a].pages.size(); ++p) {
      pages.push_back({a + 1, p + 1, kIssue.articles[a].pages[p]});
    }
  }
  return pages;
}

TEST(Content, EveryPageKeepsItsLayout) {
  const std::vector<PlacedPage> pages = EveryPage();
  ASSERT_EQ(pages.size(), std::size(kLayouts)) << "a layout for every page of the issue";
  for (std::size_t at = 0; at < pages.size(); ++at) {
    const PageLayout& layout = kLayouts[at];
    SCOPED_TRACE("article " + std::to_string(pages[at].article) + " page " + std::to_string(pages[at].page));
    const Page& page = pages[at].content;
    const std::vector<Expected> expected = Parse(layout.items);
    ASSERT_EQ(page.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE("item " + std::to_string(i + 1));
      const PageItem& item = page.items[i];
      ASSERT_EQ(item.kind, expected[i].kind);
      if (item.kind == PageItem::Kind::StartRow) {
        EXPECT_EQ(item.row, expected[i].indent);
        continue;
      }
      if (item.kind != PageItem::Kind::Line) continue;
      const std::string_view text = item.text;
      ASSERT_FALSE(text.empty());
      EXPECT_EQ(text.find_first_not_of(' '), static_cast<std::size_t>(expected[i].indent));
      EXPECT_NE(text.back(), ' ') << "trailing blank";
      for (const char ch : text) EXPECT_TRUE(ch >= 32 && ch <= 126) << "byte " << int(ch);
      std::size_t width = 79;
      for (const auto& [n, w] : layout.wide) {
        if (static_cast<std::size_t>(n) == i + 1) width = static_cast<std::size_t>(w);
      }
      if (width == 79) {
        EXPECT_LE(text.size(), 79u);
      } else {
        EXPECT_EQ(text.size(), width);
      }
    }
    // Where the items land, drawn by the pager on the virtual console.
    ConsoleFixture fixture;
    ShowPage(fixture.console(), page);
    EXPECT_EQ(fixture.console().cursor_x, 1);
    EXPECT_EQ(fixture.console().cursor_y, layout.cursor_row);
    EXPECT_EQ(fixture.console().scrolls, layout.scrolls);
    for (int row = 4; row < layout.first_row; ++row) EXPECT_EQ(RowText(fixture.console(), row), "") << row;
    // Every item on its row, counted before the page scrolled: a line of 80
    // or more takes the next row too (empty after exactly 80), and rows that
    // scrolled above the page window are gone.
    int row = layout.first_row;
    for (const PageItem& item : page.items) {
      if (item.kind == PageItem::Kind::StartRow) continue;
      const std::string_view text = item.kind == PageItem::Kind::Line ? item.text : "";
      for (std::size_t from = 0; from <= text.size() / kScreenWidth * kScreenWidth; from += kScreenWidth, ++row) {
        if (row - layout.scrolls < 4) continue;
        std::string_view shown = text.substr(std::min(from, text.size()), kScreenWidth);
        shown = shown.substr(0, shown.find_last_not_of(' ') + 1);
        EXPECT_EQ(RowText(fixture.console(), row - layout.scrolls), shown) << "row " << row;
      }
    }
    EXPECT_EQ(row - 1, layout.last_row);
    EXPECT_EQ(fixture.console().cursor_y, row - layout.scrolls) << "the cursor on the row after the last item";
  }
}

TEST(Content, HeaderTextsKeepTheirColumns) {
  struct Field {
    int first, last;   // columns
    const char* text;  // exact text, or nullptr for any non-blank text of that width
  };
  struct Case {
    int article, page;
    std::vector<Field> fields;
  } cases[] = {
      {1, 1, {{1, 23, "   Zel   News n Updates"}, {24, 72, ""}, {73, 76, "page"}, {77, 80, ""}}},
      {2, 1, {{1, 3, ""}, {4, 30, nullptr}, {31, 34, " by "}, {35, 42, nullptr}, {43, 80, ""}}},
      {3, 1, {{1, 3, ""}, {4, 22, nullptr}, {23, 26, " by "}, {27, 41, nullptr}, {42, 80, ""}}},
  };
  for (const Case& c : cases) {
    const std::string_view header = PageOf(c.article, c.page).header;
    ASSERT_EQ(header.size(), 80u);
    for (const Field& f : c.fields) {
      const std::string_view part =
          header.substr(static_cast<std::size_t>(f.first - 1), static_cast<std::size_t>(f.last - f.first + 1));
      if (f.text == nullptr) {
        EXPECT_NE(part.front(), ' ');
        EXPECT_NE(part.back(), ' ');
      } else if (*f.text == '\0') {
        EXPECT_EQ(part.find_first_not_of(' '), std::string_view::npos) << c.article << ": " << f.first;
      } else {
        EXPECT_EQ(part, f.text);
      }
    }
    for (const Page& page : kIssue.articles[static_cast<std::size_t>(c.article - 1)].pages) {
      if (c.article == 2 && &page == &kIssue.articles[1].pages.back()) continue;
      EXPECT_EQ(page.header.data(), header.data()) << "pages share one header text";
    }
  }
  // Article 2's last page: the same header but for the case of column 12.
  const std::string_view others = PageOf(2, 1).header, last = kIssue.articles[1].pages.back().header;
  for (std::size_t i = 0; i < 80; ++i) {
    if (i == 11) {
      EXPECT_TRUE(std::isupper(others[i]) && last[i] == std::tolower(others[i]));
    } else {
      EXPECT_EQ(others[i], last[i]) << "column " << i + 1;
    }
  }
}

TEST(Content, TitleBlockIsCentred) {
  const Page& page = PageOf(2, 1);
  for (const int item : {0, 2, 4, 6}) {
    const std::string_view text = page.items[static_cast<std::size_t>(item)].text;
    const std::size_t indent = text.find_first_not_of(' ');
    EXPECT_EQ(2 * indent + (text.size() - indent), 76u) << text;
  }
}

// Where a line meets the end of the row the reader sees whole words. A line
// of exactly 80 characters ends a sentence, so the empty row the pager leaves
// after it reads as a pause, and the next line starts a new one; a longer
// line breaks at a blank in column 80 and puts one whole word on the next row.
TEST(Content, WideLinesBreakBetweenWords) {
  int wide = 0;
  for (const Article& article : kIssue.articles) {
    for (const Page& page : article.pages) {
      for (std::size_t i = 0; i < page.items.size(); ++i) {
        const std::string_view text = page.items[i].text;
        if (page.items[i].kind != PageItem::Kind::Line || text.size() < 80) continue;
        SCOPED_TRACE(std::string(text));
        ++wide;
        if (text.size() == 80) {
          EXPECT_NE(std::string_view(".?!").find(text.back()), std::string_view::npos);
          ASSERT_LT(i + 1, page.items.size());
          const std::string_view next = page.items[i + 1].text;
          EXPECT_TRUE(std::isupper(static_cast<unsigned char>(next[next.find_first_not_of(' ')])));
        } else {
          EXPECT_EQ(text[79], ' ');
          EXPECT_NE(text[78], ' ');
          EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(text[80])));
          EXPECT_EQ(text.find(' ', 80), std::string_view::npos);
        }
      }
    }
  }
  EXPECT_EQ(wide, 3);
}

// Shows article `article` up to page `page`, both from 1 as the golden
// screens number them, typing `at_page` there.
Outcome OpenAt(ConsoleFixture& fixture, int article, int page, std::string_view at_page = "") {
  fixture.Type(Times(kEnterBytes, page - 1));
  if (!at_page.empty()) fixture.Type(at_page);
  return RunProgram([&] { ShowArticle(fixture.console(), article); });
}

TEST(Pager, PagesThatMatterLookAsDrawn) {
  struct Case {
    int article, page;
    const char* golden;
  } cases[] = {
      {3, 1, "article3_page1"}, {3, 2, "article3_page2"}, {3, 3, "article3_page3"},
      {1, 3, "article1_page3"}, {2, 6, "article2_page6"},
  };
  for (const Case& c : cases) {
    ConsoleFixture fixture;
    EXPECT_EQ(OpenAt(fixture, c.article, c.page), kWaiting);
    EXPECT_TRUE(MatchesGolden(fixture.console(), c.golden));
  }
}

TEST(Pager, SignatureAndHeaderOfTheNewsPages) {
  ConsoleFixture fixture;
  EXPECT_EQ(OpenAt(fixture, 1, 3), kWaiting);
  const std::string row24 = RowText(fixture.console(), 24);
  EXPECT_EQ(row24.size(), 55u);
  EXPECT_EQ(row24.find_first_not_of(' '), 48u);
  EXPECT_EQ(fixture.console().scrolls, 0) << "the end wait echoes nothing";
  EXPECT_EQ(RowText(fixture.console(), 2).substr(72), "page");
}

TEST(PageBreak, TypedLineIsEchoedAndThrownAway) {
  ConsoleFixture fixture;
  EXPECT_EQ(OpenAt(fixture, 1, 1, "hello"), kWaiting);
  EXPECT_EQ(RowText(fixture.console(), 16), "hello");
  for (int x = 0; x < 5; ++x) EXPECT_EQ(fixture.console().cells[15][x].attribute, 0x08);
  ConsoleFixture typed, turned;
  EXPECT_EQ(OpenAt(typed, 1, 1, "hello\r"), kWaiting);
  EXPECT_EQ(OpenAt(turned, 1, 2), kWaiting);
  EXPECT_EQ(ScreenText(typed.console()), ScreenText(turned.console()));
  EXPECT_EQ(typed.console().cursor_y, 18);
}

TEST(PageBreak, EscErasesArrowsDoNothing) {
  ConsoleFixture untouched;
  EXPECT_EQ(OpenAt(untouched, 2, 1), kWaiting);
  struct Case {
    const char* name;
    std::vector<std::string> keys;
  } cases[] = {
      {"esc", {"hello", std::string(kEscBytes)}},
      {"arrows and other extended keys", {"\x1b[C\x1b[D\x1b[A\x1b[B\x1b[5~\x1bOP"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ConsoleFixture fixture;
    fixture.TypeBursts(c.keys);
    EXPECT_EQ(RunProgram([&] { ShowArticle(fixture.console(), 2); }), kWaiting);
    EXPECT_EQ(ScreenText(fixture.console()), ScreenText(untouched.console()));
    EXPECT_EQ(fixture.console().cursor_y, untouched.console().cursor_y);
    EXPECT_EQ(fixture.console().cursor_x, 1);
  }
}

// Keys with Alt or Ctrl, and what a terminal sends that is no key, at a
// page break with a line typed: nothing erased, typed or turned.
TEST(PageBreak, AltKeysAndRepliesNeitherEraseNorTypeNorTurn) {
  ConsoleFixture typed;
  EXPECT_EQ(OpenAt(typed, 2, 1, "hello"), kWaiting);
  std::vector<std::string_view> keys = {"\x1bx",     "\x1b\r",    "\x1b\x7f",  "\x1b\x1b",
                                        "\x1b[1;5C", "\x1b[6;5~", "\x1b[1;3D", "\x1b[13;3u"};
  for (const NoKey& k : kNoKeys) keys.push_back(k.bytes);
  for (const std::string_view k : keys) {
    SCOPED_TRACE(testing::PrintToString(std::string(k)));
    ConsoleFixture fixture;
    EXPECT_EQ(OpenAt(fixture, 2, 1, "hello" + std::string(k)), kWaiting);
    EXPECT_EQ(ScreenText(fixture.console()), ScreenText(typed.console()));
    EXPECT_EQ(fixture.console().cursor_x, typed.console().cursor_x);
    EXPECT_EQ(fixture.console().cursor_y, typed.console().cursor_y);
  }
}

TEST(PageBreak, EchoOnRow25ScrollsThePageWindow) {
  ConsoleFixture fixture;
  EXPECT_EQ(OpenAt(fixture, 3, 2, std::string(81, 'w')), kWaiting);
  EXPECT_EQ(RowText(fixture.console(), 24), std::string(80, 'w'));
  EXPECT_EQ(RowText(fixture.console(), 25), "w");
  const std::string_view header = PageOf(3, 2).header;
  EXPECT_EQ(RowText(fixture.console(), 2), header.substr(0, header.find_last_not_of(' ') + 1))
      << "the header bar stays";
  EXPECT_EQ(fixture.console().cells[0][0].glyph, 0xDC);
  EXPECT_EQ(fixture.console().cells[2][0].glyph, 0xDF);
  EXPECT_EQ(RowText(fixture.console(), 5), "") << "row 6 moved up, and it was blank";
}

TEST(EndWait, KeyStaysWaitingAndIsNotRead) {
  ConsoleFixture fixture;
  fixture.Type("\r\rz");
  EXPECT_EQ(RunProgram([&] { ShowArticle(fixture.console(), 1); }), ExitedWith(-1));
  ASSERT_EQ(fixture.console().keys.count, 1);
  EXPECT_EQ(fixture.console().keys.entries[fixture.console().keys.head], (KeyEntry{'z', 0}));
  EXPECT_EQ(fixture.console().window.y1, 4);
  EXPECT_EQ(fixture.console().attribute, 0x08);
  EXPECT_EQ(fixture.console().cursor_y, 25);
}

}  // namespace
}  // namespace zel::test
