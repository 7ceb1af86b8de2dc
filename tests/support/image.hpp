// Screenshots as xwd writes them (X Window Dump, file version 7) of a
// TrueColor screen: a ZPixmap of 32 bits a pixel, read into RGB pixels.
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

// The image in `data`, in either byte order and with any channel masks;
// nullopt with the reason in `error` for any other kind of dump, or one cut short.
std::optional<Image> ReadXwd(std::string_view data, std::string& error);

}  // namespace zel::test
