// The README's pictures: drawn as the reader draws its screen now, showing
// what their titles say, and in an SVG form that reads back cell for cell.
#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "content/colors.hpp"
#include "picture.hpp"
#include "support/harness.hpp"
#include "support/walkthrough.hpp"

namespace zel::picture {
namespace {

using test::ReadFile;

// The text of one screen row (1-based); with `only` >= 0 just the glyphs in
// that color, other cells as blanks.
std::string RowOf(const PictureScreen& screen, int row, int only = -1) {
  std::u32string glyphs;
  for (int col = 1; col <= kScreenWidth; ++col) {
    const PictureCell& cell = screen.At(col, row);
    glyphs += only < 0 || cell.fg == only ? cell.glyph : U' ';
  }
  std::string out;
  for (const char32_t c : glyphs) out += c < 0x80 ? static_cast<char>(c) : '?';
  const std::size_t first = out.find_first_not_of(' ');
  return first == std::string::npos ? "" : out.substr(first, out.find_last_not_of(' ') - first + 1);
}

// Equal texts, or the first line where they part.
::testing::AssertionResult SameText(const std::string& committed, const std::string& drawn) {
  if (committed == drawn) return ::testing::AssertionSuccess();
  std::istringstream a(committed), b(drawn);
  std::string line_a, line_b;
  for (int line = 1;; ++line) {
    const bool more_a = static_cast<bool>(std::getline(a, line_a));
    const bool more_b = static_cast<bool>(std::getline(b, line_b));
    if (!more_a || !more_b || line_a != line_b) {
      return ::testing::AssertionFailure() << "line " << line << " is\n  " << (more_a ? line_a : "(the end)")
                                           << "\nbut the reader draws\n  " << (more_b ? line_b : "(the end)");
    }
  }
}

Shot ShotOf(std::size_t scene) { return test::VirtualConsoleAfter(test::KeysToScene(scene)); }

TEST(Pictures, CommittedPicturesAreWhatTheReaderDraws) {
  for (std::size_t i = 0; i < test::kScenes.size(); ++i) {
    const test::Scene& scene = test::kScenes[i];
    SCOPED_TRACE(scene.name);
    const std::string path = std::string(ZEL_PICTURES_DIR) + "/" + std::string(scene.name) + ".svg";
    const Shot shot = ShotOf(i);
    const std::string drawn = Svg(shot, scene.title);
    EXPECT_TRUE(SameText(ReadFile(path), drawn))
        << path << " is out of date; after a deliberate change of what the reader draws, redraw the "
        << "pictures with tools/zel_picture docs/pictures from this build (./build/ci/tools/zel_picture after "
        << "./scripts/test) and look at them";
    std::string error;
    const auto read = ReadSvg(drawn, error);
    ASSERT_TRUE(read) << error;
    const PictureScreen expected = ScreenOf(shot);
    for (int row = 1; row <= kScreenHeight; ++row) {
      for (int col = 1; col <= kScreenWidth; ++col) {
        EXPECT_EQ(read->At(col, row), expected.At(col, row)) << "cell " << col << "," << row;
      }
    }
    EXPECT_EQ(read->cursor_x, expected.cursor_x);
    EXPECT_EQ(read->cursor_y, expected.cursor_y);
  }
}

// The web page shows the first title screen before its scripts have run:
// it must be the one the reader draws, cell for cell.
TEST(Pictures, WebPageHoldsTheFirstTitleScreenTheReaderDraws) {
  const std::string page = ReadFile(ZEL_WEB_PAGE);
  const std::string drawn = FirstScreenHtml(test::VirtualConsoleAfter(std::span<const test::Stroke>{}));
  const std::optional<std::string> redrawn = WithFirstScreen(page, drawn);
  ASSERT_TRUE(redrawn) << ZEL_WEB_PAGE << " has no place for the first title screen";
  EXPECT_TRUE(SameText(page, *redrawn))
      << ZEL_WEB_PAGE << "'s first title screen is out of date; after a deliberate change of what the reader "
      << "draws, draw it again with ./build/ci/tools/zel_picture --page web/site/index.html";
}

// Each scene shows what its title says, so a change to the articles or the
// menu cannot quietly turn a picture into some other screen.
TEST(Pictures, EachSceneShowsWhatItsTitleSays) {
  struct Case {
    std::string_view scene;
    int row;
    std::string_view text;  // the row's text
    std::string_view lit;   // the menu bar's highlighted text
    std::optional<int> exit_status;
  } cases[] = {
      {"title", 23, "Zel issue 6                                          Compiled by Nimbrel 1996", "", {}},
      {"menu", 2, "News        Hacking Internet        Beating CallBack        Goodbye", "Hacking Internet", {}},
      {"internet", 2, "Hacking Internet on a Modem by Linebird", "", {}},
      {"callback", 2, "On Beating CallBack by The Rotary Monk", "", {}},
      {"news", 24, "Nimbrel", "", {}},
      {"end", 2, "News        Hacking Internet        Beating Callback        Goodbye", "", 0},
  };
  ASSERT_EQ(std::size(cases), test::kScenes.size());
  for (std::size_t i = 0; i < test::kScenes.size(); ++i) {
    const Case& c = cases[i];
    ASSERT_EQ(test::kScenes[i].name, c.scene);
    SCOPED_TRACE(c.scene);
    const Shot shot = ShotOf(i);
    const PictureScreen screen = ScreenOf(shot);
    EXPECT_EQ(RowOf(screen, c.row), c.text);
    EXPECT_EQ(RowOf(screen, 2, kHighlight), c.lit);
    EXPECT_EQ(shot.exit_status, c.exit_status);
  }
}

// A screen of blanks on black with `cells` placed on row 2 from column 3.
Shot Fixture(std::initializer_list<Cell> cells) {
  Shot shot;
  for (auto& row : shot.cells) {
    for (Cell& cell : row) cell = {' ', 0x07};
  }
  int col = 2;
  for (const Cell cell : cells) shot.cells[1][col++] = cell;
  return shot;
}

std::string Group(const std::string& svg, std::string_view id) {
  const std::size_t start = svg.find(">", svg.find("<g id=\"" + std::string(id) + "\"")) + 2;
  return svg.substr(start, svg.find("</g>", start) - start);
}

TEST(Svg, DrawsEachBlockAsItsExactRectangle) {
  struct Case {
    std::uint8_t glyph;
    const char* rect;
  } cases[] = {
      {0xDB, "<rect x=\"16\" y=\"16\" width=\"8\" height=\"16\" fill=\"#FF5555\"/>"},
      {0xDC, "<rect x=\"16\" y=\"24\" width=\"8\" height=\"8\" fill=\"#FF5555\"/>"},
      {0xDF, "<rect x=\"16\" y=\"16\" width=\"8\" height=\"8\" fill=\"#FF5555\"/>"},
      {0xDD, "<rect x=\"16\" y=\"16\" width=\"4\" height=\"16\" fill=\"#FF5555\"/>"},
      {0xDE, "<rect x=\"20\" y=\"16\" width=\"4\" height=\"16\" fill=\"#FF5555\"/>"},
      {0xB1, "<rect x=\"16\" y=\"16\" width=\"8\" height=\"16\" fill=\"url(#sb1-FF5555)\"/>"},
      {0xB2, "<rect x=\"16\" y=\"16\" width=\"8\" height=\"16\" fill=\"url(#sb2-FF5555)\"/>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.glyph));
    const std::string svg = Svg(Fixture({{c.glyph, 0x1C}}), "t");
    EXPECT_EQ(Group(svg, "blocks"), std::string(c.rect) + "\n");
    EXPECT_EQ(Group(svg, "text"), "");
    // Light red on blue: the background row is three runs.
    EXPECT_NE(Group(svg, "background").find("<rect x=\"16\" y=\"16\" width=\"8\" height=\"16\" fill=\"#0000AA\"/>"),
              std::string::npos);
  }
}

TEST(Svg, ShadesAreTheirGlyphsDotPatterns) {
  const std::string svg = Svg(Fixture({{0xB1, 0x0F}, {0xB2, 0x0F}}), "t");
  const std::string medium =
      "<pattern id=\"sb1-FFFFFF\" width=\"2\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n"
      "<rect x=\"1\" y=\"0\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "<rect x=\"0\" y=\"1\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "</pattern>\n";
  const std::string dark =
      "<pattern id=\"sb2-FFFFFF\" width=\"4\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n"
      "<rect x=\"0\" y=\"0\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "<rect x=\"1\" y=\"0\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "<rect x=\"3\" y=\"0\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "<rect x=\"1\" y=\"1\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "<rect x=\"2\" y=\"1\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "<rect x=\"3\" y=\"1\" width=\"1\" height=\"1\" fill=\"#FFFFFF\"/>\n"
      "</pattern>\n";
  EXPECT_NE(svg.find("<defs>\n" + medium + dark + "</defs>"), std::string::npos) << svg.substr(0, 1200);
}

TEST(Svg, JoinsRunsOfOneKindAndColor) {
  Shot shot = Fixture({});
  for (Cell& cell : shot.cells[0]) cell = {0xDC, 0x0F};  // a bar's top edge
  shot.cells[0][79] = {0xDC, 0x07};                      // but the last cell
  shot.cells[2][0] = shot.cells[2][1] = {0xDD, 0x0F};    // half-width blocks never join
  const std::string svg = Svg(shot, "t");
  EXPECT_EQ(Group(svg, "blocks"),
            "<rect x=\"0\" y=\"8\" width=\"632\" height=\"8\" fill=\"#FFFFFF\"/>\n"
            "<rect x=\"632\" y=\"8\" width=\"8\" height=\"8\" fill=\"#AAAAAA\"/>\n"
            "<rect x=\"0\" y=\"32\" width=\"4\" height=\"16\" fill=\"#FFFFFF\"/>\n"
            "<rect x=\"8\" y=\"32\" width=\"4\" height=\"16\" fill=\"#FFFFFF\"/>\n");
  // One background rectangle per row of black.
  EXPECT_EQ(Group(svg, "background").find("<rect x=\"0\" y=\"0\" width=\"640\" height=\"16\" fill=\"#000000\"/>\n"),
            0u);
}

TEST(Svg, PlacesEveryGlyphOfATextRunAtItsCell) {
  // Runs break at a blank, a block and a change of color.
  const std::string svg = Svg(
      Fixture(
          {{'a', 0x07}, {'<', 0x07}, {'&', 0x07}, {' ', 0x07}, {'b', 0x07}, {0x01, 0x0C}, {0xDB, 0x07}, {'>', 0x07}}),
      "a & b");
  EXPECT_EQ(Group(svg, "text"),
            "<text x=\"16 24 32\" y=\"28\" fill=\"#AAAAAA\">a&lt;&amp;</text>\n"
            "<text x=\"48\" y=\"28\" fill=\"#AAAAAA\">b</text>\n"
            "<text x=\"56\" y=\"28\" fill=\"#FF5555\">\xE2\x98\xBA</text>\n"
            "<text x=\"72\" y=\"28\" fill=\"#AAAAAA\">&gt;</text>\n");
  EXPECT_NE(svg.find("<title>a &amp; b</title>"), std::string::npos);
  std::string error;
  const auto read = ReadSvg(svg, error);
  ASSERT_TRUE(read) << error;
  EXPECT_EQ(read->At(8, 2), (PictureCell{U'\u263A', 12, 0}));
  EXPECT_EQ(read->At(9, 2), (PictureCell{U'\u2588', 7, 0}));
  EXPECT_EQ(read->At(4, 2), (PictureCell{U'<', 7, 0}));
}

TEST(Svg, ReadingRefusesWhatItCannotPlace) {
  const std::string good = Svg(Fixture({{0xDC, 0x07}, {'x', 0x07}}), "t");
  struct Case {
    std::string from, to;
  } cases[] = {
      {"<rect x=\"16\" y=\"24\" width=\"8\" height=\"8\"", "<rect x=\"16\" y=\"20\" width=\"8\" height=\"8\""},
      {"<rect x=\"16\" y=\"24\" width=\"8\" height=\"8\" fill=\"#AAAAAA\"",
       "<rect x=\"16\" y=\"24\" width=\"8\" height=\"8\" fill=\"#ABABAB\""},
      {"<text x=\"24\"", "<text x=\"25\""},
      {"<text x=\"24\"", "<text x=\"24 32\""},
      {"<rect x=\"0\" y=\"16\" width=\"640\" height=\"16\"", "<rect x=\"0\" y=\"16\" width=\"636\" height=\"16\""},
  };
  std::string error;
  ASSERT_TRUE(ReadSvg(good, error)) << error;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.to);
    std::string bad = good;
    const std::size_t at = bad.find(c.from);
    ASSERT_NE(at, std::string::npos);
    bad.replace(at, c.from.size(), c.to);
    EXPECT_FALSE(ReadSvg(bad, error));
  }
}

// A run of cells is one element; no block glyph is text, other glyphs are.
TEST(FirstScreenHtml, DrawsRunsOfBlocksAndTextCellByCell) {
  const std::string html = FirstScreenHtml(Fixture({{0xDC, 0x1C}, {0xDC, 0x1C}, {'<', 0x1F}, {0xB1, 0x4E}}));
  std::istringstream lines(html);
  std::string row;
  for (int i = 0; i < 3; ++i) std::getline(lines, row);  // the grid's element, rows 1 and 2
  EXPECT_EQ(row,
            "<i class=\"b0\" style=\"--n:2\"></i><i class=\"f12 b1 g2584\" style=\"--n:2\"></i>"
            "<i class=\"f15 b1\">&lt;</i><i class=\"f14 b4 g2592\"></i><i class=\"b0\" style=\"--n:74\"></i>");
  EXPECT_EQ(html.find("\xe2\x96"), std::string::npos);  // no U+2580..U+259F as text
  EXPECT_NE(html.find("<div id=\"first\" aria-hidden=\"true\""), std::string::npos);
  EXPECT_NE(html.find("--c12:#FF5555;"), std::string::npos);
}

}  // namespace
}  // namespace zel::picture
