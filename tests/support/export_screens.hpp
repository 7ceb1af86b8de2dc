// What the export is expected to hold: each article's file stem, title and
// author, written out here rather than read from the records under test, and
// the virtual console at each point of the walkthrough that a file of the
// export shows. The unit test of the export's bytes and the end-to-end one
// of zel --export share them.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "content/issue.hpp"
#include "support/full_table.hpp"
#include "support/screen_shot.hpp"

namespace zel::test {

inline constexpr auto kExportStems =
    EachOf<kArticles>(std::to_array<std::string_view>({"news", "internet", "callback"}));
inline constexpr auto kExportTitles =
    EachOf<kArticles>(std::to_array<std::string_view>({"News", "Hacking Internet", "Beating CallBack"}));
inline constexpr auto kExportAuthors =
    EachOf<kArticles>(std::to_array<std::string_view>({"Nimbrel", "Linebird", "The Rotary Monk"}));
inline constexpr std::string_view kIssueTitle = "Zel issue 6";
inline constexpr std::string_view kEditor = "Nimbrel";

// Row `row` of `screen` as UTF-8, trailing blanks cut (and leading ones, asked).
std::string ScreenRow(const Screen& screen, int row, bool trim_left = false);

// The virtual console at every wait of the walkthrough that the export
// holds, by the name of its file without ".ans": the first title screen,
// then each page of each article ("news-1") as it stands at its page break
// or end wait.
const std::map<std::string, Shot>& ExportScreens();

// Every file's name the export writes, sorted.
std::vector<std::string> ExpectedFiles();

// What <stem>.txt holds, line by line, from the screens: the header's words,
// a blank line, each page's rows down to its last with text, a form feed
// line between pages.
std::vector<std::string> ExpectedTextLines(std::size_t article);

// What the SAUCE record of <stem>.ans names: for "internet-2" the title
// "Hacking Internet, page 2 of 6" and the article's author; for "title" the
// issue's title and its editor.
std::string ExpectedSauceTitle(const std::string& stem);
std::string ExpectedSauceAuthor(const std::string& stem);

// The lines of `text`, each without its line end.
std::vector<std::string> Lines(const std::string& text);

}  // namespace zel::test
