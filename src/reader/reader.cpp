#include "reader/reader.hpp"

#include "content/colors.hpp"
#include "content/issue.hpp"
#include "reader/layout.hpp"
#include "reader/menu.hpp"
#include "reader/pager.hpp"
#include "reader/raised_bar.hpp"
#include "reader/spoken.hpp"

namespace zel {

void DrawTitleScreen(Console& console) {
  SetWindow(console, 1, 1, kScreenWidth, kScreenHeight);
  ClearWindow(console);
  MoveCursor(console, 1, kLogoTop);
  for (const std::string_view row : kIssue.title_logo) WriteLine(console, row);
  const BarSegment title_bar[] = {{kBarText, kIssue.title_bar_text}};
  DrawRaisedBar(console, {kTitleBar, title_bar});
  DrawMenuBar(console, MenuHighlight::None);
}

void RunReader(Console& console) {
  for (;;) {
    DrawTitleScreen(console);
    SayTitleScreen(console);
    const MenuChoice choice = RunMenu(console);
    if (choice.kind == MenuChoice::EndReader) EndProgram(console, 0);
    ShowArticle(console, choice.article);
  }
}

}  // namespace zel
