// "Hacking Internet", part one: six pages on getting a home computer onto the
// net over a modem and finding the way around once there. Body paragraphs
// open 8 or 9 blanks in; their other lines stand 1 blank in.
#pragma once

#include <cstddef>
#include <iterator>
#include <span>
#include <string_view>

#include "content/article.hpp"

namespace zel::internet {

// The header bar's text row: the title in columns 4 to 30, " by " in 31 to
// 34, the author's handle in 35 to 42. The last page writes the title's
// second word in lower case, and that letter is the only difference.
inline constexpr std::string_view kHeader =
    "   Hacking Internet on a Modem by Linebird                                      ";
inline constexpr std::string_view kLastPageHeader =
    "   Hacking internet on a Modem by Linebird                                      ";

// Page 1: the title block, then what the series is about.
inline constexpr PageItem kPage1[] = {
    Line("                            -=HACKING INTERNET=-"),
    BlankLine(),
    Line("                                   Part 1"),
    BlankLine(),
    Line("                         A Modem User's Field Guide"),
    BlankLine(),
    Line("                                  Linebird"),
    BlankLine(),
    Line("        Everybody has heard of the Internet by now, and plenty of people"),
    Line(" reading this have a modem and no idea how to get from the one to the other."),
    Line(" This series is for them. Hacking here means what it meant before the papers"),
    Line(" got hold of the word: poking around, finding out how things work, and having"),
    Line(" fun doing it. Nothing in these pages needs more than a home computer, a"),
    Line(" modem, the terminal program you already call boards with, and an account with"),
    Line(" somebody who is already on the net. You will not break anything, and nobody"),
    Line(" will mind you looking."),
    BlankLine(),
    Line("         Part one covers getting on, and what to do once you are there."),
    BlankLine(),
};

// Page 2: what the net is, and how to choose a provider.
inline constexpr PageItem kPage2[] = {
    BlankLine(),
    Line("         The Internet is a network of networks that all talk TCP/IP to each"),
    Line(" other. Your computer is not on it; to get on, you dial a machine that is. So"),
    Line(" the first question is whose machine. Universities give accounts to students"),
    Line(" and staff, a few towns run free-nets for their citizens, and more and more"),
    Line(" companies sell access by the month or by the hour."),
    BlankLine(),
    Line("         When you shop for a provider, ask four things. First, is there an"),
    Line(" access number that is a local call for you? A cheap account is no bargain if"),
    Line(" every minute on it is a long distance minute. Second, how fast are their"),
    Line(" modems? 28800 bps is the usual speed for a new modem, 33600 is turning up, and"),
    Line(" at 2400 you will learn patience. Third, what kind of account is it: a shell"),
    Line(" account, or a SLIP or PPP account? The next page explains the two. Fourth,"),
    Line(" what comes with it: mail, Usenet news, some disk space, how many hours a month"),
    Line(" until the meter starts? Ask too how many modems they have for how many users."),
    Line(" A provider with a busy signal every evening is no provider at all, whatever it"),
    Line(" costs. Try the access number at nine at night and see whether it answers."),
    BlankLine(),
};

// Page 3: shell accounts against SLIP and PPP.
inline constexpr PageItem kPage3[] = {
    BlankLine(),
    Line("         A shell account is the simple kind. Your terminal program dials the"),
    Line(" provider, you log in, and you get a Unix prompt. Every program you run runs"),
    Line(" on their machine, not yours, so any computer that can dial a board can use"),
    Line(" one. The catch is that what you fetch from the net lands on their disk first,"),
    Line(" and you must pull it down to your own with Zmodem or Kermit afterwards; on"),
    Line(" most systems sz and a file name starts the Zmodem send."),
    BlankLine(),
    Line("         A SLIP or PPP account puts your own computer on the net for as long"),
    Line(" as the call lasts. The modem line carries TCP/IP packets instead of"),
    Line(" keystrokes, your machine gets an Internet address of its own, and the"),
    Line(" programs run at home: a mail reader, a newsreader, a web browser with"),
    Line(" pictures. Files come straight to your own disk. You need a TCP/IP stack for"),
    Line(" your system and a dialer that logs you in and starts SLIP or PPP; a good"),
    Line(" provider hands you both, or at least the settings: your address, their name"),
    Line(" server, the login sequence. Take PPP if you have the choice; it is newer,"),
    Line(" sorts out addresses by itself and copes better with noisy lines."),
};

// Page 4: telnet, and behaving as a guest.
inline constexpr PageItem kPage4[] = {
    BlankLine(),
    BlankLine(),
    BlankLine(),
    Line("        Telnet is the oldest tool on the net and still one of the most useful."),
    Line(" It logs you in to another machine as if your terminal were wired straight to"),
    Line(" it. Type telnet and a host name, and the far end asks for a login. Libraries"),
    Line(" put their catalogues up this way, free-nets and game servers take guests, and"),
    Line(" the lists of public logins posted on Usenet will keep you busy for weeks. If"),
    Line(" the far end stops answering, the escape character, usually Ctrl-], gets you a"),
    Line(" telnet> prompt, and quit gets you out."),
    BlankLine(),
    Line("         Remember that on every machine you telnet to you are a guest. A"),
    Line(" public login is there for what it says it is for; use it for that, read the"),
    Line(" welcome screen, which usually tells you how to leave and whom to ask for"),
    Line(" help, and leave the other accounts alone."),
    BlankLine(),
    Line("         Next, the thing most people come for: files."),
    BlankLine(),
};

// Page 5: FTP, anonymous archives and the transfer mode.
inline constexpr PageItem kPage5[] = {
    Line("         FTP, the file transfer protocol, is how files move across the net,"),
    Line(" and thousands of machines run anonymous FTP archives full of shareware,"),
    Line(" documents and source code. Type ftp and the host name, log in as anonymous"),
    Line(" and give your e-mail address as the password. Then cd moves you between"),
    Line(" directories, dir lists them, get fetches a file and quit leaves. Read the"),
    Line(" README or INDEX file in each directory first; it says what is there and saves"),
    Line(" a lot of blind digging. The big archives are busy, so be kind and call outside"),
    Line(" their office hours when you can, and fetch from a mirror site near you if"),
    Line(" there is one."),
    BlankLine(),
    Line("        The one thing that catches everybody once is the transfer mode. In"),
    Line(" ascii mode FTP turns the line ends of one system into those of the other,"),
    Line(" which is right for plain text and ruins everything else. Programs, ZIP files,"),
    Line(" pictures, anything compressed, must come over in binary mode, so type binary"),
    Line(" and then get them. If an archive you fetched will not unpack, that is nearly"),
    Line(" always why: fetch it again in binary and it will be fine. Not sure where a"),
    Line(" file is? An archie server keeps an index of what the big archives hold;"),
    Line(" telnet to one, log in as archie and type prog and a name."),
};

// Page 6: mail, then Usenet, then the manners both share; the closing line.
inline constexpr PageItem kPage6[] = {
    Line("        Mail is where most people start. Your address is your login, an at sign"),
    Line(" and the name of your provider's machine, such as jdoe@shell.example.net. On a"),
    Line(" shell account pine and elm are the friendly mail readers: press r to reply."),
    BlankLine(),
    Line("        Usenet is the other half of the story: thousands of newsgroups, from"),
    Line(" comp.sys.ibm.pc.hardware to rec.arts.sf.written, each one a running"),
    Line(" discussion that anyone can read and join. Start with a newsreader such as tin"),
    Line(" or trn, read news.announce.newusers first, and follow a group for a week or"),
    Line(" two before you post to it. Every group has its own habits, and its regulars"),
    Line(" will soon point them out if you miss them. Most groups keep a FAQ, the"),
    Line(" questions every newcomer asks, with their answers; read it and you save"),
    Line(" yourself and everybody else some time. Many of them are posted to"),
    Line(" news.answers too, so you can find them all in one place."),
    BlankLine(),
    Line("        In mail and news alike, keep it short, quote only what you answer, and"),
    Line(" sign with four lines or less. Do not type in capitals, do not post one"),
    Line(" article to twenty groups, and never post in anger: the whole net reads it."),
    BlankLine(),
    Line(" Next time: gopher, the World Wide Web, and finding things. Happy hacking!"),
};

constexpr bool AllFitOneRow(std::span<const PageItem> items) {
  for (const PageItem& item : items) {
    if (item.kind == PageItem::Kind::StartRow) return false;
    if (item.kind == PageItem::Kind::Line && !FitsOneRow(item.text)) return false;
  }
  return true;
}

// A title block line centred on the screen: its middle falls between
// columns 38 and 39.
constexpr bool IsCentred(const PageItem& item) {
  const std::size_t indent = item.text.find_first_not_of(' ');
  const std::size_t visible = item.text.size() - indent;
  return item.kind == PageItem::Kind::Line && 2 * indent + visible == 76;
}

static_assert(kHeader.size() == kScreenWidth);
static_assert(kHeader.find_first_not_of(' ') == 3);
static_assert(kHeader.substr(30, 4) == " by ");
static_assert(kHeader.find_last_not_of(' ') == 41);
static_assert(kHeader[11] == 'I');
static_assert(kLastPageHeader.size() == kScreenWidth);
static_assert(kLastPageHeader[11] == 'i');
static_assert(kLastPageHeader.substr(0, 11) == kHeader.substr(0, 11));
static_assert(kLastPageHeader.substr(12) == kHeader.substr(12));

static_assert(std::size(kPage1) == 19 && AllFitOneRow(kPage1));
static_assert(std::size(kPage2) == 18 && AllFitOneRow(kPage2));
static_assert(std::size(kPage3) == 17 && AllFitOneRow(kPage3));
static_assert(std::size(kPage4) == 18 && AllFitOneRow(kPage4));
static_assert(std::size(kPage5) == 18 && AllFitOneRow(kPage5));
static_assert(std::size(kPage6) == 19 && AllFitOneRow(kPage6));

// The title block: title, part, subtitle and handle, each centred.
static_assert(IsCentred(kPage1[0]) && IsCentred(kPage1[2]));
static_assert(IsCentred(kPage1[4]) && IsCentred(kPage1[6]));
static_assert(kPage1[6].text.substr(34) == kHeader.substr(34, 8));

inline constexpr Page kPages[] = {
    {kHeader, kPage1}, {kHeader, kPage2}, {kHeader, kPage3},
    {kHeader, kPage4}, {kHeader, kPage5}, {kLastPageHeader, kPage6},
};
static_assert(HoldsEveryPage(kPages));

// The article's record: its item on the menu bar, its files, its title and
// author.
inline constexpr Article kArticle = {
    .item = {.label = "Hacking Internet", .lit_before = 5, .lit_after = 8},
    .stem = "internet",
    .title = "Hacking Internet",
    .author = "Linebird",
    .pages = kPages,
};

}  // namespace zel::internet
