// Screenshots as RGB pixels, read from a binary PPM (P6, 8 bits a channel):
// netpbm's form, which xwdtopnm makes of xwd's dumps and pngtopnm of a
// browser's PNG screenshots.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zel::test {

struct Image {
  int width = 0, height = 0;
  std::vector<std::uint32_t> pixels;  // 0xRRGGBB, row by row
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// The image in `data`; nullopt with the reason in `error` for anything
// else, or one cut short.
std::optional<Image> ReadPpm(std::string_view data, std::string& error);

}  // namespace zel::test
