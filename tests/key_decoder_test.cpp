#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.hpp"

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

constexpr KeyEntry Ext(std::uint8_t scan) { return {0, scan}; }
constexpr KeyEntry Key(std::uint8_t c) { return {c, 0}; }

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
  return {"alt " + key, "\x1b" + key, {with_alt}, {{1, Cat({Key(27)}, alone)}}};
}
Case Alt(std::string key, std::uint8_t scan) { return Alt(key, Ext(scan), Typed(key)); }

// A string sequence `body` after its introducer, then a key: all of it
// dropped but the key. Split after the introducer, it was Alt with that key.
Case String(std::string name, char introducer, std::uint8_t alt_scan, std::string body, Keys alone) {
  return {name, std::string("\x1b") + introducer + body + "z", {Key('z')}, {{2, Cat(Cat({Ext(alt_scan)}, alone), {Key('z')})}}};
}

std::vector<Case> Cases() {
  const std::string long_string = std::string(5000, 'A');
  return {
      // Plain keys, as every terminal sends them.
      {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
      {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(72), Ext(80), Ext(77), Ext(75)}},
      {"home end", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
       {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79)}},
      {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
      {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
      {"F1-F12 CSI", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
       {Ext(59), Ext(63), Ext(64), Ext(68), Ext(133), Ext(134)}},
      {"F1-F5 linux console", "\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},
      {"keypad in application mode", "\x1bOp\x1bOy\x1bOk\x1bOM", {Key('0'), Key('9'), Key('+'), Key(13)}},
      {"enter, backspace, delete", "\r\x7f\x08", {Key(13), Key(8), Key(8)}},
      {"ctrl-c is ctrl-break", "\x03", {kBreakEntry}},
      {"ctrl-@ is extended", std::string(1, '\0'), {Ext(3)}},
      {"printable and K M", "aKM~ ", {Key('a'), Key('K'), Key('M'), Key('~'), Key(' ')}},
      {"lone esc", "\x1b", {Key(27)}},
      {"UTF-8 to code page 437", "\xc3\xa9\xc3\x87\xe2\x96\x88\xe2\x8c\x82\xc2\xa0",
       {Key(130), Key(128), Key(219), Key(127), Key(255)}},
      {"UTF-8 without a code is dropped", "\xe2\x82\xac\xf0\x9f\x98\x80x", {Key('x')}},
      {"glyphs of control codes are not typed", "\xe2\x98\xba\xe2\x99\xa5", {}},
      {"overlong, surrogate and stray bytes", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80\xbf\xff\xf5y", {Key('y')}},
      {"broken UTF-8 keeps the next byte", "\xc3" "a\xe2\x96" "\x1b[C", {Key('a'), Ext(77)}},
      {"unknown sequences are consumed whole", "\x1b[99~\x1b[?1;2c\x1b[200~\x1b[1;2E\x1bOe\x1b[[zq", {Key('q')}},
      {"a control byte breaks a sequence", "\x1b[1\x03\x1b[2\r", {kBreakEntry, Key(13)}},
      {"long parameters stay bounded", "\x1b[" + std::string(1000, '9') + ";" + std::string(1000, '1') + "~z",
       {Key('z')}},
      {"a cursor position report is no F3", "\x1b[24;80R\x1b[1;1R\x1b[R", {Ext(61)}},

      // Alt: Esc and the key in one read.
      Alt("q", 16), Alt("p", 25), Alt("a", 30), Alt("l", 38), Alt("z", 44), Alt("m", 50), Alt("x", 45),
      Alt("Q", 16), Alt("M", 50), Alt("X", 45), Alt("P", 25),
      Alt("1", 120), Alt("9", 128), Alt("0", 129), Alt("-", 130), Alt("=", 131),
      Alt("]", 27), Alt(";", 39), Alt("'", 40), Alt("`", 41), Alt("\\", 43), Alt(",", 51), Alt(".", 52),
      Alt("/", 53), Alt("!", 120), Alt("?", 53), Alt("{", 26), Alt("_", 130), Alt("^", 125),
      Alt("[", 26), Alt("O", 24),  // after a wait: "Esc [" and "Esc O" may start a sequence
      Alt("\r", Ext(28), {Key(13)}), Alt("\x7f", Ext(14), {Key(8)}), Alt("\b", Ext(14), {Key(8)}),
      Alt("\t", Ext(165), {Key(9)}), Alt(" ", Key(' '), {Key(' ')}),
      Alt("\x1b", Ext(1), {Key(27)}),
      Alt("\x1b[C", Ext(157), {Ext(77)}), Alt("\x1b[D", Ext(155), {Ext(75)}), Alt("\x1b[5~", Ext(153), {Ext(73)}),
      Alt("\x1bOA", Ext(152), {Ext(72)}),
      {"esc esc esc", "\x1b\x1b\x1b", {Ext(1), Key(27)}, {{1, {Key(27), Ext(1)}}}},
      {"alt with a character outside ASCII has no code", "\x1b\xc3\xa9", {}, {{1, {Key(27), Key(130)}}}},
      {"esc then ctrl-c", "\x1b\x03", {Key(27), kBreakEntry}},
      {"esc then another control code", "\x1b\x01", {Key(27), Key(1)}},
      {"alt keys one after another", "\x1bx\x1bP\x1b\r",
       {Ext(45), Ext(25), Ext(28)},
       {{1, {Key(27), Key('x'), Ext(25), Ext(28)}},
        {3, {Ext(45), Key(27), Key('P'), Ext(28)}},
        {5, {Ext(45), Ext(25), Key(27), Key(13)}}}},

      // Ctrl, Alt and Shift with cursor and editing keys.
      {"ctrl with cursor keys",
       "\x1b[1;5D\x1b[1;5C\x1b[1;5F\x1b[6;5~\x1b[1;5H\x1b[5;5~\x1b[1;5A\x1b[1;5B\x1b[2;5~\x1b[3;5~",
       {Ext(115), Ext(116), Ext(117), Ext(118), Ext(119), Ext(132), Ext(141), Ext(145), Ext(146), Ext(147)}},
      {"alt with cursor keys",
       "\x1b[1;3H\x1b[1;3A\x1b[5;3~\x1b[1;3D\x1b[1;3C\x1b[1;3F\x1b[1;3B\x1b[6;3~\x1b[2;3~\x1b[3;3~",
       {Ext(151), Ext(152), Ext(153), Ext(155), Ext(157), Ext(159), Ext(160), Ext(161), Ext(162), Ext(163)}},
      {"shift keeps the cursor key", "\x1b[1;2C\x1b[1;2D\x1b[3;2~\x1b[1;2H\x1b[c", {Ext(77), Ext(75), Ext(83), Ext(71), Ext(77)}},
      {"several modifiers: alt, then ctrl", "\x1b[1;6C\x1b[1;7C\x1b[1;8D", {Ext(116), Ext(157), Ext(155)}},
      {"function keys with modifiers",
       "\x1b[1;2P\x1b[1;5P\x1b[1;3P\x1b[1;2S\x1b[15;2~\x1b[21;5~\x1b[21;3~\x1b[1;5R",
       {Ext(84), Ext(94), Ext(104), Ext(87), Ext(88), Ext(103), Ext(113), Ext(96)}},
      {"F11 and F12 with modifiers", "\x1b[23;2~\x1b[24;2~\x1b[23;5~\x1b[24;5~\x1b[23;3~\x1b[24;3~",
       {Ext(135), Ext(136), Ext(137), Ext(138), Ext(139), Ext(140)}},
      {"modifiers in SS3 and urxvt's forms", "\x1bO5C\x1bO2P\x1bOc\x1b[5^\x1b[11^", {Ext(116), Ext(84), Ext(116), Ext(132), Ext(94)}},

      // Extended keyboard protocols: CSI code ; mods u and CSI 27 ; mods ; code ~.
      {"ctrl-c in both protocols", "\x1b[99;5u\x1b[27;5;99~\x1b[99;7u", {kBreakEntry, kBreakEntry, kBreakEntry}},
      {"esc, enter, backspace, tab", "\x1b[27u\x1b[13u\x1b[127u\x1b[9u\x1b[27;1;27~",
       {Key(27), Key(13), Key(8), Key(9), Key(27)}},
      {"characters", "\x1b[97u\x1b[97;2u\x1b[49;2u\x1b[97:65;2u\x1b[27;2;65~\x1b[233u\x1b[9608u",
       {Key('a'), Key('A'), Key('!'), Key('A'), Key('A'), Key(130), Key(219)}},
      {"ctrl with keys", "\x1b[97;5u\x1b[27;5;97~\x1b[27;5;13~\x1b[127;5u\x1b[50;5u\x1b[9;5u",
       {Key(1), Key(1), Key(10), Key(127), Ext(3), Ext(148)}},
      {"alt with keys", "\x1b[120;3u\x1b[27;3;120~\x1b[13;3u\x1b[127;3u\x1b[27;3u\x1b[9;3u\x1b[49;3u",
       {Ext(45), Ext(45), Ext(28), Ext(14), Ext(1), Ext(165), Ext(120)}},
      {"shift-tab, and keys with no code", "\x1b[9;2u\x1b[57441;2u\x1b[233;3u\x1b[120;7u\x1b[1114112u\x1b[3u\x1b[27;1;1~",
       {Ext(15)}},
      {"releases are dropped, repeats kept", "\x1b[97;1:3u\x1b[1;5:3C\x1b[97;1:2u", {Key('a')}},

      // Mouse reports.
      {"X10 mouse report", "\x1b[M !!\x1b[M#\x7f\x7fz", {Key('z')}},
      {"mouse mode 1005", "\x1b[M \xc4\x80!\x1b[M\xc2\x80\xc4\x80\xdf\xbfz", {Key('z')}},
      {"X10 past column 130", "\x1b[M \xe0!\x1b[M \xc4!z", {Key('z')}},
      {"a mouse report ends before a key", "\x1b[M !\xc3\xc3\xa9", {Key(130)}},
      {"a control byte cuts a mouse report short", "\x1b[M !\r", {Key(13)}},
      {"SGR and urxvt mouse reports", "\x1b[<0;10;5M\x1b[<0;10;5m\x1b[32;10;5Mz", {Key('z')}},

      // String sequences.
      String("OSC ended by BEL", ']', 27, "11;rgb:0000/0000/0000\a", Typed("11;rgb:0000/0000/0000\a")),
      String("OSC ended by ST", ']', 27, "10;rgb:ffff/ffff/ffff\x1b\\",
             Cat(Typed("10;rgb:ffff/ffff/ffff"), {Ext(43)})),
      String("DCS", 'P', 25, "1$r0m\x1b\\", Cat(Typed("1$r0m"), {Ext(43)})),
      String("APC", '_', 130, "Gi=1;OK\x1b\\", Cat(Typed("Gi=1;OK"), {Ext(43)})),
      String("PM", '^', 125, "x\x1b\\", {Key('x'), Ext(43)}),
      String("SOS", 'X', 45, "x\x1b\\", {Key('x'), Ext(43)}),
      String("over-long OSC", ']', 27, "52;c;" + long_string + "\a", Typed("52;c;" + long_string + "\a")),
      {"a sequence after Esc ends a string", "\x1b]0;t\x1b[C", {Ext(77)}, {{2, {Ext(27), Key('0'), Key(';'), Key('t'), Ext(77)}}}},
      {"a control byte ends an unterminated string", "\x1b]0;abc\rz", {Key(13), Key('z')},
       {{2, Cat({Ext(27)}, Typed("0;abc\rz"))}}},
      {"an unterminated string swallows text", "\x1b]0;abc", {}, {{2, Cat({Ext(27)}, Typed("0;abc"))}}},
      {"an introducer alone is alt with it", "\x1b]\r\x1b]\x03", {Ext(27), Key(13), Ext(27), kBreakEntry},
       {{1, {Key(27), Key(']'), Key(13), Ext(27), kBreakEntry}},
        {4, {Ext(27), Key(13), Key(27), Key(']'), kBreakEntry}}}},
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
  EXPECT_EQ(keys, Keys{Key(27)});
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
      {{"\x1b"}, {Key(27)}},
      {{"\x1b\x1b"}, {Ext(1)}},
      {{"\x1b["}, {Ext(26)}},
      {{"\x1bO"}, {Ext(24)}},
      {{"\x1b", "["}, {Key(27), Key('[')}},
      {{"\x1b]0;t\x1b"}, {Key(27)}},  // an Esc inside a string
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
  } cases[] = {{"[C", {Ext(77)}}, {"OC", {Ext(77)}}, {"[1;5C", {Ext(116)}}, {"]0;t\a", {}}};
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
