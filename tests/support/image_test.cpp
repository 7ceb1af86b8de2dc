// xwd's screenshots read back into pixels, on hand-made dumps of a 2x2 window.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "xwd.hpp"

namespace zel::test {
namespace {

const std::vector<std::uint32_t> kPixels = {0x123456, 0xABCDEF, 0x000000, 0xFFFFFF};

// A dump as xwd writes one: the header's 25 fields, the window's name, a
// color map of two entries, then each line of pixels with 4 bytes of
// padding after it.
struct Dump {
  std::uint32_t format = 2, bits_per_pixel = 32, visual_class = 4, byte_order = 0;
  std::array<std::uint32_t, 3> masks = {0xFF0000, 0x00FF00, 0x0000FF};

  std::string Bytes() const {
    constexpr std::uint32_t kWidth = 2, kHeight = 2, kColors = 2, kLine = 4 * kWidth + 4;
    const std::string name = "zel";
    std::uint32_t fields[25] = {};
    fields[0] = 100 + static_cast<std::uint32_t>(name.size()) + 1;
    fields[1] = 7;
    fields[2] = format;
    fields[3] = 24;
    fields[4] = fields[20] = kWidth;
    fields[5] = fields[21] = kHeight;
    fields[7] = byte_order;
    fields[11] = bits_per_pixel;
    fields[12] = kLine;
    fields[13] = visual_class;
    for (int i = 0; i < 3; ++i) fields[14 + i] = masks[static_cast<std::size_t>(i)];
    fields[19] = kColors;
    std::string out;
    for (const std::uint32_t f : fields) PutWord(out, f, false);
    out += name + '\0' + std::string(12 * kColors, '\xEE');
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) PutWord(out, Raw(kPixels[y * kWidth + x]), byte_order == 0);
      out += std::string(kLine - 4 * kWidth, '\xEE');
    }
    return out;
  }
  // An RGB pixel as the masks place its channels.
  std::uint32_t Raw(std::uint32_t rgb) const {
    std::uint32_t raw = 0;
    for (int i = 0; i < 3; ++i) {
      const std::uint32_t mask = masks[static_cast<std::size_t>(i)];
      raw |= ((rgb >> (16 - 8 * i)) & 0xFF) * (mask & -mask);
    }
    return raw;
  }
  static void PutWord(std::string& out, std::uint32_t word, bool lsb_first) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(word >> (lsb_first ? 8 * i : 24 - 8 * i));
  }
};

TEST(Xwd, ReadsPixelsInEitherByteOrderWithAnyMasks) {
  const struct {
    const char* what;
    Dump dump;
  } cases[] = {
      {"least significant byte first", {}},
      {"most significant byte first", {.byte_order = 1}},
      {"blue in the high byte", {.masks = {0x0000FF, 0x00FF00, 0xFF0000}}},
      {"DirectColor, channels above the low byte", {.visual_class = 5, .masks = {0xFF000000, 0xFF0000, 0xFF00}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    const auto image = ReadXwd(c.dump.Bytes(), error);
    ASSERT_TRUE(image) << error;
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->pixels, kPixels);
    EXPECT_EQ(image->At(1, 0), 0xABCDEFu);
  }
}

TEST(Xwd, RefusesOtherDumpsAndOnesCutShort) {
  const std::string whole = Dump{}.Bytes();
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"shorter than a header", whole.substr(0, 99)},
      {"an XY pixmap", Dump{.format = 1}.Bytes()},
      {"24 bits a pixel", Dump{.bits_per_pixel = 24}.Bytes()},
      {"a color map of its own (PseudoColor)", Dump{.visual_class = 3}.Bytes()},
      {"the last pixel cut short", whole.substr(0, whole.size() - 4 - 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ReadXwd(c.bytes, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zel::test
