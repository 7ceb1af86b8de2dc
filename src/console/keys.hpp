// The codes of a PC keyboard's keys, by name: the characters a key read
// gives, and the second codes of the extended keys (0 first, then the scan
// code), as the BIOS of the keyboard this program is made for gives them.
#pragma once

#include <cstdint>
#include <iterator>

namespace zel::key {

// Keys that are a character of their own. Ctrl with a letter is the
// letter's code mod 32 (Ctrl-A 1 to Ctrl-Z 26); below 32 only control codes.
enum Char : std::uint8_t {
  kCtrlA = 1,
  kCtrlC = 3,  // read as such only through the break entry
  kCtrlD = 4,
  kCtrlF = 6,
  kBackspace = 8,  // and Ctrl-H
  kTab = 9,
  kCtrlEnter = 10,
  kCtrlL = 12,  // repaints the whole screen, wherever it is typed, and is no key
  kEnter = 13,
  kCtrlS = 19,
  kEsc = 27,  // and Ctrl-[
  kCtrlBackslash = 28,
  kCtrlRightBracket = 29,
  kCtrlCaret = 30,       // Ctrl-^, Ctrl-6
  kCtrlUnderscore = 31,  // Ctrl-_, Ctrl--
  kSpace = 32,
  kCtrlBackspace = 127,
};

// Second codes of extended keys.
enum Scan : std::uint8_t {
  kScanAltEsc = 1,
  kScanCtrlAt = 3,  // Ctrl-@, Ctrl-2, Ctrl-Space
  kScanAltBackspace = 14,
  kScanShiftTab = 15,
  kScanAltQ = 16,  // Alt-Q W E R T Y U I O P: 16-25
  kScanAltLeftBracket = 26,
  kScanAltEnter = 28,
  kScanAltA = 30,  // Alt-A S D F G H J K L: 30-38
  kScanAltSemicolon = 39,
  kScanAltQuote = 40,
  kScanAltBackquote = 41,
  kScanAltBackslash = 43,
  kScanAltZ = 44,  // Alt-Z X C V B N M: 44-50
  kScanAltComma = 51,
  kScanAltPeriod = 52,
  kScanAltSlash = 53,
  kScanF1 = 59,  // F1-F10: 59-68
  kScanHome = 71,
  kScanUp = 72,
  kScanPgUp = 73,
  kScanLeft = 75,   // the code of 'K' too
  kScanRight = 77,  // the code of 'M' too
  kScanEnd = 79,
  kScanDown = 80,
  kScanPgDn = 81,
  kScanIns = 82,
  kScanDel = 83,
  kScanShiftF1 = 84,  // Shift-F1-F10: 84-93
  kScanCtrlF1 = 94,   // Ctrl-F1-F10: 94-103
  kScanAltF1 = 104,   // Alt-F1-F10: 104-113
  kScanCtrlLeft = 115,
  kScanCtrlRight = 116,
  kScanCtrlEnd = 117,
  kScanCtrlPgDn = 118,
  kScanCtrlHome = 119,
  kScanAlt1 = 120,  // Alt-1 ... Alt-9, Alt-0: 120-129
  kScanAltMinus = 130,
  kScanAltEquals = 131,
  kScanCtrlPgUp = 132,
  kScanF11 = 133,
  kScanF12 = 134,
  kScanShiftF11 = 135,
  kScanShiftF12 = 136,
  kScanCtrlF11 = 137,
  kScanCtrlF12 = 138,
  kScanAltF11 = 139,
  kScanAltF12 = 140,
  kScanCtrlUp = 141,
  kScanCtrlDown = 145,
  kScanCtrlIns = 146,
  kScanCtrlDel = 147,
  kScanCtrlTab = 148,
  kScanAltHome = 151,
  kScanAltUp = 152,
  kScanAltPgUp = 153,
  kScanAltLeft = 155,
  kScanAltRight = 157,
  kScanAltEnd = 159,
  kScanAltDown = 160,
  kScanAltPgDn = 161,
  kScanAltIns = 162,
  kScanAltDel = 163,
  kScanAltTab = 165,
  // Alt-]: not the PC's 27, which a reader of one code at a time (the
  // menu) takes for Esc, but a code of its own past the PC's last (166,
  // Alt with the keypad's Enter).
  kScanAltRightBracket = 167,
};

// A scan code read on its own is also a character: a reader that looks at
// single codes takes Left's second code for 'K' and Right's for 'M'.
static_assert(kScanLeft == 'K' && kScanRight == 'M');

// An extended key and what Shift, Ctrl and Alt make of it; 0 where the
// keyboard gives nothing else (Shift with a cursor key is the key itself).
struct ModifiedScans {
  Scan plain, shift, ctrl, alt;
};

inline constexpr ModifiedScans kModifiedScans[] = {
    {kScanHome, kScanHome, kScanCtrlHome, kScanAltHome},
    {kScanUp, kScanUp, kScanCtrlUp, kScanAltUp},
    {kScanPgUp, kScanPgUp, kScanCtrlPgUp, kScanAltPgUp},
    {kScanLeft, kScanLeft, kScanCtrlLeft, kScanAltLeft},
    {kScanRight, kScanRight, kScanCtrlRight, kScanAltRight},
    {kScanEnd, kScanEnd, kScanCtrlEnd, kScanAltEnd},
    {kScanDown, kScanDown, kScanCtrlDown, kScanAltDown},
    {kScanPgDn, kScanPgDn, kScanCtrlPgDn, kScanAltPgDn},
    {kScanIns, kScanIns, kScanCtrlIns, kScanAltIns},
    {kScanDel, kScanDel, kScanCtrlDel, kScanAltDel},
    {kScanF11, kScanShiftF11, kScanCtrlF11, kScanAltF11},
    {kScanF12, kScanShiftF12, kScanCtrlF12, kScanAltF12},
    {kScanShiftTab, kScanShiftTab, kScanShiftTab, kScanShiftTab},
};
// F1-F10 follow one pattern: F<n> is kScanF1 + n - 1, and so on.
inline constexpr int kFunctionKeys = 10;

// The keypad's keys as the extended keyboard protocol names them ("CSI
// code u", codes 57399 to 57427, in this order), each as the PC key it
// is: the digits and operators their characters, Enter the Enter key, the
// arrows, Home, End, Page Up and Down, Insert and Delete the extended keys.
// Begin (the keypad's 5 without NumLock) has no code on a PC: {0, 0}.
struct KeypadCode {
  std::uint8_t character, scan;
};
inline constexpr int kFirstKeypadCode = 57399;
inline constexpr KeypadCode kKeypadCodes[] = {
    {'0', 0},       {'1', 0},        {'2', 0},      {'3', 0},       {'4', 0},       {'5', 0},
    {'6', 0},       {'7', 0},        {'8', 0},      {'9', 0},       {'.', 0},       {'/', 0},
    {'*', 0},       {'-', 0},        {'+', 0},      {kEnter, 0},    {'=', 0},       {',', 0},
    {0, kScanLeft}, {0, kScanRight}, {0, kScanUp},  {0, kScanDown}, {0, kScanPgUp}, {0, kScanPgDn},
    {0, kScanHome}, {0, kScanEnd},   {0, kScanIns}, {0, kScanDel},  {0, 0},
};
static_assert(kFirstKeypadCode + static_cast<int>(std::size(kKeypadCodes)) - 1 == 57427);

// Pause as the extended keyboard protocol names it, which kitty sends for
// Ctrl+Pause even with the protocol off: with Ctrl it is the PC's
// Ctrl-Break; alone it is no key.
inline constexpr int kPauseCode = 57362;

// The keys of a US keyboard's main block, unshifted and shifted, and the
// second code each gives with Alt.
inline constexpr char kUsKeys[] = "`1234567890-=qwertyuiop[]\\asdfghjkl;'zxcvbnm,./";
inline constexpr char kUsShifted[] = "~!@#$%^&*()_+QWERTYUIOP{}|ASDFGHJKL:\"ZXCVBNM<>?";
// clang-format off
inline constexpr std::uint8_t kUsAltScans[] = {
    kScanAltBackquote, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, kScanAltMinus, kScanAltEquals,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, kScanAltLeftBracket, kScanAltRightBracket, kScanAltBackslash,
    30, 31, 32, 33, 34, 35, 36, 37, 38, kScanAltSemicolon, kScanAltQuote,
    44, 45, 46, 47, 48, 49, 50, kScanAltComma, kScanAltPeriod, kScanAltSlash,
};
// clang-format on
static_assert(sizeof kUsKeys == sizeof kUsShifted && sizeof kUsKeys - 1 == sizeof kUsAltScans);

}  // namespace zel::key
