// Screenshots read back into pixels: a hand-made 2x2 PPM, and what is not one.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "image.hpp"

namespace zel::test {
namespace {

const std::string kPpm =
    std::string("P6\n2 2\n255\n") + "\x12\x34\x56\xAB\xCD\xEF" + std::string("\x00\x00\x00", 3) + "\xFF\xFF\xFF";

TEST(Image, APpmReadsAsRowsOfRgbPixels) {
  std::string error;
  const auto image = ReadPpm(kPpm, error);
  ASSERT_TRUE(image) << error;
  EXPECT_EQ(image->width, 2);
  EXPECT_EQ(image->height, 2);
  EXPECT_EQ(image->pixels, (std::vector<std::uint32_t>{0x123456, 0xABCDEF, 0x000000, 0xFFFFFF}));
  EXPECT_EQ(image->At(1, 0), 0xABCDEFu);
}

TEST(Image, AnythingElseIsRefusedWithItsReason) {
  const struct {
    const char* what;
    std::string data;
  } cases[] = {
      {"empty", ""},
      {"a text PPM", "P3\n1 1\n255\n0 0 0\n"},
      {"16 bits a channel", "P6\n1 1\n65535\n" + std::string(6, '\0')},
      {"cut short", kPpm.substr(0, kPpm.size() - 1)},
      {"no size", "P6\n255\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    EXPECT_FALSE(ReadPpm(c.data, error));
    EXPECT_FALSE(error.empty());
  }
}

}  // namespace
}  // namespace zel::test
