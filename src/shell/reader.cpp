#include "shell/reader.hpp"

#include "content/issue.hpp"
#include "shell/colours.hpp"
#include "shell/menu.hpp"
#include "shell/raised_bar.hpp"
#include "viewer/pager.hpp"

namespace zel {

void DrawTitleScreen(Console& console) {
  SetWindow(console, 1, 1, kScreenWidth, kScreenHeight);
  ClearWindow(console);
  MoveCursor(console, 1, 6);
  for (const std::string_view row : TheIssue.title_logo) WriteLine(console, row);
  const BarSegment title_bar[] = {{Black, TheIssue.title_bar_text}};
  DrawRaisedBar(console, {22, title_bar});
  DrawMenuBar(console, MenuHighlight::None);
}

void RunReader(Console& console) {
  for (;;) {
    DrawTitleScreen(console);
    const MenuChoice choice = RunMenu(console);
    if (choice.kind == MenuChoice::EndReader) EndProgram(console, 0);
    ShowArticle(console, choice.article);
  }
}

}  // namespace zel
