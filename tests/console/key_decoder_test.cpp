#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.hpp"
#include "console/keys.hpp"

namespace zel {
namespace {

using Keys = std::vector<KeyEntry>;

void Append(Keys& keys, const KeyEntry* e, int n) { keys.insert(keys.end(), e, e + n); }

// Bytes of one read, and its end.
void Read(KeyDecoder& d, std::string_view bytes, Keys& keys) {
  for (const char ch : bytes) {
    KeyEntry e[KeyDecoder::kMaxEntries];
    Append(keys, e, d.Feed(static_cast<std::uint8_t>(ch), e));
  }
  KeyEntry e[KeyDecoder::kMaxEntries];
  Append(keys, e, d.EndOfRead(e));
}

void Wait(KeyDecoder& d, int ms, Keys& keys) {
  KeyEntry e[KeyDecoder::kMaxEntries];
  Append(keys, e, d.Tick(ms, e));
}

// The bytes in one read, then a pause in which the Esc wait runs out.
Keys DecodeAll(std::string_view bytes) {
  KeyDecoder d;
  Keys keys;
  Read(d, bytes, keys);
  Wait(d, kEscTimeoutMs, keys);
  EXPECT_FALSE(d.EscPending());
  return keys;
}

using namespace key;

constexpr KeyEntry Ext(std::uint8_t scan) { return {0, scan}; }
constexpr KeyEntry Key(std::uint8_t c) { return {c, 0}; }
// Extended keys, one after another.
Keys Exts(std::initializer_list<Scan> scans) {
  Keys keys;
  for (const Scan scan : scans) keys.push_back(Ext(scan));
  return keys;
}
// The n-th key of a run the keyboard numbers in order: F1-F10 alone and
// with Shift, Ctrl or Alt; Alt with the rows Q-P, A-L and Z-M, and with 1-0.
constexpr Scan Nth(Scan first, int n) { return static_cast<Scan>(first + n - 1); }

// Each byte typed on its own.
Keys Typed(std::string_view bytes) {
  Keys keys;
  for (const char ch : bytes) keys.push_back(Key(static_cast<std::uint8_t>(ch)));
  return keys;
}

Keys Cat(Keys a, const Keys& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct Split {
  std::size_t cut;  // the first read holds this many bytes
  Keys keys;
};

struct Case {
  std::string name;
  std::string bytes;
  Keys keys;
  // Where a read boundary changes the keys: right after an Esc (the key
  // after it was typed on its own), or after a string's introducer (no
  // string followed in its read).
  std::vector<Split> splits = {};
};

// Alt with `key`: Esc and the key in one read; split after the Esc, Esc
// and the key typed on its own.
Case Alt(std::string key, KeyEntry with_alt, Keys alone) {
  return {"alt " + key, "\x1b" + key, {with_alt}, {{1, Cat({Key(kEsc)}, alone)}}};
}
Case Alt(std::string key, Scan with_alt) { return Alt(key, Ext(with_alt), Typed(key)); }

// A string sequence `body` after its introducer, then a key: all of it
// dropped but the key, also split after the introducer, which waits for
// the rest as a lone Esc does.
Case String(std::string name, char introducer, std::string body) {
  return {name, std::string("\x1b") + introducer + body + "z", {Key('z')}};
}

std::vector<Case> Cases() {
  using namespace std::string_literals;
  const std::string long_string = std::string(5000, 'A');
  const Scan kAltO = Nth(kScanAltQ, 9), kAltP = Nth(kScanAltQ, 10), kAltX = Nth(kScanAltZ, 2);
  return {
      // Plain keys, as every terminal sends them.
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", Exts({kScanUp, kScanDown, kScanRight, kScanLeft})},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", Exts({kScanUp, kScanDown, kScanRight, kScanLeft})},
      {"home end", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       Exts({kScanHome, kScanEnd, kScanHome, kScanEnd, kScanHome, kScanEnd, kScanHome, kScanEnd})},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", Exts({kScanIns, kScanDel, kScanPgUp, kScanPgDn})},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", Exts({kScanF1, Nth(kScanF1, 2), Nth(kScanF1, 3), Nth(kScanF1, 4)})},
      {"F1-F12 CSI", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       Exts({kScanF1, Nth(kScanF1, 5), Nth(kScanF1, 6), Nth(kScanF1, 10), kScanF11, kScanF12})},
      {"F1-F5 linux console", "\x1b[[A\x1b[[E", Exts({kScanF1, Nth(kScanF1, 5)})},
      {"keypad in application mode", "\x1bOp\x1bOy\x1bOk\x1bOM", {Key('0'), Key('9'), Key('+'), Key(kEnter)}},
      {"enter, backspace, delete", "\r\x7f\x08", {Key(kEnter), Key(kBackspace), Key(kBackspace)}},
      // LF is Ctrl+Enter on a PC, also where it is a terminal's keypad Enter (alacritty 0.11).
      {"line feed is ctrl+enter", "\n", {Key(kCtrlEnter)}},
      {"ctrl-c is ctrl-break", "\x03", {kBreakEntry}},
      {"ctrl-@ is extended", std::string(1, '\0'), Exts({kScanCtrlAt})},
      // A break as the terminal marks it (0xFF 0 0), wherever it lands; a
      // typed 0xFF comes doubled, and 0xFF 0 marks a byte with an error.
      {"a break is ctrl-break, a typed 0xFF and ctrl-@ are not",
       "\xff\0\0\xff\xff\0\0"s,
       {kBreakEntry, Ext(kScanCtrlAt), Ext(kScanCtrlAt)}},
      {"a break inside a sequence leaves it whole",
       "\x1b[1\xff\0\0;5C\xc3\xff\0\0\xa9"s,
       {kBreakEntry, Ext(kScanCtrlRight), kBreakEntry, Key(130)}},
      {"a byte marked with an error is taken as it came", "\xff\0a\xff\0\xff"s, {Key('a')}},
      {"printable and K M", "aKM~ ", {Key('a'), Key('K'), Key('M'), Key('~'), Key(' ')}},
      {"lone esc", "\x1b", {Key(kEsc)}},
      {"UTF-8 to code page 437",
       "\xc3\xa9\xc3\x87\xe2\x96\x88\xe2\x8c\x82\xc2\xa0",
       {Key(130), Key(128), Key(219), Key(127), Key(255)}},
      {"UTF-8 without a code is dropped", "\xe2\x82\xac\xf0\x9f\x98\x80x", {Key('x')}},
      {"glyphs of control codes are not typed", "\xe2\x98\xba\xe2\x99\xa5", {}},
      {"overlong, surrogate and stray bytes", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80\xbf\xff\xf5y", {Key('y')}},
      {"broken UTF-8 keeps the next byte",
       "\xc3"
       "a\xe2\x96"
       "\x1b[C",
       {Key('a'), Ext(kScanRight)}},
      {"unknown sequences are consumed whole", "\x1b[99~\x1b[?1;2c\x1b[200~\x1b[1;2E\x1bOe\x1b[[zq", {Key('q')}},
      {"a control byte breaks a sequence", "\x1b[1\x03\x1b[2\r", {kBreakEntry, Key(kEnter)}},
      {"long parameters stay bounded",
       "\x1b[" + std::string(1000, '9') + ";" + std::string(1000, '1') + "~z",
       {Key('z')}},
      {"a cursor position report is no F3", "\x1b[24;80R\x1b[1;1R\x1b[R", Exts({Nth(kScanF1, 3)})},

      // Alt: Esc and the key in one read.
      // clang-format off
      Alt("q", kScanAltQ), Alt("p", kAltP), Alt("a", kScanAltA), Alt("l", Nth(kScanAltA, 9)), Alt("z", kScanAltZ),
      Alt("m", Nth(kScanAltZ, 7)), Alt("x", kAltX), Alt("Q", kScanAltQ), Alt("M", Nth(kScanAltZ, 7)), Alt("X", kAltX),
      Alt("P", kAltP), Alt("1", kScanAlt1), Alt("9", Nth(kScanAlt1, 9)), Alt("0", Nth(kScanAlt1, 10)),
      Alt("-", kScanAltMinus), Alt("=", kScanAltEquals), Alt("]", kScanAltRightBracket), Alt(";", kScanAltSemicolon),
      Alt("'", kScanAltQuote), Alt("`", kScanAltBackquote), Alt("\\", kScanAltBackslash), Alt(",", kScanAltComma),
      Alt(".", kScanAltPeriod), Alt("/", kScanAltSlash), Alt("!", kScanAlt1), Alt("?", kScanAltSlash),
      Alt("{", kScanAltLeftBracket), Alt("_", kScanAltMinus), Alt("^", Nth(kScanAlt1, 6)),
      Alt("[", kScanAltLeftBracket), Alt("O", kAltO),  // after a wait: "Esc [" and "Esc O" may start a sequence
      Alt("\r", Ext(kScanAltEnter), {Key(kEnter)}), Alt("\x7f", Ext(kScanAltBackspace), {Key(kBackspace)}),
      Alt("\b", Ext(kScanAltBackspace), {Key(kBackspace)}), Alt("\t", Ext(kScanAltTab), {Key(kTab)}),
      Alt(" ", Key(' '), {Key(' ')}), Alt("\x1b", Ext(kScanAltEsc), {Key(kEsc)}),
      Alt("\x1b[C", Ext(kScanAltRight), {Ext(kScanRight)}), Alt("\x1b[D", Ext(kScanAltLeft), {Ext(kScanLeft)}),
      Alt("\x1b[5~", Ext(kScanAltPgUp), {Ext(kScanPgUp)}), Alt("\x1bOA", Ext(kScanAltUp), {Ext(kScanUp)}),
      // clang-format on
      {"esc esc esc", "\x1b\x1b\x1b", {Ext(kScanAltEsc), Key(kEsc)}, {{1, {Key(kEsc), Ext(kScanAltEsc)}}}},
      {"alt with a character outside ASCII has no code", "\x1b\xc3\xa9", {}, {{1, {Key(kEsc), Key(130)}}}},
      {"esc then ctrl-c", "\x1b\x03", {Key(kEsc), kBreakEntry}},
      {"esc then another control code", "\x1b\x01", {Key(kEsc), Key(kCtrlA)}},
      {"alt keys one after another",
       "\x1bx\x1bP\x1b\r",
       Exts({kAltX, kAltP, kScanAltEnter}),
       {{1, {Key(kEsc), Key('x'), Ext(kAltP), Ext(kScanAltEnter)}},
        {3, {Ext(kAltX), Key(kEsc), Key('P'), Ext(kScanAltEnter)}},
        {5, {Ext(kAltX), Ext(kAltP), Key(kEsc), Key(kEnter)}}}},

      // Ctrl, Alt and Shift with cursor and editing keys.
      {"ctrl with cursor keys",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~",
       Exts({kScanCtrlLeft, kScanCtrlRight, kScanCtrlEnd, kScanCtrlPgDn, kScanCtrlHome, kScanCtrlPgUp, kScanCtrlUp,
             kScanCtrlDown, kScanCtrlIns, kScanCtrlDel})},
      {"alt with cursor keys",
       "\x1b[1;3H\x1b[1;3A\x1b[5;3~\x1b[1;3D\x1b[1;3C\x1b[1;3F\x1b[1;3B\x1b[6;3~\x1b[2;3~\x1b[3;3~",
       Exts({kScanAltHome, kScanAltUp, kScanAltPgUp, kScanAltLeft, kScanAltRight, kScanAltEnd, kScanAltDown,
             kScanAltPgDn, kScanAltIns, kScanAltDel})},
      {"shift keeps the cursor key", "\x1b[1;2C\x1b[1;2D\x1b[3;2~\x1b[1;2H\x1b[c",
       Exts({kScanRight, kScanLeft, kScanDel, kScanHome, kScanRight})},
      {"several modifiers: alt, then ctrl", "\x1b[1;6C\x1b[1;7C\x1b[1;8D",
       Exts({kScanCtrlRight, kScanAltRight, kScanAltLeft})},
      {"function keys with modifiers", "\x1b[1;2P\x1b[1;5P\x1b[1;3P\x1b[1;2S\x1b[15;2~\x1b[21;5~\x1b[21;3~\x1b[1;5R",
       Exts({kScanShiftF1, kScanCtrlF1, kScanAltF1, Nth(kScanShiftF1, 4), Nth(kScanShiftF1, 5), Nth(kScanCtrlF1, 10),
             Nth(kScanAltF1, 10), Nth(kScanCtrlF1, 3)})},
      {"F11 and F12 with modifiers", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       Exts({kScanShiftF11, kScanShiftF12, kScanCtrlF11, kScanCtrlF12, kScanAltF11, kScanAltF12})},
      {"modifiers in SS3 and urxvt's forms", "\x1bO5C\x1bO2P\x1bOc\x1b[5^\x1b[11^",
       Exts({kScanCtrlRight, kScanShiftF1, kScanCtrlRight, kScanCtrlPgUp, kScanCtrlF1})},

      // Extended keyboard protocols: CSI code ; mods u and CSI 27 ; mods ; code ~.
      {"ctrl-c in both protocols", "\x1b[99;5u\x1b[27;5;99~\x1b[99;7u", {kBreakEntry, kBreakEntry, kBreakEntry}},
      {"ctrl+pause (kitty sends it without the protocol) is ctrl-break; pause alone no key",
       "\x1b[57362;5u\x1b[27;5;57362~\x1b[57362;7u\x1b[57362u\x1b[57362;2uz",
       {kBreakEntry, kBreakEntry, kBreakEntry, Key('z')}},
      {"esc, enter, backspace, tab",
       "\x1b[27u\x1b[13u\x1b[127u\x1b[9u\x1b[27;1;27~",
       {Key(kEsc), Key(kEnter), Key(kBackspace), Key(kTab), Key(kEsc)}},
      {"characters",
       "\x1b[97u\x1b[97;2u\x1b[49;2u\x1b[97:65;2u\x1b[27;2;65~\x1b[233u\x1b[9608u",
       {Key('a'), Key('A'), Key('!'), Key('A'), Key('A'), Key(130), Key(219)}},
      {"ctrl with keys",
       "\x1b[97;5u\x1b[27;5;97~\x1b[27;5;13~\x1b[127;5u\x1b[50;5u\x1b[9;5u",
       {Key(kCtrlA), Key(kCtrlA), Key(kCtrlEnter), Key(kCtrlBackspace), Ext(kScanCtrlAt), Ext(kScanCtrlTab)}},
      {"alt with keys", "\x1b[120;3u\x1b[27;3;120~\x1b[13;3u\x1b[127;3u\x1b[27;3u\x1b[9;3u\x1b[49;3u",
       Exts({kAltX, kAltX, kScanAltEnter, kScanAltBackspace, kScanAltEsc, kScanAltTab, kScanAlt1})},
      {"shift-tab, and keys with no code",
       "\x1b[9;2u\x1b[57441;2u\x1b[233;3u\x1b[120;7u\x1b[1114112u\x1b[3u\x1b[27;1;1~", Exts({kScanShiftTab})},
      {"keypad digits and operators are their characters",
       "\x1b[57399u\x1b[57408u\x1b[57409u\x1b[57410u\x1b[57411u\x1b[57412u\x1b[57413u\x1b[57415u\x1b[57416u"
       "\x1b[57404;2u",
       Typed("09./*-+=,5")},
      {"keypad enter is enter",
       "\x1b[57414u\x1b[57414;5u\x1b[57414;3u",
       {Key(kEnter), Key(kCtrlEnter), Ext(kScanAltEnter)}},
      {"keypad cursor keys are the cursor keys",
       "\x1b[57417u\x1b[57418u\x1b[57419u\x1b[57420u\x1b[57421u\x1b[57422u\x1b[57423u\x1b[57424u\x1b[57425u"
       "\x1b[57426u\x1b[57418;5u\x1b[57417;3u\x1b[57419;2u",
       Exts({kScanLeft, kScanRight, kScanUp, kScanDown, kScanPgUp, kScanPgDn, kScanHome, kScanEnd, kScanIns, kScanDel,
             kScanCtrlRight, kScanAltLeft, kScanUp})},
      {"keypad begin and codes past the keypad have no code", "\x1b[57427u\x1b[57398u\x1b[57428uz", {Key('z')}},
      {"releases are dropped, repeats kept", "\x1b[97;1:3u\x1b[1;5:3C\x1b[97;1:2u", {Key('a')}},

      // Mouse reports.
      {"X10 mouse report", "\x1b[M !!\x1b[M#\x7f\x7fz", {Key('z')}},
      {"mouse mode 1005", "\x1b[M \xc4\x80!\x1b[M\xc2\x80\xc4\x80\xdf\xbfz", {Key('z')}},
      {"X10 past column 130", "\x1b[M \xe0!\x1b[M \xc4!z", {Key('z')}},
      {"a mouse report ends before a key", "\x1b[M !\xc3\xc3\xa9", {Key(130)}},
      {"a control byte cuts a mouse report short", "\x1b[M !\r", {Key(kEnter)}},
      {"SGR and urxvt mouse reports", "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[32;10;5Mz", {Key('z')}},

      // String sequences.
      String("OSC ended by BEL", ']', "11;rgb:0000/0000/0000\a"),
      String("OSC ended by ST", ']', "10;rgb:ffff/ffff/ffff\x1b\\"),
      String("DCS", 'P', "1$r0m\x1b\\"),
      String("APC", '_', "Gi=1;OK\x1b\\"),
      String("PM", '^', "x\x1b\\"),
      String("SOS", 'X', "x\x1b\\"),
      String("over-long OSC", ']', "52;c;" + long_string + "\a"),
      {"a sequence after Esc ends a string", "\x1b]0;t\x1b[C", {Ext(kScanRight)}},
      {"a control byte ends an unterminated string", "\x1b]0;abc\rz", {Key(kEnter), Key('z')}},
      {"an unterminated string swallows text", "\x1b]0;abc", {}},
      {"8-bit CSI and SS3 keys, and 0x9B inside a character",
       "\x9b"
       "C\x8fR\xe2\x95\x9b",
       {Ext(kScanRight), Ext(Nth(kScanF1, 3)), Key(0xBE)}},
      {"alt ] alone waits, then is a key", "\x1b]", {Ext(kScanAltRightBracket)}, {{1, {Key(kEsc), Key(']')}}}},
      {"an introducer alone is alt with it",
       "\x1b]\r\x1b]\x03",
       {Ext(kScanAltRightBracket), Key(kEnter), Ext(kScanAltRightBracket), kBreakEntry},
       {{1, {Key(kEsc), Key(']'), Key(kEnter), Ext(kScanAltRightBracket), kBreakEntry}},
        {4, {Ext(kScanAltRightBracket), Key(kEnter), Key(kEsc), Key(']'), kBreakEntry}}}},
  };
}

TEST(KeyDecoder, DecodesByteSequences) {
  for (const Case& c : Cases()) {
    EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.name;
  }
}

// Two reads with a pause shorter than the Esc wait between them: the same
// keys, but where a boundary right after an Esc (or a string's introducer)
// tells that the key after it was typed on its own.
TEST(KeyDecoder, EverySplitDecodesTheSame) {
  for (const Case& c : Cases()) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      Keys keys;
      Read(d, c.bytes.substr(0, cut), keys);
      const std::size_t before = keys.size();
      Wait(d, kEscTimeoutMs - 1, keys);
      EXPECT_EQ(keys.size(), before) << c.name << ": a pause shorter than the wait gave a key";
      Read(d, c.bytes.substr(cut), keys);
      Wait(d, kEscTimeoutMs, keys);
      Keys expected = c.keys;
      for (const Split& s : c.splits) {
        if (s.cut == cut) expected = s.keys;
      }
      EXPECT_EQ(keys, expected) << c.name << " cut at " << cut;
    }
  }
}

// Each byte a read of its own, as from a slow link, except that a key after
// an Esc, and the byte after a string's introducer, come in the Esc's read.
TEST(KeyDecoder, ByteByByteReadsDecodeTheSame) {
  for (const Case& c : Cases()) {
    KeyDecoder d;
    Keys keys;
    for (std::size_t i = 0; i < c.bytes.size();) {
      std::size_t n = 1;
      while (i + n < c.bytes.size() && (c.bytes[i + n - 1] == '\x1b' || (i + n >= 2 && c.bytes[i + n - 2] == '\x1b'))) {
        ++n;
      }
      Read(d, c.bytes.substr(i, n), keys);
      i += n;
    }
    Wait(d, kEscTimeoutMs, keys);
    EXPECT_EQ(keys, c.keys) << c.name;
  }
}

TEST(KeyDecoder, LoneEscWaitsAHundredMilliseconds) {
  KeyDecoder d;
  Keys keys;
  Read(d, "\x1b", keys);
  EXPECT_TRUE(d.EscPending());
  Wait(d, 60, keys);
  EXPECT_EQ(d.MsUntilEsc(), 40);
  Wait(d, 39, keys);  // 99 ms
  EXPECT_EQ(keys, Keys{});
  Wait(d, 1, keys);  // 100 ms
  EXPECT_EQ(keys, Keys{Key(kEsc)});
  EXPECT_FALSE(d.EscPending());
  keys.clear();
  Read(d, "[C", keys);
  EXPECT_EQ(keys, (Keys{Key('['), Key('C')}));
}

// Whatever waits after an Esc, at 99 and at 100 ms.
TEST(KeyDecoder, EveryEscWaitRunsOutAtAHundredMilliseconds) {
  struct Wait99 {
    std::vector<std::string> reads;
    Keys keys;
  } cases[] = {
      {{"\x1b"}, {Key(kEsc)}},
      {{"\x1b\x1b"}, {Ext(kScanAltEsc)}},
      {{"\x1b["}, {Ext(kScanAltLeftBracket)}},
      {{"\x1bO"}, {Ext(Nth(kScanAltQ, 9))}},
      {{"\x1b", "["}, {Key(kEsc), Key('[')}},
      {{"\x1b]0;t\x1b"}, {Key(kEsc)}},  // an Esc inside a string
  };
  for (const Wait99& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.reads));
    KeyDecoder d;
    Keys keys;
    for (const std::string& r : c.reads) Read(d, r, keys);
    ASSERT_TRUE(d.EscPending());
    EXPECT_EQ(d.MsUntilEsc(), kEscTimeoutMs);
    Wait(d, 99, keys);
    EXPECT_EQ(keys, Keys{});
    Wait(d, 1, keys);
    EXPECT_EQ(keys, c.keys);
    EXPECT_FALSE(d.EscPending());
  }
}

// A slow link: the arrow's Esc in one read, the rest 70 ms later.
TEST(KeyDecoder, SequenceSplitAfterItsEscIsStillTheKey) {
  const struct {
    const char* rest;
    Keys keys;
  } cases[] = {{"[C", {Ext(kScanRight)}}, {"OC", {Ext(kScanRight)}}, {"[1;5C", {Ext(kScanCtrlRight)}}, {"]0;t\a", {}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rest);
    KeyDecoder d;
    Keys keys;
    Read(d, "\x1b", keys);
    Wait(d, 70, keys);
    Read(d, c.rest, keys);
    Wait(d, kEscTimeoutMs, keys);
    EXPECT_EQ(keys, c.keys);
  }
}

}  // namespace
}  // namespace zel
