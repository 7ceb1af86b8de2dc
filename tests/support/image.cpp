#include "xwd.hpp"

namespace zel::test {
namespace {

// The header's fields, each a 32-bit big-endian word, by their place in it.
enum Field {
  kHeaderSize = 0,
  kFormat = 2,
  kWidth = 4,
  kHeight = 5,
  kByteOrder = 7,
  kBitsPerPixel = 11,
  kBytesPerLine = 12,
  kVisualClass = 13,
  kRedMask = 14,
  kGreenMask = 15,
  kBlueMask = 16,
  kColors = 19,
  kFields = 25,
};
constexpr std::uint32_t kZPixmap = 2;
constexpr std::uint32_t kTrueColor = 4, kDirectColor = 5;
constexpr std::size_t kColorSize = 12;     // an XWDColor, which a TrueColor dump lists but does not use
constexpr std::uint32_t kLargest = 10000;  // pixels a side

std::uint32_t BigEndian(const unsigned char* p) {
  return static_cast<std::uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}
std::uint32_t LittleEndian(const unsigned char* p) {
  return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

int ShiftOf(std::uint32_t mask) {
  int shift = 0;
  for (; mask != 0 && (mask & 1) == 0; mask >>= 1) ++shift;
  return shift;
}

}  // namespace

std::optional<Image> ReadXwd(std::string_view data, std::string& error) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
  if (data.size() < 4 * kFields) {
    error = "xwd wrote " + std::to_string(data.size()) + " bytes";
    return std::nullopt;
  }
  auto field = [&](Field f) { return BigEndian(bytes + 4 * f); };
  const std::uint32_t width = field(kWidth), height = field(kHeight), bytes_per_line = field(kBytesPerLine);
  const std::uint32_t visual = field(kVisualClass);
  const std::size_t offset = field(kHeaderSize) + kColorSize * field(kColors);
  if (field(kFormat) != kZPixmap || field(kBitsPerPixel) != 32 || (visual != kTrueColor && visual != kDirectColor) ||
      width > kLargest || height > kLargest || bytes_per_line < 4 * width ||
      data.size() < offset + static_cast<std::size_t>(bytes_per_line) * height) {
    error = "not a 32-bit TrueColor screenshot";
    return std::nullopt;
  }
  const std::uint32_t masks[3] = {field(kRedMask), field(kGreenMask), field(kBlueMask)};
  const bool lsb_first = field(kByteOrder) == 0;
  Image image;
  image.width = static_cast<int>(width);
  image.height = static_cast<int>(height);
  image.pixels.reserve(static_cast<std::size_t>(width) * height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      const unsigned char* p = bytes + offset + static_cast<std::size_t>(y) * bytes_per_line + 4 * x;
      const std::uint32_t v = lsb_first ? LittleEndian(p) : BigEndian(p);
      std::uint32_t rgb = 0;
      for (const std::uint32_t mask : masks) rgb = rgb << 8 | (v & mask) >> ShiftOf(mask);
      image.pixels.push_back(rgb);
    }
  }
  return image;
}

}  // namespace zel::test
