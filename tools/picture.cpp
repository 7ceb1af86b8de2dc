#include "picture.hpp"

#include <algorithm>
#include <cstdio>

#include "console/cp437.hpp"

namespace zel::picture {
namespace {

// The blocks drawn as rectangles, in picture units within the cell.
struct Block {
  std::uint8_t glyph;
  int x, y, width, height;
};
constexpr Block kBlocks[] = {
    {0xDB, 0, 0, kCellWidth, kCellHeight},                    // full block
    {0xDC, 0, kCellHeight / 2, kCellWidth, kCellHeight / 2},  // lower half block
    {0xDF, 0, 0, kCellWidth, kCellHeight / 2},                // upper half block
    {0xDD, 0, 0, kCellWidth / 2, kCellHeight},                // left half block
    {0xDE, kCellWidth / 2, 0, kCellWidth / 2, kCellHeight},   // right half block
};

// The shades as tiles of their VGA glyphs' dot patterns: the dots lit in
// each row of a tile, one bit per column from the left.
struct Shade {
  std::uint8_t glyph;
  int width;
  std::uint8_t rows[2];
};
constexpr Shade kShades[] = {
    {0xB0, 4, {0b0001, 0b0100}},  // light shade
    {0xB1, 2, {0b01, 0b10}},      // medium shade
    {0xB2, 4, {0b1101, 0b0111}},  // dark shade
};

const Block* BlockOf(std::uint8_t glyph) {
  for (const Block& b : kBlocks) {
    if (b.glyph == glyph) return &b;
  }
  return nullptr;
}

const Shade* ShadeOf(std::uint8_t glyph) {
  for (const Shade& s : kShades) {
    if (s.glyph == glyph) return &s;
  }
  return nullptr;
}

// A rectangle of blocks or shades may run on into the next cell when it
// fills its cell's width.
bool Joins(std::uint8_t glyph) {
  const Block* block = BlockOf(glyph);
  return block != nullptr ? block->width == kCellWidth : ShadeOf(glyph) != nullptr;
}

std::uint32_t Rgb(int color) { return kVgaPalette[static_cast<std::size_t>(color)]; }

// A fill color, "#RRGGBB". Formatted whole rather than as "#" + hex digits:
// g++ 12 at -O2 warns falsely (-Wrestrict) about a literal added to a string.
std::string Color(int color) {
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", static_cast<unsigned>(Rgb(color)));
  return text;
}

std::string PatternId(std::uint8_t glyph, int color) {
  char id[16];
  std::snprintf(id, sizeof id, "s%02x-%06X", glyph, static_cast<unsigned>(Rgb(color)));
  return id;
}

// A glyph as UTF-8, with the three characters XML reserves as entities.
void AppendEscaped(std::string& out, std::uint8_t glyph) {
  switch (glyph) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    default: {
      char bytes[4];
      out.append(bytes, static_cast<std::size_t>(EncodeGlyph(glyph, bytes)));
    }
  }
}

void Rect(std::string& out, int x, int y, int width, int height, const std::string& fill) {
  out += "<rect x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) + "\" width=\"" + std::to_string(width) +
         "\" height=\"" + std::to_string(height) + "\" fill=\"" + fill + "\"/>\n";
}

void Patterns(std::string& out, const Screen& cells) {
  std::vector<std::string> made;
  for (const auto& row : cells) {
    for (const Cell cell : row) {
      const Shade* shade = ShadeOf(cell.glyph);
      if (shade == nullptr) continue;
      const std::string id = PatternId(cell.glyph, Foreground(cell.attribute));
      if (std::find(made.begin(), made.end(), id) != made.end()) continue;
      made.push_back(id);
      out += "<pattern id=\"" + id + "\" width=\"" + std::to_string(shade->width) +
             "\" height=\"2\" patternUnits=\"userSpaceOnUse\">\n";
      for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < shade->width; ++x) {
          if ((shade->rows[y] >> (shade->width - 1 - x)) & 1) Rect(out, x, y, 1, 1, Color(Foreground(cell.attribute)));
        }
      }
      out += "</pattern>\n";
    }
  }
}

void Backgrounds(std::string& out, const Screen& cells) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth;) {
      const int bg = Background(cells[y][x].attribute);
      int end = x + 1;
      while (end < kScreenWidth && Background(cells[y][end].attribute) == bg) ++end;
      Rect(out, x * kCellWidth, y * kCellHeight, (end - x) * kCellWidth, kCellHeight, Color(bg));
      x = end;
    }
  }
}

void Blocks(std::string& out, const Screen& cells) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth;) {
      const Cell cell = cells[y][x];
      const Block* block = BlockOf(cell.glyph);
      if (block == nullptr && ShadeOf(cell.glyph) == nullptr) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (Joins(cell.glyph) && end < kScreenWidth && cells[y][end].glyph == cell.glyph &&
             Foreground(cells[y][end].attribute) == Foreground(cell.attribute)) {
        ++end;
      }
      const int fg = Foreground(cell.attribute);
      if (block != nullptr) {
        Rect(out, x * kCellWidth + block->x, y * kCellHeight + block->y, (end - x - 1) * kCellWidth + block->width,
             block->height, Color(fg));
      } else {
        Rect(out, x * kCellWidth, y * kCellHeight, (end - x) * kCellWidth, kCellHeight,
             "url(#" + PatternId(cell.glyph, fg) + ")");
      }
      x = end;
    }
  }
}

bool IsText(std::uint8_t glyph) {
  return !IsBlankGlyph(glyph) && BlockOf(glyph) == nullptr && ShadeOf(glyph) == nullptr;
}

// Each run of text glyphs in one color, every glyph placed at its cell.
void Texts(std::string& out, const Screen& cells) {
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth;) {
      const Cell cell = cells[y][x];
      if (!IsText(cell.glyph)) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < kScreenWidth && IsText(cells[y][end].glyph) &&
             Foreground(cells[y][end].attribute) == Foreground(cell.attribute)) {
        ++end;
      }
      std::string xs;
      std::string glyphs;
      for (int i = x; i < end; ++i) {
        if (i > x) xs += ' ';
        xs += std::to_string(i * kCellWidth);
        AppendEscaped(glyphs, cells[y][i].glyph);
      }
      out += "<text x=\"" + xs + "\" y=\"" + std::to_string(y * kCellHeight + kBaseline) + "\" fill=\"" +
             Color(Foreground(cell.attribute)) + "\">" + glyphs + "</text>\n";
      x = end;
    }
  }
}

}  // namespace

std::string Svg(const Shot& shot, std::string_view title) {
  constexpr int kWidth = kScreenWidth * kCellWidth;
  constexpr int kHeight = kScreenHeight * kCellHeight;
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(kWidth) + "\" height=\"" +
         std::to_string(kHeight) + "\" viewBox=\"0 0 " + std::to_string(kWidth) + " " + std::to_string(kHeight) +
         "\">\n<title>";
  for (const char c : title) AppendEscaped(out, static_cast<std::uint8_t>(c));  // ASCII: its own glyph
  out += "</title>\n<defs>\n";
  Patterns(out, shot.cells);
  out += "</defs>\n<g id=\"background\" shape-rendering=\"crispEdges\">\n";
  Backgrounds(out, shot.cells);
  out += "</g>\n<g id=\"blocks\" shape-rendering=\"crispEdges\">\n";
  Blocks(out, shot.cells);
  out +=
      "</g>\n<g id=\"text\" font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, Menlo, monospace\" "
      "font-size=\"13\">\n";
  Texts(out, shot.cells);
  out += "</g>\n<g id=\"cursor\" shape-rendering=\"crispEdges\">\n";
  const int cx = std::clamp(shot.cursor_x, 1, kScreenWidth);
  const int cy = std::clamp(shot.cursor_y, 1, kScreenHeight);
  // An underline on the cell's last two rows but one, in its text color.
  Rect(out, (cx - 1) * kCellWidth, (cy - 1) * kCellHeight + kCellHeight - 3, kCellWidth, 2,
       Color(Foreground(shot.cells[cy - 1][cx - 1].attribute)));
  out += "</g>\n</svg>\n";
  return out;
}

std::string FirstScreenHtml(const Shot& shot) {
  // Appended piece by piece: g++ 12 at -O2 warns falsely (-Wrestrict) about
  // a literal added to a string.
  std::string out = "<div id=\"first\" aria-hidden=\"true\" style=\"";
  for (int color = 0; color < 16; ++color)
    out.append("--c").append(std::to_string(color)).append(":").append(Color(color)).append(";");
  out += "\">\n";
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth;) {
      const Cell cell = shot.cells[y][x];
      const bool blank = IsBlankGlyph(cell.glyph);
      const bool drawn = blank || BlockOf(cell.glyph) != nullptr || ShadeOf(cell.glyph) != nullptr;
      // A run: blanks of one background, or one drawn glyph in one pair of
      // colors; any other glyph is a cell of its own.
      const auto same = [&](Cell other) {
        if (blank) return IsBlankGlyph(other.glyph) && Background(other.attribute) == Background(cell.attribute);
        return other.glyph == cell.glyph && other.attribute == cell.attribute;
      };
      int end = x + 1;
      while (drawn && end < kScreenWidth && same(shot.cells[y][end])) ++end;
      out += "<i class=\"";
      if (!blank) out.append("f").append(std::to_string(Foreground(cell.attribute))).append(" ");
      out.append("b").append(std::to_string(Background(cell.attribute)));
      if (drawn && !blank) {
        char glyph[16];
        std::snprintf(glyph, sizeof glyph, " g%04x", static_cast<unsigned>(kCp437ToUnicode[cell.glyph]));
        out += glyph;
      }
      out += "\"";
      if (end - x > 1) out.append(" style=\"--n:").append(std::to_string(end - x)).append("\"");
      out += ">";
      if (!drawn) AppendEscaped(out, cell.glyph);
      out += "</i>";
      x = end;
    }
    out += "\n";
  }
  const int cx = std::clamp(shot.cursor_x, 1, kScreenWidth), cy = std::clamp(shot.cursor_y, 1, kScreenHeight);
  out.append("<b class=\"f").append(std::to_string(Foreground(shot.cells[cy - 1][cx - 1].attribute)));
  out.append("\" style=\"--x:").append(std::to_string(cx)).append(";--y:").append(std::to_string(cy));
  out += "\"></b>\n</div>\n";
  return out;
}

std::optional<std::string> WithFirstScreen(std::string_view page, std::string_view html) {
  const std::size_t start = page.find(kFirstScreenStart);
  if (start == std::string_view::npos) return std::nullopt;
  const std::size_t from = start + kFirstScreenStart.size(), end = page.find(kFirstScreenEnd, from);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(page.substr(0, from)) + std::string(html) + std::string(page.substr(end));
}

int VgaColor(std::uint32_t rgb) {
  for (int i = 0; i < 16; ++i) {
    if (kVgaPalette[static_cast<std::size_t>(i)] == rgb) return i;
  }
  return -1;
}

PictureScreen ScreenOf(const Shot& shot) {
  PictureScreen screen;
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      const Cell cell = shot.cells[y][x];
      PictureCell& out = screen.cells[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
      out.bg = Background(cell.attribute);
      if (!IsBlankGlyph(cell.glyph)) {
        out.glyph = kCp437ToUnicode[cell.glyph];
        out.fg = Foreground(cell.attribute);
      }
    }
  }
  screen.cursor_x = std::clamp(shot.cursor_x, 1, kScreenWidth);
  screen.cursor_y = std::clamp(shot.cursor_y, 1, kScreenHeight);
  return screen;
}

// ---- Reading a picture back ----

namespace {

// The value of attribute `name` in the tag that starts at `tag`.
std::optional<std::string_view> Attribute(std::string_view tag, std::string_view name) {
  std::string key = " ";
  key.append(name).append("=\"");
  const std::size_t at = tag.find(key);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  const std::size_t end = tag.find('"', start);
  if (end == std::string_view::npos) return std::nullopt;
  return tag.substr(start, end - start);
}

std::optional<int> Number(std::string_view text) {
  if (text.empty() || text.size() > 6) return std::nullopt;
  int n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + (c - '0');
  }
  return n;
}

// "#RRGGBB" as a PC color, -1 when it is none of the palette.
int ColorOf(std::string_view fill) {
  if (fill.size() != 7 || fill[0] != '#') return -1;
  unsigned rgb = 0;
  if (std::sscanf(std::string(fill.substr(1)).c_str(), "%6X", &rgb) != 1) return -1;
  return VgaColor(rgb);
}

// UTF-8 with the picture's three entities, as code points.
std::optional<std::u32string> Decode(std::string_view text) {
  std::u32string out;
  for (std::size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      const std::size_t end = text.find(';', i);
      if (end == std::string_view::npos) return std::nullopt;
      const std::string_view entity = text.substr(i, end - i + 1);
      if (entity == "&amp;") out += U'&';
      else if (entity == "&lt;") out += U'<';
      else if (entity == "&gt;") out += U'>';
      else return std::nullopt;
      i = end + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(text[i]);
    const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    if (i + static_cast<std::size_t>(length) > text.size()) return std::nullopt;
    char32_t c = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (int k = 1; k < length; ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) & 0x3F);
    out += c;
    i += static_cast<std::size_t>(length);
  }
  return out;
}

struct Reader {
  PictureScreen screen;
  std::string& error;

  bool Fail(std::string_view what, std::string_view tag) {
    error = std::string(what) + ": " + std::string(tag.substr(0, 120));
    return false;
  }

  // x, y, width and height of a rect, in cells where `aligned`.
  struct Box {
    int x, y, width, height;
  };
  std::optional<Box> BoxOf(std::string_view tag) {
    const auto x = Number(Attribute(tag, "x").value_or(""));
    const auto y = Number(Attribute(tag, "y").value_or(""));
    const auto w = Number(Attribute(tag, "width").value_or(""));
    const auto h = Number(Attribute(tag, "height").value_or(""));
    if (!x || !y || !w || !h || *w == 0 || *h == 0 || *x + *w > kScreenWidth * kCellWidth ||
        *y + *h > kScreenHeight * kCellHeight) {
      return std::nullopt;
    }
    return Box{*x, *y, *w, *h};
  }

  PictureCell& Cell(int cx, int cy) { return screen.cells[static_cast<std::size_t>(cy)][static_cast<std::size_t>(cx)]; }

  bool Background(std::string_view tag) {
    const auto box = BoxOf(tag);
    const int color = ColorOf(Attribute(tag, "fill").value_or(""));
    if (!box || color < 0 || box->x % kCellWidth != 0 || box->width % kCellWidth != 0 || box->y % kCellHeight != 0 ||
        box->height != kCellHeight) {
      return Fail("a background that is not a run of cells", tag);
    }
    for (int cx = box->x / kCellWidth; cx < (box->x + box->width) / kCellWidth; ++cx)
      Cell(cx, box->y / kCellHeight).bg = color;
    return true;
  }

  bool Blocks(std::string_view tag) {
    const auto box = BoxOf(tag);
    const std::string_view fill = Attribute(tag, "fill").value_or("");
    if (!box) return Fail("a block out of place", tag);
    const int row = box->y / kCellHeight;
    const int first = box->x / kCellWidth;
    const int dx = box->x % kCellWidth;
    const int dy = box->y % kCellHeight;
    std::uint8_t glyph = 0;
    int fg = -1;
    int cells = 0;
    if (fill.starts_with("url(#s") && fill.size() == 16 && fill.back() == ')') {
      // url(#sXX-RRGGBB): a shade, by glyph and color
      unsigned code = 0;
      if (std::sscanf(std::string(fill.substr(6, 2)).c_str(), "%2x", &code) != 1)
        return Fail("an unknown pattern", tag);
      glyph = static_cast<std::uint8_t>(code);
      fg = ColorOf(std::string("#") + std::string(fill.substr(9, 6)));
      if (ShadeOf(glyph) == nullptr || dx != 0 || dy != 0 || box->height != kCellHeight ||
          box->width % kCellWidth != 0) {
        return Fail("a shade out of place", tag);
      }
      cells = box->width / kCellWidth;
    } else {
      fg = ColorOf(fill);
      for (const Block& b : kBlocks) {
        const int extra = box->width - b.width;
        if (dx == b.x && dy == b.y && box->height == b.height && extra >= 0 && extra % kCellWidth == 0 &&
            (extra == 0 || b.width == kCellWidth)) {
          glyph = b.glyph;
          cells = 1 + extra / kCellWidth;
        }
      }
      if (glyph == 0) return Fail("a rectangle that is no block", tag);
    }
    if (fg < 0) return Fail("a color outside the palette", tag);
    for (int cx = first; cx < first + cells; ++cx) {
      Cell(cx, row).glyph = kCp437ToUnicode[glyph];
      Cell(cx, row).fg = fg;
    }
    return true;
  }

  bool Text(std::string_view tag, std::string_view content) {
    const auto y = Number(Attribute(tag, "y").value_or(""));
    const int fg = ColorOf(Attribute(tag, "fill").value_or(""));
    const auto glyphs = Decode(content);
    if (!y || fg < 0 || !glyphs || *y % kCellHeight != kBaseline || *y / kCellHeight >= kScreenHeight) {
      return Fail("text out of place", tag);
    }
    std::string_view xs = Attribute(tag, "x").value_or("");
    for (const char32_t glyph : *glyphs) {
      const std::size_t space = xs.find(' ');
      const auto x = Number(xs.substr(0, space));
      if (!x || *x % kCellWidth != 0 || *x / kCellWidth >= kScreenWidth) return Fail("a glyph out of place", tag);
      Cell(*x / kCellWidth, *y / kCellHeight).glyph = glyph;
      Cell(*x / kCellWidth, *y / kCellHeight).fg = fg;
      xs = space == std::string_view::npos ? std::string_view() : xs.substr(space + 1);
    }
    if (!xs.empty()) return Fail("more places than glyphs", tag);
    return true;
  }

  bool Cursor(std::string_view tag) {
    const auto box = BoxOf(tag);
    if (!box || box->x % kCellWidth != 0) return Fail("a cursor out of place", tag);
    screen.cursor_x = box->x / kCellWidth + 1;
    screen.cursor_y = box->y / kCellHeight + 1;
    return true;
  }

  bool Read(std::string_view svg) {
    if (!svg.starts_with("<?xml") || svg.find("<svg ") == std::string_view::npos)
      return Fail("not an SVG picture", svg);
    std::string_view group;
    for (std::size_t at = svg.find('<'); at != std::string_view::npos; at = svg.find('<', at + 1)) {
      const std::size_t close = svg.find('>', at);
      if (close == std::string_view::npos) return Fail("an unclosed tag", svg.substr(at));
      const std::string_view tag = svg.substr(at, close - at + 1);
      if (tag.starts_with("<g ")) {
        group = Attribute(tag, "id").value_or("");
      } else if (tag == "</g>") {
        group = {};
      } else if (tag.starts_with("<rect ") && group == "background") {
        if (!Background(tag)) return false;
      } else if (tag.starts_with("<rect ") && group == "blocks") {
        if (!Blocks(tag)) return false;
      } else if (tag.starts_with("<rect ") && group == "cursor") {
        if (!Cursor(tag)) return false;
      } else if (tag.starts_with("<text ") && group == "text") {
        const std::size_t end = svg.find("</text>", close);
        if (end == std::string_view::npos) return Fail("an unclosed text", tag);
        if (!Text(tag, svg.substr(close + 1, end - close - 1))) return false;
        at = end;
      }
    }
    return true;
  }
};

}  // namespace

std::optional<PictureScreen> ReadSvg(std::string_view svg, std::string& error) {
  Reader reader{{}, error};
  if (!reader.Read(svg)) return std::nullopt;
  return reader.screen;
}

}  // namespace zel::picture
