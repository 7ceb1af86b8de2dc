// zel --export and zel --text, run as a user runs them, checked with programs
// that nobody here wrote: ansilove draws every .ans, cell for cell the
// reader's screen at the same point of the walkthrough, and reads back its
// SAUCE record; the text holds the screens' rows; bad folders are refused.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "console/vga_palette.hpp"
#include "content/issue.hpp"
#include "export/export.hpp"
#include "support/cell_pixels.hpp"
#include "support/export_screens.hpp"
#include "support/harness.hpp"
#include "support/processes.hpp"
#include "support/screen_shot.hpp"
#include "support/walkthrough.hpp"
#include "support/zel_session.hpp"

namespace zel::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> FilesIn(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<Image> ReadPng(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return std::nullopt;
  png.format = PNG_FORMAT_RGB;
  std::vector<unsigned char> rgb(PNG_IMAGE_SIZE(png));
  if (!png_image_finish_read(&png, nullptr, rgb.data(), 0, nullptr)) return std::nullopt;
  Image image{static_cast<int>(png.width), static_cast<int>(png.height), {}};
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    image.pixels.push_back(std::uint32_t{rgb[i]} << 16 | std::uint32_t{rgb[i + 1]} << 8 | rgb[i + 2]);
  }
  return image;
}

// zel --export into a folder of the test's own, once for the whole program.
struct Exported {
  TempDir dir{"zel-export"};
  std::string folder = dir.path + "/issue";
  Result result;
};
const Exported& TheExport() {
  static const Exported* exported = [] {
    auto* e = new Exported;
    const auto zel = FindProgram(ZEL_BUILT_BINARY);
    if (zel) e->result = test::Run({*zel, "--export", e->folder});
    return e;
  }();
  return *exported;
}

// The tests of zel's command line: skipped where zel is not built.
using CommandLine = test::BuiltZel;
using Refusal = test::BuiltZel;

// zel --export, once for the whole program, as `e`: skipped where zel is
// not built, failed where the export failed.
class Export : public test::BuiltZel {
 protected:
  void SetUp() override {
    BuiltZel::SetUp();
    if (IsSkipped()) return;
    ASSERT_EQ(e.result.status, 0) << e.result.out;
    ASSERT_EQ(e.result.out, "") << "a successful export says nothing";
  }

  const Exported& e = TheExport();
};

// The export drawn or read by ansilove, found at `ansilove_path`, or the
// test is skipped.
class ReadByAnsilove : public Export {
 protected:
  void SetUp() override {
    Export::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    ansilove_path = Which("ansilove");
    if (ansilove_path.empty()) GTEST_SKIP() << "ansilove is not installed";
  }

  std::string ansilove_path;
};

TEST_F(Export, WritesEveryFileAndNothingElse) {
  EXPECT_EQ(FilesIn(e.folder), ExpectedFiles());
  std::vector<std::string> screens = {"issue.txt"};
  for (const auto& [stem, shot] : ExportScreens()) screens.push_back(stem + ".ans");
  for (const std::string_view stem : kExportStems) screens.push_back(std::string(stem) + ".txt");
  std::sort(screens.begin(), screens.end());
  EXPECT_EQ(screens, ExpectedFiles()) << "the walkthrough reaches every screen of the export";
  // Again into the folder it made: every file replaced, the same bytes.
  const std::string first = ReadFile(e.folder + "/title.ans");
  const Result again = test::Run({zel_path, "--export=" + e.folder});
  EXPECT_EQ(again.status, 0) << again.out;
  EXPECT_EQ(FilesIn(e.folder), ExpectedFiles());
  EXPECT_EQ(ReadFile(e.folder + "/title.ans"), first);
}

// Each .ans as ansilove draws it: 80x25 cells of its 8x16 font, every cell
// the virtual console's glyph in its colours. PixelDifferences holds a
// blank to its background, a block to its rectangle and a letter to its two
// colours; on top of that one glyph is drawn the same wherever it stands,
// and two glyphs never alike, so each cell shows the glyph it should.
TEST_F(ReadByAnsilove, AnsiloveDrawsEachFileAsTheReaderShowsIt) {
  std::map<std::uint8_t, std::vector<bool>> shapes;
  std::map<std::vector<bool>, std::uint8_t> glyph_of_shape;
  for (const auto& [stem, shot] : ExportScreens()) {
    SCOPED_TRACE(stem + ".ans");
    const std::string png = e.dir.path + "/" + stem + ".png";
    const Result drawn = test::Run({ansilove_path, "-q", "-o", png, e.folder + "/" + stem + ".ans"});
    ASSERT_EQ(drawn.status, 0) << drawn.out;
    const std::optional<Image> image = ReadPng(png);
    ASSERT_TRUE(image) << "ansilove wrote no PNG that libpng reads";
    ASSERT_EQ(image->width, kScreenWidth * 8);
    ASSERT_EQ(image->height, kScreenHeight * 16);
    EXPECT_EQ(PixelDifferences(*image, shot.cells, CellPos{0, 0}, kVgaPalette), "");
    for (int row = 0; row < kScreenHeight; ++row) {
      for (int col = 0; col < kScreenWidth; ++col) {
        const Cell cell = shot.cells[row][col];
        if (IsBlankGlyph(cell.glyph)) continue;
        const std::uint32_t fg = kVgaPalette[static_cast<std::size_t>(Foreground(cell.attribute))];
        std::vector<bool> shape;
        for (int y = 0; y < 16; ++y) {
          for (int x = 0; x < 8; ++x) shape.push_back(image->At(col * 8 + x, row * 16 + y) == fg);
        }
        const auto [seen, first] = shapes.emplace(cell.glyph, shape);
        EXPECT_TRUE(first || seen->second == shape)
            << "glyph " << int{cell.glyph} << " at " << col + 1 << "," << row + 1;
        const auto [other, new_shape] = glyph_of_shape.emplace(shape, cell.glyph);
        EXPECT_EQ(other->second, cell.glyph) << "two glyphs drawn alike at " << col + 1 << "," << row + 1;
      }
    }
  }
  EXPECT_GE(shapes.size(), 60U) << "the screens hold the logo's glyphs and most letters";
}

// `value` of `key` in ansilove's listing of a SAUCE record ("Title: ...").
std::string Listed(const std::string& listing, const std::string& key) {
  const std::size_t at = listing.find("\n" + key + ": ");
  if (at == std::string::npos) return "(not listed)";
  const std::size_t start = at + key.size() + 3;
  std::string value = listing.substr(start, listing.find('\n', start) - start);
  return value.erase(value.find_last_not_of(' ') + 1);
}

unsigned Number(const std::string& bytes, std::size_t at, int size) {
  unsigned value = 0;
  for (int i = size - 1; i >= 0; --i)
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

TEST_F(ReadByAnsilove, SauceRecordsReadBackAsWritten) {
  for (const auto& [stem, shot] : ExportScreens()) {
    SCOPED_TRACE(stem + ".ans");
    const std::string path = e.folder + "/" + stem + ".ans";
    std::string listing = "\n";
    listing += test::Run({ansilove_path, "-s", path}).out;
    EXPECT_EQ(Listed(listing, "Id"), "SAUCE v00");
    EXPECT_EQ(Listed(listing, "Title"), ExpectedSauceTitle(stem));
    EXPECT_EQ(Listed(listing, "Author"), ExpectedSauceAuthor(stem));
    EXPECT_EQ(Listed(listing, "Group"), "Zel");
    EXPECT_EQ(Listed(listing, "Date"), ZEL_RELEASE_DATE);
    EXPECT_EQ(Listed(listing, "Datatype"), "1") << "character";
    EXPECT_EQ(Listed(listing, "Filetype"), "1") << "ANSi";
    EXPECT_EQ(Listed(listing, "Tinfo1"), "80") << "columns";
    EXPECT_EQ(Listed(listing, "Tinfo2"), "25") << "rows";
    EXPECT_EQ(Listed(listing, "Tinfos"), "IBM VGA");
    // What ansilove does not list, from the bytes.
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), 129U);
    const std::size_t record = bytes.size() - 128;
    const unsigned file_size = Number(bytes, record + 90, 4);
    EXPECT_EQ(file_size, record - 1) << "the size of what comes before the EOF byte";
    EXPECT_EQ(bytes[record - 1], '\x1a') << "the EOF byte before the record";
    EXPECT_EQ(bytes.find('\x1a'), record - 1) << "no EOF byte before it";
    EXPECT_EQ(Number(bytes, record + 100, 2), 0U) << "TInfo3";
    EXPECT_EQ(Number(bytes, record + 102, 2), 0U) << "TInfo4";
    EXPECT_EQ(Number(bytes, record + 104, 1), 0U) << "no comment block";
    bool blinks = false;
    for (const auto& row : shot.cells) {
      for (const Cell cell : row) blinks = blinks || Blinks(cell.attribute);
    }
    EXPECT_EQ(Number(bytes, record + 105, 1), 0U) << "no bright background, so no iCE flag";
    EXPECT_FALSE(blinks) << "a screen of the reader blinks: the flags need a look";
    EXPECT_EQ(bytes.substr(record + 106), std::string("IBM VGA") + std::string(15, '\0'));
  }
}

TEST_F(Export, TextHoldsEveryPagesRowsInOrder) {
  std::string issue = ScreenRow(ExportScreens().at("title").cells, 23, true) + "\n\n";
  for (std::size_t a = 0; a < kArticles; ++a) {
    SCOPED_TRACE(std::string(kExportStems[a]) + ".txt");
    const std::string text = ReadFile(e.folder + "/" + std::string(kExportStems[a]) + ".txt");
    EXPECT_EQ(Lines(text), ExpectedTextLines(a));
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find_first_of("\x1b\x80\x81\x82\x83\xe2"), std::string::npos) << "no escape, no glyph but ASCII";
    issue += (a > 0 ? "\f\n" : "") + text;
  }
  EXPECT_EQ(ReadFile(e.folder + "/issue.txt"), issue);
}

TEST_F(Export, TextIsIssueTxtOnAPipe) {
  const Result text = test::Run({zel_path, "--text"});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, ReadFile(e.folder + "/issue.txt"));
}

TEST_F(CommandLine, TextToAFullDevice) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  const Result full = test::Run({"sh", "-c", "exec \"$0\" --text >/dev/full", zel_path});
  EXPECT_EQ(full.status, 1);
  EXPECT_EQ(full.out, "zel: cannot write the standard output: No space left on device\n");
}

TEST_F(Refusal, FoldersThatCannotBeMade) {
  const TempDir dir("zel-refusal");
  const std::string file = dir.path + "/file";
  std::FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_TRUE(f != nullptr && std::fclose(f) == 0);
  // clang-format off
  const struct { std::string folder, message; } cases[] = {
      {file,                 "zel: cannot use the folder " + file + ": Not a directory\n"},
      {file + "/out",        "zel: cannot make the folder " + file + "/out: Not a directory\n"},
      {dir.path + "/no/out", "zel: cannot make the folder " + dir.path + "/no/out: No such file or directory\n"},
  };
  // clang-format on
  for (const auto& c : cases) {
    const Result result = test::Run({zel_path, "--export", c.folder});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, c.message);
  }
  EXPECT_EQ(FilesIn(dir.path), std::vector<std::string>{"file"});
}

// `script` as root in a mount namespace of its own, with $1 the test's
// folder, $2 zel and $3 a complete export; nullopt where that cannot be had.
std::optional<Result> InOwnMounts(const std::string& script, const std::string& folder, const std::string& zel,
                                  const std::string& reference) {
  if (geteuid() != 0 || Which("unshare").empty()) return std::nullopt;
  if (test::Run({"unshare", "-m", "true"}).status != 0) return std::nullopt;
  return test::Run({"unshare", "-m", "sh", "-c", script, "sh", folder, zel, reference});
}

// What a refused export left: every file under a final name whole (the same
// bytes as a complete export's), no temporary.
constexpr std::string_view kLeftBehind =
    "s=$?; echo \"status $s\"; cd \"$1/out\" || exit 0; for f in * .*; do\n"
    "  case $f in .|..|'*'|'.*') ;; *) if cmp -s \"$f\" \"$3/$f\"; then echo \"whole $f\"; else echo \"partial $f\"; fi;; esac\n"
    "done\n";

TEST_F(Export, ReadOnlyFolderAndFullDisk) {
  const TempDir dir("zel-refusal");
  // A read-only file system: its folder cannot be made, nor written when it is there.
  const std::optional<Result> read_only = InOwnMounts(
      "mount -t tmpfs -o size=1m tmpfs \"$1\" && mkdir \"$1/out\" && mount -o remount,ro \"$1\" || exit 99\n"
      "\"$2\" --export \"$1/new\" 2>&1; \"$2\" --export \"$1/out\" 2>&1; " +
          std::string(kLeftBehind),
      dir.path, zel_path, e.folder);
  if (!read_only) GTEST_SKIP() << "needs root and a mount namespace of its own (unshare -m)";
  EXPECT_EQ(read_only->out, "zel: cannot make the folder " + dir.path +
                                "/new: Read-only file system\n"
                                "zel: cannot write into " +
                                dir.path +
                                "/out: Read-only file system\n"
                                "status 1\n");
  // A disk that fills up after a few files: the file that did not fit named,
  // the ones before it whole, nothing of it left.
  const std::optional<Result> full = InOwnMounts(
      "mount -t tmpfs -o size=16k tmpfs \"$1\" || exit 99\n"
      "\"$2\" --export \"$1/out\" 2>&1; " +
          std::string(kLeftBehind),
      dir.path, zel_path, e.folder);
  ASSERT_TRUE(full);
  EXPECT_NE(full->out.find(": No space left on device\nstatus 1\n"), std::string::npos) << full->out;
  EXPECT_NE(full->out.find("zel: cannot write " + dir.path + "/out/"), std::string::npos) << full->out;
  EXPECT_NE(full->out.find("whole title.ans\n"), std::string::npos) << full->out;
  EXPECT_EQ(full->out.find("partial"), std::string::npos) << full->out;
}

// The picture of title.ans in the documentation is ansilove's of it now.
TEST_F(ReadByAnsilove, DocumentedPictureIsAnsilovesTitle) {
  const std::string png = e.dir.path + "/title-doc.png";
  ASSERT_EQ(test::Run({ansilove_path, "-q", "-o", png, e.folder + "/title.ans"}).status, 0);
  const std::optional<Image> now = ReadPng(png), documented = ReadPng(ZEL_TITLE_PICTURE);
  ASSERT_TRUE(now && documented) << "redraw it: ansilove -o docs/pictures/title-ans.png title.ans";
  EXPECT_EQ(documented->pixels, now->pixels) << "redraw it: ansilove -o docs/pictures/title-ans.png title.ans";
}

}  // namespace
}  // namespace zel::test
