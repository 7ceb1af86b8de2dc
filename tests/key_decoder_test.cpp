#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/key_decoder.hpp"

namespace zel {
namespace {

std::vector<KeyEntry> Decode(KeyDecoder& d, std::string_view bytes) {
  std::vector<KeyEntry> out;
  for (const char ch : bytes) {
    KeyEntry e[KeyDecoder::kMaxEntries];
    const int n = d.Feed(static_cast<std::uint8_t>(ch), e);
    out.insert(out.end(), e, e + n);
  }
  return out;
}

std::vector<KeyEntry> DecodeAll(std::string_view bytes) {
  KeyDecoder d;
  std::vector<KeyEntry> out = Decode(d, bytes);
  KeyEntry e[KeyDecoder::kMaxEntries];
  const int n = d.Tick(kEscTimeoutMs, e);
  out.insert(out.end(), e, e + n);
  return out;
}

constexpr KeyEntry Ext(std::uint8_t scan) { return {0, scan}; }
constexpr KeyEntry Key(std::uint8_t c) { return {c, 0}; }

struct Case {
  const char* name;
  std::string bytes;
  std::vector<KeyEntry> keys;
};

const Case kCases[] = {
    {"arrows CSI", "\x1b[A\x1b[B\x1b[C\x1b[D", {Ext(72), Ext(80), Ext(77), Ext(75)}},
    {"arrows SS3", "\x1bOA\x1bOB\x1bOC\x1bOD", {Ext(72), Ext(80), Ext(77), Ext(75)}},
    {"home end", "\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~",
     {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79)}},
    {"ins del pgup pgdn", "\x1b[2~\x1b[3~\x1b[5~\x1b[6~", {Ext(82), Ext(83), Ext(73), Ext(81)}},
    {"F1-F4 SS3", "\x1bOP\x1bOQ\x1bOR\x1bOS", {Ext(59), Ext(60), Ext(61), Ext(62)}},
    {"F1-F12 CSI", "\x1b[11~\x1b[15~\x1b[17~\x1b[21~\x1b[23~\x1b[24~",
     {Ext(59), Ext(63), Ext(64), Ext(68), Ext(133), Ext(134)}},
    {"F1-F5 linux console", "\x1b[[A\x1b[[E", {Ext(59), Ext(63)}},
    {"modifiers keep the key", "\x1b[1;5C\x1b[3;2~\x1b[1;2P", {Ext(77), Ext(83), Ext(59)}},
    {"enter, backspace, delete", "\r\x7f\x08", {Key(13), Key(8), Key(8)}},
    {"ctrl-c is ctrl-break", "\x03", {kBreakEntry}},
    {"ctrl-@ is extended", std::string(1, '\0'), {Ext(3)}},
    {"printable and K M", "aKM~ ", {Key('a'), Key('K'), Key('M'), Key('~'), Key(' ')}},
    {"lone esc", "\x1b", {Key(27)}},
    {"esc esc", "\x1b\x1b", {Key(27), Key(27)}},
    {"esc then a letter", "\x1bx", {Key(27), Key('x')}},
    {"esc then ctrl-c", "\x1b\x03", {Key(27), kBreakEntry}},
    {"UTF-8 to code page 437", "\xc3\xa9\xc3\x87\xe2\x96\x88\xe2\x8c\x82\xc2\xa0",
     {Key(130), Key(128), Key(219), Key(127), Key(255)}},
    {"UTF-8 without a code is dropped", "\xe2\x82\xac\xf0\x9f\x98\x80x", {Key('x')}},
    {"glyphs of control codes are not typed", "\xe2\x98\xba\xe2\x99\xa5", {}},
    {"overlong, surrogate and stray bytes", "\xc0\xaf\xe0\x80\xaf\xed\xa0\x80\x80\xbf\xff\xf5y",
     {Key('y')}},
    {"broken UTF-8 keeps the next byte", "\xc3" "a\xe2\x96" "\x1b[C", {Key('a'), Ext(77)}},
    {"unknown sequences are consumed whole", "\x1b[99~\x1b[?1;2c\x1b[200~\x1b[<0;1;2M\x1bOx\x1b[[zq",
     {Key('q')}},
    {"a control byte breaks a sequence", "\x1b[1\x03\x1b[2\r", {kBreakEntry, Key(13)}},
    {"long parameters stay bounded", "\x1b[" + std::string(1000, '9') + ";" + std::string(1000, '1') + "~z",
     {Key('z')}},
};

TEST(KeyDecoder, DecodesByteSequences) {
  for (const Case& c : kCases) {
    EXPECT_EQ(DecodeAll(c.bytes), c.keys) << c.name;
  }
}

TEST(KeyDecoder, EverySplitDecodesTheSame) {
  for (const Case& c : kCases) {
    for (std::size_t cut = 1; cut < c.bytes.size(); ++cut) {
      KeyDecoder d;
      std::vector<KeyEntry> keys = Decode(d, c.bytes.substr(0, cut));
      // A pause shorter than the Esc wait between the two reads.
      KeyEntry e[KeyDecoder::kMaxEntries];
      EXPECT_EQ(d.Tick(kEscTimeoutMs - 1, e), 0);
      const std::vector<KeyEntry> rest = Decode(d, c.bytes.substr(cut));
      keys.insert(keys.end(), rest.begin(), rest.end());
      const int n = d.Tick(kEscTimeoutMs, e);
      keys.insert(keys.end(), e, e + n);
      EXPECT_EQ(keys, c.keys) << c.name << " cut at " << cut;
    }
  }
}

TEST(KeyDecoder, LoneEscWaitsFiftyMilliseconds) {
  KeyDecoder d;
  KeyEntry e[KeyDecoder::kMaxEntries];
  EXPECT_EQ(d.Feed(0x1b, e), 0);
  EXPECT_TRUE(d.EscPending());
  EXPECT_EQ(d.Tick(30, e), 0);
  EXPECT_EQ(d.MsUntilEsc(), 20);
  EXPECT_EQ(d.Tick(19, e), 0);  // 49 ms
  ASSERT_EQ(d.Tick(1, e), 1);   // 50 ms
  EXPECT_EQ(e[0], (KeyEntry{27, 0}));
  EXPECT_FALSE(d.EscPending());
  EXPECT_EQ(Decode(d, "[C"), (std::vector<KeyEntry>{Key('['), Key('C')}));
}

}  // namespace
}  // namespace zel
