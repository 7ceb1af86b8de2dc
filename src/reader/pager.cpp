#include "reader/pager.hpp"

#include "content/colors.hpp"
#include "content/issue.hpp"
#include "reader/layout.hpp"
#include "reader/raised_bar.hpp"
#include "reader/spoken.hpp"

namespace zel {
namespace {

void ShowItem(Console& console, const PageItem& item) {
  switch (item.kind) {
    case PageItem::Kind::Line: WriteLine(console, item.text); break;
    case PageItem::Kind::BlankLine: EndLine(console); break;
    case PageItem::Kind::StartRow: MoveCursor(console, 1, item.row); break;
  }
}

}  // namespace

void ShowPage(Console& console, const Page& page) {
  SetWindow(console, 1, 1, kScreenWidth, kScreenHeight);
  const BarSegment header[] = {{kBarText, page.header}};
  DrawRaisedBar(console, {kTopBar, header});
  SetWindow(console, 1, kPageTop, kScreenWidth, kScreenHeight);
  ClearWindow(console);
  for (const PageItem& item : page.items) ShowItem(console, item);
}

void ShowArticle(Console& console, int article) {
  if (article < 1 || article > kArticles) return;
  const std::span<const Page> pages = kIssue.articles[static_cast<std::size_t>(article - 1)].pages;
  for (std::size_t p = 0; p < pages.size(); ++p) {
    ShowPage(console, pages[p]);
    SayPage(console, article, static_cast<int>(p + 1));
    if (p + 1 < pages.size()) ReadLine(console);
  }
  while (!KeyWaiting(console)) {  // each call sleeps in poll until input or a signal
  }
}

}  // namespace zel
