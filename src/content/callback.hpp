// "Beating CallBack", the security column: four pages on call-back modems,
// how they fail and how an operator hardens them. Lines run to the full
// width of the row, and three of them fill a whole row or more and wrap.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "content/article.hpp"

namespace zel::callback {

// The header bar's text row on all four pages: the title in columns 4 to 22,
// " by " in 23 to 26, the byline in 27 to 41.
inline constexpr std::string_view kHeader =
    "   On Beating CallBack by The Rotary Monk                                       ";

// Page 1: the title and byline, what call-back is and how it works. It fills
// the page window, and its last line end scrolls the title off.
inline constexpr PageItem kPage1[] = {
    Line("            BEATING CALLBACK: WHERE CALL-BACK MODEMS FALL SHORT"),
    Line("                             by The Rotary Monk"),
    BlankLine(),
    Line("  Every few months a sysop tells me that their system is safe because it sits"),
    Line("behind a call-back modem. Call-back is a good idea, and it stops a lot of"),
    Line("casual trouble, but it is only as good as the way it is set up, and plenty of"),
    Line("them are set up badly. This month we look at how call-back works, the ways it"),
    Line("gets beaten, and what the people who run it can do about each of them. As"),
    Line("always this column is written for those who keep systems running; if you came"),
    Line("for a recipe for getting into other people's machines, there is none here."),
    BlankLine(),
    Line(" The idea is simple. A user dials in, and the call-back unit, or the software"),
    Line("behind the modem, answers. It asks for an ID, often a password as well, and"),
    Line("looks the ID up in its table of users, each of them listed with the one phone"),
    Line("number that user is allowed to work from. Then it says goodbye and hangs up."),
    Line("After a pause it takes the line again and dials the number on file. If the user"),
    Line("really is at home, their modem answers and they log in a second time, now over"),
    Line("a call that the system placed itself. Anyone who has stolen an ID and password"),
    Line("gets nothing for them: the system rings the real user's number, not the"),
    Line("thief's. There is a bonus too, since the system pays for the call, which is why"),
    Line("many companies bought call-back for their travelling staff long before they"),
    Line("worried about intruders. So far, so good. The trouble starts with the details."),
};

// Page 2: the first weakness, the line itself. Starts on row 4 of the page
// window; the second line of text is exactly one row wide and ends a
// sentence, so the empty row after it falls between two thoughts.
inline constexpr PageItem kPage2[] = {
    StartRow(4),
    Line("  The first weakness is the phone line itself. When the system hangs up, it"),
    Line("takes it for granted that the call is over. On a great many exchanges it is not."),
    Line("A call is held up by the party who placed it, and the line is released only"),
    Line("when the caller hangs up as well, or when the exchange gives up waiting, which"),
    Line("can take anything from a few seconds to half a minute. A call-back unit that"),
    Line("takes the line the moment it has dropped its end, and dials at once without"),
    Line("listening for dial tone, may find that it is still connected to whoever rang"),
    Line("it in the first place, and will carry on the session with that caller instead"),
    Line("of the user on file. Nothing in the unit is broken: it has simply trusted"),
    Line("hanging up to end the call, and a machine that trusts that is not checking who"),
    Line("it talks to at all. The units most at risk are the cheap ones that share a"),
    Line("single line between the calls coming in and the calls going out, and their"),
    Line("manuals rarely say a word about it. Worse still are systems that let the user"),
    Line("type in the number to be called back on. That is handy for staff on the road,"),
    Line("but it is no security at all, since the number on file is then whatever the"),
    Line("caller says it is. Know which kind you own before you rely on it. If the"),
    Line("manual does not say, ask the maker, and get the answer in writing."),
};

// Page 3: the second weakness, the number on file. Starts on row 5. The
// second line of text runs past the row: its 80th character is a blank and
// its last 3, a word and its full stop, stand alone on the next row. The
// fourth is exactly one row wide and ends a sentence, like the one on page 2.
inline constexpr PageItem kPage3[] = {
    StartRow(5),
    Line("  The second weakness is the number on file. Call-back proves only that the"),
    Line("phone at that number was picked up; it says nothing whatever about who answered it."),
    Line("Nor does it say where. Many exchanges now sell call forwarding, and a line"),
    Line("that has been forwarded rings wherever its owner, or a fast talker, has sent it."),
    Line("Numbers are shared, too. A call-back to an office switchboard, a dormitory"),
    Line("hall or a house with five modem owners in it can be answered by any of them."),
    Line("And the list itself is a target. Users move, and their numbers have to be"),
    Line("changed; if the person at the help desk will change one for a friendly voice"),
    Line("on the phone who says that they are Bob from accounts and that they are"),
    Line("working from home this week, then the whole system is only as strong as that"),
    Line("person's patience. Most call-back systems that fail in real life fail here, at"),
    Line("a desk, and not in the wires."),
    BlankLine(),
};

// Page 4: hardening a call-back system, and the wrap-up.
inline constexpr PageItem kPage4[] = {
    Line("  None of this means call-back is useless; it means it needs looking after."),
    Line("Give the call-backs their own outgoing line, so that no incoming call can still"),
    Line("be holding it. Where that cannot be done, make sure the line is really free:"),
    Line("drop DTR rather than trusting a hang-up command, have the unit wait for dial"),
    Line("tone before it dials and refuse to dial without it, and put a delay of half a"),
    Line("minute or more between the hang-up and the call-back. Ask for the password"),
    Line("again after the call-back, so that a wrong person at the right number still"),
    Line("gets nothing. Keep the list of numbers on a machine nobody dials into, change a"),
    Line("number only in writing and only after ringing the old one to check, and ask the"),
    Line("phone company whether your users' lines can be forwarded. Log every call in and"),
    Line("every call out, with the time, the ID and the number; read the log every week,"),
    Line("not after the break-in, and go through the number list every quarter."),
    BlankLine(),
    Line("   Call-back is a lock on the door, and like any lock it works best when"),
    Line("somebody checks it now and then. Test yours the way a caller would: ring in,"),
    Line("hang up, and see what the unit does, then look at what it wrote in the log. If"),
    Line("anything surprises you, fix that first. Next month: what a modem's S registers"),
    Line("are for, and why a sysop should know every one of them."),
};

// A line that fills a whole row or more: its index in the page (from 0) and
// its width.
struct WideLine {
  std::size_t item;
  std::size_t width;
};

inline constexpr WideLine kPage2Wide[] = {{2, 80}};
inline constexpr WideLine kPage3Wide[] = {{2, 83}, {4, 80}};

// Every text is printable ASCII and ends in a visible character; every line
// fits one row (79 characters) except the wide ones, which have exactly their
// width. A page starts lower down only with a StartRow as its first item.
constexpr bool WidthsAre(std::span<const PageItem> items, std::span<const WideLine> wide = {}) {
  for (std::size_t i = 0; i < items.size(); ++i) {
    const PageItem& item = items[i];
    if (item.kind == PageItem::Kind::StartRow && i != 0) return false;
    if (item.kind != PageItem::Kind::Line) continue;
    const std::string_view text = item.text;
    if (!IsLineText(text)) return false;
    std::size_t width = kScreenWidth - 1;
    bool exact = false;
    for (const WideLine& line : wide) {
      if (line.item == i) {
        width = line.width;
        exact = true;
      }
    }
    if (exact ? text.size() != width : text.size() > width) return false;
  }
  return true;
}

static_assert(kHeader.size() == kScreenWidth);
static_assert(kHeader.find_first_not_of(' ') == 3);
static_assert(kHeader.substr(22, 4) == " by ");
static_assert(kHeader.find_last_not_of(' ') == 40);

static_assert(std::size(kPage1) == 22 && WidthsAre(kPage1));
static_assert(std::size(kPage2) == 18 && WidthsAre(kPage2, kPage2Wide));
static_assert(std::size(kPage3) == 14 && WidthsAre(kPage3, kPage3Wide));
static_assert(std::size(kPage4) == 18 && WidthsAre(kPage4));

// Pages 2 and 3 begin on rows 4 and 5 of the page window.
static_assert(kPage2[0].kind == PageItem::Kind::StartRow && kPage2[0].row == 4);
static_assert(kPage3[0].kind == PageItem::Kind::StartRow && kPage3[0].row == 5);

inline constexpr Page kPages[] = {
    {kHeader, kPage1},
    {kHeader, kPage2},
    {kHeader, kPage3},
    {kHeader, kPage4},
};
static_assert(HoldsEveryPage(kPages));

// The article's record: its item on the menu bar, which spells it
// "Beating Callback" while nothing is highlighted, its files, its title and
// author.
inline constexpr Article kArticle = {
    .item = {.label = "Beating CallBack", .resting_label = "Beating Callback", .lit_before = 0, .lit_after = 8},
    .stem = "callback",
    .title = "Beating CallBack",
    .author = "The Rotary Monk",
    .pages = kPages,
};

}  // namespace zel::callback
