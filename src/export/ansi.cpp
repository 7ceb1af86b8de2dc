// Screens as ANSI files: code page 437 glyphs, SGR pens, an EOF byte and a
// SAUCE record.
#include <algorithm>
#include <cstring>

#include "export/export.hpp"

namespace zel {
namespace {

constexpr char kEof = 0x1A;
constexpr std::uint8_t kCharacterData = 1;  // DataType: a character stream
constexpr std::uint8_t kAnsiFile = 1;       // FileType: ANSi
constexpr std::uint8_t kIceFlag = 0x01;     // ANSiFlags: non-blink mode
constexpr std::string_view kFont = "IBM VGA";

// `text` cut or padded with blanks to `width` bytes.
void PutField(ByteSink& out, std::string_view text, std::size_t width) {
  text = text.substr(0, width);
  out.Put(text);
  for (std::size_t i = text.size(); i < width; ++i) out.Put(' ');
}

// `value` in `bytes` bytes, least significant first.
void PutNumber(ByteSink& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.Put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The whole pen from a reset, so that no viewer has to know what the one
// before it left on: bright foreground as bold (1), blink (5), the colours.
void PutPen(ByteSink& out, TextAttribute attribute) {
  char sgr[] = "\x1b[0;1;5;30;40m";
  std::size_t n = 4;  // after "ESC [ 0 ;"
  if ((Foreground(attribute) & 8) != 0) {
    sgr[n++] = '1';
    sgr[n++] = ';';
  }
  if (Blinks(attribute)) {
    sgr[n++] = '5';
    sgr[n++] = ';';
  }
  sgr[n++] = '3';
  sgr[n++] = static_cast<char>('0' + AnsiColor(Foreground(attribute) & 7));
  sgr[n++] = ';';
  sgr[n++] = '4';
  sgr[n++] = static_cast<char>('0' + AnsiColor(Background(attribute)));
  sgr[n++] = 'm';
  out.Put(std::string_view(sgr, n));
}

void PutSauce(ByteSink& out, const SauceFields& fields, std::uint32_t file_size, bool ice) {
  out.Put("SAUCE00");
  PutField(out, fields.title, 35);
  PutField(out, fields.author, 20);
  PutField(out, fields.group, 20);
  PutField(out, fields.date, 8);
  PutNumber(out, file_size, 4);
  PutNumber(out, kCharacterData, 1);
  PutNumber(out, kAnsiFile, 1);
  PutNumber(out, kScreenWidth, 2);   // TInfo1: columns
  PutNumber(out, kScreenHeight, 2);  // TInfo2: rows
  PutNumber(out, 0, 2);
  PutNumber(out, 0, 2);
  PutNumber(out, 0, 1);  // no comment block
  PutNumber(out, ice ? kIceFlag : 0, 1);
  out.Put(kFont);
  for (std::size_t i = kFont.size(); i < 22; ++i) out.Put('\0');
}

}  // namespace

void ByteSink::Put(std::string_view bytes) {
  const std::size_t n = std::min(bytes.size(), buffer.size() - size);
  if (n > 0) std::memcpy(buffer.data() + size, bytes.data(), n);  // an empty text may have no data at all
  size += n;
  if (n < bytes.size()) overflow = true;
}

std::string_view FormatAnsi(const Screen& screen, const SauceFields& fields, ByteSink& out) {
  const std::size_t start = out.size;
  bool pen_set = false;
  TextAttribute pen = 0;
  for (const auto& row : screen) {
    for (const Cell cell : row) {
      if (!pen_set || cell.attribute != pen) PutPen(out, cell.attribute);
      pen_set = true;
      pen = cell.attribute;
      // Bytes a viewer would act on rather than show (a line end, Esc, the
      // EOF byte) never stand in a cell of the reader's; a blank takes
      // their place all the same.
      out.Put(cell.glyph < 32 ? ' ' : static_cast<char>(cell.glyph));
    }
  }
  out.Put("\x1b[0m");
  const auto file_size = static_cast<std::uint32_t>(out.size - start);
  out.Put(kEof);
  PutSauce(out, fields, file_size, false);
  return out.Bytes().substr(start);
}

}  // namespace zel
