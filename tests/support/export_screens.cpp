#include "support/export_screens.hpp"

#include <algorithm>

#include "console/cp437.hpp"
#include "support/utf8.hpp"
#include "support/walkthrough.hpp"

namespace zel::test {

std::string ScreenRow(const Screen& screen, int row, bool trim_left) {
  std::string text;
  for (const Cell cell : screen[row - 1])
    AppendUtf8(text, IsBlankGlyph(cell.glyph) ? U' ' : kCp437ToUnicode[cell.glyph]);
  text.erase(text.find_last_not_of(' ') + 1);
  if (trim_left) text.erase(0, text.find_first_not_of(' '));
  return text;
}

const std::map<std::string, Shot>& ExportScreens() {
  static const std::map<std::string, Shot> screens = [] {
    std::map<std::string, Shot> found;
    found["title"] = VirtualConsoleAfter(KeysOfSteps(0));
    std::string stem;
    int page = 0;
    for (std::size_t steps = 1; steps < kWalkthrough.size(); ++steps) {
      if (kWalkthrough[steps].wait == Wait::Menu) {
        stem.clear();
        continue;
      }
      const Shot shot = VirtualConsoleAfter(KeysOfSteps(steps));
      if (stem.empty()) {  // an article's first page: known by its header
        for (std::size_t a = 0; a < kArticles; ++a) {
          const std::string header(kIssue.articles[a].pages[0].header);
          if (ScreenRow(shot.cells, 2) == header.substr(0, header.find_last_not_of(' ') + 1)) {
            stem = kExportStems[a];
          }
        }
        page = 0;
      }
      found[stem + "-" + std::to_string(++page)] = shot;
    }
    return found;
  }();
  return screens;
}

std::vector<std::string> ExpectedFiles() {
  std::vector<std::string> names = {"title.ans", "issue.txt"};
  for (std::size_t a = 0; a < kArticles; ++a) {
    names.push_back(std::string(kExportStems[a]) + ".txt");
    for (std::size_t p = 1; p <= kIssue.articles[a].pages.size(); ++p) {
      names.push_back(std::string(kExportStems[a]) + "-" + std::to_string(p) + ".ans");
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> ExpectedTextLines(std::size_t article) {
  const auto& screens = ExportScreens();
  const std::string stem(kExportStems[article]);
  std::vector<std::string> want = {ScreenRow(screens.at(stem + "-1").cells, 2, true), ""};
  for (std::size_t p = 1; p <= kIssue.articles[article].pages.size(); ++p) {
    if (p > 1) want.push_back("\f");
    const Screen& screen = screens.at(stem + "-" + std::to_string(p)).cells;
    int last = kScreenHeight;
    while (ScreenRow(screen, last).empty()) --last;
    for (int row = 4; row <= last; ++row) want.push_back(ScreenRow(screen, row));
  }
  return want;
}

namespace {

// The article of a file's stem, "internet-2" or "internet".
std::size_t ArticleOf(const std::string& stem) {
  const std::string prefix = stem.substr(0, stem.find('-'));
  return static_cast<std::size_t>(std::find(kExportStems.begin(), kExportStems.end(), prefix) - kExportStems.begin());
}

}  // namespace

std::string ExpectedSauceTitle(const std::string& stem) {
  if (stem == "title") return std::string(kIssueTitle);
  const std::size_t a = ArticleOf(stem);
  std::string title(kExportTitles[a]);
  title += ", page ";
  title += stem.substr(stem.find('-') + 1);
  title += " of ";
  title += std::to_string(kIssue.articles[a].pages.size());
  return title;
}

std::string ExpectedSauceAuthor(const std::string& stem) {
  return stem == "title" ? std::string(kEditor) : std::string(kExportAuthors[ArticleOf(stem)]);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

}  // namespace zel::test
