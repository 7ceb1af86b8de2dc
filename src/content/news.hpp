// The editor's page, "News n Updates": three pages, one section each, every
// line indented 8 blanks, the last page signed by the editor.
#pragma once

#include <iterator>
#include <span>
#include <string_view>

#include "content/article.hpp"

namespace zel::news {

// The header bar's text row on all three pages. "page" stands alone in
// columns 73 to 76; nothing is ever written after it.
inline constexpr std::string_view kHeader =
    "   Zel   News n Updates                                                 page    ";

// Page 1: what is in this issue.
inline constexpr PageItem kPage1[] = {
    Line("        IN THIS ISSUE"),
    BlankLine(),
    Line("        Welcome to Zel issue 6. Three pieces this time. Linebird opens a new"),
    Line("        series, Hacking Internet, with part one: how to get a home computer"),
    Line("        and a modem onto the net, what a shell account buys you over a SLIP or"),
    Line("        PPP account, and how to find your way around with telnet, FTP, mail"),
    Line("        and news once you are on. The Rotary Monk is back in the security"),
    Line("        column with Beating CallBack, a long look at call-back modems: how"),
    Line("        they work, where they fail, and what a sysop can do to make one worth"),
    Line("        the money. And there is this page, where we tell you what is new with"),
    Line("        the magazine and how to reach us. Press Enter at the foot of each page"),
    Line("        to turn it."),
};

// Page 2: what has changed since the last issue.
inline constexpr PageItem kPage2[] = {
    Line("        WHAT IS NEW"),
    BlankLine(),
    Line("        Zel is now one program. Earlier issues came as a pile of text files"),
    Line("        and a reader that had to find them; issue 6 has everything built in,"),
    Line("        so there is nothing to unpack and nothing to lose on the way from one"),
    Line("        board to the next. It wants an 80 by 25 colour text screen and a"),
    Line("        keyboard, nothing more. The menu works as before, pages turn with"),
    Line("        Enter, and the last page of each article waits for a key and takes you"),
    Line("        back to the title screen."),
    BlankLine(),
    Line("        We have moved, too. The old home board died in March along with its"),
    Line("        hard disk. The new one has two lines, a 28800 modem on each and a"),
    Line("        bigger disk, and back issues 1 to 5 are in its Zel file area. The"),
    Line("        number is on the next page."),
};

// Page 3: how to reach the magazine, the thanks and the signature.
inline constexpr PageItem kPage3[] = {
    Line("        WRITE TO ZEL"),
    BlankLine(),
    Line("        Zel is written by its readers, and we are always short of articles. If"),
    Line("        you know something other people would like to know, write it up and"),
    Line("        send it in: how you got your board running, a program you wrote, a"),
    Line("        review of a modem, a tour of a network, a story. Plain text, lines"),
    Line("        under 70 characters, no tabs. Call the Zel board at (612) 555-0147,"),
    Line("        any hour, 300 to 28800 bps, 8N1, and leave mail for Nimbrel with ZEL"),
    Line("        in the subject, or leave it on any board that carries the magazine."),
    Line("        Letters are welcome as well, praise or not; the best of them will run"),
    Line("        in the next issue unless you ask us not to. Sysops who want to carry"),
    Line("        Zel may do so freely, as long as the file is passed on whole and"),
    Line("        unchanged and nobody charges for it. We do not print work lifted from"),
    Line("        elsewhere, nor recipes for getting into systems that belong to other"),
    Line("        people, so please do not send them. Our thanks go to Linebird and"),
    Line("        The Rotary Monk for their articles and their patience with an editor"),
    Line("        who kept moving the deadline, to everyone who wrote in about issue 5,"),
    Line("        to the sysops who carried it, and to our users, who put up with two"),
    Line("        weeks of busy signals while we moved. See you in issue 7."),
    BlankLine(),
    Line("                                                Nimbrel"),
};

inline constexpr std::string_view kSignature = "Nimbrel";

// Every line of the page fits one row and stands 8 blanks in.
constexpr bool IsBodyPage(std::span<const PageItem> items) {
  for (const PageItem& item : items) {
    if (item.kind == PageItem::Kind::StartRow) return false;
    if (item.kind == PageItem::Kind::Line && (!FitsOneRow(item.text) || item.text.find_first_not_of(' ') != 8)) {
      return false;
    }
  }
  return true;
}

static_assert(kHeader.size() == kScreenWidth);
static_assert(kHeader.substr(0, 23) == "   Zel   News n Updates");
static_assert(kHeader.find_first_not_of(' ', 23) == 72);
static_assert(kHeader.substr(72, 4) == "page");
static_assert(kHeader.find_last_not_of(' ') == 75);

static_assert(std::size(kPage1) == 12 && IsBodyPage(kPage1));
static_assert(std::size(kPage2) == 14 && IsBodyPage(kPage2));
static_assert(std::size(kPage3) == 21 && IsBodyPage(std::span(kPage3).first(20)));

// The signature: the editor's handle in columns 49 to 55.
static_assert(kPage3[20].kind == PageItem::Kind::Line);
static_assert(kPage3[20].text.size() == 48 + kSignature.size());
static_assert(kPage3[20].text.find_first_not_of(' ') == 48);
static_assert(kPage3[20].text.substr(48) == kSignature);

inline constexpr Page kPages[] = {
    {kHeader, kPage1},
    {kHeader, kPage2},
    {kHeader, kPage3},
};
static_assert(HoldsEveryPage(kPages));

// The article's record: its item on the menu bar ("News", lit from 5
// blanks before it to 3 after), its files, its title and author.
inline constexpr Article kArticle = {
    .item = {.label = "News", .lit_before = 5, .lit_after = 3},
    .stem = "news",
    .title = "News",
    .author = "Nimbrel",
    .pages = kPages,
};

}  // namespace zel::news
