// The issue out of the screen: its screens as ANSI files (code page 437 with
// SGR colours and a SAUCE record) and its words as plain UTF-8 text, drawn by
// the reader itself on a console whose terminal keeps nothing. Bytes only:
// nothing here touches a file, so every edition can make them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "console/renderer.hpp"

namespace zel {

// Bytes into a fixed buffer; what does not fit is dropped and remembered.
struct ByteSink {
  std::span<char> buffer;
  std::size_t size = 0;
  bool overflow = false;

  void Put(std::string_view bytes);
  void Put(char byte) { Put(std::string_view(&byte, 1)); }
  std::string_view Bytes() const { return {buffer.data(), size}; }
};

// What a SAUCE record says of its file besides its size and shape: each text
// is cut to its field.
struct SauceFields {
  std::string_view title;   // 35 bytes
  std::string_view author;  // 20
  std::string_view group;   // 20
  std::string_view date;    // CCYYMMDD
};

// The record's size, and where its fields stand in it.
inline constexpr std::size_t kSauceSize = 128;
// Shaped for one 80x25 screen: at most every cell with a pen of its own.
inline constexpr std::size_t kAnsiCapacity = kScreenWidth * kScreenHeight * 16 + 1 + kSauceSize;

// `screen` as an ANSI file: the 2000 cells row by row, each row its 80
// glyphs (a row fills the line, so the next one starts below it without a
// line end), SGR before each cell whose pen differs from the one before, an
// EOF byte (Ctrl-Z) and the SAUCE record: a character file of type ANSi,
// 80 columns by 25 rows, font "IBM VGA", the iCE flag set where a bright
// background is used. The console's attribute has eight backgrounds and a
// blink bit, so a blinking cell is written as blink (SGR 5) and no screen
// of the console needs the iCE flag.
std::string_view FormatAnsi(const Screen& screen, const SauceFields& fields, ByteSink& out);

// One file of the export: its name in the folder and its bytes.
struct ExportSink {
  // False stops the export.
  virtual bool Take(std::string_view name, std::string_view bytes) = 0;

 protected:
  ~ExportSink() = default;
};

// Every file of the export, in this order: title.ans (the first title screen,
// nothing highlighted), then for each article in menu order its pages as
// <stem>-<n>.ans (each page as it stands at its page break or the end wait)
// and its text <stem>.txt, and last issue.txt (the whole issue as text).
// Each page's SAUCE record names its article's title and author; stems,
// titles and authors are the articles' records'. False when the sink
// stopped it or a file did not fit its buffer.
bool ExportIssue(ExportSink& sink);

// The whole issue as text, as issue.txt holds it: the title bar's words, then
// each article in menu order (its header's words, a blank line, its pages'
// rows as the screen shows them, trailing blanks and blank rows cut, a form
// feed line between pages), articles apart by a form feed line too. Empty
// when it did not fit its buffer.
std::string_view IssueText();

}  // namespace zel
